/*
 * Draws the player's picture by one of two routes and keeps taking frames while nothing can be
 * seen. prepareRendering settles the route and setRenderContext connects frameReady to takeFrame,
 * which passes a showable frame to the OpenGL child or renders it into frame_ for paintEvent. A
 * null openGl_ is what sends frames and paints down the software route, so it has to agree with
 * api_.
 */
#include "ui/VideoView.h"

#include "media/MpvRenderContext.h"
#include "ui/OpenGlVideo.h"
#include "ui/RenderApiChoice.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointer>
#include <QWindow>

namespace {

void* openGlFunction(void* context, const char* name) {
    return reinterpret_cast<void*>(static_cast<QOpenGLContext*>(context)->getProcAddress(name));
}

} // namespace

VideoView::VideoView(QWidget* parent) : QWidget(parent) {
    // Qt does not erase the background first, so paintEvent has to cover the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoView::~VideoView() = default;

QSize VideoView::renderSize() const {
    // An 801 by 451 widget at a ratio of 1.5 gives 1201.5 by 676.5, rounded to 1202 by 677.
    const qreal ratio = devicePixelRatioF();
    return {qRound(width() * ratio), qRound(height() * ratio)};
}

bool VideoView::makeOpenGlVideo() {
    if (openGl_)
        return openGl_->isValid();
    // Its context is made as it first shows: on a window on screen.
    if (!window()->isVisible())
        return false;
    // The window's own buffers too, as it turns to OpenGL.
    QSurfaceFormat::setDefaultFormat(videoSurfaceFormat());
    openGl_ = new OpenGlVideo(this);
    openGl_->setFormat(videoSurfaceFormat());
    openGl_->setGeometry(rect());
    openGl_->setPictureShown(pictureShown_);
    // Made last, it would cover the view's other children (what is drawn over the picture).
    openGl_->lower();
    openGl_->show();
    if (!openGl_->isValid()) {
        delete openGl_;
        openGl_ = nullptr;
        return false;
    }
    openGl_->makeCurrent();
    return true;
}

VideoRendering VideoView::prepareRendering() {
    if (!api_)
        api_ = chooseRenderApi();
    // The fallback lasts: api_ then holds Software, so later calls do not try OpenGL again.
    if (*api_ == RenderApi::OpenGl && !makeOpenGlVideo())
        api_ = RenderApi::Software;
    VideoRendering rendering;
    rendering.api = *api_;
    if (*api_ == RenderApi::OpenGl) {
        OpenGlRendering& gl = rendering.openGl;
        gl.procAddress = &openGlFunction;
        gl.resolver = openGl_->context();
        gl.display = nativeDisplay();
        // These closures can outlive the child, which refuseOpenGl deletes; the QPointer then
        // reads null and the caller gets false.
        gl.makeCurrent = [video = QPointer<OpenGlVideo>(openGl_)] {
            if (!video || !video->isValid())
                return false;
            video->makeCurrent();
            return true;
        };
        gl.doneCurrent = [video = QPointer<OpenGlVideo>(openGl_)] {
            if (video)
                video->doneCurrent();
        };
    }
    return rendering;
}

void VideoView::refuseOpenGl(const QString& reason) {
    qWarning("The picture is drawn in software: %s", qUtf8Printable(reason));
    api_ = RenderApi::Software;
    delete openGl_;
    openGl_ = nullptr;
    update();
}

void VideoView::setRenderContext(MpvRenderContext* context) {
    if (context_)
        disconnect(context_, nullptr, this, nullptr);
    context_ = context;
    if (context_)
        connect(context_, &MpvRenderContext::frameReady, this, &VideoView::takeFrame);
    if (openGl_)
        openGl_->setRenderContext(context);
    // A null image no longer matches renderSize(), so the next software paint renders anew instead
    // of showing the former context's picture.
    frame_ = QImage();
    update();
}

void VideoView::setPictureShown(bool shown) {
    pictureShown_ = shown;
    if (openGl_)
        openGl_->setPictureShown(shown);
    update();
}

bool VideoView::canShowFrames() const {
    const QWidget* top = window();
    const QWindow* handle = top->windowHandle();
    // The top-level window has no handle until its native window is created; until then frames are
    // only skipped.
    return pictureShown_ && isVisible() && handle && handle->isExposed() && !top->isMinimized();
}

void VideoView::takeFrame() {
    if (!context_)
        return;
    if (!canShowFrames()) {
        // mpv's video goes on only once each frame is taken, drawn or not.
        if (openGl_) {
            openGl_->skipFrame();
        } else {
            context_->skipFrame();
            context_->reportSwap();
        }
        frameStale_ = true;
        return;
    }
    if (openGl_) {
        openGl_->renderFrame();
    } else {
        renderSoftware();
        update();
    }
    ++drawnFrames_;
}

void VideoView::renderSoftware() {
    const QSize size = renderSize();
    if (frame_.size() != size)
        frame_ = QImage(size, QImage::Format_RGB32);
    // With the ratio set, drawing at (0, 0) maps the image's device pixels one to one onto the
    // widget.
    frame_.setDevicePixelRatio(devicePixelRatioF());
    frameStale_ = false;
    if (size.isEmpty()) {
        // An empty widget has nothing to render into, yet the frame still has to be taken.
        context_->skipFrame();
    } else if (!context_->render(SoftwareFrame{size, frame_.bytesPerLine(), frame_.bits()})) {
        // A newly made QImage holds uninitialised memory and a reused one the previous picture, so
        // a failed render is blacked out.
        frame_.fill(Qt::black);
    }
    context_->reportSwap();
}

void VideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!openGl_ && context_ && pictureShown_) {
        // Resized, or frames were taken unseen: the picture as it is now, at the size it has now,
        // before it shows.
        if (frameStale_ || frame_.size() != renderSize())
            renderSoftware();
        painter.drawImage(QPointF(0, 0), frame_);
        return;
    }
    painter.fillRect(rect(), palette().button());
}

void VideoView::resizeEvent(QResizeEvent* event) {
    // No layout manages the child, so it is resized here; the software image is matched to the new
    // size in paintEvent.
    if (openGl_)
        openGl_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void VideoView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
