/*
 * Runs a private X server for the end-to-end tests, reads its screen, types into its windows and
 * starts the program under test on it. Two routes lead to the server: the Xlib connection reads
 * pixels and edits the keyboard map, while window searches, geometry, focus and keystrokes go
 * through xdotool processes given environment(). A failed start throws nothing and only leaves the
 * connection null, so isRunning() has to be checked first. File dialogs are driven by chaining the
 * window waits, the key binding, the focus and the typing. AppProcess takes its display from the
 * session's environment() and notes its run time when an exit is first noticed.
 */
#include "support/XvfbSession.h"

#include "support/Wait.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <vector>

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

void XvfbSession::Closer::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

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
    // The number may arrive in pieces, so only the newline shows that it is complete: "9" followed
    // by "9\n" gives display ":99".
    while (!number.contains('\n') && !deadline.hasExpired()) {
        server_.waitForReadyRead(200);
        number += server_.readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return;
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    connection_.reset(XOpenDisplay(display_.toLatin1().constData()));
}

XvfbSession::~XvfbSession() {
    // The connection must close while the server still lives: Xlib treats a lost server as a fatal
    // error and ends the whole process.
    connection_.reset();
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(2000);
    }
}

// Starts from the system's environment, then forces Qt onto X11 and removes the Wayland display,
// so that a child does not open its windows on the desktop the tests are run from.
QProcessEnvironment XvfbSession::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// A command that overruns is killed, and what it had written by then is still returned. The exit
// code is not reported, so callers judge by the output alone.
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

QString XvfbSession::xdotool(const QStringList& args) const {
    return run(QStringLiteral("xdotool"), args);
}

QImage XvfbSession::screenshot(const QRect& rect) const {
    if (!connection_)
        return {};
    Display* d = connection_.get();
    const QRect r = rect.isNull() ? QRect(0, 0, DisplayWidth(d, DefaultScreen(d)),
                                          DisplayHeight(d, DefaultScreen(d)))
                                  : rect;
    XImage* raw = XGetImage(d, DefaultRootWindow(d), r.x(), r.y(), unsigned(r.width()),
                            unsigned(r.height()), AllPlanes, ZPixmap);
    if (!raw)
        return {};
    // XDestroyImage is a macro and has no address to pass as a deleter, hence the lambda.
    const std::unique_ptr<XImage, int (*)(XImage*)> image(
        raw, [](XImage* i) { return XDestroyImage(i); });
    QImage out(r.size(), QImage::Format_RGB32);
    // The server's own layout on this machine is the image's: copy the lines as they are.
    const bool sameLayout = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                            image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                            image->blue_mask == 0xff;
    // Lines are copied one at a time because the server's line length, bytes_per_line, may include
    // padding.
    for (int y = 0; y < r.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (sameLayout)
            std::memcpy(line, image->data + qsizetype(y) * image->bytes_per_line,
                        size_t(r.width()) * 4);
        // Format_RGB32 expects an alpha byte of 0xff, while the server's top byte is unused:
        // 0x00ff0000 becomes 0xffff0000. In another layout each pixel is fetched through XGetPixel
        // instead, which is slower.
        for (int x = 0; x < r.width(); ++x)
            line[x] = 0xff000000u |
                      (sameLayout ? line[x] : QRgb(XGetPixel(image.get(), x, y) & 0xffffffu));
    }
    return out;
}

QList<qulonglong> XvfbSession::windows(const QString& name) const {
    QList<qulonglong> ids;
    const QString out = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), name});
    for (const QString& id : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ids << id.toULongLong();
    return ids;
}

// The result of the last search is kept outside the lambda, so the window returned is one the
// successful check saw. When several match, the last one listed is taken.
qulonglong XvfbSession::waitForWindow(const QString& name, int timeoutMs) const {
    QList<qulonglong> found;
    waitWithEvents(
        [&] {
            found = windows(name);
            return !found.isEmpty();
        },
        timeoutMs);
    return found.isEmpty() ? 0 : found.last();
}

bool XvfbSession::waitForNoWindow(const QString& name, int timeoutMs) const {
    return waitWithEvents([&] { return windows(name).isEmpty(); }, timeoutMs);
}

