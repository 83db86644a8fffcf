#include "ui/VideoView.h"

#include "media/MpvRenderContext.h"
#include "ui/OpenGlVideo.h"
#include "ui/RenderApiChoice.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QWindow>

namespace {

void* openGlFunction(void* context, const char* name) {
    return reinterpret_cast<void*>(static_cast<QOpenGLContext*>(context)->getProcAddress(name));
}

// Whether nobody reads the fourth byte of the window buffer's pixels: an X server's window
// without alpha has 24 bits to a pixel whatever Qt paints in (premultiplied ARGB, its fastest),
// and a Wayland compositor reads none in an RGB32 buffer.
bool paddingIgnored(const QImage& buffer, const QWindow& window) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return !window.format().hasAlpha();
    return platform.startsWith(QLatin1String("wayland")) && buffer.format() == QImage::Format_RGB32;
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
    frame_ = QImage();
    frameCurrent_ = false;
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
        frameCurrent_ = false;
        return;
    }
    if (openGl_) {
        openGl_->renderFrame();
    } else {
        // Painted now: mpv's video waits for the frame.
        framePending_ = true;
        repaint();
        // No paint came (the view is covered): taken into the image.
        if (framePending_)
            renderSoftware();
    }
    ++drawnFrames_;
}

bool VideoView::renderIntoBuffer(QPainter& painter, const QRegion& region) {
    // Part of the view: the rest of the buffer holds what is over the picture.
    if (!(QRegion(rect()) - region).isEmpty())
        return false;
    QPaintDevice* device = painter.paintEngine()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto* buffer = static_cast<QImage*>(device);
    const QImage::Format format = buffer->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform& toDevice = painter.deviceTransform();
    const qreal ratio = devicePixelRatioF();
    if (toDevice.type() > QTransform::TxScale || !qFuzzyCompare(toDevice.m11(), ratio) ||
        !qFuzzyCompare(toDevice.m22(), ratio))
        return false;
    // The device pixels the view covers, with no gap to its neighbours at a fractional ratio.
    const QPoint topLeft(qRound(toDevice.dx()), qRound(toDevice.dy()));
    const QPoint end(qRound(toDevice.dx() + width() * ratio),
                     qRound(toDevice.dy() + height() * ratio));
    const QRect target(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
    if (target.isEmpty() || !buffer->rect().contains(target))
        return false;
    const qsizetype stride = buffer->bytesPerLine();
    // The window's own pixels: never detached from it.
    auto* pixels = const_cast<uchar*>(buffer->constBits()) + target.y() * stride + target.x() * 4;
    framePending_ = false;
    frameCurrent_ = false;
    if (!context_->render(SoftwareFrame{target.size(), stride, pixels,
                                        paddingIgnored(*buffer, *window()->windowHandle())}))
        painter.fillRect(rect(), Qt::black);
    context_->reportSwap();
    ++directRenders_;
    return true;
}

void VideoView::renderSoftware() {
    const QSize size = renderSize();
    if (frame_.size() != size)
        frame_ = QImage(size, QImage::Format_RGB32);
    frame_.setDevicePixelRatio(devicePixelRatioF());
    framePending_ = false;
    frameCurrent_ = true;
    if (size.isEmpty()) {
        context_->skipFrame();
    } else if (!context_->render(SoftwareFrame{size, frame_.bytesPerLine(), frame_.bits()})) {
        frame_.fill(Qt::black);
    }
    context_->reportSwap();
}

void VideoView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!openGl_ && context_ && pictureShown_) {
        if (renderIntoBuffer(painter, event->region()))
            return;
        // A new frame, a resize, or frames drawn elsewhere or taken unseen: the picture as it is
        // now, at the size it has now.
        if (framePending_ || !frameCurrent_ || frame_.size() != renderSize())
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
