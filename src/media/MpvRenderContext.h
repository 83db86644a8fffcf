#pragma once

#include "media/VideoTarget.h"

#include <atomic>
#include <QObject>
#include <QSize>

struct mpv_handle;
struct mpv_render_context;
struct mpv_render_param;
struct MpvLibrary;

// A surface in memory that the software renderer draws into: rows of 32-bit pixels, each a
// native-endian 0xffRRGGBB (QImage::Format_RGB32's layout).
struct SoftwareFrame {
    QSize size;
    // Bytes from one row to the next: at least 4 * width, a multiple of 4.
    qsizetype stride = 0;
    void* pixels = nullptr;
    // Whoever shows the pixels ignores their fourth byte (an X server's 24-bit window, a Wayland
    // buffer without alpha): it is left as mpv leaves it, which saves a pass over the frame.
    bool paddingIgnored = false;
};

// A framebuffer object that OpenGL draws into, its size in pixels.
struct OpenGlFrame {
    int framebuffer = 0;
    QSize size;
    // Whether row 0 is the bottom of the picture, as in a framebuffer that is shown as a texture.
    bool flipped = true;
};

// mpv's render API for one engine: the engine's picture drawn by the program, into memory or
// into an OpenGL framebuffer, in place of a window of mpv's own. The engine's video output must
// be "libmpv" to use it.
//
// Ownership
// ---------
// Made for an engine handle, which must outlive it: mpv allows one render context per engine,
// and it must go before the engine does. The media player owns it, for the window's life: it is
// kept across files. Going, it takes down a video output still using it. An OpenGL context is
// made current for the going through OpenGlRendering::makeCurrent, and released after.
//
// Threads
// -------
// Made, used and destroyed on one thread, the GUI thread, which renders: mpv's render thread is
// ours. mpv calls its update callback on threads of its own; the callback calls no mpv function,
// it only queues a call to this object's thread, which asks mpv what changed and emits
// frameReady. Rendering never waits for a frame's display time, so the GUI thread is never held
// by the video's clock; the engine hands each frame over at that time instead (MpvPlayer sets
// video-timing-offset=0). mpv may wait on its own threads for a frame to be rendered (at most
// 200 ms a frame); a frame the target cannot show (its window hidden or minimised) must still be
// taken with skipFrame, so that playback and sound go on.
class MpvRenderContext : public QObject {
    Q_OBJECT
public:
    // Raises MediaError when mpv refuses (an OpenGL version it cannot use, say). For OpenGL the
    // rendering's context must be current.
    MpvRenderContext(mpv_handle* engine, const VideoRendering& rendering,
                     QObject* parent = nullptr);
    ~MpvRenderContext() override;
    MpvRenderContext(const MpvRenderContext&) = delete;
    MpvRenderContext& operator=(const MpvRenderContext&) = delete;

    RenderApi api() const { return api_; }

    // Renders the current picture into the frame, scaled to its size with black bars where the
    // shapes differ; every pixel comes out opaque, unless the frame's padding is ignored. The last
    // picture again when no new one came. False when mpv failed (the frame's content is then
    // undefined).
    bool render(const SoftwareFrame& frame);
    // The same into the framebuffer object; the OpenGL context must be current.
    bool render(const OpenGlFrame& frame);
    // Takes the next frame without drawing it, as if it had been shown (OpenGL: the context must
    // be current).
    void skipFrame();
    // Tells mpv that the frame rendered last has reached the screen. Called once for each
    // render or skipped frame, or never.
    void reportSwap();
    // Does what mpv has queued for the render thread since the last call, if anything, and
    // emits frameReady at once for a frame ready meanwhile: for a thread that is waiting for mpv
    // and must not keep mpv waiting for it.
    void doQueuedWork();

signals:
    // mpv has a new frame to show, or the picture may have to be drawn again. Render it (or skip
    // it) soon: mpv's video waits for it. Without a new frame a render draws the last again.
    void frameReady();

private:
    static void onUpdate(void* self);
    void takeUpdate();
    bool makeCurrent();
    bool renderWith(mpv_render_param* params);

    const MpvLibrary& lib_;
    mpv_render_context* context_ = nullptr;
    RenderApi api_;
    OpenGlRendering openGl_;
    std::atomic<bool> updateQueued_{false};
    std::atomic<bool> workQueued_{false};
};
