// Video drawn into a native child window, checked on the screen of an Xvfb.
#include "media/MpvPlayer.h"
#include "support/TestClips.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>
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

int countRed(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            count += isRed(image.pixel(x, y)) ? 1 : 0;
    return count;
}

void paint(QWidget& widget, Qt::GlobalColor color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

// How many windows the X server has directly inside a window, -1 when it cannot tell.
int childWindows(quintptr window) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"),
                   {"-children", "-id", QString::number(qulonglong(window))});
    if (!xwininfo.waitForFinished(10000) || xwininfo.exitCode() != 0)
        return -1;
    const QString out = QString::fromUtf8(xwininfo.readAllStandardOutput());
    if (out.contains(QLatin1String("no children")))
        return 0;
    static const QRegularExpression count(QStringLiteral("(\\d+) child"));
    const QRegularExpressionMatch m = count.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A window with a green native panel in it, as the main window holds the video panel.
class VideoPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        paint(window, Qt::blue);
        paint(panel, Qt::green);
        window.setGeometry(60, 60, 480, 360);
        panel.setGeometry(40, 40, 320, 240);
        panel.setAttribute(Qt::WA_NativeWindow);
        window.show();
        ASSERT_TRUE(screenShows([this](const QImage& s) {
            return isGreen(s.pixel(panelCentre()));
        })) << "the panel never showed";
    }

    QPoint panelCentre() const { return panel.mapToGlobal(panel.rect().center()); }
    QPoint besideThePanel() const { return window.mapToGlobal(QPoint(20, 20)); }

    // Runs the event loop until a screenshot passes the check (true) or 5 s are over.
    bool screenShows(const std::function<bool(const QImage&)>& check) {
        const QDeadlineTimer deadline(5000);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            const QImage shot = grabScreen();
            if (!shot.isNull() && check(shot))
                return true;
            QThread::msleep(50);
        } while (!deadline.hasExpired());
        return false;
    }

    void open(const char* clip, quintptr display) {
        player.setDisplay(display);
        player.setFileName(TestClips::shared().path(clip));
        player.open();
    }

    QWidget window;
    QWidget panel{&window};
    // Destroyed before the panel it draws into.
    MpvPlayer player{MpvPlayerOptions{QString(), "null"}};
};

TEST_F(VideoPanel, VideoIsDrawnInsideThePanel) {
    open(TestClips::kRed, panel.winId());
    EXPECT_TRUE(screenShows([this](const QImage& s) { return isRed(s.pixel(panelCentre())); }))
        << "the picture never showed in the panel";
    const QImage shot = grabScreen();
    EXPECT_FALSE(isRed(shot.pixel(besideThePanel())));
    // Closing takes the picture away again.
    player.close();
    EXPECT_TRUE(screenShows([this](const QImage& s) { return isGreen(s.pixel(panelCentre())); }));
}

// The engine tries its outputs one after another until one can draw into the panel; none of
// the tries may close a descriptor of ours (some close 0, a field they never set). A closed 0 is
// taken by the next descriptor opened, and a later close then takes that one away too: the X
// connection, say, which ends the program.
TEST_F(VideoPanel, FindingAnOutputLeavesStandardInputOpen) {
    if (::fcntl(0, F_GETFD) == -1) {
        ASSERT_EQ(::open("/dev/null", O_RDONLY), 0);
    }
    struct stat before {};
    ASSERT_EQ(::fstat(0, &before), 0);
    open(TestClips::kRed, panel.winId());
    player.play();
    EXPECT_TRUE(screenShows([this](const QImage& s) { return isRed(s.pixel(panelCentre())); }));
    player.close();
    struct stat after {};
    ASSERT_EQ(::fstat(0, &after), 0) << "descriptor 0 was closed";
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(after.st_ino, before.st_ino) << "descriptor 0 was closed and taken by another file";
}

// A window closed by the user is destroyed by Qt while the file is still open: taking the
// display away first must leave mpv nothing in it. A video output going later would unmap its
// window inside the destroyed one, an X error that ends the program.
TEST_F(VideoPanel, TakingTheDisplayAwayLetsGoOfTheWindowAtOnce) {
    open(TestClips::kRed, panel.winId());
    player.play();
    ASSERT_TRUE(screenShows([this](const QImage& s) { return isRed(s.pixel(panelCentre())); }));
    // mpv draws into a window of its own inside the panel.
    ASSERT_GT(childWindows(panel.winId()), 0);
    player.setDisplay(0);
    EXPECT_EQ(childWindows(panel.winId()), 0);
    EXPECT_EQ(player.state(), PlayerState::Playing);
    window.close();
    player.close();
    EXPECT_EQ(player.state(), PlayerState::NotReady);
}

TEST_F(VideoPanel, SoundAloneLeavesThePanelAlone) {
    open(TestClips::kAudioOnly, panel.winId());
    player.play();
    QThread::msleep(500);
    QCoreApplication::processEvents();
    const QImage shot = grabScreen();
    EXPECT_TRUE(isGreen(shot.pixel(panelCentre())));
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
