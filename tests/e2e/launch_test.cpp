// Launching the real program under Xvfb: files on the command line, a later launch handing its
// files to the window already running and ending at once, --enqueue, a socket left behind by a
// killed program, a client that sends garbage, and the window coming to the front.
#include "support/XvfbSession.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

const QString kCaption = QStringLiteral("Tarnwick v.1.01");
// Places in the window, whose client area lies at 209, 100 (no window manager: frame = client
// area). The video area's middle, the list, and the play/stop button.
const QPoint kOrigin(209, 100);
const QRect kPictureMiddle(165, 153, 200, 200);
const QRect kList(533, 113, 276, 427);
constexpr int kRowHeight = 13;
const QRect kPlayStopButton(541, 50, 265, 25);
// A later launch is timed by the benchmark (bench/launch.sh); here it only has to end well
// within this, sanitizers and a loaded machine included.
constexpr qint64 kHandOverBoundMs = 5000;

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The clips: solid colours, each in a folder of its own under the same name, so that which one
// plays tells which folder a relative path was taken from.
class Clips {
public:
    Clips() {
        for (const auto& [folder, colour] :
             {std::pair{"one", "red"}, std::pair{"two", "blue"}, std::pair{"three", "lime"}}) {
            QDir(dir_.path()).mkpath(QLatin1String(folder));
            QProcess ffmpeg;
            ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            ffmpeg.setWorkingDirectory(dir_.path());
            ffmpeg.start("ffmpeg",
                         {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                          "-i",
                          QStringLiteral("color=c=%1:size=160x120:rate=25:duration=30")
                              .arg(QLatin1String(colour)),
                          "-c:v", "mpeg1video", "-q:v", "4", folder + QStringLiteral("/clip.mpg")});
            ok_ = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && ok_;
        }
    }
    bool ok() const { return ok_; }
    QString folder(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    bool ok_ = true;
};

// One run of the program, in a folder of the test's choosing, with the test's own settings and
// runtime folders.
class Launch {
public:
    Launch(const XvfbSession& x, const QString& config, const QString& runtime, const QString& cwd,
           const QStringList& args) {
        QProcessEnvironment env = x.environment();
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(cwd);
        clock_.start();
        process_.start(tarnwickBinary(), args);
        process_.waitForStarted(10000);
    }
    ~Launch() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits for the exit: its code, -1 when it did not end normally in time.
    int waitForExit(int timeoutMs = 20000) {
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs))
            return -1;
        noteExit();
        collect();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    bool isRunning() {
        // Takes note of an exit that has happened meanwhile.
        process_.waitForFinished(0);
        if (process_.state() != QProcess::NotRunning)
            return true;
        noteExit();
        return false;
    }
    int terminate(int signal = SIGTERM) {
        if (!isRunning())
            return -1;
        ::kill(pid_t(process_.processId()), signal);
        return waitForExit();
    }
    // From start to exit.
    qint64 elapsedMs() const { return elapsedMs_; }
    QString errors() {
        collect();
        return errors_;
    }

private:
    void noteExit() {
        if (elapsedMs_ < 0)
            elapsedMs_ = clock_.elapsed();
    }
    void collect() { errors_ += QString::fromLocal8Bit(process_.readAllStandardError()); }

    QProcess process_;
    QElapsedTimer clock_;
    qint64 elapsedMs_ = -1;
    QString errors_;
};

enum class Picture { Face, Red, Blue, Lime, Other };

const char* nameOf(Picture p) {
    static const char* const names[] = {"face", "red", "blue", "lime", "other"};
    return names[int(p)];
}

