#include "app/DesktopSession.h"
#include "app/Launch.h"
#include "app/QuitSignals.h"
#include "desktop/InstanceServer.h"
#include "desktop/LaunchHandler.h"
#include "desktop/WindowSystem.h"
#include "media/MpvPlayer.h"
#include "state/SettingsStore.h"
#include "state/StateStorage.h"
#include "ui/DesignedFont.h"
#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/MainWindow.h"
#include "ui/WindowActivation.h"

#include <clocale>
#include <memory>
#include <QApplication>
#include <QSessionManager>

int main(int argc, char** argv) {
    // The platform first: a later launch finds the running window by the display it is on.
    const QByteArray platform =
        windowsystem::platformToRequest(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    Launch launch = launchFromCommandLine(argc, argv);
    if (launch.exitCode)
        return *launch.exitCode;

    // The settings file is read while Qt starts and the window is built.
    std::future<StoredState> stored = StoredState::readAhead(SettingsStore::defaultPath());

    // Qt sees none of the arguments: a file named like one of its options stays a file.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // mpv refuses any numeric locale but "C".
    std::setlocale(LC_NUMERIC, "C");
    const std::future<void> fonts = loadDesignedFontAhead();
    QApplication::setApplicationName(applicationTitle(QCoreApplication::applicationFilePath()));
    QApplication::setWindowIcon(programIcon());
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnwick.Tarnwick"));

    // Goes after the window: the socket stays until the window has saved its state, so a launch
    // meanwhile waits and then reads what was saved.
    std::unique_ptr<InstanceServer> server;
    MainWindow window(std::make_unique<MpvPlayer>());
    window.restoreFrom(std::move(stored));
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, &QWidget::close);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager& manager) {
                         if (!window.close())
                             manager.cancel();
                     });
    window.show();
    activateWithLaunchToken(window);
    // Answered only now: the restore has run, and the launches that came meanwhile have waited.
    if (launch.listener) {
        server = std::make_unique<InstanceServer>(std::move(launch.listener), *launch.address);
        QObject::connect(server.get(), &InstanceServer::requestReceived, &window,
                         [&window](const LaunchRequest& later) {
                             bringToFront(window, later.activationToken);
                             openLaunchRequest(window.controller(), later);
                         });
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, server.get(),
                         &InstanceServer::stopAnswering);
    }
    QMetaObject::invokeMethod(
        &window, [&window, &launch] { openLaunchRequest(window.controller(), launch.request); },
        Qt::QueuedConnection);

    const DesktopSession desktop(
        window.controller(), [&window] { bringToFront(window); }, [&window] { window.close(); });
    return app.exec();
}
