// The real player drawing its picture through mpv's render API into memory, as the window's
// software path does: the pixels of clips made with ffmpeg, checked where they land.
#include "common/Exception.h"
#include "media/MpvRenderContext.h"
#include "PlayerRig.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <QObject>
#include <QPoint>
#include <vector>

namespace {

// One pixel as the software renderer leaves it: a native-endian 0xAARRGGBB.
struct Pixel {
    std::uint32_t value;
    int alpha() const { return int(value >> 24); }
    int red() const { return int(value >> 16 & 0xff); }
    int green() const { return int(value >> 8 & 0xff); }
    int blue() const { return int(value & 0xff); }
};

enum class Colour { Red, Blue, Black, Other };

Colour colourOf(Pixel p) {
    const auto low = [](int c) { return c < 50; };
    if (p.red() > 200 && low(p.green()) && low(p.blue()))
        return Colour::Red;
    if (p.blue() > 200 && low(p.red()) && low(p.green()))
        return Colour::Blue;
    if (low(p.red()) && low(p.green()) && low(p.blue()))
        return Colour::Black;
    return Colour::Other;
}

// Surfaces in memory that take the player's frames as the window's picture does. It offers the
// rendering it is given, and gives in to software when OpenGL is refused unless it is stubborn.
class MemoryTarget : public QObject, public VideoTarget {
public:
    // What it offers when asked how to render (software unless told).
    void offer(const VideoRendering& rendering) { offer_ = rendering; }

    // Frames are drawn at this size with this many bytes a row, or only taken (a hidden window).
    QSize size{320, 240};
    qsizetype stride = 320 * 4;
    bool drawing = true;
    bool stubborn = false;

    QList<MpvRenderContext*> contexts;
    QStringList refusals;
    bool pictureShown = false;
    int drawn = 0;
    int skipped = 0;

    VideoRendering prepareRendering() override { return offer_; }
    void refuseOpenGl(const QString& reason) override {
        refusals << reason;
        if (!stubborn)
            offer_ = VideoRendering{};
    }
    void setRenderContext(MpvRenderContext* context) override {
        contexts << context;
        context_ = context;
        if (context)
            connect(context, &MpvRenderContext::frameReady, this, &MemoryTarget::takeFrame);
    }
    void setPictureShown(bool shown) override { pictureShown = shown; }

    // Draws the picture as it is now, new frame or not; false when mpv failed.
    bool draw() {
        // Whatever mpv leaves undrawn stays transparent and green, to be seen.
        pixels_.assign(size_t(stride / 4 * size.height()), 0x0000ff00u);
        const bool ok = context_->render(SoftwareFrame{size, stride, pixels_.data()});
        context_->reportSwap();
        return ok;
    }
    Pixel at(int x, int y) const { return {pixels_[size_t(y * (stride / 4) + x)]}; }
    Colour colourAt(int x, int y) const { return colourOf(at(x, y)); }
    bool everyPixelOpaque() const {
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (at(x, y).alpha() != 0xff)
                    return false;
        return true;
    }

private:
    void takeFrame() {
        if (drawing && draw()) {
            ++drawn;
            return;
        }
        context_->skipFrame();
        context_->reportSwap();
        ++skipped;
    }

