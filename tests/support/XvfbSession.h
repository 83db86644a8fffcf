#pragma once

#include "support/DisplaySession.h"

#include <gtest/gtest.h>
#include <memory>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

struct _XDisplay;

// An X server of the test's own (Xvfb, 1280x1024x24, no window manager) for end-to-end tests,
// with a connection of the test's own to read the screen and the keyboard map.
class XvfbSession : public DisplaySession {
public:
    XvfbSession();
    ~XvfbSession() override;
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    Kind kind() const override { return Kind::X11; }
    QString name() const override { return QStringLiteral("X11 (Xvfb)"); }
    bool isRunning() const override { return connection_ != nullptr; }
    const QString& display() const { return display_; }
    QProcessEnvironment environment() const override;
    QImage grabScreen() const override { return screenshot(); }
    // With no window manager the frame is the client area.
    QRect waitForWindowArea(const QString& title, int timeoutMs = 60000) const override;

    // Runs a command (xdotool, xwininfo ...) on this display; returns its standard output.
    QString run(const QString& program, const QStringList& args, int timeoutMs = 20000) const;
    QString xdotool(const QStringList& args) const;
    // The screen, or the rectangle of it, as it is now, read straight from the server; null when
    // it cannot be read.
    QImage screenshot(const QRect& rect = {}) const;
    // The visible windows whose name matches the pattern.
    QList<qulonglong> windows(const QString& name) const;
    // Waits until a visible window whose name matches is mapped; 0 on time-out.
    qulonglong waitForWindow(const QString& name, int timeoutMs = 60000) const;
    // Waits until no visible window's name matches; false on time-out.
    bool waitForNoWindow(const QString& name, int timeoutMs = 20000) const;
    // The window's outer rectangle in screen coordinates.
    QRect windowGeometry(qulonglong window) const;
    // Gives the window the keyboard; returns once the server says it has it, so that keys sent
    // afterwards go to it.
    void focus(qulonglong window) const;
    // Binds a key, for good, to every character of the text the keyboard map lacks. Left to
    // itself xdotool binds one for a moment per character and takes it away again, and a
    // program still reading the changed map then types nothing; a map that stays is read in
    // time, as its change reaches the program before the keys.
    bool addKeysFor(const QString& text) const;
    // Picks files through the real open dialog as a user does, once the program has been asked
    // to show it: types the folder (when one is given) and Return to go there, then the names,
    // each quoted, and Return. Waits until the dialog has gone; false when it never showed or
    // never went.
    bool pickInOpenDialog(const QString& folder, const QStringList& names) const;
    // The same in any file dialog, by its title (a pattern): each entry typed into the name
    // field and Return.
    bool enterInFileDialog(const QString& title, const QStringList& entries) const;

private:
    struct Closer {
        void operator()(_XDisplay* display) const;
    };
    QProcess server_;
    QString display_;
    std::unique_ptr<_XDisplay, Closer> connection_;
};

// The real program, started on a display of the test's own (Xvfb, or a Wayland compositor) with
// a settings folder of its own (its playback state in "state" below it); optionally with a
// runtime folder, a working folder and more environment of the test's choosing.
class AppProcess {
public:
    struct Options {
        QString configHome;
        QStringList args = {};
        QString runtimeDir = {};
        QString workingDir = {};
        QProcessEnvironment extraEnvironment = {};
    };
    AppProcess(const DisplaySession& x, const QString& configHome, const QStringList& args = {});
    AppProcess(const DisplaySession& x, const Options& options);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    QProcess& process() { return process_; }
    // Whether it still runs; takes note of an exit that has happened meanwhile.
    bool isRunning();
    // Waits for the exit: its code, -1 when it did not end normally in time.
    int waitForExit(int timeoutMs = 20000);
    // Sends the signal and waits for the exit: its code, -1 when it did not end normally in
    // time (or was not running).
    int terminate(int signal, int timeoutMs = 20000);
    // Everything it wrote so far, standard output and errors together.
    QString output();
    // From the start to the exit; -1 while it runs.
    qint64 runMs() const { return runMs_; }

private:
    void noteExit();

    QProcess process_;
    QString log_;
    QElapsedTimer clock_;
    qint64 runMs_ = -1;
};

// The program under test (TARNWICK_BINARY, set by the test runner).
QString tarnwickBinary();

// A test suite with one X server and one set of clips (a ClipFolder) for the whole file, and a
// program of each test's own; the screen is kept when a test fails.
template <class Clips> class XvfbSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        x_ = std::make_unique<XvfbSession>();
        clips_ = std::make_unique<Clips>();
    }
    static void TearDownTestSuite() {
        clips_.reset();
        x_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(x_->isRunning());
        ASSERT_TRUE(clips_->ok());
    }
    void TearDown() override { x_->saveScreenOnFailure(); }

    static inline std::unique_ptr<XvfbSession> x_;
    static inline std::unique_ptr<Clips> clips_;
};
