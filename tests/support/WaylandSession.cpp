/*
 * Starts a headless weston or sway in a temporary folder and reads windows back from screenshots.
 * The constructor does the whole start-up: it writes a configuration, launches the process and
 * waits for a screen of plain background, so ready_ is settled once it returns. Screenshots come
 * from a helper program that connects as a client through socket_, with the same environment() as
 * the tested program. Window areas are found by comparing those pictures with kBackground, which
 * is therefore written into both configurations.
 */
#include "support/WaylandSession.h"

#include "support/Wait.h"

#include <algorithm>
#include <grp.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The user a compositor that refuses root runs as.
constexpr uid_t kNobody = 65534;
// Bounds each wait on its own: the search for sway's socket and the wait for a plain screen may
// both take this long.
constexpr int kStartMs = 120000;

// A short write counts as failure. The file is closed on return, so its text is on disk before the
// compositor starts.
bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Drops the alpha byte and pads to six digits: 0xff204060 gives "204060" and 0xff0000ff gives
// "0000ff". The callers add the prefix their configuration format wants.
QString hexColour(QRgb rgb) {
    return QStringLiteral("%1").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0'));
}

} // namespace

// Short folder names: the program's socket is named after the compositor's, and a socket's
// path has a bound.
WaylandSession::WaylandSession(Options options)
    : options_(options), compositorDir_(QStringLiteral("/tmp/twl-XXXXXX")),
      clientRuntime_(QStringLiteral("/tmp/twr-XXXXXX")) {
    // Without both folders nothing is started; ready_ stays false and log() gives the reason.
    if (!compositorDir_.isValid() || !clientRuntime_.isValid()) {
        problem_ = QStringLiteral("no temporary folder");
        return;
    }
    // One merged stream lets log() collect errors and normal output with a single read, in the
    // order they came.
    compositor_.setProcessChannelMode(QProcess::MergedChannels);
    const bool started = options_.compositor == Compositor::Weston ? startWeston() : startSway();
    ready_ = started && waitUntilReady();
}

// The process has to be gone before the members are destroyed, since compositorDir_ then removes
// the folder the compositor works in. It gets ten seconds to end by itself before it is killed.
WaylandSession::~WaylandSession() {
    if (compositor_.state() != QProcess::NotRunning) {
        compositor_.terminate();
        if (!compositor_.waitForFinished(10000))
            compositor_.kill();
        // Collects the killed process; returns at once when it had already ended.
        compositor_.waitForFinished(5000);
    }
}

QString WaylandSession::name() const {
    return QStringLiteral("Wayland (%1, scale %2)")
        .arg(options_.compositor == Compositor::Weston ? QStringLiteral("weston")
                                                       : QStringLiteral("sway"))
        .arg(options_.scale);
}

bool WaylandSession::startWeston() {
    const QString dir = compositorDir_.path();
    // A runtime folder must be open to its owner alone, and mkpath follows the umask, so the mode
    // is set separately.
    QDir(dir).mkpath(QStringLiteral("runtime"));
    ::chmod(QFile::encodeName(dir + QStringLiteral("/runtime")).constData(), 0700);
    // A plain background, no panel, nothing animated, no screen lock or blanking.
    const QByteArray config = QStringLiteral("[core]\n"
                                             "idle-time=0\n"
                                             "[shell]\n"
                                             "background-color=0xff%1\n"
                                             "panel-position=none\n"
                                             "locking=false\n"
                                             "animation=none\n"
                                             "close-animation=none\n"
                                             "startup-animation=none\n"
                                             "focus-animation=none\n"
                                             "[output]\n"
                                             "name=headless\n"
                                             "scale=%2\n")
                                  .arg(hexColour(kBackground))
                                  .arg(options_.scale)
                                  .toUtf8();
    if (!writeFile(dir + QStringLiteral("/weston.ini"), config))
        return false;
    // Weston keeps the test's environment except for the variables that point to another display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir + QStringLiteral("/runtime"));
    compositor_.setProcessEnvironment(env);
    // The name is fixed by --socket=wl below, so the path is known before the socket exists;
    // waitUntilReady() waits for it to appear.
    socket_ = dir + QStringLiteral("/runtime/wl");
    // --width and --height are in window pixels; --use-gl: the pixman renderer shows some
    // windows' buffers as transparent black in screenshots; --debug allows the screenshots.
    compositor_.start(QStringLiteral("weston"),
                      {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-gl"),
                       QStringLiteral("--width=%1").arg(kScreen.width()),
                       QStringLiteral("--height=%1").arg(kScreen.height()),
                       QStringLiteral("--socket=wl"),
                       QStringLiteral("--config=%1/weston.ini").arg(dir),
                       QStringLiteral("--idle-time=0"), QStringLiteral("--debug")});
    // True means only that the process was launched, not that it accepts clients yet.
    return compositor_.waitForStarted(10000);
}

