#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A session bus of the test's own (dbus-daemon), so a test neither sees nor disturbs the user's.
// It starts no services by itself: every service on it is one the test put there.
class DbusSession {
public:
    DbusSession();
    ~DbusSession();
    DbusSession(const DbusSession&) = delete;
    DbusSession& operator=(const DbusSession&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // The system's environment with this bus as the session bus.
    QProcessEnvironment environment() const;
    // A connection of this process to the bus, under a connection name of its own.
    QDBusConnection connect(const QString& name) const;

    // Runs a client of the bus (playerctl, dbus-send ...) and returns its standard output;
    // the event loop runs meanwhile, so services of this process answer it.
    struct Result {
        int exitCode = -1;
        QString output;
        QString errors;
    };
    Result run(const QString& program, const QStringList& args, int timeoutMs = 20000) const;

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// A stand-in for the desktop's screen saver service, or with portal the desktop portal's
// inhibit, as a process of its own on the bus (tests/support/fake_screen_saver.cpp). Each call
// it gets is a line of its output.
class FakeScreenSaver {
public:
    enum class Kind { ScreenSaver, Portal };
    FakeScreenSaver(const DbusSession& bus, Kind kind);
    ~FakeScreenSaver();

    // Whether it holds its name on the bus.
    bool isReady() const { return ready_; }
    // The calls so far, one line each: "Inhibit <cookie or handle>", "UnInhibit <cookie>",
    // "Close <handle>". Reads what has arrived without waiting.
    QStringList calls();
    // The inhibitions held now, by its count of calls.
    int held();

private:
    QProcess process_;
    QByteArray output_;
    bool ready_ = false;
};
