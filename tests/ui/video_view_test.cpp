// The picture in the window, drawn by the real player through the software renderer on screens
// of device pixel ratio 1, 1.5 and 2: the size it is rendered at, its opacity, resizes, what was
// drawn over it, and a window that cannot show it. A program of its own: its screens are set up
// before Qt starts.
#include "media/MpvPlayer.h"
#include "support/TestClips.h"
#include "support/TestEnvironment.h"
#include "support/TestPrinting.h"
#include "ui/RenderApiChoice.h"
#include "ui/VideoView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The offscreen platform's screens, side by side, one for each ratio.
constexpr qreal kRatios[] = {1.0, 1.5, 2.0};
// Before Qt 6.6 a window takes the offscreen screen's own ratio; later ones leave that to the
// platform's windows, which the offscreen platform does not do, so Qt's scale factors give it.
constexpr bool kScreenDpr = QT_VERSION < QT_VERSION_CHECK(6, 6, 0);

QByteArray screensConfig() {
    QByteArray screens;
    for (int i = 0; i < 3; ++i) {
        screens += QStringLiteral(R"({"name": "screen%1", "x": %2, "y": 0, "width": 1000,
            "height": 800, "logicalDpi": 96, "dpr": %3})")
                       .arg(i)
                       .arg(i * 1000)
                       .arg(kScreenDpr ? kRatios[i] : 1.0)
                       .toUtf8();
        if (i < 2)
            screens += ",";
    }
    return R"({"synchronousWindowSystemEvents": false, "screens": [)" + screens + "]}";
}

QScreen* screenWithRatio(qreal ratio) {
    for (QScreen* screen : QGuiApplication::screens())
        if (qFuzzyCompare(screen->devicePixelRatio(), ratio))
            return screen;
    return nullptr;
}

// The pixel as the image holds it: QImage::pixel() reports any RGB32 pixel as opaque.
quint32 rawPixel(const QImage& image, int x, int y) {
    return reinterpret_cast<const quint32*>(image.constScanLine(y))[x];
}

bool everyPixelOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (rawPixel(image, x, y) >> 24 != 0xff)
                return false;
    return true;
}

bool isRed(QColor c) {
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool isBlack(QColor c) {
    return c.red() < 40 && c.green() < 40 && c.blue() < 40;
}

class Picture : public ::testing::TestWithParam<qreal> {
protected:
    void SetUp() override {
        QScreen* screen = screenWithRatio(GetParam());
        ASSERT_NE(screen, nullptr) << "no screen of that ratio";
        window.setScreen(screen);
        window.setGeometry(QRect(screen->geometry().topLeft() + QPoint(50, 50), QSize(321, 241)));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_EQ(view->devicePixelRatioF(), GetParam());
        player.setVideoTarget(view);
    }
    void TearDown() override { player.setVideoTarget(nullptr); }

    void open(const QString& file) {
        player.setFileName(file);
        player.open();
    }
    QString red() const { return TestClips::shared().path(TestClips::kRed); }
    bool drawsAFrame() {
        const quint64 before = view->drawnFrames();
        return QTest::qWaitFor([&] { return view->drawnFrames() > before; }, 10000);
    }
    QSize expectedSize() const {
        return {qRound(view->width() * GetParam()), qRound(view->height() * GetParam())};
    }
    // The window's buffer as the screen shows it; the view fills the window.
    QImage shown() { return window.screen()->grabWindow(window.winId()).toImage(); }
    // Its pixels to a logical one. Before Qt 6.6 the offscreen platform keeps it in logical
    // pixels whatever its screen's ratio, and Qt scales the view's picture down into it.
    qreal bufferRatio() { return qreal(shown().width()) / window.width(); }
    bool bufferHasTheViewsRatio() { return qFuzzyCompare(bufferRatio(), GetParam()); }
    QColor shownAt(QPointF logical) {
        return shown().pixelColor((logical * bufferRatio()).toPoint());
    }
    QColor shownInTheMiddle() {
        const QImage screen = shown();
        return screen.pixelColor(screen.rect().center());
    }

    QWidget window;
    VideoView* view = new VideoView(&window);
    MpvPlayer player{MpvPlayerOptions{QString(), "null"}};
};

TEST_P(Picture, IsRenderedAtTheViewsSizeInDevicePixelsOpaqueAndFillsIt) {
    open(red());
    ASSERT_TRUE(drawsAFrame());
    EXPECT_EQ(view->renderApi(), RenderApi::Software);
    const QImage screen = shown();
    if (bufferHasTheViewsRatio()) {
        // Straight into the window's buffer, not through an image of its own.
        EXPECT_GT(view->directRenders(), 0u);
        EXPECT_EQ(screen.size(), expectedSize());
    }
    EXPECT_TRUE(everyPixelOpaque(screen));
    EXPECT_TRUE(isRed(screen.pixelColor(screen.rect().center())));
    // The picture reaches every edge: no pixel of the face remains.
    const QColor face = view->palette().button().color();
    for (const QPoint corner : {screen.rect().topLeft(), screen.rect().topRight(),
                                screen.rect().bottomLeft(), screen.rect().bottomRight()}) {
        const QColor c = screen.pixelColor(corner);
        EXPECT_TRUE(isRed(c) || isBlack(c))
            << corner.x() << "," << corner.y() << " is " << c.name().toStdString()
            << ", the face is " << face.name().toStdString();
    }
    // Painted elsewhere (a grab, in the view's own device pixels), through its image.
    const QImage grabbed = view->grab().toImage();
    EXPECT_EQ(grabbed.size(), expectedSize());
    EXPECT_TRUE(everyPixelOpaque(grabbed));
    EXPECT_TRUE(isRed(grabbed.pixelColor(grabbed.rect().center())));
}

// A plate shown over the paused picture and hidden again leaves the picture where it was: the
// paint of that part alone draws it too.
TEST_P(Picture, WhatWasShownOverThePictureLeavesItBehind) {
    open(red());
    ASSERT_TRUE(drawsAFrame());
    auto* plate = new QLabel(view);
    plate->setStyleSheet(QStringLiteral("background: rgba(0, 0, 255, 200)"));
    plate->setGeometry(20, 20, 80, 40);
    const QPointF underPlate(60, 40);
    plate->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt(underPlate).blue() > 150; }, 5000))
        << shownAt(underPlate).name().toStdString();
    plate->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isRed(shownAt(underPlate)); }, 5000))
        << shownAt(underPlate).name().toStdString();
    EXPECT_TRUE(everyPixelOpaque(shown()));
    EXPECT_TRUE(isRed(shownInTheMiddle()));
}

