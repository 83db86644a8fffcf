/*
 * Works out what the main window shows from the pixels of a screenshot. WindowShot moves layout
 * rectangles onto the image with onImage(), then counts or measures pixels by their distance from
 * a reference colour, mostly the panel colour that face() samples from the same shot. The
 * thresholds leave room for borders and blurred edges, so results are judgements on amounts of
 * colour rather than exact matches.
 */
#include "support/WindowReader.h"

#include <algorithm>
#include <cstdlib>

using namespace MainWindowLayout;

// The tolerance applies to each channel separately and is inclusive; alpha is ignored.
bool nearColour(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int countColour(const QImage& image, const QRect& rect, QColor colour, int tolerance) {
    int count = 0;
    // Clipped to the image, so parts of the rectangle outside it count as not matching.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (nearColour(image.pixelColor(x, y), colour, tolerance))
                ++count;
    return count;
}

// Measures from the leftmost to the rightmost differing pixel, gaps included. The margins of 3 and
// 4 pixels keep the band's own edges out; a band with no content gives 0.
int contentWidth(const QImage& image, const QRect& band, QColor background) {
    int left = band.right(), right = band.left();
    for (int x = band.left() + 3; x <= band.right() - 3; ++x)
        for (int y = band.top() + 4; y <= band.bottom() - 4; ++y)
            if (!nearColour(image.pixelColor(x, y), background, 40)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right >= left ? right - left + 1 : 0;
}

const char* nameOf(Picture picture) {
    switch (picture) {
    case Picture::Face:
        return "face";
    case Picture::Red:
        return "red";
    case Picture::Lime:
        return "lime";
    case Picture::Blue:
        return "blue";
    case Picture::Other:
        break;
    }
    return "other";
}

Picture pictureIn(const QImage& image, const QRect& rect, std::optional<QColor> face) {
    // The full rectangle, even where it lies off the image. A colour must fill more than nine
    // tenths: for 320x240, 76800 pixels, at least 69121.
    const int area = rect.width() * rect.height();
    const std::pair<Picture, QColor> colours[] = {{Picture::Red, QColor(255, 0, 0)},
                                                  {Picture::Lime, QColor(0, 255, 0)},
                                                  {Picture::Blue, QColor(0, 0, 255)}};
    for (const auto& [picture, colour] : colours)
        if (countColour(image, rect, colour, 60) > area * 9 / 10)
            return picture;
    if (face && countColour(image, rect, *face, 60) > area * 9 / 10)
        return Picture::Face;
    return Picture::Other;
}

bool isClip(Picture picture) {
    return picture == Picture::Red || picture == Picture::Lime || picture == Picture::Blue;
}

int ListRow::inkDifference(const ListRow& other) const {
    // Rows of different size cannot be compared by pixel, so they count as wholly different.
    if (width != other.width || ink.size() != other.ink.size())
        return int(std::max(ink.size(), other.ink.size()));
    const qsizetype height = width > 0 ? ink.size() / width : 0;
    // Tells whether a row has ink at the point or next to it, diagonals included, staying within
    // the row.
    const auto inkNear = [&](const ListRow& row, qsizetype x, qsizetype y) {
        for (qsizetype ny = std::max<qsizetype>(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
            for (qsizetype nx = std::max<qsizetype>(x - 1, 0);
                 nx <= std::min<qsizetype>(x + 1, width - 1); ++nx)
                if (row.ink[ny * width + nx])
                    return true;
        return false;
    };
    int count = 0;
    for (qsizetype y = 0; y < height; ++y)
        for (qsizetype x = 0; x < width; ++x) {
            const qsizetype i = y * width + x;
            // Looks in the row that lacks the ink, so a shift of one pixel costs nothing. A stroke
            // one pixel wide and ten high, moved two pixels sideways, counts 20: ten in either
            // row.
            if (ink[i] != other.ink[i] && !inkNear(ink[i] ? other : *this, x, y))
                ++count;
        }
    return count;
}

WindowShot::WindowShot(QImage image, QPoint origin) : image_(std::move(image)), origin_(origin) {}

// The thumb, button and picture checks compare with this colour, so the point must stay on bare
// panel.
QColor WindowShot::face() const {
    // Inside the button panel, left of the play button.
    return at({536, 62});
}

Picture WindowShot::picture() const {
    return pictureIn(image_, onImage(kPictureMiddle), face());
}

int WindowShot::thumbOffset() const {
    const QColor background = face();
    const QRect slider = onImage(kSlider);
    // Starts crossed, so a slider without a thumb ends with right below left and gives -1.
    int left = slider.right(), right = slider.left() - 1;
    for (int y = slider.top() + 7; y <= slider.top() + 13; ++y)
        for (int x = slider.left(); x <= slider.right(); ++x)
            if (!nearColour(image_.pixelColor(x, y), background, 40)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Anything wider than the thumb is something else on the slider, so no position is reported.
    if (right < left || right - left > kThumbWidth)
        return -1;
    // The inverse of thumbPoint(): a middle 40 pixels from the slider's left gives 40 less half
    // the thumb's width.
    return (left + right) / 2 - slider.left() - kThumbWidth / 2;
}

bool WindowShot::playButtonInFront() const {
    // The two buttons are told apart by content width. From 150 to 180 neither check holds, and
    // describe() then says "no".
    const int width = contentWidth(image_, onImage(kPlayStopButton), face());
    return width > 60 && width < 150;
}

bool WindowShot::stopButtonInFront() const {
    return contentWidth(image_, onImage(kPlayStopButton), face()) > 180;
}

bool WindowShot::isChecked(const QRect& box) const {
    int dark = 0;
    // Leaves out the box's frame, which could otherwise pass for a tick.
    const QRect inside = onImage(box).adjusted(2, 2, -2, -2);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += image_.pixelColor(x, y).lightness() < 100;
    return dark >= 5;
}

ListRow WindowShot::row(int index) const {
    const QRect inner = onImage(listRow(index)).adjusted(2, 2, -2, -2);
    // The background is read at the row's right end, so text must not reach that far. Ink is
    // stored line by line, with the width kept for inkDifference() to index it.
    ListRow seen{image_.pixelColor(inner.right(), inner.center().y()), inner.width(), {}};
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            seen.ink << !nearColour(image_.pixelColor(x, y), seen.background, 80);
    return seen;
}

bool WindowShot::rowHasText(int index) const {
    const ListRow seen = row(index);
    // Needs an exactly white background, so a highlighted row gives false even with text in it.
    return seen.background == QColor(Qt::white) && seen.inkCount() > 20;
}

int WindowShot::listRows() const {
    int rows = 0;
    for (int index = 0; listRow(index).bottom() <= kList.bottom(); ++index) {
        const QRect r = onImage(listRow(index));
        // Counts a row with more than 10 pixels that are not near white, so a highlighted row
        // counts here: of 4000 pixels, fewer than 3990 may be white.
        rows += countColour(image_, r, Qt::white, 40) < r.width() * r.height() - 10;
    }
    return rows;
}

std::string WindowShot::describe() const {
    // Checked first, since the readings below need pixels.
    if (isNull())
        return "no picture of the screen";
    return std::string("picture ") + nameOf(picture()) + ", thumb at " +
           std::to_string(thumbOffset()) + ", " +
           (stopButtonInFront()   ? "stop"
            : playButtonInFront() ? "play"
                                  : "no") +
           " button in front, " + std::to_string(listRows()) + " rows";
}

// The point to press for a thumb at this offset: its centre, not its left edge.
QPoint thumbPoint(int offset) {
    return {kSlider.left() + offset + kThumbWidth / 2, kSlider.center().y()};
}
