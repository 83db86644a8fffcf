// Launching the real program under Xvfb: files on the command line, a later launch handing its
// files to the window already running and ending at once, --enqueue, a socket left behind by a
// killed program, a client that sends garbage, and the window coming to the front.
#include "support/SettingsFile.h"
#include "support/TestClips.h"
#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XvfbSession.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

using namespace MainWindowLayout;

// A later launch is timed by the benchmark (bench/launch.sh); here it only has to end well
// within this, sanitizers and a loaded machine included.
constexpr qint64 kHandOverBoundMs = 5000;

// The clips: solid colours, each in a folder of its own under the same name, so that which one
// plays tells which folder a relative path was taken from.
class Clips : public ClipFolder {
public:
    Clips() {
        QList<QStringList> jobs;
        for (const auto& [folder, colour] :
             {std::pair{"one", "red"}, std::pair{"two", "blue"}, std::pair{"three", "lime"}}) {
            QDir(dir()).mkpath(QLatin1String(folder));
            jobs << TestClips::colourClip(QLatin1String(colour), 30,
                                          path(QLatin1String(folder)) + "/clip.mpg");
        }
        make(jobs);
    }
    QString folder(const QString& name) const { return path(name); }
};

class LaunchE2E : public XvfbSuite<Clips> {
protected:
    void TearDown() override {
        XvfbSuite::TearDown();
        // Each window ends as the user's close ends it, and no other is left.
        for (auto& launch : launches_) {
            if (launch->isRunning()) {
                EXPECT_EQ(launch->terminate(SIGTERM), 0) << launch->output().toStdString();
            }
        }
        EXPECT_TRUE(x_->waitForNoWindow(kCaption));
    }

    // A run of the program in one of the clips' folders, with the test's own settings and
    // runtime folders.
    AppProcess& launch(const QString& folder, const QStringList& args) {
        launches_.push_back(std::make_unique<AppProcess>(
            *x_,
            AppProcess::Options{config_.path(), args, runtime_.path(), clips_->folder(folder)}));
        return *launches_.back();
    }
    // The first launch: waits until its window shows.
    AppProcess& launchWindow(const QString& folder, const QStringList& args) {
        AppProcess& first = launch(folder, args);
        window_ = x_->waitForWindow(kCaption);
        EXPECT_NE(window_, 0u) << first.output().toStdString();
        return first;
    }
    QString socketPath() const {
        return runtime_.path() + "/tarnwick/display-" + x_->display().mid(1) + ".socket";
    }

    int windowCount() const { return int(x_->windows(kCaption).size()); }
    WindowShot window() const { return WindowShot(x_->screenshot()); }
    // Samples the window until it shows the picture, the rows and the play state.
    bool showsUntil(Picture picture, int rows, bool playing, int timeoutMs = 20000) {
        return waitWithEvents(
            [&] {
                last_ = window();
                return last_.picture() == picture && last_.listRows() == rows &&
                       (playing ? last_.stopButtonInFront() : last_.playButtonInFront());
            },
            timeoutMs);
    }

    // The list the window saved, item by item.
    QStringList savedList() const {
        QStringList items;
        for (const auto& [name, text] :
             readSettingsFile(settingsFilePath(config_.path())).value(SettingsKeys::kList))
            if (name.startsWith(QLatin1String("Item")))
                items << text;
        return items;
    }

    // A later launch, which must hand over and end by itself.
    void handOver(const QString& folder, const QStringList& args) {
        AppProcess& later = launch(folder, args);
        EXPECT_EQ(later.waitForExit(), 0) << later.output().toStdString();
        EXPECT_LT(later.runMs(), kHandOverBoundMs);
        std::cerr << "hand-over took " << later.runMs() << " ms\n";
    }

    QTemporaryDir config_;
    QTemporaryDir runtime_;
    std::vector<std::unique_ptr<AppProcess>> launches_;
    qulonglong window_ = 0;
    WindowShot last_;
};

TEST_F(LaunchE2E, FilesOnTheCommandLineAreListedAndTheFirstPlays) {
    AppProcess& first = launchWindow("one", {"clip.mpg", "../two/clip.mpg"});
    EXPECT_TRUE(showsUntil(Picture::Red, 2, true)) << last_.describe();
    EXPECT_EQ(first.terminate(SIGTERM), 0) << first.output().toStdString();
    EXPECT_EQ(savedList(), QStringList({clips_->folder("one") + "/clip.mpg",
                                        clips_->folder("two") + "/clip.mpg"}));
}

