#pragma once

#include <memory>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// An X server of the test's own (Xvfb, 1280x1024x24, no window manager) for end-to-end tests.
class XvfbSession {
public:
    XvfbSession();
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool isRunning() const { return !display_.isEmpty(); }
    const QString& display() const { return display_; }
    QProcessEnvironment environment() const;

    // Runs a command (xdotool, xwininfo ...) on this display; returns its standard output.
    QString run(const QString& program, const QStringList& args, int timeoutMs = 20000) const;
    // The whole screen, as a person would see it.
    QImage screenshot() const;
    // Waits until a visible window whose name contains the text is mapped; 0 on time-out.
    qulonglong waitForWindow(const QString& name, int timeoutMs = 60000) const;
    // The window's outer rectangle in screen coordinates.
    QRect windowGeometry(qulonglong window) const;

private:
    QProcess server_;
    QString display_;
};

// The real program, started on an Xvfb display with a settings folder of its own.
class AppProcess {
public:
    AppProcess(const XvfbSession& x, const QString& configHome, const QStringList& args = {});
    ~AppProcess();

    QProcess& process() { return process_; }
    // Sends the signal and waits for the exit; returns the exit code, -1 when it did not exit
    // normally in time.
    int terminate(int signal, int timeoutMs = 20000);
    QString output() const;

private:
    QProcess process_;
    QString log_;
};

// The program under test (TARNWICK_BINARY, set by the test runner).
QString tarnwickBinary();

// Counts pixels in the rectangle that are within the tolerance of the colour.
int countColour(const QImage& image, const QRect& rect, QColor colour, int tolerance = 24);
bool nearColour(QColor a, QColor b, int tolerance = 24);

// The widest run of columns in a band that differ from its background: a button's glyph and
// caption, whose width tells which button is in front.
int contentWidth(const QImage& shot, const QRect& band, QColor background);
