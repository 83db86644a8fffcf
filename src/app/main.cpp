#include "app/QuitSignals.h"
#include "desktop/MprisService.h"
#include "desktop/ScreenSaverInhibitor.h"
#include "media/MpvPlayer.h"
#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/MainWindow.h"

#include <clocale>
#include <memory>
#include <QApplication>
#include <QDBusConnection>
#include <QSessionManager>

int main(int argc, char** argv) {
    // On a Wayland session the video is embedded through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // mpv refuses any numeric locale but "C".
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(applicationTitle(QCoreApplication::applicationFilePath()));
    QApplication::setWindowIcon(programIcon());
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnwick.Tarnwick"));

    MainWindow window(std::make_unique<MpvPlayer>());
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, &QWidget::close);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager& manager) {
                         if (!window.close())
                             manager.cancel();
                     });
    window.show();

    // The desktop's media controls and a screen kept awake, where there is a session bus.
    // Declared after the window, so both go before it: the inhibition is released first.
    std::unique_ptr<MprisService> mpris;
    std::unique_ptr<ScreenSaverInhibitor> screenSaver;
    if (const QDBusConnection bus = QDBusConnection::sessionBus(); bus.isConnected()) {
        const auto raise = [&window] {
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            window.show();
            window.raise();
            window.activateWindow();
        };
        const auto quit = [&window] { window.close(); };
        mpris = std::make_unique<MprisService>(window.controller(),
                                               MprisService::WindowActions{raise, quit});
        mpris->publish(bus);
        screenSaver = std::make_unique<ScreenSaverInhibitor>(window.controller(), bus);
    }
    return app.exec();
}