    VideoRendering offer_;
    MpvRenderContext* context_ = nullptr;
    std::vector<std::uint32_t> pixels_;
};

// OpenGL with no OpenGL behind it: mpv must refuse it.
VideoRendering brokenOpenGl() {
    VideoRendering rendering;
    rendering.api = RenderApi::OpenGl;
    rendering.openGl.procAddress = [](void*, const char*) -> void* { return nullptr; };
    return rendering;
}

class Rendering : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // 320x240: red above, blue below.
        ASSERT_TRUE(TestClips::ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=320x120:rate=25:d=2",
                                       "-f", "lavfi", "-i", "color=c=blue:size=320x120:rate=25:d=2",
                                       "-filter_complex", "[0][1]vstack", "-c:v", "mpeg1video",
                                       "-q:v", "2", halves()}));
        ASSERT_TRUE(TestClips::ffmpeg({"-f", "lavfi", "-i", "color=c=blue:size=320x240:rate=25:d=2",
                                       "-c:v", "mpeg1video", blue()}));
    }
    static QString halves() { return TestClips::shared().path("halves.mpg"); }
    static QString blue() { return TestClips::shared().path("blue.mpg"); }
    static QString red() { return TestClips::shared().path(TestClips::kRed); }

    void open(const QString& file) {
        player.setFileName(file);
        player.open();
    }
    // Waits until the target has drawn a frame more than it had.
    bool drawsAFrame(MemoryTarget& on) {
        const int before = on.drawn;
        return processEventsUntil([&] { return on.drawn > before; });
    }

    MemoryTarget target;
    MemoryTarget other;
    // Goes before the targets it may draw into.
    MpvPlayer player{MpvPlayerOptions{QString(), "null"}};
};

