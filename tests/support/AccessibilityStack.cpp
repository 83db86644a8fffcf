/*
 * Starts the accessibility launcher and registry on a private session bus, then questions programs
 * on it through a Python reader. The bus constructor works strictly in order, because the
 * registry's check needs the address that the launcher provides. The same environment has to reach
 * the reader and the program under test, or they would not meet on one bus. Each question goes
 * through ask(), which writes one line of JSON and blocks until one line comes back or time runs
 * out. Failures don't throw: they show as false or empty results, with the reason kept in
 * problem_.
 */
#include "support/AccessibilityStack.h"

#include "support/Wait.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

namespace {

// SIGTERM comes first so the process can end in order, and kill() follows only after five seconds.
// The last wait collects a killed process; the whole call takes about 7 seconds at worst.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(2000);
}

// Runs a short command to its end; its standard output, empty when it failed.
QString output(const QString& program, const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // waitForFinished() is also false when the program could not be started, so a missing tool
    // gives the same empty string as a timeout, a crash or a nonzero exit.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString AccessibilityBus::installedProgram(const QString& name) {
    // "package: /path" for each installed file whose path ends so.
    const QString found =
        output(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), QStringLiteral("*/") + name});
    for (const QString& line : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The separator is a colon with a space, so the colon in "name:amd64: /usr/bin/x" doesn't
        // split the package from its architecture, and the path is "/usr/bin/x". A line without
        // the separator gives an empty path, which the test below rejects.
        const QString path = line.section(QStringLiteral(": "), 1).trimmed();
        if (path.endsWith(QLatin1Char('/') + name))
            return path;
    }
    return {};
}

AccessibilityBus::AccessibilityBus(const DbusSession& session, const QString& display)
    : env_(session.environment()) {
    env_.insert(QStringLiteral("DISPLAY"), display);
    // The accessibility bus's socket goes into a runtime folder of the test's own (0700), where
    // no other test's launcher meets it; programs find the bus through the session bus.
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    // An address inherited from the desktop would lead programs straight to that accessibility
    // bus, past the question to the session bus.
    env_.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    const QString launcher = installedProgram(QStringLiteral("at-spi-bus-launcher"));
    const QString registry = installedProgram(QStringLiteral("at-spi2-registryd"));
    // Returning here leaves both processes unstarted; the destructor copes, as stop() does nothing
    // for a process that isn't running.
    if (launcher.isEmpty() || registry.isEmpty()) {
        problem_ = QStringLiteral("at-spi2-core's programs are not installed");
        return;
    }
    launcher_.setProcessEnvironment(env_);
    launcher_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher_.start(launcher, {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1"),
                               QStringLiteral("--screen-reader=1")});
    // The accessibility bus, as programs ask the session bus for it.
    const auto busAddress = [&] {
        // The literal form prints the string without quotes or a type word, so trimming leaves the
        // bare address.
        const QString reply =
            output(QStringLiteral("dbus-send"),
                   {QStringLiteral("--session"), QStringLiteral("--print-reply=literal"),
                    QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                    QStringLiteral("org.a11y.Bus.GetAddress")},
                   env_);
        return reply.trimmed();
    };
    QString address;
    // The condition assigns as it tests, so the reply that ends the wait stays in address for the
    // registry check below. An empty reply, also from a failed dbus-send, means "not yet".
    if (!waitWithEvents([&] { return !(address = busAddress()).isEmpty(); }, 20000)) {
        problem_ = QStringLiteral("the accessibility bus never came");
        return;
    }
    registry_.setProcessEnvironment(env_);
    registry_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    registry_.start(registry, {});
    // A started process isn't enough: the registry counts as present once its name has an owner on
    // the accessibility bus, not the session bus. A failed call gives an empty string and so
    // another try.
    const auto registered = [&] {
        return output(QStringLiteral("dbus-send"),
                      {QStringLiteral("--bus=") + address, QStringLiteral("--print-reply=literal"),
                       QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                       QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                       QStringLiteral("string:org.a11y.atspi.Registry")},
                      env_)
            .contains(QLatin1String("true"));
    };
    if (!waitWithEvents(registered, 20000)) {
        problem_ = QStringLiteral("the registry never came on the accessibility bus");
        return;
    }
    ready_ = true;
}

AccessibilityBus::~AccessibilityBus() {
    // The registry is a client of the bus that the launcher ends, so it goes first. Both stop
    // before the members are destroyed, while the runtime folder still exists.
    stop(registry_);
    // The launcher ends the bus it launched.
    stop(launcher_);
}

