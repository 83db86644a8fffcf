#pragma once

#include "media/VideoTarget.h"

#include <optional>
#include <QImage>
#include <QWidget>

class OpenGlVideo;

// The picture: the video panel's client area above the slider, where the program draws the
// engine's picture itself, through the player's render context, the same on X11 and Wayland.
// The way it draws is chosen when the first picture needs it (RenderApiChoice.h): OpenGL in a
// child OpenGlVideo where the OpenGL driver is a GPU's, else mpv's software renderer into an
// image this widget paints. Either renders at the widget's size in device pixels, from its own
// screen, so the picture is sharp at any scale and fills the area with no gap. Without a picture
// it shows the button face.
//
// Frames are rendered as mpv has them ready, not when Qt paints, and are taken without drawing
// while the window cannot show them (hidden, minimised), so playback and sound never wait for a
// paint. Widgets over it (the slider in full screen, the volume) are drawn over the picture.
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
    // The frame the software renderer drew last; null before the first.
    const QImage& softwareFrame() const { return frame_; }
    // How many frames were drawn (not merely taken) so far.
    quint64 drawnFrames() const { return drawnFrames_; }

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
    void renderSoftware();

    std::optional<RenderApi> api_;
    MpvRenderContext* context_ = nullptr;
    // The OpenGL path's, once made.
    OpenGlVideo* openGl_ = nullptr;
    bool pictureShown_ = false;
    QImage frame_;
    // mpv took a frame that was not drawn: the image is older than mpv's picture.
    bool frameStale_ = false;
    quint64 drawnFrames_ = 0;
};