// Unlike weston's --width and --height, sway's mode is in screen pixels, so it is multiplied by
// the scale: at scale 2 the mode is 2560x2048 for 1280x1024 window pixels. Under root, the folder
// and file must exist before they are handed to nobody, and both must be handed over before the
// start.
bool WaylandSession::startSway() {
    const QString dir = compositorDir_.path();
    const QString runtime = dir + QStringLiteral("/runtime");
    QDir(dir).mkpath(QStringLiteral("runtime"));
    const bool asNobody = ::geteuid() == 0;
    // Every window floats at the size it asks for, undecorated, and is focused when it asks to
    // be activated with a token the compositor honours.
    const QByteArray config = QStringLiteral("output * mode --custom %1x%2 scale %3 "
                                             "bg #%4 solid_color\n"
                                             "default_border none\n"
                                             "default_floating_border none\n"
                                             "for_window [title=\".*\"] floating enable\n"
                                             "focus_on_window_activation focus\n"
                                             "xwayland disable\n")
                                  .arg(kScreen.width() * options_.scale)
                                  .arg(kScreen.height() * options_.scale)
                                  .arg(options_.scale)
                                  .arg(hexColour(kBackground))
                                  .toUtf8();
    // Kept in the runtime folder, which nobody can enter once it owns it.
    const QString configPath = runtime + QStringLiteral("/sway.config");
    if (!writeFile(configPath, config))
        return false;
    const QByteArray runtimeName = QFile::encodeName(runtime);
    ::chmod(runtimeName.constData(), 0700);
    if (asNobody) {
        // The test's folder only lets it pass; the runtime folder is the compositor's own.
        ::chmod(QFile::encodeName(dir).constData(), 0711);
        // Mode 0700 shuts out all but the owner, so without the change of owner sway could neither
        // read its configuration nor create its socket.
        if (::chown(runtimeName.constData(), kNobody, kNobody) != 0 ||
            ::chown(QFile::encodeName(configPath).constData(), kNobody, kNobody) != 0)
            return false;
        // Runs in the child between fork and exec. The groups go first and the user last, because
        // after setuid() the process may no longer change its groups. _exit() leaves without
        // running the parent's exit handlers in the child.
        compositor_.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(127);
        });
    }
    // Built from nothing instead of copied, so no display, session or home folder of the test's
    // user reaches sway.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), runtime);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The headless backend needs no graphics hardware, pixman draws in software, and the last
    // variable lets sway start without input devices.
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    compositor_.setProcessEnvironment(env);
    compositor_.start(QStringLiteral("sway"), {QStringLiteral("-c"), configPath});
    if (!compositor_.waitForStarted(10000))
        return false;
    // sway names its socket itself: the first wayland-N free in its folder.
    waitWithEvents(
        [&] {
            // A socket is neither a plain file nor a folder to QDir; the System filter is what
            // lists it.
            const QStringList sockets = QDir(runtime).entryList(
                {QStringLiteral("wayland-*")}, QDir::System | QDir::NoDotAndDotDot);
            // The lock file beside the socket matches the pattern too and must not be taken for
            // it.
            for (const QString& name : sockets)
                if (!name.endsWith(QLatin1String(".lock")))
                    socket_ = runtime + QLatin1Char('/') + name;
            // Also stops when sway has died, so a failed start does not use up the full time.
            return !socket_.isEmpty() || compositor_.state() == QProcess::NotRunning;
        },
        kStartMs);
    return !socket_.isEmpty();
}

bool WaylandSession::waitUntilReady() {
    // Its socket first, then a screen of nothing but the background at the size asked for.
    const QSize size = kScreen * options_.scale;
    // Kept outside the check so that the failure message can describe the last picture taken.
    QImage last;
    const bool ready = waitWithEvents(
        [&] {
            // True here only ends the wait; the state is looked at again below to tell this from
            // success.
            if (compositor_.state() == QProcess::NotRunning)
                return true;
            if (!QFileInfo::exists(socket_))
                return false;
            // A failed screenshot is a null image, whose occupied area is empty as well; the size
            // comparison is what rejects it. One grab blocks until its helper ends, so the wait
            // can overrun its limit by that long.
            last = grabScreen();
            return last.size() == size && occupiedArea(last).isEmpty();
        },
        kStartMs);
    if (ready && compositor_.state() != QProcess::NotRunning)
        return true;
    problem_ = compositor_.state() == QProcess::NotRunning ? QStringLiteral("the compositor ended")
               : last.isNull()
                   ? QStringLiteral("no screenshot could be taken")
                   : QStringLiteral("the screen is %1x%2 and not plain background, not %3x%4")
                         .arg(last.width())
                         .arg(last.height())
                         .arg(size.width())
                         .arg(size.height());
    return false;
}

