#pragma once

#include <optional>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <string>

// The main window as the end-to-end tests see it on the test X server: its place, its
// controls' places in its client area at the first size (with no window manager the frame is
// the client area), and what a screenshot shows of them.
namespace MainWindowLayout {
inline const QString kCaption = QStringLiteral("Tarnwick v.1.01");
constexpr QPoint kOrigin(209, 100);
constexpr QSize kSize(811, 542);
// The video panel has a 2-pixel border; the right panel is 280 wide.
constexpr QRect kVideoArea(2, 2, 527, 504);
// The middle of the video area: a 4:3 picture covers it whatever the panel's size.
constexpr QRect kPictureMiddle(165, 153, 200, 200);
// The position slider along the video panel's bottom.
constexpr QRect kSlider(2, 506, 527, 34);
constexpr int kThumbWidth = 11;
constexpr int kTrackSpan = kSlider.width() - kThumbWidth;
// The check boxes' indicators, left of their captions.
constexpr QRect kAutoAdvanceBox(541, 11, 14, 14);
constexpr QRect kLoopBox(541, 27, 14, 14);
constexpr QRect kPlayStopButton(541, 50, 265, 25);
constexpr QRect kClearButton(541, 82, 113, 25);
constexpr QRect kAddButton(661, 82, 145, 25);
constexpr QRect kList(533, 113, 276, 427);
constexpr int kRowHeight = 13;
// The list's row, the whole width of the list.
constexpr QRect listRow(int row) {
    return {kList.left(), kList.top() + row * kRowHeight, kList.width(), kRowHeight};
}
} // namespace MainWindowLayout

bool nearColour(QColor a, QColor b, int tolerance = 24);
// Counts pixels in the rectangle that are within the tolerance of the colour.
int countColour(const QImage& image, const QRect& rect, QColor colour, int tolerance = 24);
// The widest run of columns in a band that differ from its background: a button's glyph and
// caption, whose width tells which button is in front.
int contentWidth(const QImage& image, const QRect& band, QColor background);

// What nine tenths of a rectangle show: one of the test clips' solid colours, or with a face
// colour given, the bare panel.
enum class Picture { Face, Red, Lime, Blue, Other };
const char* nameOf(Picture picture);
Picture pictureIn(const QImage& image, const QRect& rect, std::optional<QColor> face = {});
bool isClip(Picture picture);

// A list row as seen: its background (white, or the selection's colour) and which pixels are
// the ink of its text, line by line. The inside only: the focus item's outline lies on the
// row's edges.
struct ListRow {
    QColor background;
    int width = 0;
    QList<bool> ink;
    int inkCount() const { return int(ink.count(true)); }
    // Pixels that are ink in one row with no ink of the other within a pixel of them. The edges
    // of the same text drawn in another state (the focus item's, an inactive window's) shift
    // by a shade and do not count; another glyph does.
    int inkDifference(const ListRow& other) const;
};

// The window read off a screenshot: the whole screen with the window's client area at the
// origin, or a grab of the window alone with the origin at 0, 0.
class WindowShot {
public:
    explicit WindowShot(QImage image = {}, QPoint origin = MainWindowLayout::kOrigin);

    bool isNull() const { return image_.isNull(); }
    const QImage& image() const { return image_; }
    // A place in the window, on the image.
    QRect onImage(const QRect& inWindow) const { return inWindow.translated(origin_); }
    QColor at(QPoint inWindow) const { return image_.pixelColor(origin_ + inWindow); }
    QImage part(const QRect& inWindow) const { return image_.copy(onImage(inWindow)); }
    // The panels' button face.
    QColor face() const;

    Picture picture() const;
    // The thumb's offset along the track (0 at the start, kTrackSpan at the end); -1 when no
    // thumb is seen. Between the thumb's top and the track only the thumb's outline is drawn.
    int thumbOffset() const;
    // The play button's caption is short, the stop button's long.
    bool playButtonInFront() const;
    bool stopButtonInFront() const;
    bool isChecked(const QRect& box) const;
    ListRow row(int index) const;
    // A row with text on the list's white.
    bool rowHasText(int index) const;
    // Rows of the list with anything drawn on them: its items.
    int listRows() const;
    // What the window shows, for a failure's message.
    std::string describe() const;

private:
    QImage image_;
    QPoint origin_;
};

// Where to point at the thumb placed at the offset, in the window.
QPoint thumbPoint(int offset);
