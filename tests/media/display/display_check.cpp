// Video drawn into a native child window, checked on the screen of an Xvfb: a display with no
// GPU, as in a virtual machine or a remote desktop.
#include "common/Exception.h"
#include "media/GpuOutputProbe.h"
#include "media/MpvLibrary.h"
#include "media/MpvPlayer.h"
#include "support/TestClips.h"
#include "support/TestEnvironment.h"
#include "support/TestPrinting.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QThread>
#include <sys/stat.h>

namespace {

QImage grabScreen() {
    QProcess import;
    import.start(QStringLiteral("/usr/bin/import"), {"-window", "root", "png:-"});
    if (!import.waitForFinished(10000) || import.exitCode() != 0)
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

bool isRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool isGreen(QRgb c) {
    return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60;
}
bool isBlue(QRgb c) {
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
}

int countRed(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            count += isRed(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// The windows directly inside a window (the root window for 0), as the X server has them.
QStringList childWindows(quintptr window) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"),
                   window ? QStringList{"-children", "-id", QString::number(qulonglong(window))}
                          : QStringList{"-children", "-root"});
    if (!xwininfo.waitForFinished(10000) || xwininfo.exitCode() != 0)
        return {QStringLiteral("(xwininfo failed)")};
    const QString out = QString::fromUtf8(xwininfo.readAllStandardOutput());
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+) "),
                                          QRegularExpression::MultilineOption);
    QStringList ids;
    for (auto it = child.globalMatch(out.mid(out.indexOf(QLatin1String("child")))); it.hasNext();)
        ids << it.next().captured(1);
    return ids;
}

QStringList openDescriptors() {
    QDir fds(QStringLiteral("/proc/self/fd"));
    QStringList targets;
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        targets << QFile::symLinkTarget(fds.filePath(fd));
    return targets;
}

// The connections among them: a video output made again opens a new one to the X server.
QStringList sockets(const QStringList& descriptors) {
    QStringList found = descriptors.filter(QStringLiteral("socket:"));
    found.sort();
    return found;
}

// A window filled with one colour.
class ColourWindow : public QRasterWindow {
public:
    ColourWindow(QColor colour, QWindow* parent = nullptr)
        : QRasterWindow(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect({}, size()), colour_); }

private:
    QColor colour_;
};

// A blue window with a green native panel in it, as the main window holds the video panel.
class VideoPanel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(TestClips::ffmpeg({"-f", "lavfi", "-i", "color=c=blue:size=160x120:rate=25:d=2",
                                       "-c:v", "mpeg1video", blueClip()}));
    }
    static QString blueClip() { return TestClips::shared().path(QStringLiteral("blue.mpg")); }

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        window.setGeometry(60, 60, 480, 360);
        panel.setGeometry(40, 40, 320, 240);
        window.show();
        panel.show();
        ASSERT_TRUE(screenShows(isGreen)) << "the panel never showed";
    }

    QPoint panelCentre() const { return panel.mapToGlobal(QPoint(160, 120)); }
    QPoint besideThePanel() const { return window.mapToGlobal(QPoint(20, 20)); }

    // Runs the event loop until the middle of the panel passes the check on a screenshot (true)
    // or 5 s are over.
    bool screenShows(const std::function<bool(QRgb)>& check) {
        const QDeadlineTimer deadline(5000);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            last = grabScreen();
            if (!last.isNull() && check(last.pixel(panelCentre())))
                return true;
            QThread::msleep(50);
        } while (!deadline.hasExpired());
        return false;
    }

    // The middle of the panel passes the check on every one of a few screenshots in a row, the
    // event loop running between them.
    bool screenKeeps(const std::function<bool(QRgb)>& check) {
        for (int shot = 0; shot < 4; ++shot) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            last = grabScreen();
            if (last.isNull() || !check(last.pixel(panelCentre())))
                return false;
        }
        return true;
    }

    void open(const QString& clip, quintptr display) {
        player.setDisplay(display);
        player.setFileName(clip);
        player.open();
    }
    void open(const char* clip, quintptr display) { open(TestClips::shared().path(clip), display); }

    ColourWindow window{Qt::blue};
    ColourWindow panel{Qt::green, &window};
    QImage last;
    // Destroyed before the panel it draws into.
    MpvPlayer player{MpvPlayerOptions{QString(), "null"}};
};