class LaunchE2E : public ::testing::Test {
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
    void TearDown() override {
        if (HasFailure()) {
            const QString name = QString::fromLatin1(
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
            const QString file = QDir::current().absoluteFilePath(name + ".png");
            if (x_->screenshot().save(file))
                std::cerr << "The screen at the failure: " << file.toStdString() << '\n';
        }
        // Each window ends as the user's close ends it, and no other is left.
        for (auto& launch : launches_) {
            if (launch->isRunning()) {
                EXPECT_EQ(launch->terminate(), 0) << launch->errors().toStdString();
            }
        }
        EXPECT_TRUE(waitUntil([&] { return windowCount() == 0; }));
    }

    Launch& launch(const QString& folder, const QStringList& args) {
        launches_.push_back(std::make_unique<Launch>(*x_, config_.path(), runtime_.path(),
                                                     clips_->folder(folder), args));
        return *launches_.back();
    }
    // The first launch: waits until its window shows.
    Launch& launchWindow(const QString& folder, const QStringList& args) {
        Launch& first = launch(folder, args);
        window_ = x_->waitForWindow(kCaption);
        EXPECT_NE(window_, 0u) << first.errors().toStdString();
        return first;
    }
    QString socketPath() const {
        return runtime_.path() + "/tarnwick/display-" + x_->display().mid(1) + ".socket";
    }

    int windowCount() const {
        return int(x_->run("xdotool", {"search", "--onlyvisible", "--name", kCaption})
                       .split('\n', Qt::SkipEmptyParts)
                       .size());
    }
    QImage window() const { return x_->screenshot().copy(QRect(kOrigin, QSize(811, 542))); }
    static Picture pictureOf(const QImage& w) {
        const int area = kPictureMiddle.width() * kPictureMiddle.height();
        const QColor face = w.pixelColor(535, 60);
        const std::pair<Picture, QColor> colours[] = {{Picture::Red, QColor(255, 0, 0)},
                                                      {Picture::Blue, QColor(0, 0, 255)},
                                                      {Picture::Lime, QColor(0, 255, 0)},
                                                      {Picture::Face, face}};
        for (const auto& [picture, colour] : colours)
            if (countColour(w, kPictureMiddle, colour, 60) > area * 9 / 10)
                return picture;
        return Picture::Other;
    }
    static int listRows(const QImage& w) {
        int rows = 0;
        for (int row = 0; (row + 1) * kRowHeight <= kList.height(); ++row) {
            const QRect r(kList.left(), kList.top() + row * kRowHeight, kList.width(), kRowHeight);
            rows += countColour(w, r, Qt::white, 40) < r.width() * r.height() - 10;
        }
        return rows;
    }
    static bool stopButtonInFront(const QImage& w) {
        return contentWidth(w, kPlayStopButton, w.pixelColor(535, 60)) > 150;
    }
    static std::string describe(const QImage& w) {
        return std::string("picture ") + nameOf(pictureOf(w)) + ", " + std::to_string(listRows(w)) +
               " rows, " + (stopButtonInFront(w) ? "playing" : "not playing");
    }
    // Samples the window until it shows the picture, the rows and the play state.
    bool showsUntil(Picture picture, int rows, bool playing, int timeoutMs = 20000) {
        return waitUntil(
            [&] {
                last_ = window();
                return pictureOf(last_) == picture && listRows(last_) == rows &&
                       stopButtonInFront(last_) == playing;
            },
            timeoutMs);
    }

    // The list the window saved when it was closed, item by item.
    QStringList savedList() const {
        QFile file(config_.path() + "/tarnwick/registry.reg");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList items;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("\"Item"))
                items << QString::fromUtf8(line.mid(line.indexOf("=\"") + 2).chopped(1));
        return items;
    }

    // A later launch, which must hand over and end by itself.
    void handOver(const QString& folder, const QStringList& args) {
        Launch& later = launch(folder, args);
        EXPECT_EQ(later.waitForExit(), 0) << later.errors().toStdString();
        EXPECT_LT(later.elapsedMs(), kHandOverBoundMs);
        std::cerr << "hand-over took " << later.elapsedMs() << " ms\n";
    }

    static std::unique_ptr<XvfbSession> x_;
    static std::unique_ptr<Clips> clips_;
    QTemporaryDir config_;
    QTemporaryDir runtime_;
    std::vector<std::unique_ptr<Launch>> launches_;
    qulonglong window_ = 0;
    QImage last_;
};

std::unique_ptr<XvfbSession> LaunchE2E::x_;
std::unique_ptr<Clips> LaunchE2E::clips_;

