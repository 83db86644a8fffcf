/*
 * Runs a dbus-daemon of the test's own and starts programs against it. The constructor writes the
 * configuration, starts the daemon and reads its address, which environment(), connect() and run()
 * then pass on. FakeScreenSaver runs a helper on that bus and gathers its printed lines in
 * output_, from which calls() and held() work out their answers afresh each time.
 */
#include "support/DbusSession.h"

#include "support/Wait.h"

#include <QDeadlineTimer>
#include <QFile>

namespace {

// Listens on a socket of its own; no service directories, so nothing is started on demand.
const char* const kConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

DbusSession::DbusSession() {
    const QString config = dir_.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The folder replaces %1, so the socket is created beside the configuration file.
    file.write(QString::fromLatin1(kConfig).arg(dir_.path()).toUtf8());
    // Closing flushes the buffered text to disk before the daemon reads it.
    file.close();
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays a direct child, so the destructor's signals reach it. The
    // address is printed on standard output, which the loop below reads.
    daemon_.setArguments({QStringLiteral("--config-file=") + config,
                          QStringLiteral("--print-address=1"), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile")});
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start();
    if (!daemon_.waitForStarted(10000))
        return;
    QByteArray line;
    const QDeadlineTimer deadline(10000);
    while (!line.contains('\n') && !deadline.hasExpired()) {
        daemon_.waitForReadyRead(200);
        line += daemon_.readAllStandardOutput();
    }
    // The address may arrive in pieces; without the newline it could be cut short, so it isn't
    // taken.
    if (line.contains('\n'))
        address_ = QString::fromLatin1(line.trimmed());
}

DbusSession::~DbusSession() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000))
            daemon_.kill();
        daemon_.waitForFinished(2000);
    }
}

QProcessEnvironment DbusSession::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    return env;
}

// The name must be new in this process: Qt returns the existing connection for a name already in
// use.
QDBusConnection DbusSession::connect(const QString& name) const {
    return QDBusConnection::connectToBus(address_, name);
}

DbusSession::Result DbusSession::run(const QString& program, const QStringList& args,
                                     int timeoutMs) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    Result result;
    if (!p.waitForStarted(10000))
        return result;
    // state() changes here only while events are processed, which also lets the test answer D-Bus
    // calls from the program as it runs.
    if (!waitWithEvents([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
        // On a timeout the default Result is returned, without any output gathered so far.
        p.kill();
        p.waitForFinished(2000);
        return result;
    }
    // A crashed program has no meaningful exit code, so it is reported as -1.
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.output = QString::fromUtf8(p.readAllStandardOutput());
    result.errors = QString::fromUtf8(p.readAllStandardError());
    return result;
}

FakeScreenSaver::FakeScreenSaver(const DbusSession& bus, Kind kind) {
    process_.setProcessEnvironment(bus.environment());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(
        QString::fromLocal8Bit(qgetenv("TARNWICK_FAKE_SCREEN_SAVER")),
        {kind == Kind::Portal ? QStringLiteral("--portal") : QStringLiteral("--screen-saver")});
    // "Ready" may come in parts, so each try appends before it tests.
    ready_ = process_.waitForStarted(10000) && waitWithEvents([this] {
                 output_ += process_.readAllStandardOutput();
                 return output_.startsWith("Ready\n");
             });
    // Only the greeting is cut off; calls that arrived with it stay.
    if (ready_)
        output_.remove(0, qsizetype(qstrlen("Ready\n")));
}

FakeScreenSaver::~FakeScreenSaver() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }
}

// Returns all complete lines since the start, not just new ones: "a\nb" gives "a", and "b" follows
// once its newline arrives. Empty output splits into one empty piece, so removeLast() has
// something to remove.
QStringList FakeScreenSaver::calls() {
    output_ += process_.readAllStandardOutput();
    QStringList lines = QString::fromUtf8(output_).split(QLatin1Char('\n'));
    // The last piece is a line still being written, or empty.
    lines.removeLast();
    return lines;
}

// Each line not starting with "Inhibit " counts as a release: two inhibits and one other line give
// 1.
int FakeScreenSaver::held() {
    int held = 0;
    for (const QString& call : calls())
        held += call.startsWith(QLatin1String("Inhibit ")) ? 1 : -1;
    return held;
}