TEST_F(VideoPanel, VideoIsDrawnInsideThePanel) {
    open(TestClips::kRed, panel.winId());
    EXPECT_TRUE(screenShows(isRed)) << "the picture never showed in the panel";
    EXPECT_FALSE(isRed(last.pixel(besideThePanel())));
}

// What is closed stays on screen until the next file replaces it: the program closes only to
// open the next one. A file that cannot be opened leaves the panel showing itself.
TEST_F(VideoPanel, AClosedPictureStaysUntilAnOpenReplacesOrFails) {
    open(TestClips::kRed, panel.winId());
    ASSERT_TRUE(screenShows(isRed));
    player.close();
    EXPECT_EQ(player.state(), PlayerState::NotReady);
    EXPECT_TRUE(screenKeeps(isRed));
    open(blueClip(), panel.winId());
    EXPECT_TRUE(screenShows(isBlue));
    for (const char* broken : {TestClips::kNotMedia, "gone.mpg"}) {
        SCOPED_TRACE(broken);
        open(TestClips::kRed, panel.winId());
        ASSERT_TRUE(screenShows(isRed));
        EXPECT_THROW(open(broken, panel.winId()), MediaError);
        EXPECT_EQ(player.state(), PlayerState::NotReady);
        EXPECT_TRUE(screenShows(isGreen)) << "the failed open left the last picture";
    }
}

// One video output, made for the first file and kept for every file after it: the window mpv
// draws into inside the panel stays the same, and nothing piles up, file after file.
TEST_F(VideoPanel, OneVideoOutputServesEveryFile) {
    open(TestClips::kRed, panel.winId());
    player.play();
    ASSERT_TRUE(screenShows(isRed));
    const QStringList output = childWindows(panel.winId());
    ASSERT_EQ(output.size(), 1) << output.join(' ').toStdString();
    const QStringList descriptors = openDescriptors();
    for (int i = 0; i < 12; ++i) {
        const bool red = i % 2 == 1;
        SCOPED_TRACE(i);
        // As the program moves on: close, open, play.
        player.close();
        open(red ? TestClips::shared().path(TestClips::kRed) : blueClip(), panel.winId());
        player.play();
        ASSERT_TRUE(screenShows(red ? isRed : isBlue));
        EXPECT_EQ(childWindows(panel.winId()), output);
        EXPECT_EQ(sockets(openDescriptors()), sockets(descriptors));
    }
    EXPECT_EQ(openDescriptors().size(), descriptors.size());
}

// On a display without a GPU the gpu output could only draw with a software renderer, which
// mpv's own probing refuses for a cheaper output: Xvfb has no Xvideo, so that is x11. Hardware
// decoding falls back to software by itself.
TEST_F(VideoPanel, ADisplayWithoutAGpuGetsTheOutputMpvWouldChoose) {
    open(TestClips::kRed, panel.winId());
    EXPECT_EQ(player.videoOutput(), "x11");
    EXPECT_EQ(player.hardwareDecoder(), "no");
    player.play();
    EXPECT_TRUE(screenShows(isRed));
    player.close();
    open(blueClip(), panel.winId());
    EXPECT_EQ(player.videoOutput(), "x11");
    EXPECT_TRUE(screenShows(isBlue));
}

