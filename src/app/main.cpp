#include "app/QuitSignals.h"
#include "media/MpvPlayer.h"
#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/MainWindow.h"

#include <clocale>
#include <QApplication>
#include <QSessionManager>

int main(int argc, char** argv) {
    // On a Wayland session the video is embedded through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Only the video area needs a native window, for the engine to draw into; its siblings stay
    // Qt's own (two X windows fewer, 3 ms of the start-up).
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    // mpv refuses any numeric locale but "C".
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(applicationTitle(QCoreApplication::applicationFilePath()));
    QApplication::setWindowIcon(programIcon());

    MainWindow window(std::make_unique<MpvPlayer>());
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, &QWidget::close);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager& manager) {
                         if (!window.close())
                             manager.cancel();
                     });
    window.show();
    return app.exec();
}
