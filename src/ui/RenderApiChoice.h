#pragma once

#include "media/VideoTarget.h"

#include <QByteArray>
#include <QSurfaceFormat>

// The environment variable that forces the way the picture is drawn: "opengl" or "software".
inline constexpr const char* kVideoRendererVariable = "TARNWICK_VIDEO";

// Whether an OpenGL renderer of that name (GL_RENDERER) draws on the processor: Mesa's
// llvmpipe, softpipe and swrast (which calls itself "Software Rasterizer"). Drawing video through
// one costs several times the processor time of mpv's own software renderer.
bool isSoftwareRenderer(const QByteArray& renderer);

// The way the picture is drawn on this machine, found out when the first picture needs it:
// - the variable's choice, where it names one;
// - software on platforms without OpenGL widgets (offscreen, where they crash, minimal, vnc,
//   linuxfb) whatever the variable says;
// - software where no GPU device exists (no /dev/dri node, no NVIDIA device): without one there
//   is no hardware OpenGL driver to ask, and asking a software one costs tens of milliseconds;
// - else OpenGL when a context can be made and its renderer is not a software one.
RenderApi chooseRenderApi();

// The surface format of OpenGL drawing: 8 bits a colour channel (a software renderer gives
// 16-bit RGB565 otherwise, which some compositors shear or refuse), no alpha.
QSurfaceFormat videoSurfaceFormat();

// The window system's display connection, for hardware decoding's interop.
NativeDisplay nativeDisplay();