// Where the display renders OpenGL directly the gpu output is tried before the first file, on a
// window that is never shown. On Xvfb that comes to a software renderer, which the probe must
// tell as mpv's own probing would; and it leaves the engine as it found it.
TEST_F(VideoPanel, TheGpuOutputIsTriedOutOfSight) {
    EXPECT_FALSE(hasDirectRendering()) << "Xvfb renders OpenGL in software only";
    const MpvLibrary& mpv = MpvLibrary::get();
    const std::unique_ptr<mpv_handle, void (*)(mpv_handle*)> engine(mpv.create(),
                                                                    mpv.terminateDestroy);
    ASSERT_TRUE(engine);
    for (const auto& [name, value] :
         {std::pair{"config", "no"}, std::pair{"idle", "yes"}, std::pair{"vo", "null"},
          std::pair{"gpu-api", "opengl"}, std::pair{"gpu-context", "x11egl"}})
        ASSERT_GE(mpv.setOptionString(engine.get(), name, value), 0) << name;
    ASSERT_GE(mpv.initialize(engine.get()), 0);
    const QStringList windows = childWindows(0);
    if (::fcntl(0, F_GETFD) == -1) {
        ASSERT_EQ(::open("/dev/null", O_RDONLY), 0);
    }
    struct stat before = {};
    ASSERT_EQ(::fstat(0, &before), 0);
    EXPECT_EQ(tryGpuOutput(mpv, engine.get()), GpuOutput::Software);
    struct stat after = {};
    ASSERT_EQ(::fstat(0, &after), 0) << "descriptor 0 was closed";
    EXPECT_EQ(after.st_ino, before.st_ino) << "descriptor 0 was closed and taken by another file";
    EXPECT_EQ(probeGpuOutput(mpv, engine.get()), GpuOutput::Software);
    char* output = mpv.getPropertyString(engine.get(), "current-vo");
    EXPECT_EQ(output, nullptr) << output;
    mpv.free(output);
    char* videoOutput = mpv.getPropertyString(engine.get(), "vo");
    EXPECT_STREQ(videoOutput, "null");
    mpv.free(videoOutput);
    EXPECT_EQ(childWindows(0), windows) << "a window of the probe's stayed";
    EXPECT_TRUE(screenShows(isGreen));
}

// The engine tries its outputs one after another until one can draw into the panel; none of
// the tries may close a descriptor of ours (some close 0, a field they never set). A closed 0 is
// taken by the next descriptor opened, and a later close then takes that one away too: the X
// connection, say, which ends the program.
TEST_F(VideoPanel, FindingAnOutputLeavesStandardInputOpen) {
    if (::fcntl(0, F_GETFD) == -1) {
        ASSERT_EQ(::open("/dev/null", O_RDONLY), 0);
    }
    struct stat before = {};
    ASSERT_EQ(::fstat(0, &before), 0);
    open(TestClips::kRed, panel.winId());
    player.play();
    EXPECT_TRUE(screenShows(isRed));
    // A failed open takes the output down, so the next one finds an output again.
    EXPECT_THROW(open(TestClips::kNotMedia, panel.winId()), MediaError);
    open(TestClips::kRed, panel.winId());
    EXPECT_TRUE(screenShows(isRed));
    struct stat after = {};
    ASSERT_EQ(::fstat(0, &after), 0) << "descriptor 0 was closed";
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(after.st_ino, before.st_ino) << "descriptor 0 was closed and taken by another file";
}

// A window closed by the user is destroyed by Qt while the file is still open, or still held
// after a close: taking the display away first must leave mpv nothing in it. A video output
// going later would unmap its window inside the destroyed one, an X error that ends the program.
TEST_F(VideoPanel, TakingTheDisplayAwayLetsGoOfTheWindowAtOnce) {
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "playing");
        open(TestClips::kRed, panel.winId());
        player.play();
        ASSERT_TRUE(screenShows(isRed));
        // mpv draws into a window of its own inside the panel.
        ASSERT_EQ(childWindows(panel.winId()).size(), 1);
        if (closed)
            player.close();
        player.setDisplay(0);
        EXPECT_EQ(childWindows(panel.winId()), QStringList());
        EXPECT_EQ(player.state(), closed ? PlayerState::NotReady : PlayerState::Playing);
    }
    window.close();
    player.close();
    EXPECT_EQ(player.state(), PlayerState::NotReady);
}

// A file with no picture leaves the panel showing itself, also after one with a picture.
TEST_F(VideoPanel, SoundAloneLeavesThePanelAlone) {
    open(TestClips::kRed, panel.winId());
    ASSERT_TRUE(screenShows(isRed));
    open(TestClips::kAudioOnly, panel.winId());
    player.play();
    EXPECT_TRUE(screenShows(isGreen));
    EXPECT_TRUE(screenKeeps(isGreen));
    EXPECT_EQ(player.state(), PlayerState::Playing);
}

TEST_F(VideoPanel, WithoutADisplayVideoGoesNowhere) {
    open(TestClips::kRed, 0);
    player.play();
    QThread::msleep(500);
    QCoreApplication::processEvents();
    // No window of mpv's own anywhere on the screen.
    EXPECT_EQ(countRed(grabScreen()), 0);
    EXPECT_EQ(player.state(), PlayerState::Playing);
}

} // namespace

int main(int argc, char** argv) {
    IsolatedApplication<QGuiApplication> app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