TEST_F(LaunchE2E, FilesOnTheCommandLineAreListedAndTheFirstPlays) {
    Launch& first = launchWindow("one", {"clip.mpg", "../two/clip.mpg"});
    EXPECT_TRUE(showsUntil(Picture::Red, 2, true)) << describe(last_);
    EXPECT_EQ(first.terminate(), 0) << first.errors().toStdString();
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
    Launch& first = launchWindow("odd", {"--", "--help.mpg", "http:x.mpg", "-"});
    EXPECT_TRUE(showsUntil(Picture::Blue, 3, true)) << describe(last_);
    EXPECT_EQ(first.terminate(), 0) << first.errors().toStdString();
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
    Launch& first = launchWindow("one", {"clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Red, 1, true)) << describe(last_);
    // The same relative name, from another folder: that folder's clip, never the first's.
    handOver("two", {"clip.mpg"});
    EXPECT_TRUE(showsUntil(Picture::Blue, 2, true)) << describe(last_);
    EXPECT_EQ(windowCount(), 1);
    // A file URI too.
    handOver("one", {QUrl::fromLocalFile(clips_->folder("three") + "/clip.mpg").toString()});
    EXPECT_TRUE(showsUntil(Picture::Lime, 3, true)) << describe(last_);
    EXPECT_EQ(windowCount(), 1);
    EXPECT_EQ(first.terminate(), 0) << first.errors().toStdString();
    EXPECT_EQ(savedList(),
              QStringList({clips_->folder("one") + "/clip.mpg", clips_->folder("two") + "/clip.mpg",
                           clips_->folder("three") + "/clip.mpg"}));
}

TEST_F(LaunchE2E, EnqueueOnlyAdds) {
    launchWindow("one", {"--enqueue", "clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Face, 1, false)) << describe(last_);
    launch("two", {"clip.mpg"}).waitForExit();
    ASSERT_TRUE(showsUntil(Picture::Blue, 2, true)) << describe(last_);
    handOver("three", {"--enqueue", "clip.mpg"});
    EXPECT_TRUE(showsUntil(Picture::Blue, 3, true)) << describe(last_);
}

TEST_F(LaunchE2E, RefusedFilesAreNamedOnStandardErrorAndInTheWindowWhileTheRestIsAdded) {
    launchWindow("one", {"clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Red, 1, true)) << describe(last_);
    Launch& later =
        launch("two", {"missing.mpg", "http://example.org/film.mpg", "clip.mpg", "--", "-"});
    EXPECT_EQ(later.waitForExit(), 0);
    const QString errors = later.errors();
    EXPECT_TRUE(errors.contains(clips_->folder("two") + "/missing.mpg (no such file or folder)"))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("http://example.org/film.mpg (not a local file)"))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(clips_->folder("two") + "/- (no such file or folder)"))
        << errors.toStdString();
    // The window shows the same in its error box; once it is dismissed, the file plays.
    const qulonglong box = x_->waitForWindow("^Tarnwick$");
    ASSERT_NE(box, 0u);
    x_->run("xdotool", {"windowactivate", "--sync", QString::number(box)});
    x_->run("xdotool", {"key", "--window", QString::number(box), "Return"});
    EXPECT_TRUE(waitUntil([&] {
        return x_->run("xdotool", {"search", "--onlyvisible", "--name", "^Tarnwick$"}).isEmpty();
    }));
    EXPECT_TRUE(showsUntil(Picture::Blue, 2, true)) << describe(last_);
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
    Launch& killed = launchWindow("one", {"clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Red, 1, true)) << describe(last_);
    // Killed once the list it keeps as it goes holds the clip, so the next window starts with it.
    ASSERT_TRUE(waitUntil([&] { return savedList().size() == 1; }));
    killed.terminate(SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return windowCount() == 0; }));
    // It leaves its socket behind, with no one listening.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_FALSE(RawConnection(socketPath()).isConnected());

    // The next launch finds no one there and takes its place, after the killed window's list;
    // a later one reaches it.
    launchWindow("two", {"clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Blue, 2, true)) << describe(last_);
    handOver("three", {"clip.mpg"});
    EXPECT_TRUE(showsUntil(Picture::Lime, 3, true)) << describe(last_);
    EXPECT_EQ(windowCount(), 1);
}

TEST_F(LaunchE2E, GarbageAndSilenceOnTheSocketChangeNothingAndBlockNoOne) {
    launchWindow("one", {"clip.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Red, 1, true)) << describe(last_);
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
    EXPECT_TRUE(showsUntil(Picture::Red, 2, true)) << describe(last_);
    // And the window drops it in the end, unanswered.
    EXPECT_EQ(silent.answer(), QByteArray());
    EXPECT_EQ(windowCount(), 1);
    EXPECT_EQ(listRows(window()), 2);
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
    ASSERT_TRUE(showsUntil(Picture::Face, 1, false)) << describe(last_);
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
    EXPECT_TRUE(waitUntil([&] { return above(Window(window_), cover); }));
    XDestroyWindow(display, cover);
    XCloseDisplay(display);
    EXPECT_TRUE(showsUntil(Picture::Face, 1, false)) << describe(last_);
    EXPECT_EQ(windowCount(), 1);
}

TEST_F(LaunchE2E, TwoLaunchesAtTheSameMomentMakeOneWindowWithBothFiles) {
    Launch& a = launch("one", {"--enqueue", "clip.mpg"});
    Launch& b = launch("two", {"--enqueue", "clip.mpg"});
    ASSERT_NE(x_->waitForWindow(kCaption), 0u) << a.errors().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !a.isRunning() || !b.isRunning(); }));
    EXPECT_TRUE(showsUntil(Picture::Face, 2, false)) << describe(last_);
    EXPECT_EQ(windowCount(), 1);
    Launch& handedOver = a.isRunning() ? b : a;
    EXPECT_EQ(handedOver.waitForExit(), 0) << handedOver.errors().toStdString();
}

} // namespace
