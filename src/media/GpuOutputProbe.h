#pragma once

struct MpvLibrary;
struct mpv_handle;

// How mpv's gpu video output fares on this X display.
enum class GpuOutput {
    Hardware,    // it starts and draws with a GPU
    Software,    // it would draw with a software renderer: mpv's own probing refuses that
    Unavailable, // it cannot start here
    Untried,     // there is no X display to try it on
};

// How the gpu output would fare on this X display ($DISPLAY), as mpv's own probing would find
// it. A display without direct rendering (Xvfb, most remote desktops) can only offer a software
// renderer or an indirect context, both of which mpv refuses: that is known at once. Elsewhere
// the output is tried (tryGpuOutput). Untried when there is no X display.
GpuOutput probeGpuOutput(const MpvLibrary& mpv, mpv_handle* engine);

// Whether the X display renders OpenGL directly (DRI2, DRI3 or NVIDIA's own extension); false
// when there is none.
bool hasDirectRendering();

// Tries the gpu output on an idle engine, out of sight: on an X window of its own that is never
// mapped, with the options the engine has (its one X11 context). mpv's own verdict decides: the
// warning it gives for a software renderer. The engine is left as it was: idle, video output
// "null", no window, log messages at mpvname::LogLevel. Takes 70-100 ms of CPU with a software
// renderer.
//
// mpv's own probing cannot be used for this: it tries every context, and those that cannot draw
// into an X window fail badly (MpvNames.h); asked for the one context, mpv takes a software
// renderer without a word but that warning.
GpuOutput tryGpuOutput(const MpvLibrary& mpv, mpv_handle* engine);
