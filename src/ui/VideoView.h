#pragma once

#include "media/VideoTarget.h"

#include <optional>
#include <QImage>
#include <QWidget>

class OpenGlVideo;
class QPainter;
class QRegion;

// The picture: the video panel's client area above the slider, where the program draws the
// engine's picture itself, through the player's render context, the same on X11 and Wayland.
// The way it draws is chosen when the first picture needs it (RenderApiChoice.h): OpenGL in a
// child OpenGlVideo where the OpenGL driver is a GPU's, else mpv's software renderer as this
// widget paints. Either renders at the widget's size in device pixels, from its own
// screen, so the picture is sharp at any scale and fills the area with no gap. Without a picture
// it shows the button face.
//
// Frames are rendered as mpv has them ready, in a paint of their own, and are taken without
// drawing while the window cannot show them (hidden, minimised), so playback and sound never wait
// for a paint. The software renderer draws straight into the window's buffer where the paint
// covers the whole view, which saves a copy of each frame; a paint of part of it, or a grab,
// draws it from an image. Widgets over it (the slider in full screen, the volume) are drawn over
// the picture.
//
// A double click asks for full screen.
class VideoView : public QWidget, public VideoTarget {
    Q_OBJECT
public:
    explicit VideoView(QWidget* parent);
    ~VideoView() override;

    // How it draws; none until the first picture needed it.
    std::optional<RenderApi> renderApi() const { return api_; }
    // The size the picture is rendered at: the widget's size in device pixels, rounded.
    QSize renderSize() const;
    // How many frames were drawn (not merely taken) so far.
    quint64 drawnFrames() const { return drawnFrames_; }
    // How many pictures the software renderer drew straight into the window's buffer.
    quint64 directRenders() const { return directRenders_; }

    VideoRendering prepareRendering() override;
    void refuseOpenGl(const QString& reason) override;
    void setRenderContext(MpvRenderContext* context) override;
    void setPictureShown(bool shown) override;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool makeOpenGlVideo();
    void takeFrame();
    bool canShowFrames() const;
    bool renderIntoBuffer(QPainter& painter, const QRegion& region);
    void renderSoftware();

    std::optional<RenderApi> api_;
    MpvRenderContext* context_ = nullptr;
    // The OpenGL path's, once made.
    OpenGlVideo* openGl_ = nullptr;
    bool pictureShown_ = false;
    // The software renderer's picture for paints that cannot take it straight.
    QImage frame_;
    // The image holds mpv's picture as it is now.
    bool frameCurrent_ = false;
    // mpv has a frame ready that the paint under way is to draw.
    bool framePending_ = false;
    quint64 drawnFrames_ = 0;
    quint64 directRenders_ = 0;
};
