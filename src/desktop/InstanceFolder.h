#pragma once

#include <optional>
#include <QByteArray>
#include <QString>
#include <sys/types.h>

// Where the window of one user on one display listens for later launches: a socket, and the
// lock file that makes checking for a running window and starting to listen one step.
struct InstanceAddress {
    QString socketPath;
    QString lockPath;
};

// The private folder that holds them: $XDG_RUNTIME_DIR/tarnwick when $XDG_RUNTIME_DIR is the
// user's own, else /tmp/tarnwick-<uid>. Either must be a real folder (no link), owned by the
// user, that no one else may enter; else there is none and every launch runs alone.
class InstanceFolder {
public:
    // Why the folder may not hold the socket; empty when it may.
    static QString problemWith(const QString& folder, uid_t user);
    // Creates the folder (0700) when it is missing, then checks it.
    static QString ensure(const QString& folder, uid_t user);
    // The folder for the user, given $XDG_RUNTIME_DIR (may be empty) and the base of the
    // fallback; none when neither will do, with the reasons in problem.
    static std::optional<QString> locate(const QByteArray& runtimeDir, const QString& fallbackBase,
                                         uid_t user, QString* problem);
    // The display the window goes to as part of a file name: the Wayland display ("wayland-0")
    // where the platform (as QT_QPA_PLATFORM gives it) is Wayland, the X display where it is X
    // (":0.0" and ":0" give "0", "host:10.0" "host_10"), else the X display when there is one.
    // A Wayland session with XWayland has both: the key is the one the window is on.
    static QString sessionKey(const QByteArray& platform, const QByteArray& display,
                              const QByteArray& waylandDisplay);
    // The address for this process's user and display; none with the reason in problem.
    static std::optional<InstanceAddress> forThisSession(QString* problem);
    // The address in a folder, for the session.
    static std::optional<InstanceAddress> addressIn(const QString& folder, const QString& session,
                                                    QString* problem);
};
