#include "app/QuitSignals.h"
#include "control/Controller.h"
#include "control/IncomingFiles.h"
#include "desktop/CommandLine.h"
#include "desktop/InstanceServer.h"
#include "desktop/LaunchHandler.h"
#include "desktop/MprisService.h"
#include "desktop/ScreenSaverInhibitor.h"
#include "desktop/SingleInstance.h"
#include "media/MpvPlayer.h"
#include "ui/ErrorBox.h"
#include "ui/Glyphs.h"
#include "ui/MainWindow.h"

#include <clocale>
#include <cstdio>
#include <memory>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSessionManager>

namespace {

// How long a later launch waits for the running window, which may itself be starting up.
constexpr int kHandOverTimeoutMs = 10000;

void printTo(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Another launch asked for the window: it comes to the front as it was, maximized or not.
void bringToFront(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const CommandLine command = CommandLine::parse(arguments);
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
        printTo(stdout, CommandLine::helpText());
        return 0;
    case CommandLine::Action::ShowVersion:
        printTo(stdout, CommandLine::versionText() + QLatin1Char('\n'));
        return 0;
    case CommandLine::Action::Fail:
        printTo(stderr,
                QStringLiteral("tarnwick: %1\nTry 'tarnwick --help'.\n").arg(command.error));
        return 2;
    case CommandLine::Action::Open:
        break;
    }
    const LaunchRequest request{command.enqueue, QDir::currentPath(), command.files};
    // The window names them in its error box too, whichever window takes the files.
    const QString refused =
        IncomingFiles::fromArguments(request.files, request.workingFolder).refusalMessage();
    if (!refused.isEmpty())
        printTo(stderr, QStringLiteral("tarnwick: %1\n").arg(refused));

    // One window per user and display: a window already running takes the request.
    QString problem;
    const std::optional<InstanceAddress> address = InstanceFolder::forThisSession(&problem);
    UniqueDescriptor listener;
    if (address) {
        SingleInstance::Claim claim =
            SingleInstance::claim(*address, request, QDeadlineTimer(kHandOverTimeoutMs));
        switch (claim.outcome) {
        case SingleInstance::Outcome::HandedOver:
            return 0;
        case SingleInstance::Outcome::Failed:
            printTo(stderr, QStringLiteral("tarnwick: %1\n").arg(claim.problem));
            return 1;
        case SingleInstance::Outcome::Alone:
            problem = claim.problem;
            break;
        case SingleInstance::Outcome::Listening:
            listener = std::move(claim.listener);
            break;
        }
    }
    if (!listener)
        printTo(stderr, QStringLiteral("tarnwick: %1; this window runs on its own\n").arg(problem));

    // On a Wayland session the video is embedded through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Only the video area needs a native window, for the engine to draw into; its siblings stay
    // Qt's own (two X windows fewer, 3 ms of the start-up).
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    // Qt sees none of the arguments: a file named like one of its options stays a file.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // mpv refuses any numeric locale but "C".
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(applicationTitle(QCoreApplication::applicationFilePath()));
    QApplication::setWindowIcon(programIcon());
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnwick.Tarnwick"));

    // Goes after the window: the socket stays until the window has saved its state, so a launch
    // meanwhile waits and then reads what was saved.
    std::unique_ptr<InstanceServer> server;
    MainWindow window(std::make_unique<MpvPlayer>());
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, &QWidget::close);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager& manager) {
                         if (!window.close())
                             manager.cancel();
                     });
    window.show();
    // Answered only now: the restore has run, and the launches that came meanwhile have waited.
    if (listener) {
        server = std::make_unique<InstanceServer>(std::move(listener), *address);
        QObject::connect(server.get(), &InstanceServer::requestReceived, &window,
                         [&window](const LaunchRequest& later) {
                             bringToFront(window);
                             openLaunchRequest(window.controller(), later);
                         });
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, server.get(),
                         &InstanceServer::stopAnswering);
    }
    QMetaObject::invokeMethod(
        &window, [&window, &request] { openLaunchRequest(window.controller(), request); },
        Qt::QueuedConnection);

    // The desktop's media controls and a screen kept awake, where there is a session bus.
    // Declared after the window, so both go before it: the inhibition is released first.
    std::unique_ptr<MprisService> mpris;
    std::unique_ptr<ScreenSaverInhibitor> screenSaver;
    if (const QDBusConnection bus = QDBusConnection::sessionBus(); bus.isConnected()) {
        const auto raise = [&window] { bringToFront(window); };
        const auto quit = [&window] { window.close(); };
        mpris = std::make_unique<MprisService>(window.controller(),
                                               MprisService::WindowActions{raise, quit});
        mpris->publish(bus);
        screenSaver = std::make_unique<ScreenSaverInhibitor>(window.controller(), bus);
    }
    return app.exec();
}
