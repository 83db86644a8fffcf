#pragma once

#include <functional>
#include <QString>

class MpvRenderContext;

// How the engine's picture is rendered: by OpenGL into a framebuffer object, or by mpv's own
// software renderer into memory.
enum class RenderApi { Software, OpenGl };

// The display connection of the window system, for mpv's hardware decoding interop (VA-API
// reaches the GPU through it); none leaves mpv to find the GPU itself.
struct NativeDisplay {
    enum class Kind { None, X11, Wayland };
    Kind kind = Kind::None;
    // An Xlib Display* or a wl_display*; it must outlive the render context.
    void* handle = nullptr;
};

// What an OpenGL render context is made with. The context that renders must be current on the
// calling thread whenever mpv is handed this, and for each render.
struct OpenGlRendering {
    // OpenGL's functions by name, as the current context resolves them.
    void* (*procAddress)(void* resolver, const char* name) = nullptr;
    void* resolver = nullptr;
    NativeDisplay display;
    // Make the target's context current, and release it again: for letting go of mpv's OpenGL
    // objects outside a paint.
    std::function<bool()> makeCurrent;
    std::function<void()> doneCurrent;
};

struct VideoRendering {
    RenderApi api = RenderApi::Software;
    // For RenderApi::OpenGl only.
    OpenGlRendering openGl;
};

// The surface that shows the engine's picture: the window's. The media player asks it how to
// render when the first picture needs a render context, then hands it the context to render
// through. Every call comes on the GUI thread. The player uses it until it is taken away
// (MediaPlayer::setVideoTarget(nullptr)) or the player goes, whichever comes first: a target
// must not go before that.
class VideoTarget {
public:
    virtual ~VideoTarget() = default;

    // How the picture is to be rendered, asked once, when the first file is opened. For OpenGL
    // the target makes its context now (that is when it is first needed) and leaves it current.
    virtual VideoRendering prepareRendering() = 0;
    // mpv refused the OpenGL rendering offered (the reason says why): the target renders in
    // software from now on, and says so when asked again.
    virtual void refuseOpenGl(const QString& reason) = 0;
    // The context to render through from now on; nullptr before the context goes. It stays the
    // player's.
    virtual void setRenderContext(MpvRenderContext* context) = 0;
    // Whether the open file has a picture: without one the target shows its own face.
    virtual void setPictureShown(bool shown) = 0;
};