// A resize shows the picture at the new size in its first paint, also while paused.
TEST_P(Picture, AResizedViewShowsThePictureAtItsNewSizeAtOnce) {
    open(red());
    ASSERT_TRUE(drawsAFrame());
    for (const QSize size : {QSize(500, 301), QSize(203, 150)}) {
        window.resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->size() == size; }));
        // Paused, no new frame comes: the paint at the new size drew the picture by itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown().size() == size * bufferRatio(); }));
        EXPECT_TRUE(isRed(shownInTheMiddle()));
        const QImage grabbed = view->grab().toImage();
        EXPECT_EQ(grabbed.size(), expectedSize());
        EXPECT_TRUE(isRed(grabbed.pixelColor(grabbed.rect().center())));
    }
}

// While the window cannot show the picture its frames are taken unseen and playback goes on;
// shown again, it shows the picture as it is now.
TEST_P(Picture, AHiddenWindowKeepsPlaybackGoingAndShowsThePictureWhenBack) {
    const QString halves = TestClips::shared().path("halves.mpg");
    ASSERT_TRUE(TestClips::ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=160x120:rate=25:d=1",
                                   "-f", "lavfi", "-i", "color=c=blue:size=160x120:rate=25:d=2",
                                   "-filter_complex", "[0][1]concat=n=2:v=1", "-c:v", "mpeg1video",
                                   "-y", halves}));
    open(halves);
    player.play();
    ASSERT_TRUE(drawsAFrame());
    window.hide();
    const quint64 drawn = view->drawnFrames();
    // Into the blue half, and past it to the end, unseen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() != PlayerState::Playing; }, 10000));
    EXPECT_EQ(view->drawnFrames(), drawn);
    EXPECT_EQ(player.position(), player.length());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 60; };
    EXPECT_TRUE(QTest::qWaitFor([&] { return blue(shownInTheMiddle()); }, 5000))
        << shownInTheMiddle().name().toStdString();
}

TEST_P(Picture, WithoutAPictureTheFaceShows) {
    const QColor face = view->palette().button().color();
    const QPointF corner(10, 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownAt(corner) == face; }, 5000));
    open(red());
    ASSERT_TRUE(drawsAFrame());
    ASSERT_TRUE(isRed(shownAt(corner)));
    open(TestClips::shared().path(TestClips::kAudioOnly));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownAt(corner) == face; }, 5000))
        << shownAt(corner).name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ratio, Picture, ::testing::ValuesIn(kRatios),
                         [](const ::testing::TestParamInfo<qreal>& info) {
                             return "x" + std::to_string(int(info.param * 10));
                         });

TEST(RenderApiChoice, SoftwareRenderersAreKnownByName) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"swrast", true},
        {"zink (llvmpipe (LLVM 19.1.7, 256 bits))", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"virgl (Intel(R) UHD Graphics)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

// The offscreen platform has no OpenGL widgets (they crash there): software, whatever asked.
TEST(RenderApiChoice, PlatformsWithoutOpenGlWidgetsDrawInSoftwareWhateverTheVariableSays) {
    for (const char* forced : {"opengl", "software", ""}) {
        qputenv(kVideoRendererVariable, forced);
        EXPECT_EQ(chooseRenderApi(), RenderApi::Software) << forced;
    }
    qunsetenv(kVideoRendererVariable);
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir config;
    QFile file(config.filePath(QStringLiteral("screens.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(screensConfig()) < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file.fileName()));
    if (!kScreenDpr)
        qputenv("QT_SCREEN_SCALE_FACTORS", "screen0=1;screen1=1.5;screen2=2");
    IsolatedApplication<QApplication> app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
