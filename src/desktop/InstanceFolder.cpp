/*
 * Works out the socket and lock paths for this user and display. forThisSession() reads the
 * environment and has locate() choose a folder, which ensure() creates and problemWith() checks;
 * sessionKey() then turns the display into part of a file name, and addressIn() builds the paths
 * from both. The folder checks return a reason as text, where an empty string means success. No
 * state is kept between calls.
 */
#include "desktop/InstanceFolder.h"

#include "desktop/WindowSystem.h"

#include <cerrno>
#include <QFile>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString systemProblem(const QString& folder, int error) {
    return QStringLiteral("%1: %2").arg(folder, qt_error_string(error));
}

} // namespace

QString InstanceFolder::problemWith(const QString& folder, uid_t user) {
    const QByteArray name = QFile::encodeName(folder);
    struct stat st = {};
    // lstat: a link could lead anywhere, also into another user's folder.
    if (::lstat(name.constData(), &st) != 0)
        return systemProblem(folder, errno);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (st.st_uid != user)
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(folder).arg(st.st_uid);
    // A single group or other bit is enough to fail: 0750 & 077 leaves 050, while 0700 & 077
    // leaves 0. The message prints the mode as four octal digits, here 0750.
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("%1 is open to other users (mode %2)")
            .arg(folder)
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

QString InstanceFolder::ensure(const QString& folder, uid_t user) {
    // EEXIST is not a failure yet: whatever already has that name is left for problemWith() to
    // judge. The umask can take bits from 0700 but never add any.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return systemProblem(folder, errno);
    return problemWith(folder, user);
}

std::optional<QString> InstanceFolder::locate(const QByteArray& runtimeDir,
                                              const QString& fallbackBase, uid_t user,
                                              QString* problem) {
    QStringList problems;
    if (!runtimeDir.startsWith('/')) {
        // An unset or empty variable gives no reason, a relative path does; both go on to the
        // fallback.
        if (!runtimeDir.isEmpty())
            problems << QStringLiteral("XDG_RUNTIME_DIR is not an absolute path");
    } else {
        const QString base = QFile::decodeName(runtimeDir);
        struct stat st = {};
        // The runtime folder itself may be a link (its owner's choice), but it must be the
        // user's alone: XDG_RUNTIME_DIR is promised to be mode 0700 and owned by the user.
        if (::stat(runtimeDir.constData(), &st) != 0) {
            problems << systemProblem(base, errno);
        } else if (!S_ISDIR(st.st_mode) || st.st_uid != user || (st.st_mode & 077) != 0) {
            problems << QStringLiteral("XDG_RUNTIME_DIR (%1) is not a private folder of this user")
                            .arg(base);
        } else {
            const QString folder = base + QStringLiteral("/tarnwick");
            const QString why = ensure(folder, user);
            if (why.isEmpty())
                return folder;
            problems << why;
        }
    }
    // The uid in the name keeps users apart in a shared base: with /tmp and uid 1000 this is
    // /tmp/tarnwick-1000.
    const QString fallback = fallbackBase + QStringLiteral("/tarnwick-%1").arg(user);
    const QString why = ensure(fallback, user);
    if (why.isEmpty())
        return fallback;
    problems << why;
    // Reached only when both places failed. When the fallback works, the reason against the first
    // place is dropped and problem stays untouched.
    if (problem)
        *problem = problems.join(QStringLiteral("; "));
    return std::nullopt;
}

QString InstanceFolder::sessionKey(const QByteArray& platform, const QByteArray& display,
                                   const QByteArray& waylandDisplay) {
    using windowsystem::Kind;
    const Kind kind = windowsystem::kindOf(platform);
    const bool onX = kind == Kind::X11 || (kind == Kind::Other && !display.isEmpty());
    QByteArray name = onX ? display : waylandDisplay;
    // Unset, the Wayland client library takes its own default.
    if (kind == Kind::Wayland && name.isEmpty())
        name = "wayland-0";
    if (onX) {
        // The screen number does not make another session: ":0.1" is ":0".
        const qsizetype colon = name.lastIndexOf(':');
        const qsizetype dot = name.lastIndexOf('.');
        // Only a dot after the last colon starts a screen number: "my.host:10.0" is cut to
        // "my.host:10", while "my.host:10" keeps its dot, which stands before the colon.
        if (colon >= 0 && dot > colon)
            name.truncate(dot);
        if (name.startsWith(':'))
            name.remove(0, 1);
    }
    if (name.isEmpty())
        return QStringLiteral("none");
    // Works byte by byte, so a slash cannot add a folder level: "/run/w-1" becomes "_run_w-1". A
    // letter outside ASCII gives one underscore for each of its bytes.
    QString key;
    for (char c : name)
        key += (QChar::isLetterOrNumber(uchar(c)) && uchar(c) < 128) || c == '-' || c == '.'
                   ? QLatin1Char(c)
                   : QLatin1Char('_');
    return key;
}

std::optional<InstanceAddress> InstanceFolder::addressIn(const QString& folder,
                                                         const QString& session, QString* problem) {
    InstanceAddress address{folder + QStringLiteral("/display-%1.socket").arg(session),
                            folder + QStringLiteral("/display-%1.lock").arg(session)};
    // Measured in encoded bytes, with room kept for the closing NUL: where sun_path has 108 bytes,
    // as on Linux, 107 is the longest path that passes.
    if (QFile::encodeName(address.socketPath).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        if (problem)
            *problem = QStringLiteral("the socket's path is too long: %1").arg(address.socketPath);
        return std::nullopt;
    }
    return address;
}

std::optional<InstanceAddress> InstanceFolder::forThisSession(QString* problem) {
    const std::optional<QString> folder =
        locate(qgetenv("XDG_RUNTIME_DIR"), QStringLiteral("/tmp"), ::getuid(), problem);
    if (!folder)
        return std::nullopt;
    return addressIn(
        *folder,
        sessionKey(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")),
        problem);
}