QProcessEnvironment WaylandSession::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing of the test's own display, nor a platform chosen for the program.
    for (const char* name : {"DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                             "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
        env.remove(QLatin1String(name));
    // An absolute path is used as it stands, without XDG_RUNTIME_DIR in front, which is why
    // clients can have a different runtime folder from the compositor's.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), clientRuntime_.path());
    env.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
    return env;
}

// Succeeds only on a normal exit with code 0. A program that cannot be started, crashes or runs
// past 30 seconds gives false; what it printed is dropped.
bool WaylandSession::runHelper(const QString& program, const QStringList& args,
                               const QString& workingDir) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setWorkingDirectory(workingDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Lets the killed process end before p is destroyed.
        p.waitForFinished(2000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QImage WaylandSession::grabWithWeston() const {
    // weston-screenshooter names its file after the time, in its working folder.
    const QString shots = compositorDir_.path() + QStringLiteral("/shots");
    // Emptied before each shot, so the one PNG found afterwards is the new one, whatever its name.
    QDir(shots).removeRecursively();
    QDir().mkpath(shots);
    if (!runHelper(QStringLiteral("weston-screenshooter"), {}, shots))
        return {};
    const QStringList files = QDir(shots).entryList({QStringLiteral("*.png")}, QDir::Files);
    return files.size() == 1 ? QImage(shots + QLatin1Char('/') + files.first()) : QImage();
}

QImage WaylandSession::grabWithSway() const {
    const QString file = compositorDir_.path() + QStringLiteral("/screen.png");
    // Removed first, so an earlier picture cannot pass for this one.
    QFile::remove(file);
    if (!runHelper(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("png"), file},
                   compositorDir_.path()))
        return {};
    return QImage(file);
}

QImage WaylandSession::grabScreen() const {
    if (socket_.isEmpty())
        return {};
    QImage image = options_.compositor == Compositor::Weston ? grabWithWeston() : grabWithSway();
    // occupiedArea() reads the pixels as 32-bit QRgb values, so both helpers' pictures are brought
    // to that format.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

QRect WaylandSession::occupiedArea(const QImage& screen) {
    // The bounds start crossed, so the first differing pixel sets all four; right stays -1 when
    // there is none.
    int left = screen.width(), right = -1, top = screen.height(), bottom = -1;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            // The alpha byte is forced on so that only colour counts: 0x00204060 still equals
            // kBackground.
            if ((line[x] | 0xff000000u) == kBackground)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Both corners are inclusive: a single pixel at (5, 7) gives a 1x1 rectangle there.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect WaylandSession::waitForWindowArea(const QString&, int timeoutMs) const {
    QRect previous;
    QRect area;
    waitWithEvents(
        [&] {
            const QImage screen = grabScreen();
            if (screen.isNull())
                return false;
            // Moves the last area to previous and stores the new one. Grabs showing nothing, A, B,
            // B end the wait at the fourth; a failed grab leaves both as they were.
            previous = std::exchange(area, occupiedArea(screen));
            return !area.isEmpty() && area == previous;
        },
        timeoutMs);
    // Tested again because the wait may have timed out while the window was still changing; the
    // result is then a null rectangle.
    return !area.isEmpty() && area == previous ? area : QRect();
}

QString WaylandSession::log() const {
    // Reading empties the process's buffer, so the text is added to log_ and repeated calls still
    // return all of it.
    log_ += QString::fromLocal8Bit(const_cast<QProcess&>(compositor_).readAll());
    return (problem_.isEmpty() ? QString() : problem_ + QStringLiteral("\n")) + log_;
}

QImage inWindowPixels(const QImage& screen, const QRect& area, int scale) {
    // A null area, which waitForWindowArea() returns on failure, copies the whole screen.
    const QImage part = screen.copy(area);
    if (scale == 1 || part.isNull())
        return part;
    // A 400x300 part at scale 2 becomes 200x150, smoothed so that neighbouring screen pixels are
    // averaged.
    return part.scaled(part.size() / scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
