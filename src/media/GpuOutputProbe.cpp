/*
 * Finds out whether mpv's gpu output works on the X display. probeGpuOutput first asks the server
 * for direct rendering extensions and answers at once when there are none; otherwise tryGpuOutput
 * starts the output on a hidden window and judges by the engine's events and log messages. It
 * reads the engine's event queue itself and empties it before returning, so nothing else should be
 * waiting on that engine meanwhile.
 */
#include "media/GpuOutputProbe.h"

#include "media/MpvLibrary.h"
#include "media/MpvNames.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <QDeadlineTimer>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Long enough for a slow GPU driver to start; the probe runs before any file is shown.
constexpr int kProbeTimeoutMs = 10000;

// The X display, on a connection of its own.
class XDisplay {
public:
    // xcb_connect returns an object even when it fails, so isOpen() has to be asked before use,
    // and the destructor disconnects in either case.
    XDisplay() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XDisplay() { xcb_disconnect(connection_); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool isOpen() const { return !xcb_connection_has_error(connection_); }
    xcb_connection_t* connection() const { return connection_; }

    // Whether the server offers one of the extensions.
    bool hasAnyOf(std::initializer_list<const char*> names) const {
        // All the requests go out before a reply is awaited, so several names cost about one round
        // trip.
        std::vector<xcb_query_extension_cookie_t> cookies;
        for (const char* name : names)
            cookies.push_back(xcb_query_extension(connection_, std::strlen(name), name));
        bool found = false;
        // Every reply is collected and freed, even after a match; stopping early would leave
        // replies queued on the connection.
        for (const xcb_query_extension_cookie_t& cookie : cookies) {
            xcb_query_extension_reply_t* reply =
                xcb_query_extension_reply(connection_, cookie, nullptr);
            found = found || (reply && reply->present);
            std::free(reply);
        }
        return found;
    }

private:
    xcb_connection_t* connection_;
};

// A window of the display's that is never mapped.
class HiddenWindow {
public:
    explicit HiddenWindow(const XDisplay& display) : connection_(display.connection()) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        // Without a screen id_ stays 0, which the caller reads as no window and the destructor
        // skips.
        if (!screen)
            return;
        id_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, screen->root, 0, 0, 64, 64, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // mpv is handed this id to use on a connection other than this one, so the request must
        // not linger in the local buffer.
        xcb_flush(connection_);
    }
    ~HiddenWindow() {
        if (id_) {
            xcb_destroy_window(connection_, id_);
            xcb_flush(connection_);
        }
    }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    xcb_window_t id() const { return id_; }

private:
    xcb_connection_t* connection_;
    xcb_window_t id_ = 0;
};

// NVIDIA's own driver renders directly through an extension of its own.
bool rendersDirectly(const XDisplay& display) {
    return display.hasAnyOf({"DRI3", "DRI2", "NV-GLX"});
}

void setWindow(const MpvLibrary& mpv, mpv_handle* engine, qint64 window) {
    mpv.setProperty(engine, mpvname::WindowId, MPV_FORMAT_INT64, &window);
}

} // namespace

bool hasDirectRendering() {
    const XDisplay display;
    return display.isOpen() && rendersDirectly(display);
}

GpuOutput probeGpuOutput(const MpvLibrary& mpv, mpv_handle* engine) {
    {
        // The inner scope closes this connection before tryGpuOutput opens its own.
        const XDisplay display;
        if (!display.isOpen())
            return GpuOutput::Untried;
        if (!rendersDirectly(display))
            return GpuOutput::Software;
    }
    return tryGpuOutput(mpv, engine);
}

GpuOutput tryGpuOutput(const MpvLibrary& mpv, mpv_handle* engine) {
    const XDisplay display;
    if (!display.isOpen())
        return GpuOutput::Untried;
    // Declared after the display, so it is destroyed first, while the connection is still open.
    const HiddenWindow window(display);
    if (!window.id())
        return GpuOutput::Untried;
    // Raised before the output is made, since the verdict rests on messages logged while it
    // starts.
    mpv.requestLogMessages(engine, mpvname::ProbeLogLevel);
    // The window has to be set before the output is forced into being, or mpv would not draw into
    // this one.
    setWindow(mpv, engine, window.id());
    mpv.setPropertyString(engine, mpvname::VideoOutput, mpvname::GpuVideoOutput);
    // Makes the output now, with no file.
    mpv.setPropertyString(engine, mpvname::ForceWindow, mpvname::Yes);

    bool started = false, failed = false, software = false;
    // Other events are ignored, including the empty one that waitEvent returns on a timeout.
    const auto look = [&](const mpv_event& event) {
        if (event.event_id == MPV_EVENT_VIDEO_RECONFIG) {
            started = true;
        } else if (event.event_id == MPV_EVENT_LOG_MESSAGE) {
            const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
            if (std::strstr(msg->text, mpvname::LogSoftwareRenderer))
                software = true;
            else if (std::strstr(msg->text, mpvname::LogNoVideoOutput))
                failed = true;
        }
    };
    // One deadline covers the whole wait: if events have used up 4000 ms, the next wait lasts at
    // most 6.0 seconds.
    const QDeadlineTimer deadline(kProbeTimeoutMs);
    while (!started && !failed && !software && !deadline.hasExpired())
        look(*mpv.waitEvent(engine, double(deadline.remainingTime()) / 1000.0));
    // Log messages come after the events before them: the warning may still wait.
    for (const mpv_event* event = mpv.waitEvent(engine, 0); event->event_id != MPV_EVENT_NONE;
         event = mpv.waitEvent(engine, 0))
        look(*event);

    // The output is taken down before the window is withdrawn, and both happen before the window's
    // destructor runs.
    mpv.setPropertyString(engine, mpvname::ForceWindow, mpvname::No);
    mpv.setPropertyString(engine, mpvname::VideoOutput, mpvname::NullOutput);
    setWindow(mpv, engine, -1);
    mpv.requestLogMessages(engine, mpvname::LogLevel);
    // Discards events left by the trial and its undoing, so that the engine's next reader does not
    // take them for its own.
    for (const mpv_event* event = mpv.waitEvent(engine, 0); event->event_id != MPV_EVENT_NONE;
         event = mpv.waitEvent(engine, 0)) {
    }
    // Checked first because the output may have started as well. A timeout with no sign at all
    // ends as Unavailable.
    if (software)
        return GpuOutput::Software;
    return started ? GpuOutput::Hardware : GpuOutput::Unavailable;
}