// Parses lines such as "X=209" and "WIDTH=811"; other keys are skipped. A value that is missing
// stays 0, so a failed command gives an empty rectangle.
QRect XvfbSession::windowGeometry(qulonglong window) const {
    const QString out = xdotool(
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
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

QRect XvfbSession::waitForWindowArea(const QString& title, int timeoutMs) const {
    const qulonglong window = waitForWindow(title, timeoutMs);
    return window == 0 ? QRect() : windowGeometry(window);
}

void XvfbSession::focus(qulonglong window) const {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
}

// Works on a local copy of the keyboard map, which is kept in step with each key bound. Returns
// false when the keys run out; keys bound up to then stay bound.
bool XvfbSession::addKeysFor(const QString& text) const {
    if (!connection_)
        return false;
    Display* d = connection_.get();
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, KeyCode(low), high - low + 1, &perCode);
    if (!map)
        return false;
    // The map is a flat table with perCode entries for each key code: with low 8 and perCode 7,
    // code 10 owns entries 14 to 20.
    std::vector<KeySym> keysyms(map, map + (high - low + 1) * perCode);
    XFree(map);
    const auto bound = [&](KeySym sym) {
        return std::find(keysyms.begin(), keysyms.end(), sym) != keysyms.end();
    };
    int code = low;
    for (const char32_t c : text.toUcs4()) {
        // Latin-1 characters are their own keysyms; the rest have Unicode keysyms.
        const KeySym sym = c < 0x100 ? KeySym(c) : KeySym(0x01000000 + c);
        if (bound(sym))
            continue;
        // A key with nothing on it.
        const auto unused = [&](int k) {
            const auto first = keysyms.begin() + (k - low) * perCode;
            return std::all_of(first, first + perCode, [](KeySym s) { return s == NoSymbol; });
        };
        // The search resumes where the last one stopped, since the codes before it are known to be
        // taken.
        while (code <= high && !unused(code))
            ++code;
        if (code > high)
            return false;
        // The same on both levels, so that no shift state changes it.
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(d, code, 2, both, 1);
        // Marks the key as taken in the copy, so that a character repeated in the text is found
        // bound and the next new one gets another key.
        std::fill_n(keysyms.begin() + (code - low) * perCode, perCode, sym);
    }
    // xdotool uses a connection of its own, so the server must have handled the changes before
    // this returns and typing begins.
    XSync(d, False);
    return true;
}

// For the folder /clips and the names a.mp4 and b.mp4 the entries are /clips and then "a.mp4"
// "b.mp4" on one line, so several files are chosen with a single Return.
bool XvfbSession::pickInOpenDialog(const QString& folder, const QStringList& names) const {
    QStringList quoted;
    for (const QString& name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    QStringList entries;
    if (!folder.isEmpty())
        entries << folder;
    return enterInFileDialog(QStringLiteral("^Open$"), entries << quoted.join(QLatin1Char(' ')));
}

// Nothing is typed when the dialog does not show within 20 seconds or a character cannot be bound;
// in the latter case the dialog is left open.
bool XvfbSession::enterInFileDialog(const QString& title, const QStringList& entries) const {
    const qulonglong dialog = waitForWindow(title, 20000);
    if (dialog == 0 || !addKeysFor(entries.join(QString())))
        return false;
    // Off the dialog, so that the pointer picks no completion the name field offers.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("1010")});
    // Keys that come before the dialog has the keyboard go to the blocked main window.
    focus(dialog);
    // The name field may offer the last file chosen.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    for (const QString& text : entries) {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }
    return waitForNoWindow(title);
}

QString tarnwickBinary() {
    return QString::fromLocal8Bit(qgetenv("TARNWICK_BINARY"));
}

AppProcess::AppProcess(const DisplaySession& x, const QString& configHome, const QStringList& args)
    : AppProcess(x, Options{configHome, args}) {}

// The order of the inserts decides who wins: extraEnvironment can replace the XDG folders set
// before it, but not ASAN_OPTIONS, which is set after it.
AppProcess::AppProcess(const DisplaySession& x, const Options& options) {
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), options.configHome);
    // The playback state beside the settings, in the test's folder.
    env.insert(QStringLiteral("XDG_STATE_HOME"), options.configHome + QStringLiteral("/state"));
    if (!options.runtimeDir.isEmpty())
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), options.runtimeDir);
    env.insert(options.extraEnvironment);
    // Library leaks at exit are not this test's concern; the unit tests check ours.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    if (!options.workingDir.isEmpty())
        process_.setWorkingDirectory(options.workingDir);
    clock_.start();
    process_.start(tarnwickBinary(), options.args);
    process_.waitForStarted(10000);
}

AppProcess::~AppProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Only the first call counts, so the time is that of the first check that saw the exit and later
// checks do not stretch it.
void AppProcess::noteExit() {
    if (runMs_ < 0)
        runMs_ = clock_.elapsed();
}

bool AppProcess::isRunning() {
    // QProcess learns of an exit only while it handles events. The zero wait does that without
    // blocking, so the state is current even when no event loop runs.
    process_.waitForFinished(0);
    if (process_.state() != QProcess::NotRunning)
        return true;
    noteExit();
    return false;
}

// A time-out leaves the program running. An end by an unhandled signal is a crash exit to QProcess
// and so also gives -1.
int AppProcess::waitForExit(int timeoutMs) {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs))
        return -1;
    noteExit();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

int AppProcess::terminate(int signal, int timeoutMs) {
    // The process id is 0 once the program has ended, and kill with 0 would signal the test's own
    // process group.
    if (!isRunning())
        return -1;
    ::kill(pid_t(process_.processId()), signal);
    return waitForExit(timeoutMs);
}

QString AppProcess::output() {
    // Reading drains the process's buffer, so the text is gathered in log_ and each call returns
    // it from the start.
    log_ += QString::fromUtf8(process_.readAll());
    return log_;
}
