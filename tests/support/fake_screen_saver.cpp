// A stand-in for the desktop's screen saver service (org.freedesktop.ScreenSaver) or, with
// --portal, for the desktop portal's inhibit (org.freedesktop.portal.Inhibit), on the session
// bus. It prints "Ready" once it holds its name, then a line for each call: "Inhibit <cookie>"
// or "Inhibit <handle>", "UnInhibit <cookie>", "Close <handle>". Inhibit calls with anything
// but the application's id, or asking the portal for anything but idle, are printed as
// "Wrong ...".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QTextStream>
#include <QVariantMap>

namespace {

void print(const QString& line) {
    QTextStream out(stdout);
    out << line << Qt::endl;
}

class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        if (application != QLatin1String("org.tarnwick.Tarnwick") || reason.isEmpty())
            print(QStringLiteral("Wrong Inhibit %1 \"%2\"").arg(application, reason));
        print(QStringLiteral("Inhibit %1").arg(++last_));
        return last_;
    }
    void UnInhibit(uint cookie) { print(QStringLiteral("UnInhibit %1").arg(cookie)); }

private:
    uint last_ = 0;
};

// The handle of one inhibition.
class Request : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit Request(QString path) : path_(std::move(path)) {}
public slots:
    void Close() {
        print(QStringLiteral("Close %1").arg(path_));
        QDBusConnection::sessionBus().unregisterObject(path_);
        deleteLater();
    }

private:
    QString path_;
};

class Portal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options) {
        Q_UNUSED(window);
        if (flags != 8 || options.value(QStringLiteral("reason")).toString().isEmpty())
            print(QStringLiteral("Wrong Inhibit %1").arg(flags));
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1").arg(++last_);
        auto* request = new Request(path);
        request->setParent(this);
        QDBusConnection::sessionBus().registerObject(path, request,
                                                     QDBusConnection::ExportAllSlots);
        print(QStringLiteral("Inhibit %1").arg(path));
        return QDBusObjectPath(path);
    }

private:
    uint last_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool portal = app.arguments().contains(QStringLiteral("--portal"));
    ScreenSaver screenSaver;
    Portal inhibitPortal;
    const bool registered =
        portal ? bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                    &inhibitPortal, QDBusConnection::ExportAllSlots) &&
                     bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))
               : bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                    QDBusConnection::ExportAllSlots) &&
                     bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    if (!registered)
        return 1;
    print(QStringLiteral("Ready"));
    return app.exec();
}

#include "fake_screen_saver.moc"
