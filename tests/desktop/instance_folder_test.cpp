// The private folder that holds the socket, and the session a socket is named for.
#include "desktop/InstanceFolder.h"
#include "desktop/WindowSystem.h"
#include "support/TestPrinting.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a temporary directory of its own, so the same folder names can be used again
// without clashes.
class Folder : public ::testing::Test {
protected:
    // mkdir applies the process's umask, which would commonly turn 0777 into 0755. The chmod
    // afterwards sets the exact mode that the tests rely on.
    QString make(const QString& name, mode_t mode) {
        const QString path = dir.filePath(name);
        EXPECT_EQ(::mkdir(QFile::encodeName(path).constData(), mode), 0);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    }
    static mode_t modeOf(const QString& path) {
        // Starts zeroed so that a path that cannot be read gives mode 0. lstat looks at a link
        // itself rather than at its target, and the mask drops the file type and keeps the
        // permission bits.
        struct stat st = {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }

    QTemporaryDir dir;
    const uid_t me = ::getuid();
};

TEST_F(Folder, OnlyARealFolderOfTheUsersOwnThatNoOneElseEntersWillDo) {
    // An empty answer means that the folder will do; otherwise the text names the path and the
    // reason.
    EXPECT_EQ(InstanceFolder::problemWith(make("private", 0700), me), QString());
    EXPECT_EQ(InstanceFolder::problemWith(make("open", 0755), me),
              dir.filePath("open") + " is open to other users (mode 0755)");
    // A single bit for the group is enough to refuse: 0710 lets its members enter even though they
    // cannot list the folder.
    EXPECT_EQ(InstanceFolder::problemWith(make("group", 0710), me),
              dir.filePath("group") + " is open to other users (mode 0710)");
    // Asking on behalf of a different uid gives the foreign-owner case without needing root.
    EXPECT_EQ(InstanceFolder::problemWith(dir.filePath("private"), me + 1),
              dir.filePath("private") +
                  QStringLiteral(" belongs to another user (uid %1)").arg(me));
    // The link leads to the folder accepted above, so it is refused for being a link and not for
    // what it points to.
    QFile(dir.filePath("private")).link(dir.filePath("link"));
    EXPECT_EQ(InstanceFolder::problemWith(dir.filePath("link"), me),
              dir.filePath("link") + " is not a folder");
    EXPECT_TRUE(InstanceFolder::problemWith(dir.filePath("missing"), me).contains("No such file"));
}

TEST_F(Folder, EnsureMakesAMissingFolderPrivate) {
    const QString path = dir.filePath("new");
    EXPECT_EQ(InstanceFolder::ensure(path, me), QString());
    EXPECT_EQ(modeOf(path), 0700u);
    // A second call finds the folder already there and accepts it, so ensure can run at each
    // start.
    EXPECT_EQ(InstanceFolder::ensure(path, me), QString());
    // An existing folder that is too open is refused, not tightened.
    EXPECT_FALSE(InstanceFolder::ensure(make("shared", 0777), me).isEmpty());
    EXPECT_EQ(modeOf(dir.filePath("shared")), 0777u) << "someone else's setting is left alone";
}

TEST_F(Folder, TheRuntimeFolderFirstThenTheFallbackThenNone) {
    const QString runtime = make("runtime", 0700);
    // The base may be open to everyone, as a shared temporary directory is; what counts is the
    // mode of the folder made inside it.
    const QString base = make("tmp", 0777);
    QString problem;
    EXPECT_EQ(InstanceFolder::locate(QFile::encodeName(runtime), base, me, &problem),
              runtime + "/tarnwick");
    EXPECT_EQ(modeOf(runtime + "/tarnwick"), 0700u);

    // The uid in the name keeps users who share the base apart.
    const QString fallback = base + QStringLiteral("/tarnwick-%1").arg(me);
    EXPECT_EQ(InstanceFolder::locate({}, base, me, &problem), fallback);
    EXPECT_EQ(modeOf(fallback), 0700u);
    // A relative runtime path is passed over, since it would depend on the current directory.
    EXPECT_EQ(InstanceFolder::locate("relative/dir", base, me, &problem), fallback);
    const QString open = make("openruntime", 0755);
    // The runtime folder must itself be private. This one has mode 0755, so the fallback is taken
    // instead.
    EXPECT_EQ(InstanceFolder::locate(QFile::encodeName(open), base, me, &problem), fallback);

    // A fallback others may enter is never used.
    ::chmod(QFile::encodeName(fallback).constData(), 0755);
    // Empties the text from earlier calls, so the reasons found below come from this call alone.
    problem.clear();
    EXPECT_FALSE(InstanceFolder::locate(QFile::encodeName(open), base, me, &problem));
    EXPECT_TRUE(problem.contains("XDG_RUNTIME_DIR (" + open + ") is not a private folder"))
        << problem.toStdString();
    // With both places refused, the message must carry both reasons, the runtime folder's and the
    // fallback's.
    EXPECT_TRUE(problem.contains(fallback + " is open to other users")) << problem.toStdString();
}

TEST_F(Folder, AFallbackOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder away";
    const QString base = make("tmp", 0777);
    // The mode is 0700, so after the change of owner the owner is the only thing left to object
    // to.
    const QString fallback = make(QStringLiteral("tmp/tarnwick-%1").arg(me), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
    QString problem;
    EXPECT_FALSE(InstanceFolder::locate({}, base, me, &problem));
    // The whole text is compared: with no runtime folder given, only the fallback is complained
    // about.
    EXPECT_EQ(problem, fallback + " belongs to another user (uid 65534)");
}

TEST(SessionKey, IsTheDisplayTheWindowGoesToAsAFileName) {
    // The screen is cut only after the colon, so localhost:10.0 becomes localhost_10 while the dot
    // in host.example:1 stays. Remaining colons and slashes become underscores, which keeps the
    // key a single file name. On Wayland without a named display the key is wayland-0, and on X
    // without one it is none.
    const struct {
        const char* platform;
        const char* display;
        const char* wayland;
        const char* key;
    } cases[] = {
        // X: the display without its screen.
        {"xcb", ":0", "", "0"},
        {"xcb", ":0.0", "", "0"},
        {"", ":12.3", "", "12"},
        {"xcb", "localhost:10.0", "", "localhost_10"},
        {"xcb", "host.example:1", "", "host.example_1"},
        {"xcb", "/tmp/launch-x/org.xquartz:0", "", "_tmp_launch-x_org.xquartz_0"},
        {"xcb", "", "", "none"},
        // A Wayland session with XWayland has both: the platform says which the window is on.
        {"wayland;xcb", ":0", "wayland-0", "wayland-0"},
        {"xcb", ":0", "wayland-0", "0"},
        {"wayland", "", "wayland-1", "wayland-1"},
        {"wayland-egl", ":1", "wayland-1", "wayland-1"},
        {"wayland", "", "/run/user/1000/wayland-0", "_run_user_1000_wayland-0"},
        {"wayland", "", "", "wayland-0"},
        // Neither named (offscreen, or Qt left to choose): X when there is an X display.
        {"offscreen", ":3", "wayland-0", "3"},
        {"", "", "wayland-1", "wayland-1"},
        {"", "", "", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstanceFolder::sessionKey(c.platform, c.display, c.wayland),
                  QString::fromLatin1(c.key))
            << c.platform << " / " << c.display << " / " << c.wayland;
}

TEST(WindowSystem, TheSessionsOwnPlatformUnlessTheUserChoseOne) {
    using windowsystem::platformToRequest;
    // Qt tries the entries from left to right, so xcb is there for when the wayland plugin cannot
    // start.
    EXPECT_EQ(platformToRequest("", "wayland-0"), "wayland;xcb");
    // Without a Wayland display nothing is requested, which leaves the choice to Qt.
    EXPECT_EQ(platformToRequest("", ""), "");
    EXPECT_EQ(platformToRequest("xcb", "wayland-0"), "xcb");
    EXPECT_EQ(platformToRequest("offscreen", ""), "offscreen");
}

TEST(WindowSystem, IsWhatTheFirstEntryOfThePlatformListNames) {
    using windowsystem::Kind;
    // Only the text before the first semicolon counts, without surrounding spaces and without
    // parameters after a colon. An empty first entry is Other even when xcb follows it.
    const struct {
        const char* platform;
        Kind kind;
    } cases[] = {
        {"wayland;xcb", Kind::Wayland},
        {"wayland-egl", Kind::Wayland},
        {"xcb", Kind::X11},
        {"xcb:display=:1", Kind::X11},
        {" xcb ;wayland", Kind::X11},
        {"offscreen", Kind::Other},
        {"", Kind::Other},
        {";xcb", Kind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowsystem::kindOf(c.platform), c.kind) << c.platform;
}

TEST(InstanceAddress, NamesTheSocketAndTheLockForTheSessionAndFitsASocketAddress) {
    QString problem;
    // The session key is part of both names, so two displays of one user get separate sockets and
    // locks in the same folder.
    const auto address = InstanceFolder::addressIn("/run/user/1000/tarnwick", "0", &problem);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->socketPath, "/run/user/1000/tarnwick/display-0.socket");
    EXPECT_EQ(address->lockPath, "/run/user/1000/tarnwick/display-0.lock");
    // The folder's 101 characters and the 17 of /display-0.socket make 118, more than the 108
    // bytes that Linux allows for a socket path.
    EXPECT_FALSE(InstanceFolder::addressIn("/" + QString(100, 'x'), "0", &problem));
    EXPECT_TRUE(problem.startsWith("the socket's path is too long")) << problem.toStdString();
}

} // namespace
