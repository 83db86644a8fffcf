#include "app/Launch.h"

#include "control/IncomingFiles.h"
#include "desktop/CommandLine.h"
#include "desktop/SingleInstance.h"

#include <cstdio>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {

// How long a later launch waits for the running window, which may itself be starting up.
constexpr int kHandOverTimeoutMs = 10000;

void printTo(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

Launch launchFromCommandLine(int argc, char** argv) {
    Launch launch;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const CommandLine command = CommandLine::parse(arguments);
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
        printTo(stdout, CommandLine::helpText());
        launch.exitCode = 0;
        return launch;
    case CommandLine::Action::ShowVersion:
        printTo(stdout, CommandLine::versionText() + QLatin1Char('\n'));
        launch.exitCode = 0;
        return launch;
    case CommandLine::Action::Fail:
        printTo(stderr,
                QStringLiteral("tarnwick: %1\nTry 'tarnwick --help'.\n").arg(command.error));
        launch.exitCode = 2;
        return launch;
    case CommandLine::Action::Open:
        break;
    }
    launch.request = LaunchRequest{command.enqueue, QDir::currentPath(), command.files};
    // The desktop's leave to come to the front, for whichever window takes the request: this
    // launch's own keeps it where its window will find it (Qt reads it from there).
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (token.size() <= LaunchMessage::kMaxTokenSize)
        launch.request.activationToken = QString::fromUtf8(token);
    // The window names them in its error box too, whichever window takes the files.
    const QString refused =
        IncomingFiles::fromArguments(launch.request.files, launch.request.workingFolder)
            .refusalMessage();
    if (!refused.isEmpty())
        printTo(stderr, QStringLiteral("tarnwick: %1\n").arg(refused));

    // One window per user and display: a window already running takes the request.
    QString problem;
    launch.address = InstanceFolder::forThisSession(&problem);
    if (launch.address) {
        SingleInstance::Claim claim = SingleInstance::claim(*launch.address, launch.request,
                                                            QDeadlineTimer(kHandOverTimeoutMs));
        switch (claim.outcome) {
        case SingleInstance::Outcome::HandedOver:
            launch.exitCode = 0;
            return launch;
        case SingleInstance::Outcome::Failed:
            printTo(stderr, QStringLiteral("tarnwick: %1\n").arg(claim.problem));
            launch.exitCode = 1;
            return launch;
        case SingleInstance::Outcome::Alone:
            problem = claim.problem;
            break;
        case SingleInstance::Outcome::Listening:
            launch.listener = std::move(claim.listener);
            break;
        }
    }
    if (!launch.listener)
        printTo(stderr, QStringLiteral("tarnwick: %1; this window runs on its own\n").arg(problem));
    return launch;
}
