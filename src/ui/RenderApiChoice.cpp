/*
 * Chooses whether video is drawn through OpenGL or in software, and supplies the surface format
 * and the native display handle. The choice goes from cheap checks to dear ones: platform name,
 * environment variable, device files, and last a real context whose renderer is read. It asks the
 * running QGuiApplication, so that must exist first.
 */
#include "ui/RenderApiChoice.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

bool platformHasOpenGlWidgets() {
    const QString platform = QGuiApplication::platformName();
    for (const char* without : {"offscreen", "minimal", "vnc", "linuxfb"})
        if (platform == QLatin1String(without))
            return false;
    return true;
}

bool hasGpuDevice() {
    const QDir dri(QStringLiteral("/dev/dri"));
    // Device nodes are neither plain files nor directories; QDir lists them only with the System
    // filter.
    return !dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System)
                .isEmpty() ||
           QFile::exists(QStringLiteral("/dev/nvidiactl"));
}

// The renderer of an OpenGL context made for the purpose; empty when none can be made.
QByteArray openGlRenderer() {
    QOffscreenSurface surface;
    surface.setFormat(videoSurfaceFormat());
    surface.create();
    QOpenGLContext context;
    context.setFormat(videoSurfaceFormat());
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    // A context that works but gives no name returns "?", because an empty result means no context
    // and would choose software.
    const QByteArray renderer = name ? QByteArray(reinterpret_cast<const char*>(name)) : "?";
    context.doneCurrent();
    return renderer;
}

} // namespace

bool isSoftwareRenderer(const QByteArray& renderer) {
    // Lower case makes the search ignore case: "Software Rasterizer" matches too.
    const QByteArray name = renderer.toLower();
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.contains(software))
            return true;
    return false;
}

RenderApi chooseRenderApi() {
    if (!platformHasOpenGlWidgets())
        return RenderApi::Software;
    // Case and outer spaces do not matter, so " OpenGL " works. An unset or other value falls
    // through to detection. The platform check above comes first and cannot be overridden.
    const QByteArray forced = qgetenv(kVideoRendererVariable).trimmed().toLower();
    if (forced == "software")
        return RenderApi::Software;
    // Skips both the device check and the trial context.
    if (forced == "opengl")
        return RenderApi::OpenGl;
    if (!hasGpuDevice())
        return RenderApi::Software;
    const QByteArray renderer = openGlRenderer();
    return renderer.isEmpty() || isSoftwareRenderer(renderer) ? RenderApi::Software
                                                              : RenderApi::OpenGl;
}

QSurfaceFormat videoSurfaceFormat() {
    // Starting from the default format keeps the application's other settings. The trial context
    // uses this same format.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    return format;
}

NativeDisplay nativeDisplay() {
    // The interface pointer is null when the application runs on another platform, so it is tested
    // before the display is asked for.
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 && x11->display())
        return {NativeDisplay::Kind::X11, x11->display()};
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) && QT_CONFIG(wayland)
    if (const auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
        wayland && wayland->display())
        return {NativeDisplay::Kind::Wayland, wayland->display()};
#endif
    // Qt 6.4 offers Wayland's display to its private interface only; mpv then finds the GPU
    // through its render node by itself.
    return {};
}
