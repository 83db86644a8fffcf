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

// Tries the gpu output on an idle engine, out of sight: on an X window of its own that is never
// mapped, with the options the engine has (its one X11 context). mpv's own verdict decides: the
// warning it gives for a software renderer. The engine is left as it was: idle, video output
// "null", no window, log messages at mpvname::LogLevel. Takes 70-100 ms of CPU without a GPU.
//
// mpv's own probing cannot be used for this: it tries every context, and those that cannot draw
// into an X window fail badly (MpvNames.h); asked for the one context, mpv takes a software
// renderer without a word but that warning.
GpuOutput probeGpuOutput(const MpvLibrary& mpv, mpv_handle* engine);
