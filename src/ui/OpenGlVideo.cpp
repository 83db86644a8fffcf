#include "ui/OpenGlVideo.h"

#include "media/MpvRenderContext.h"

#include <QEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

OpenGlVideo::OpenGlVideo(QWidget* parent) : QOpenGLWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Frames are rendered when mpv has them, not in each paint: the framebuffer must keep them.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

void OpenGlVideo::setRenderContext(MpvRenderContext* context) {
    context_ = context;
    fresh_ = false;
    update();
}

void OpenGlVideo::setPictureShown(bool shown) {
    if (shown == pictureShown_)
        return;
    pictureShown_ = shown;
    fresh_ = false;
    update();
}

QSize OpenGlVideo::framebufferSize() const {
    // As QOpenGLWidget sizes its framebuffer.
    return size() * devicePixelRatioF();
}

void OpenGlVideo::render() {
    QOpenGLFunctions* gl = context()->functions();
    if (context_ && pictureShown_) {
        context_->render(OpenGlFrame{int(defaultFramebufferObject()), framebufferSize()});
        context_->reportSwap();
    } else {
        const QColor face = palette().button().color();
        gl->glClearColor(face.redF(), face.greenF(), face.blueF(), 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    fresh_ = true;
}

void OpenGlVideo::renderFrame() {
    if (!isValid())
        return;
    makeCurrent();
    render();
    update();
}

void OpenGlVideo::skipFrame() {
    if (!context_ || !isValid())
        return;
    makeCurrent();
    context_->skipFrame();
    context_->reportSwap();
    // The frame shown last is not the one mpv counts as shown: the next paint draws again.
    fresh_ = false;
}

void OpenGlVideo::changeEvent(QEvent* event) {
    // The face's colour (black in full screen).
    if (event->type() == QEvent::PaletteChange)
        fresh_ = false;
    QOpenGLWidget::changeEvent(event);
}

void OpenGlVideo::resizeGL(int, int) {
    fresh_ = false;
}

void OpenGlVideo::paintGL() {
    // A resize, an exposure, a new framebuffer: the last frame again, at the size it has now.
    if (!fresh_)
        render();
    fresh_ = false;
}
