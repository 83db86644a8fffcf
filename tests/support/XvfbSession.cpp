#include "support/XvfbSession.h"

#include <csignal>
#include <cstdlib>
#include <QDeadlineTimer>
#include <QThread>

XvfbSession::XvfbSession() {
    // -displayfd 1 picks a free display and prints its number on standard output. -noreset:
    // by default the server resets when its last client leaves, and a program started again
    // right then cannot connect.
    server_.setProgram(QStringLiteral("Xvfb"));
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-noreset")});
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start();
    if (!server_.waitForStarted(10000))
        return;
    QByteArray number;
    QDeadlineTimer deadline(10000);
    while (!number.contains('\n') && !deadline.hasExpired()) {
        server_.waitForReadyRead(200);
        number += server_.readAllStandardOutput();
    }
    if (number.contains('\n'))
        display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

XvfbSession::~XvfbSession() {
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(2000);
    }
}

QProcessEnvironment XvfbSession::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QString XvfbSession::run(const QString& program, const QStringList& args, int timeoutMs) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QImage XvfbSession::screenshot() const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("/usr/bin/import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    p.waitForFinished(20000);
    return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

qulonglong XvfbSession::waitForWindow(const QString& name, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList ids = run(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), name})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!ids.isEmpty())
            return ids.last().toULongLong();
        QThread::msleep(50);
    }
    return 0;
}

QRect XvfbSession::windowGeometry(qulonglong window) const {
    const QString out =
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                        QStringLiteral("--shell"), QString::number(window)});
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("X"))
            x = value;
        else if (key == QLatin1String("Y"))
            y = value;
        else if (key == QLatin1String("WIDTH"))
            w = value;
        else if (key == QLatin1String("HEIGHT"))
            h = value;
    }
    return {x, y, w, h};
}

QString tarnwickBinary() {
    return QString::fromLocal8Bit(qgetenv("TARNWICK_BINARY"));
}

AppProcess::AppProcess(const XvfbSession& x, const QString& configHome, const QStringList& args) {
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    // Library leaks at exit are not this test's concern; the unit tests check ours.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(tarnwickBinary(), args);
    process_.waitForStarted(10000);
}

AppProcess::~AppProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

int AppProcess::terminate(int signal, int timeoutMs) {
    if (process_.state() == QProcess::NotRunning)
        return -1;
    ::kill(pid_t(process_.processId()), signal);
    if (!process_.waitForFinished(timeoutMs))
        return -1;
    log_ += QString::fromUtf8(process_.readAll());
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString AppProcess::output() const {
    return log_;
}

bool nearColour(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int countColour(const QImage& image, const QRect& rect, QColor colour, int tolerance) {
    int count = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (nearColour(image.pixelColor(x, y), colour, tolerance))
                ++count;
    return count;
}

int contentWidth(const QImage& shot, const QRect& band, QColor background) {
    int left = band.right(), right = band.left();
    for (int x = band.left() + 3; x <= band.right() - 3; ++x)
        for (int y = band.top() + 4; y <= band.bottom() - 4; ++y)
            if (!nearColour(shot.pixelColor(x, y), background, 40)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right >= left ? right - left + 1 : 0;
}
