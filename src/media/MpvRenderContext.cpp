#include "media/MpvRenderContext.h"

#include "common/Exception.h"
#include "media/MpvLibrary.h"
#include "media/MpvNames.h"

#include <cstdint>
#include <mpv/render.h>
#include <mpv/render_gl.h>
#include <QMetaObject>
#include <QtGlobal>

namespace {

// The software renderer's pixel layout that matches a native-endian 0xffRRGGBB, and where its
// undefined fourth byte lies.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kSoftwareFormat = mpvname::Bgr0;
#else
constexpr const char* kSoftwareFormat = mpvname::ZeroRgb;
#endif

// mpv leaves the fourth byte undefined (0 in practice), where Qt reads the pixel's opacity: a
// window that shows such pixels turns translucent where the compositor honours it.
void makeOpaque(const SoftwareFrame& frame) {
    // Held in locals: the pixels' stores could otherwise alias the frame's fields, which keeps
    // the compiler from vectorizing the loop (3.5 times slower, perf at 720p).
    const int width = frame.size.width();
    const int height = frame.size.height();
    const qsizetype stride = frame.stride;
    auto* row = static_cast<unsigned char*>(frame.pixels);
    for (int y = 0; y < height; ++y, row += stride) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(row);
        for (int x = 0; x < width; ++x)
            pixel[x] |= 0xff000000u;
    }
}

} // namespace

MpvRenderContext::MpvRenderContext(mpv_handle* engine, const VideoRendering& rendering,
                                   QObject* parent)
    : QObject(parent), lib_(MpvLibrary::get()), api_(rendering.api), openGl_(rendering.openGl) {
    mpv_opengl_init_params init{};
    init.get_proc_address = openGl_.procAddress;
    init.get_proc_address_ctx = openGl_.resolver;
    char openGlApi[] = MPV_RENDER_API_TYPE_OPENGL;
    char softwareApi[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[4] = {};
    int n = 0;
    if (api_ == RenderApi::OpenGl) {
        params[n++] = {MPV_RENDER_PARAM_API_TYPE, openGlApi};
        params[n++] = {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init};
        // Hardware decoding hands its pictures to OpenGL through the display's connection.
        if (openGl_.display.handle && openGl_.display.kind == NativeDisplay::Kind::X11)
            params[n++] = {MPV_RENDER_PARAM_X11_DISPLAY, openGl_.display.handle};
        else if (openGl_.display.handle && openGl_.display.kind == NativeDisplay::Kind::Wayland)
            params[n++] = {MPV_RENDER_PARAM_WL_DISPLAY, openGl_.display.handle};
    } else {
        params[n++] = {MPV_RENDER_PARAM_API_TYPE, softwareApi};
    }
    if (const int rc = lib_.renderContextCreate(&context_, engine, params); rc < 0) {
        context_ = nullptr;
        throw MediaError(QStringLiteral("The video renderer could not start (%1): %2")
                             .arg(api_ == RenderApi::OpenGl ? QStringLiteral("OpenGL")
                                                            : QStringLiteral("software"),
                                  QString::fromUtf8(lib_.errorString(rc))));
    }
    lib_.renderContextSetUpdateCallback(context_, &MpvRenderContext::onUpdate, this);
}

MpvRenderContext::~MpvRenderContext() {
    // No callback may come once this object is gone; mpv holds its lock while calling one.
    lib_.renderContextSetUpdateCallback(context_, nullptr, nullptr);
    const bool current = makeCurrent();
    lib_.renderContextFree(context_);
    if (current && openGl_.doneCurrent)
        openGl_.doneCurrent();
}

void MpvRenderContext::onUpdate(void* self) {
    auto* context = static_cast<MpvRenderContext*>(self);
    context->workQueued_ = true;
    // One queued call at a time is enough: it takes whatever changed meanwhile.
    if (!context->updateQueued_.exchange(true))
        QMetaObject::invokeMethod(
            context, [context] { context->takeUpdate(); }, Qt::QueuedConnection);
}

bool MpvRenderContext::makeCurrent() {
    // The work mpv queues for the render thread may use OpenGL (hardware decoding's interop).
    return api_ == RenderApi::OpenGl && openGl_.makeCurrent && openGl_.makeCurrent();
}

void MpvRenderContext::takeUpdate() {
    updateQueued_ = false;
    workQueued_ = false;
    makeCurrent();
    lib_.renderContextUpdate(context_);
    // Also without a new frame: mpv gives up waiting for a frame after 200 ms and makes it the
    // current one, which only a render then shows (after a wait of the GUI thread, say).
    emit frameReady();
}

void MpvRenderContext::doQueuedWork() {
    if (!workQueued_.exchange(false))
        return;
    makeCurrent();
    // Taken now, mpv's video need not wait for the waiting thread.
    if (lib_.renderContextUpdate(context_) & MPV_RENDER_UPDATE_FRAME)
        emit frameReady();
}

bool MpvRenderContext::renderWith(mpv_render_param* params) {
    return lib_.renderContextRender(context_, params) >= 0;
}

bool MpvRenderContext::render(const SoftwareFrame& frame) {
    if (api_ != RenderApi::Software || frame.size.isEmpty() || !frame.pixels)
        return false;
    int size[2] = {frame.size.width(), frame.size.height()};
    size_t stride = size_t(frame.stride);
    char format[8] = {};
    qstrncpy(format, kSoftwareFormat, sizeof format);
    // Never waits for the frame's display time: the GUI thread renders.
    int block = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, frame.pixels},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (!renderWith(params))
        return false;
    if (!frame.paddingIgnored)
        makeOpaque(frame);
    return true;
}

bool MpvRenderContext::render(const OpenGlFrame& frame) {
    if (api_ != RenderApi::OpenGl || frame.size.isEmpty())
        return false;
    mpv_opengl_fbo fbo{frame.framebuffer, frame.size.width(), frame.size.height(), 0};
    int flip = frame.flipped ? 1 : 0;
    int block = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    return renderWith(params);
}

void MpvRenderContext::skipFrame() {
    int skip = 1;
    int block = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    renderWith(params);
}

void MpvRenderContext::reportSwap() {
    lib_.renderContextReportSwap(context_);
}
