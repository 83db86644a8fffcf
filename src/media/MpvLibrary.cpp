/*
 * Loads libmpv with dlopen and fills a table of function pointers, once per process. load()
 * records a failure as text instead of throwing, and get() turns that text into a MediaError for
 * each caller. A table is handed out only when every function was found and the library's major
 * version matches the headers.
 */
#include "media/MpvLibrary.h"

#include "common/Exception.h"

#include <dlfcn.h>
#include <QByteArray>

namespace {

// The library of the API version the program was built against.
QByteArray libraryName() {
    // The major version sits above the low 16 bits: 0x20001 >> 16 is 2, which gives "libmpv.so.2".
    return "libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16);
}

struct Loaded {
    // The braces set every pointer to null, so a failed load leaves no stray values.
    MpvLibrary library{};
    QString error;
};

template <typename Function>
void resolve(void* handle, const char* name, Function& function, QString& error) {
    // The pointer type comes from the member passed in, so the name must be that of the same
    // function; the compiler cannot check the match.
    function = reinterpret_cast<Function>(dlsym(handle, name));
    // Only the first missing name is reported; later ones do not overwrite it.
    if (!function && error.isEmpty())
        error = QStringLiteral("The media engine's library lacks %1").arg(QLatin1String(name));
}

Loaded load() {
    Loaded loaded;
    const QByteArray name = libraryName();
    // Never closed: see MpvLibrary::get.
    void* handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror() describes the latest failure and is cleared by reading, so it is read once,
        // right here.
        loaded.error = QStringLiteral("The media engine could not be loaded: %1")
                           .arg(QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    MpvLibrary& l = loaded.library;
    QString& e = loaded.error;
    resolve(handle, "mpv_client_api_version", l.clientApiVersion, e);
    resolve(handle, "mpv_create", l.create, e);
    resolve(handle, "mpv_initialize", l.initialize, e);
    resolve(handle, "mpv_terminate_destroy", l.terminateDestroy, e);
    resolve(handle, "mpv_set_option_string", l.setOptionString, e);
    resolve(handle, "mpv_request_log_messages", l.requestLogMessages, e);
    resolve(handle, "mpv_set_wakeup_callback", l.setWakeupCallback, e);
    resolve(handle, "mpv_wait_event", l.waitEvent, e);
    resolve(handle, "mpv_command", l.command, e);
    resolve(handle, "mpv_command_ret", l.commandRet, e);
    resolve(handle, "mpv_free_node_contents", l.freeNodeContents, e);
    resolve(handle, "mpv_get_property", l.getProperty, e);
    resolve(handle, "mpv_get_property_string", l.getPropertyString, e);
    resolve(handle, "mpv_set_property", l.setProperty, e);
    resolve(handle, "mpv_set_property_string", l.setPropertyString, e);
    resolve(handle, "mpv_free", l.free, e);
    resolve(handle, "mpv_error_string", l.errorString, e);
    resolve(handle, "mpv_render_context_create", l.renderContextCreate, e);
    resolve(handle, "mpv_render_context_set_update_callback", l.renderContextSetUpdateCallback, e);
    resolve(handle, "mpv_render_context_update", l.renderContextUpdate, e);
    resolve(handle, "mpv_render_context_render", l.renderContextRender, e);
    resolve(handle, "mpv_render_context_report_swap", l.renderContextReportSwap, e);
    resolve(handle, "mpv_render_context_free", l.renderContextFree, e);
    // The empty error is tested first: it proves that clientApiVersion was found and may be
    // called. Minor versions may differ, as the shift drops them.
    if (e.isEmpty() && (l.clientApiVersion() >> 16) != (MPV_CLIENT_API_VERSION >> 16))
        e = QStringLiteral("The media engine's library %1 has API version %2, not %3")
                .arg(QString::fromLatin1(name))
                .arg(l.clientApiVersion() >> 16)
                .arg(MPV_CLIENT_API_VERSION >> 16);
    return loaded;
}

} // namespace

const MpvLibrary& MpvLibrary::get() {
    // C++ runs this initialiser once, and other threads arriving meanwhile wait for it. Had load()
    // thrown, the next call would have run it again; a stored error makes the first outcome final.
    static const Loaded loaded = load();
    if (!loaded.error.isEmpty())
        throw MediaError(loaded.error);
    return loaded.library;
}
