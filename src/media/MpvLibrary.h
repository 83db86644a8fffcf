#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

// libmpv's client API, loaded at run time rather than linked. Linked, libmpv and the ~230
// libraries it needs are loaded and bound before main runs: 60-120 ms of every start (measured
// by bench/startup.sh), all of it before the window can show. Loaded here, it costs the thread
// that first asks for it; the media player asks on a thread of its own.
struct MpvLibrary {
    decltype(&mpv_client_api_version) clientApiVersion;
    decltype(&mpv_create) create;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminateDestroy;
    decltype(&mpv_set_option_string) setOptionString;
    decltype(&mpv_request_log_messages) requestLogMessages;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&mpv_wait_event) waitEvent;
    decltype(&mpv_command) command;
    decltype(&mpv_command_ret) commandRet;
    decltype(&mpv_free_node_contents) freeNodeContents;
    decltype(&mpv_get_property) getProperty;
    decltype(&mpv_get_property_string) getPropertyString;
    decltype(&mpv_set_property) setProperty;
    decltype(&mpv_set_property_string) setPropertyString;
    decltype(&mpv_free) free;
    decltype(&mpv_error_string) errorString;
    // The render API (MpvRenderContext.h).
    decltype(&mpv_render_context_create) renderContextCreate;
    decltype(&mpv_render_context_set_update_callback) renderContextSetUpdateCallback;
    decltype(&mpv_render_context_update) renderContextUpdate;
    decltype(&mpv_render_context_render) renderContextRender;
    decltype(&mpv_render_context_report_swap) renderContextReportSwap;
    decltype(&mpv_render_context_free) renderContextFree;

    // The library, loaded by the first call from any thread; later calls return it at once. It
    // stays loaded for the life of the process (mpv's threads may outlive any owner's notion
    // of done). Raises MediaError, also on every later call, when it cannot be loaded.
    static const MpvLibrary& get();
};
