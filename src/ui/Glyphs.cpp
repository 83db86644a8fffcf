#include "ui/Glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The framed square shared by the play and stop glyphs.
void drawFrame(QPainter& p) {
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(1, 1, 13, 13);
    p.setPen(Qt::white);
    p.drawLine(2, 2, 13, 2);
    p.drawLine(2, 2, 2, 13);
}

void drawStop(QPainter& p) {
    drawFrame(p);
    p.fillRect(5, 5, 6, 6, Qt::black);
}

void drawPlay(QPainter& p) {
    drawFrame(p);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(5, 4), QPoint(11, 8), QPoint(5, 12)}));
}

// A brush lying diagonally: yellow handle, red tip, black specks where it swept.
void drawClear(QPainter& p) {
    p.setPen(QPen(QColor(128, 96, 0), 1));
    p.setBrush(QColor(255, 255, 0));
    p.drawPolygon(QPolygon({QPoint(14, 1), QPoint(15, 2), QPoint(9, 8), QPoint(8, 7)}));
    p.setPen(QPen(QColor(128, 0, 0), 1));
    p.setBrush(QColor(255, 0, 0));
    p.drawPolygon(QPolygon({QPoint(8, 6), QPoint(10, 8), QPoint(6, 13), QPoint(3, 10)}));
    p.setPen(Qt::black);
    for (const QPoint& speck :
         {QPoint(1, 12), QPoint(2, 14), QPoint(4, 15), QPoint(0, 15), QPoint(6, 15), QPoint(1, 9)})
        p.drawPoint(speck);
}

// Three overlapping folders cascading from the upper left to the lower right.
void drawAdd(QPainter& p) {
    for (int i = 0; i < 3; ++i) {
        const int x = i * 3, y = i * 3;
        p.setPen(QColor(128, 128, 0));
        p.setBrush(QColor(255, 255, 0).darker(100 + (2 - i) * 15));
        p.drawRect(x, y + 2, 9, 6);
        p.drawRect(x, y + 1, 4, 1);
    }
}

QPixmap render(Glyph glyph) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    switch (glyph) {
    case Glyph::Stop:
        drawStop(p);
        break;
    case Glyph::Play:
        drawPlay(p);
        break;
    case Glyph::Clear:
        drawClear(p);
        break;
    case Glyph::Add:
        drawAdd(p);
        break;
    }
    return pixmap;
}

// The program's icon, read only when something draws it: X11 takes every size before the
// window maps, Qt 6.4 on Wayland never asks, and reading it (its decoders loaded first) took
// 1 ms of the start-up there (bench/startup_wayland.sh).
class ProgramIconEngine : public QIconEngine {
public:
    // The drawings for each size; Qt's SVG support is not a dependency. No larger ones: the
    // window's icon goes to the X server whole, every size, before the window maps, and 128
    // and 256 made it 360 KB and 3 ms of the start-up (bench/startup.sh). Docks and switchers
    // that want more take the installed theme's icon, named by the desktop entry.
    static constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int size : kSizes)
            sizes << QSize(size, size);
        return sizes;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("ProgramIconEngine"); }

private:
    const QIcon& icon() {
        if (read_.isNull())
            for (int size : kSizes)
                read_.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
        return read_;
    }

    QIcon read_;
};

} // namespace

QIcon glyphIcon(Glyph glyph) {
    return QIcon(render(glyph));
}

QIcon programIcon() {
    // The resource lives in a static library: the linker keeps it only when asked.
    Q_INIT_RESOURCE(tarnwick);
    return QIcon(new ProgramIconEngine);
}