TEST_F(LaunchE2E, NamesLikeOptionsOrUrlsArePlayedAsTheFilesTheyAre) {
    const QString folder = clips_->folder("odd");
    QDir().mkpath(folder);
    for (const auto& [name, from] : {std::pair{"--help.mpg", "two"}, std::pair{"http:x.mpg", "one"},
                                     std::pair{"-", "three"}}) {
        QFile::remove(folder + '/' + QLatin1String(name));
        ASSERT_TRUE(QFile::copy(clips_->folder(QLatin1String(from)) + "/clip.mpg",
                                folder + '/' + QLatin1String(name)));
    }
    AppProcess& first = launchWindow("odd", {"--", "--help.mpg", "http:x.mpg", "-"});
    EXPECT_TRUE(showsUntil(Picture::Blue, 3, true)) << last_.describe();
    EXPECT_EQ(first.terminate(SIGTERM), 0) << first.output().toStdString();
    EXPECT_EQ(savedList(),
              QStringList({folder + "/--help.mpg", folder + "/http:x.mpg", folder + "/-"}));
}

TEST_F(LaunchE2E, HelpAndVersionPrintAndEndWithoutADisplayAndAnUnknownOptionFails) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    p.setProcessEnvironment(env);
    const auto run = [&](const QStringList& args) {
        p.start(tarnwickBinary(), args);
        EXPECT_TRUE(p.waitForFinished(20000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(p.readAllStandardOutput(), "tarnwick 1.01\n");
    EXPECT_EQ(run({"a.mpg", "--help"}), 0);
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("Usage: tarnwick [--enqueue]"));
    EXPECT_EQ(run({"--play"}), 2);
    EXPECT_EQ(p.readAllStandardError(),
              "tarnwick: unknown option '--play'\nTry 'tarnwick --help'.\n");
    EXPECT_EQ(p.readAllStandardOutput(), "");
    // None of them made a socket.
    EXPECT_FALSE(QFileInfo::exists(runtime_.path() + "/tarnwick"));
}

TEST_F(LaunchE2E, ALaterLaunchAddsItsFileToTheSameWindowTakenFromItsOwnFolderAndEnds) {
    AppProcess& first = launchWindow("one", {"clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Red, 1, true)) << last_.describe();
    // The same relative name, from another folder: that folder's clip, never the first's.
    handOver("two", {"clip.mpg"});
    EXPECT_TRUE(showsUntil(Picture::Blue, 2, true)) << last_.describe();
    EXPECT_EQ(windowCount(), 1);
    // A file URI too.
    handOver("one", {QUrl::fromLocalFile(clips_->folder("three") + "/clip.mpg").toString()});
    EXPECT_TRUE(showsUntil(Picture::Lime, 3, true)) << last_.describe();
    EXPECT_EQ(windowCount(), 1);
    EXPECT_EQ(first.terminate(SIGTERM), 0) << first.output().toStdString();
    EXPECT_EQ(savedList(),
              QStringList({clips_->folder("one") + "/clip.mpg", clips_->folder("two") + "/clip.mpg",
                           clips_->folder("three") + "/clip.mpg"}));
}

TEST_F(LaunchE2E, EnqueueOnlyAdds) {
    launchWindow("one", {"--enqueue", "clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Face, 1, false)) << last_.describe();
    launch("two", {"clip.mpg"}).waitForExit();
    ASSERT_TRUE(showsUntil(Picture::Blue, 2, true)) << last_.describe();
    handOver("three", {"--enqueue", "clip.mpg"});
    EXPECT_TRUE(showsUntil(Picture::Blue, 3, true)) << last_.describe();
}

TEST_F(LaunchE2E, RefusedFilesAreNamedOnStandardErrorAndInTheWindowWhileTheRestIsAdded) {
    launchWindow("one", {"clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Red, 1, true)) << last_.describe();
    AppProcess& later =
        launch("two", {"missing.mpg", "http://example.org/film.mpg", "clip.mpg", "--", "-"});
    EXPECT_EQ(later.waitForExit(), 0);
    const QString errors = later.output();
    EXPECT_TRUE(errors.contains(clips_->folder("two") + "/missing.mpg (no such file or folder)"))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("http://example.org/film.mpg (not a local file)"))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(clips_->folder("two") + "/- (no such file or folder)"))
        << errors.toStdString();
    // The window shows the same in its error box; once it is dismissed, the file plays.
    const qulonglong box = x_->waitForWindow("^Tarnwick$");
    ASSERT_NE(box, 0u);
    x_->xdotool({"windowactivate", "--sync", QString::number(box)});
    x_->xdotool({"key", "--window", QString::number(box), "Return"});
    EXPECT_TRUE(x_->waitForNoWindow("^Tarnwick$"));
    // The box goes on the press, and the release sent to it is lost: the X server would hold
    // Return down and repeat it into the next test's window.
    x_->xdotool({"keyup", "Return"});
    EXPECT_TRUE(showsUntil(Picture::Blue, 2, true)) << last_.describe();
}

// A client of the test's own on the socket.
class RawConnection {
public:
    explicit RawConnection(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    bool isConnected() const { return connected_; }
    void send(const QByteArray& bytes) const {
        ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }
    // The answer, "" when the window closed the connection without one.
    QByteArray answer() const {
        char c = 0;
        return ::recv(fd_, &c, 1, 0) == 1 ? QByteArray(1, c) : QByteArray();
    }

private:
    int fd_;
    bool connected_ = false;
};

TEST_F(LaunchE2E, ASocketLeftByAKilledWindowIsReplaced) {
    AppProcess& killed = launchWindow("one", {"clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Red, 1, true)) << last_.describe();
    // Killed once the list it keeps as it goes holds the clip, so the next window starts with it.
    ASSERT_TRUE(waitWithEvents([&] { return savedList().size() == 1; }, 20000));
    killed.terminate(SIGKILL);
    ASSERT_TRUE(x_->waitForNoWindow(kCaption));
    // It leaves its socket behind, with no one listening.
    struct stat st = {};
    ASSERT_EQ(::lstat(QFile::encodeName(socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_FALSE(RawConnection(socketPath()).isConnected());

    // The next launch finds no one there and takes its place, after the killed window's list;
    // a later one reaches it.
    launchWindow("two", {"clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Blue, 2, true)) << last_.describe();
    handOver("three", {"clip.mpg"});
    EXPECT_TRUE(showsUntil(Picture::Lime, 3, true)) << last_.describe();
    EXPECT_EQ(windowCount(), 1);
}

TEST_F(LaunchE2E, GarbageAndSilenceOnTheSocketChangeNothingAndBlockNoOne) {
    launchWindow("one", {"clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Red, 1, true)) << last_.describe();
    {
        RawConnection garbage(socketPath());
        ASSERT_TRUE(garbage.isConnected());
        garbage.send(QByteArray("TWLR\0\0\0\1\0\0\0\x10garbage garbage!", 28));
        EXPECT_EQ(garbage.answer(), QByteArray());
        RawConnection text(socketPath());
        text.send("open /etc/passwd\n");
        EXPECT_EQ(text.answer(), QByteArray());
    }
    // A client that says nothing holds no one up: a launch meanwhile is taken at once.
    RawConnection silent(socketPath());
    ASSERT_TRUE(silent.isConnected());
    handOver("two", {"--enqueue", "clip.mpg"});
    EXPECT_TRUE(showsUntil(Picture::Red, 2, true)) << last_.describe();
    // And the window drops it in the end, unanswered.
    EXPECT_EQ(silent.answer(), QByteArray());
    EXPECT_EQ(windowCount(), 1);
    EXPECT_EQ(window().listRows(), 2);
}

// The top-level windows from the bottom of the stack to its top.
std::vector<Window> stackingOrder(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> order;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        order.assign(children, children + count);
        XFree(children);
    }
    return order;
}

TEST_F(LaunchE2E, ALaterLaunchWithoutFilesBringsTheWindowToTheFrontAndChangesNothingElse) {
    launchWindow("one", {"--enqueue", "clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Face, 1, false)) << last_.describe();
    // Another window over the whole screen, above Tarnwick's.
    Display* display = XOpenDisplay(x_->display().toLatin1().constData());
    ASSERT_NE(display, nullptr);
    const Window cover =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1280, 1024, 0, 0, 0);
    XMapRaised(display, cover);
    XSync(display, False);
    const auto above = [&](Window upper, Window lower) {
        const std::vector<Window> order = stackingOrder(display);
        const auto u = std::find(order.begin(), order.end(), upper);
        const auto l = std::find(order.begin(), order.end(), lower);
        return u != order.end() && l != order.end() && u > l;
    };
    ASSERT_TRUE(above(cover, Window(window_)));

    handOver("two", {});
    EXPECT_TRUE(waitWithEvents([&] { return above(Window(window_), cover); }, 20000));
    XDestroyWindow(display, cover);
    XCloseDisplay(display);
    EXPECT_TRUE(showsUntil(Picture::Face, 1, false)) << last_.describe();
    EXPECT_EQ(windowCount(), 1);
}

TEST_F(LaunchE2E, TwoLaunchesAtTheSameMomentMakeOneWindowWithBothFiles) {
    AppProcess& a = launch("one", {"--enqueue", "clip.mpg"});
    AppProcess& b = launch("two", {"--enqueue", "clip.mpg"});
    ASSERT_NE(x_->waitForWindow(kCaption), 0u) << a.output().toStdString();
    EXPECT_TRUE(waitWithEvents([&] { return !a.isRunning() || !b.isRunning(); }, 20000));
    EXPECT_TRUE(showsUntil(Picture::Face, 2, false)) << last_.describe();
    EXPECT_EQ(windowCount(), 1);
    AppProcess& handedOver = a.isRunning() ? b : a;
    EXPECT_EQ(handedOver.waitForExit(), 0) << handedOver.output().toStdString();
}

} // namespace
