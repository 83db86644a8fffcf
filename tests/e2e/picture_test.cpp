// The picture the program draws itself, both ways, read off the screen: mpv's software renderer
// (what a display without a GPU gets, Xvfb's among them) and OpenGL, forced here onto Mesa's
// software renderer. Each the right way up, in the right place, in full screen too.
#include "support/TestClips.h"
#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace MainWindowLayout;

const QRect kWindow(kOrigin, kSize);
const QRect kScreen(0, 0, 1280, 1024);

// 320x240: red above, blue below, for long enough to be looked at.
class HalvesClip : public ClipFolder {
public:
    HalvesClip() {
        make({{"-f", "lavfi", "-i", "color=c=red:size=320x120:rate=25:d=30", "-f", "lavfi", "-i",
               "color=c=blue:size=320x120:rate=25:d=30", "-filter_complex", "[0][1]vstack", "-c:v",
               "mpeg1video", "-q:v", "2", file()}});
    }
    QString file() const { return path(QStringLiteral("halves.mpg")); }
};

// Where a 4:3 picture lies in a rectangle, its bars above and below or left and right.
QRect fitted(const QRect& area) {
    QSize size(area.width(), area.width() * 3 / 4);
    if (size.height() > area.height())
        size = QSize(area.height() * 4 / 3, area.height());
    QRect picture(QPoint(), size);
    picture.moveCenter(area.center());
    return picture;
}

// The picture in the area: red in its upper half, blue in its lower, and black in the bar above.
bool showsHalvesIn(const QImage& screen, const QRect& area) {
    const QRect picture = fitted(area);
    const int quarter = picture.height() / 4;
    const QRect upper(picture.left() + 20, picture.top() + quarter / 2, picture.width() - 40,
                      quarter);
    const QRect lower = upper.translated(0, 2 * quarter);
    const QRect bar(picture.center().x() - 20, area.top() + 4, 40, picture.top() - area.top() - 8);
    return bar.height() > 0 && pictureIn(screen, upper) == Picture::Red &&
           pictureIn(screen, lower) == Picture::Blue &&
           countColour(screen, bar, Qt::black, 30) == bar.width() * bar.height();
}

class PictureE2E : public XvfbSuite<HalvesClip> {
protected:
    void TearDown() override {
        XvfbSuite::TearDown();
        if (app_ && app_->process().state() != QProcess::NotRunning) {
            EXPECT_EQ(app_->terminate(SIGTERM), 0) << app_->output().toStdString();
        }
    }

    void start(const QStringList& environment) {
        AppProcess::Options options{config_.path(), {clips_->file()}};
        for (const QString& entry : environment)
            options.extraEnvironment.insert(entry.section(QLatin1Char('='), 0, 0),
                                            entry.section(QLatin1Char('='), 1));
        app_ = std::make_unique<AppProcess>(*x_, options);
        ASSERT_NE(x_->waitForWindow(kCaption), 0u) << app_->output().toStdString();
    }
    bool screenShows(const std::function<bool(const QImage&)>& condition, int timeoutMs = 30000) {
        return waitWithEvents(
            [&] {
                last_ = x_->screenshot();
                return !last_.isNull() && condition(last_);
            },
            timeoutMs);
    }
    // Whether the program has loaded an OpenGL driver: Mesa's per-driver module, or since Mesa
    // 24.2 the one library that holds them all.
    bool usesOpenGl() {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app_->process().processId()));
        if (!maps.open(QIODevice::ReadOnly))
            return false;
        const QByteArray mapped = maps.readAll();
        return mapped.contains("_dri.so") || mapped.contains("libgallium");
    }

    // Plays the clip given at start; then full screen and back with double clicks, the picture
    // the right way up in each.
    void playFullScreenAndBack() {
        const QRect videoArea = kVideoArea.translated(kOrigin);
        ASSERT_TRUE(screenShows([&](const QImage& s) { return showsHalvesIn(s, videoArea); }))
            << app_->output().toStdString();
        const QPoint middle = videoArea.center();
        x_->xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click",
                     "--repeat", "2", "--delay", "80", "1"});
        ASSERT_TRUE(screenShows([&](const QImage& s) { return showsHalvesIn(s, kScreen); }));
        x_->xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        ASSERT_TRUE(screenShows([&](const QImage& s) {
            return showsHalvesIn(s, videoArea) && WindowShot(s).at(kList.center()) == Qt::white;
        }));
    }

    QTemporaryDir config_;
    std::unique_ptr<AppProcess> app_;
    QImage last_;
};

TEST_F(PictureE2E, WithoutAGpuMpvsSoftwareRendererDrawsItAndOpenGlIsNeverLoaded) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    ASSERT_NO_FATAL_FAILURE(playFullScreenAndBack());
    EXPECT_FALSE(usesOpenGl());
}

TEST_F(PictureE2E, OpenGlForcedDrawsItThroughMesasSoftwareOpenGl) {
    ASSERT_NO_FATAL_FAILURE(start({"TARNWICK_VIDEO=opengl", "LIBGL_ALWAYS_SOFTWARE=1"}));
    ASSERT_NO_FATAL_FAILURE(playFullScreenAndBack());
    EXPECT_TRUE(usesOpenGl());
}

} // namespace
