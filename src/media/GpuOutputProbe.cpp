#include "media/GpuOutputProbe.h"

#include "media/MpvLibrary.h"
#include "media/MpvNames.h"

#include <cstring>
#include <QDeadlineTimer>
#include <xcb/xcb.h>

namespace {

// Long enough for a slow GPU driver to start; the probe runs before any file is shown.
constexpr int kProbeTimeoutMs = 10000;

// An X window that is never mapped, on a connection of its own.
class HiddenWindow {
public:
    HiddenWindow() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        if (!screen)
            return;
        id_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, screen->root, 0, 0, 64, 64, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_flush(connection_);
    }
    ~HiddenWindow() {
        if (id_)
            xcb_destroy_window(connection_, id_);
        xcb_disconnect(connection_);
    }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    // 0 when there is no X display.
    xcb_window_t id() const { return id_; }

private:
    xcb_connection_t* connection_;
    xcb_window_t id_ = 0;
};

void setWindow(const MpvLibrary& mpv, mpv_handle* engine, qint64 window) {
    mpv.setProperty(engine, mpvname::WindowId, MPV_FORMAT_INT64, &window);
}

} // namespace

GpuOutput probeGpuOutput(const MpvLibrary& mpv, mpv_handle* engine) {
    const HiddenWindow window;
    if (!window.id())
        return GpuOutput::Untried;
    mpv.requestLogMessages(engine, mpvname::ProbeLogLevel);
    setWindow(mpv, engine, window.id());
    mpv.setPropertyString(engine, mpvname::VideoOutput, mpvname::GpuVideoOutput);
    // Makes the output now, with no file.
    mpv.setPropertyString(engine, mpvname::ForceWindow, mpvname::Yes);

    bool started = false, failed = false, software = false;
    const auto look = [&](const mpv_event& event) {
        if (event.event_id == MPV_EVENT_VIDEO_RECONFIG) {
            started = true;
        } else if (event.event_id == MPV_EVENT_LOG_MESSAGE) {
            const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
            if (std::strstr(msg->text, mpvname::LogSoftwareRenderer))
                software = true;
            // The output's own complaints, and the player's that it has none.
            else if (msg->log_level <= MPV_LOG_LEVEL_ERROR &&
                     (std::strncmp(msg->prefix, "vo", 2) == 0 ||
                      std::strcmp(msg->prefix, "cplayer") == 0))
                failed = true;
        }
    };
    const QDeadlineTimer deadline(kProbeTimeoutMs);
    while (!started && !failed && !software && !deadline.hasExpired())
        look(*mpv.waitEvent(engine, double(deadline.remainingTime()) / 1000.0));
    // Log messages come after the events before them: the warning may still wait.
    for (const mpv_event* event = mpv.waitEvent(engine, 0); event->event_id != MPV_EVENT_NONE;
         event = mpv.waitEvent(engine, 0))
        look(*event);

    mpv.setPropertyString(engine, mpvname::ForceWindow, mpvname::No);
    mpv.setPropertyString(engine, mpvname::VideoOutput, mpvname::NullOutput);
    setWindow(mpv, engine, -1);
    mpv.requestLogMessages(engine, mpvname::LogLevel);
    for (const mpv_event* event = mpv.waitEvent(engine, 0); event->event_id != MPV_EVENT_NONE;
         event = mpv.waitEvent(engine, 0)) {
    }
    if (software)
        return GpuOutput::Software;
    return started ? GpuOutput::Hardware : GpuOutput::Unavailable;
}
