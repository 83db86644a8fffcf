#pragma once

#include <QOpenGLWidget>

class MpvRenderContext;

// The picture drawn by OpenGL: the render context draws each frame into this widget's
// framebuffer, which the window composes with the widgets over it. Made when the first picture
// needs it, since a window with an OpenGL widget turns to OpenGL for all its drawing (Qt makes
// its native window again, and Mesa's context costs tens of milliseconds); it must then never
// be re-parented, which would make its context again under the render context's feet.
//
// It takes no input: the mouse goes to the widget under it.
class OpenGlVideo : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit OpenGlVideo(QWidget* parent);

    void setRenderContext(MpvRenderContext* context);
    // Without a picture the face colour of the palette's button role fills it.
    void setPictureShown(bool shown);
    // Renders the frame mpv has ready now, whatever the paint cycle does, and shows it with the
    // next paint.
    void renderFrame();
    // Takes the frame mpv has ready without drawing it (the window cannot show it).
    void skipFrame();
    // The framebuffer's size in device pixels: the widget's size times its screen's ratio.
    QSize framebufferSize() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    void render();

    MpvRenderContext* context_ = nullptr;
    bool pictureShown_ = false;
    // The framebuffer holds the frame rendered last, at its size: a paint has nothing to add.
    bool fresh_ = false;
};