TEST_F(Rendering, ThePictureFillsTheSurfaceAtItsSizeWithBarsWhereTheShapesDifferAndIsOpaque) {
    player.setVideoTarget(&target);
    open(halves());
    ASSERT_TRUE(drawsAFrame(target));
    ASSERT_EQ(target.contexts.size(), 1);
    EXPECT_EQ(target.contexts[0]->api(), RenderApi::Software);
    EXPECT_EQ(player.videoOutput(), "libmpv");
    const struct {
        const char* what;
        QSize size;
        qsizetype stride;
        // Points and what they show.
        QList<std::pair<QPoint, Colour>> expected;
    } cases[] = {
        {"the clip's own size",
         {320, 240},
         320 * 4,
         {{{160, 10}, Colour::Red},
          {{160, 230}, Colour::Blue},
          {{2, 60}, Colour::Red},
          {{317, 180}, Colour::Blue}}},
        {"wider: bars left and right",
         {480, 240},
         480 * 4,
         {{{10, 120}, Colour::Black},
          {{470, 60}, Colour::Black},
          {{240, 60}, Colour::Red},
          {{240, 180}, Colour::Blue}}},
        {"taller: bars above and below",
         {320, 480},
         320 * 4,
         {{{160, 20}, Colour::Black},
          {{160, 460}, Colour::Black},
          {{160, 200}, Colour::Red},
          {{160, 300}, Colour::Blue}}},
        {"odd, rows padded",
         {641, 481},
         704 * 4,
         {{{320, 100}, Colour::Red}, {{320, 380}, Colour::Blue}, {{630, 470}, Colour::Blue}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last frame again at another size, as a resize asks for it.
        target.size = c.size;
        target.stride = c.stride;
        ASSERT_TRUE(target.draw());
        for (const auto& [point, colour] : c.expected)
            EXPECT_EQ(target.colourAt(point.x(), point.y()), colour)
                << point.x() << "," << point.y() << " is " << std::hex
                << target.at(point.x(), point.y()).value;
        EXPECT_TRUE(target.everyPixelOpaque());
    }
}

// One render context for the window's life: made by the first Open, kept across files, failed
// opens and sound alone. The target is told when there is a picture to show.
TEST_F(Rendering, OneContextServesEveryFileAndThePictureFollowsTheFile) {
    player.setVideoTarget(&target);
    open(red());
    ASSERT_TRUE(drawsAFrame(target));
    EXPECT_TRUE(target.pictureShown);
    EXPECT_EQ(target.colourAt(160, 120), Colour::Red);
    const struct {
        QString file;
        bool opens;
        bool picture;
        Colour colour;
    } steps[] = {
        {blue(), true, true, Colour::Blue},
        {TestClips::shared().path(TestClips::kAudioOnly), true, false, Colour::Other},
        {red(), true, true, Colour::Red},
        {TestClips::shared().path(TestClips::kNotMedia), false, false, Colour::Other},
        {blue(), true, true, Colour::Blue},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.file.toStdString());
        player.close();
        if (step.opens) {
            ASSERT_NO_THROW(open(step.file));
        } else {
            EXPECT_THROW(open(step.file), MediaError);
        }
        EXPECT_EQ(target.pictureShown, step.picture);
        if (step.picture) {
            ASSERT_TRUE(processEventsUntil([&] {
                return target.drawn > 0 && target.colourAt(160, 120) == step.colour;
            })) << target.drawn
                << " drawn, " << target.skipped << " skipped, the middle " << std::hex
                << target.at(160, 120).value;
        }
    }
    EXPECT_EQ(target.contexts.size(), 1);
}

// A window that cannot show frames (hidden, minimised) takes them without drawing; playback
// goes on at its pace, as the sound would.
TEST_F(Rendering, FramesTakenUnseenKeepPlaybackGoing) {
    target.drawing = false;
    player.setVideoTarget(&target);
    open(halves());
    player.play();
    processEventsFor(1000);
    EXPECT_GE(player.position(), 700);
    EXPECT_GE(target.skipped, 15);
    EXPECT_EQ(target.drawn, 0);
    EXPECT_EQ(player.state(), PlayerState::Playing);
}

TEST_F(Rendering, OpenGlThatMpvRefusesGivesWayToSoftware) {
    target.offer(brokenOpenGl());
    player.setVideoTarget(&target);
    open(red());
    EXPECT_EQ(target.refusals.size(), 1);
    ASSERT_EQ(target.contexts.size(), 1);
    EXPECT_EQ(target.contexts[0]->api(), RenderApi::Software);
    ASSERT_TRUE(drawsAFrame(target));
    EXPECT_EQ(target.colourAt(160, 120), Colour::Red);
}

// With no render context at all a picture cannot be shown, on every mpv version alike; sound
// alone still plays.
TEST_F(Rendering, WithoutARenderContextOnlySoundPlays) {
    MemoryTarget& refused = target;
    refused.offer(brokenOpenGl());
    refused.stubborn = true;
    player.setVideoTarget(&refused);
    for (const QString& video : {red(), TestClips::shared().path(TestClips::kVideoWithAudio)}) {
        SCOPED_TRACE(video.toStdString());
        player.setFileName(video);
        try {
            player.open();
            ADD_FAILURE() << "opened";
        } catch (const MediaError& e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("The video output could not start, so \"%1\" cannot be shown (")
                    .arg(video)))
                << e.message().toStdString();
        }
        EXPECT_EQ(player.state(), PlayerState::NotReady);
    }
    EXPECT_EQ(refused.refusals.size(), 1) << "asked again";
    EXPECT_TRUE(refused.contexts.isEmpty());
    open(TestClips::shared().path(TestClips::kAudioOnly));
    player.play();
    processEventsFor(300);
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_GT(player.position(), 0);
}

// Taking the target away lets go of it at once, the file playing on; a new target gets a new
// context with the next Open.
TEST_F(Rendering, TakingTheTargetAwayLetsGoOfItAtOnce) {
    player.setVideoTarget(&target);
    open(red());
    player.play();
    ASSERT_TRUE(drawsAFrame(target));
    player.setVideoTarget(nullptr);
    EXPECT_EQ(target.contexts, QList<MpvRenderContext*>({target.contexts[0], nullptr}));
    EXPECT_FALSE(target.pictureShown);
    EXPECT_EQ(player.videoOutput(), "null");
    const int drawn = target.drawn;
    processEventsFor(300);
    EXPECT_EQ(target.drawn, drawn);
    EXPECT_EQ(player.state(), PlayerState::Playing);

    player.setVideoTarget(&other);
    open(blue());
    ASSERT_TRUE(drawsAFrame(other));
    EXPECT_EQ(other.colourAt(160, 120), Colour::Blue);
    EXPECT_EQ(other.contexts.size(), 1);
}

} // namespace