// TARNWICK_SOURCE_DIR must name the source tree, since the script's path is built from it. The
// empty request makes ask() send nothing and only read the script's greeting.
ScreenReader::ScreenReader(const QProcessEnvironment& env) {
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The system's python, which has the Atspi library's bindings.
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {qEnvironmentVariable("TARNWICK_SOURCE_DIR") +
                    QStringLiteral("/tests/support/screen_reader.py")});
    // The script says it is ready on its first line.
    ready_ =
        process_.waitForStarted(10000) && ask({}, 30000).value(QStringLiteral("ready")).toBool();
}

ScreenReader::~ScreenReader() {
    // End of input lets the script leave by itself; stop() turns to signals only if it is still
    // running after five seconds.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000))
        stop(process_);
}

QJsonObject ScreenReader::ask(const QJsonObject& request, int timeoutMs) {
    if (!request.isEmpty()) {
        // Compact JSON holds no raw newline, even inside strings, so the one added here marks the
        // end of the request.
        process_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        process_.waitForBytesWritten(5000);
    }
    const QDeadlineTimer deadline(timeoutMs);
    // Waits in slices of 100 ms so that the deadline and the script's exit are noticed. A line
    // already in pending_ is used without waiting.
    while (!pending_.contains('\n') && !deadline.hasExpired() &&
           process_.state() == QProcess::Running) {
        process_.waitForReadyRead(100);
        pending_ += process_.readAllStandardOutput();
    }
    const qsizetype end = pending_.indexOf('\n');
    if (end < 0) {
        problem_ = QStringLiteral("the reader did not answer");
        return {};
    }
    const QJsonObject reply = QJsonDocument::fromJson(pending_.left(end)).object();
    // Removes just the answered line and its newline: with an 11-byte reply, end is 11 and 12
    // bytes go, while anything after them stays for the next call.
    pending_.remove(0, end + 1);
    // A missing "ok" counts as false, and so does a line that isn't a JSON object. Success leaves
    // an earlier problem_ in place.
    if (!reply.value(QStringLiteral("ok")).toBool())
        problem_ = reply.value(QStringLiteral("error")).toString();
    return reply;
}

// The reader gets ten seconds more than the script, 40000 ms for the default 30 s, so the script's
// own timeout can be reported before ask() gives up.
bool ScreenReader::waitForApplication(qint64 pid, int timeoutS) {
    return ask({{QStringLiteral("op"), QStringLiteral("wait")},
                {QStringLiteral("pid"), pid},
                {QStringLiteral("timeout"), timeoutS}},
               (timeoutS + 10) * 1000)
        .value(QStringLiteral("ok"))
        .toBool();
}

QJsonArray ScreenReader::tree() {
    return ask({{QStringLiteral("op"), QStringLiteral("tree")}})
        .value(QStringLiteral("nodes"))
        .toArray();
}

// Role and name must match exactly, including case. The result is a copy from that tree; later
// changes need a new tree().
std::optional<QJsonObject> ScreenReader::find(const QJsonArray& tree, const QString& role,
                                              const QString& name) {
    for (const QJsonValue& node : tree) {
        const QJsonObject object = node.toObject();
        if (object.value(QStringLiteral("role")).toString() == role &&
            object.value(QStringLiteral("name")).toString() == name)
            return object;
    }
    return std::nullopt;
}

bool ScreenReader::hasState(const QJsonObject& object, const QString& state) {
    return object.value(QStringLiteral("states")).toArray().contains(state);
}

// Only the object's path is sent, so the object must come from tree(), where paths are given.
bool ScreenReader::setValue(const QJsonObject& object, double value) {
    return ask({{QStringLiteral("op"), QStringLiteral("set_value")},
                {QStringLiteral("path"), object.value(QStringLiteral("path"))},
                {QStringLiteral("value"), value}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool ScreenReader::doAction(const QJsonObject& object, const QString& action) {
    return ask({{QStringLiteral("op"), QStringLiteral("action")},
                {QStringLiteral("path"), object.value(QStringLiteral("path"))},
                {QStringLiteral("name"), action}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool ScreenReader::listen(const QStringList& types) {
    return ask({{QStringLiteral("op"), QStringLiteral("listen")},
                {QStringLiteral("types"), QJsonArray::fromStringList(types)}})
        .value(QStringLiteral("ok"))
        .toBool();
}

// When the question fails, the list is empty and now is set to 0.
QJsonArray ScreenReader::events(double* now) {
    const QJsonObject reply = ask({{QStringLiteral("op"), QStringLiteral("events")}});
    if (now)
        *now = reply.value(QStringLiteral("now")).toDouble();
    return reply.value(QStringLiteral("events")).toArray();
}
