// libpulse, loaded the first time the program speaks to the sound server (nucleo/perezosa.hpp). Linked
// in, it and the codec libraries it brings were loaded at every start. Without the library each
// call fails as the library's own calls fail: no main loop, no context, an error code.
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/xmalloc.h>

#include <cstddef>

#include "nucleo/perezosa.hpp"

namespace {

// The static is initialised once, even if several threads arrive together. A null handle is kept
// too, so a failed load is not tried again at each call.
void* pulse() {
    static void* h = nucleo::perezosa::abrir("libpulse.so.0");
    return h;
}

}  // namespace

// Gives each function below its local `real`, the library's function of that name, or null when
// there is none. The signatures must match the libpulse headers, because callers are compiled
// against those.
#define KESTRUN_REAL(nombre) KESTRUN_REAL_DE(pulse(), nombre)

// Calls that return a status use a negative code for failure, so the usual test for less than 0
// works without the library.
KESTRUN_OCULTA int pa_context_connect(pa_context* c, const char* server, pa_context_flags_t flags,
                                      const pa_spawn_api* api) {
    KESTRUN_REAL(pa_context_connect);
    return real ? real(c, server, flags, api) : -PA_ERR_NOTSUPPORTED;
}
// Calls without a result simply do nothing when there is no library, so clean-up code can run
// unchanged.
KESTRUN_OCULTA void pa_context_disconnect(pa_context* c) {
    KESTRUN_REAL(pa_context_disconnect);
    if (real) real(c);
}
// Positive, unlike the status calls: this function returns the error code itself, ready for
// pa_strerror.
KESTRUN_OCULTA int pa_context_errno(const pa_context* c) {
    KESTRUN_REAL(pa_context_errno);
    return real ? real(c) : PA_ERR_NOTSUPPORTED;
}
// A null operation means that nothing was asked and cb will not run, so the caller must check it
// before waiting for an answer. The other calls here that return an operation do the same.
KESTRUN_OCULTA pa_operation* pa_context_get_server_info(pa_context* c, pa_server_info_cb_t cb, void* userdata) {
    KESTRUN_REAL(pa_context_get_server_info);
    return real ? real(c, cb, userdata) : nullptr;
}
KESTRUN_OCULTA pa_operation* pa_context_get_sink_info_by_index(pa_context* c, uint32_t idx, pa_sink_info_cb_t cb,
                                                               void* userdata) {
    KESTRUN_REAL(pa_context_get_sink_info_by_index);
    return real ? real(c, idx, cb, userdata) : nullptr;
}
KESTRUN_OCULTA pa_operation* pa_context_get_sink_info_by_name(pa_context* c, const char* name, pa_sink_info_cb_t cb,
                                                              void* userdata) {
    KESTRUN_REAL(pa_context_get_sink_info_by_name);
    return real ? real(c, name, cb, userdata) : nullptr;
}
KESTRUN_OCULTA pa_operation* pa_context_get_sink_input_info(pa_context* c, uint32_t idx, pa_sink_input_info_cb_t cb,
                                                            void* userdata) {
    KESTRUN_REAL(pa_context_get_sink_input_info);
    return real ? real(c, idx, cb, userdata) : nullptr;
}
KESTRUN_OCULTA pa_operation* pa_context_get_sink_input_info_list(pa_context* c, pa_sink_input_info_cb_t cb,
                                                                 void* userdata) {
    KESTRUN_REAL(pa_context_get_sink_input_info_list);
    return real ? real(c, cb, userdata) : nullptr;
}
// FAILED is a final state, so a loop waiting for the context to become ready or fail comes to an
// end.
KESTRUN_OCULTA pa_context_state_t pa_context_get_state(const pa_context* c) {
    KESTRUN_REAL(pa_context_get_state);
    return real ? real(c) : PA_CONTEXT_FAILED;
}
// The mainloop argument is itself null without the library, since it comes from
// pa_threaded_mainloop_get_api.
KESTRUN_OCULTA pa_context* pa_context_new(pa_mainloop_api* mainloop, const char* name) {
    KESTRUN_REAL(pa_context_new);
    return real ? real(mainloop, name) : nullptr;
}
KESTRUN_OCULTA pa_operation* pa_context_set_sink_mute_by_name(pa_context* c, const char* name, int mute,
                                                              pa_context_success_cb_t cb, void* userdata) {
    KESTRUN_REAL(pa_context_set_sink_mute_by_name);
    return real ? real(c, name, mute, cb, userdata) : nullptr;
}
KESTRUN_OCULTA pa_operation* pa_context_set_sink_volume_by_name(pa_context* c, const char* name, const pa_cvolume* volume,
                                                                pa_context_success_cb_t cb, void* userdata) {
    KESTRUN_REAL(pa_context_set_sink_volume_by_name);
    return real ? real(c, name, volume, cb, userdata) : nullptr;
}
// Without the library cb is not registered and no state change is announced; the state has to be
// read with pa_context_get_state.
KESTRUN_OCULTA void pa_context_set_state_callback(pa_context* c, pa_context_notify_cb_t cb, void* userdata) {
    KESTRUN_REAL(pa_context_set_state_callback);
    if (real) real(c, cb, userdata);
}
KESTRUN_OCULTA void pa_context_unref(pa_context* c) {
    KESTRUN_REAL(pa_context_unref);
    if (real) real(c);
}
// CANCELLED and not RUNNING, so that a loop waiting while the operation runs stops at once.
KESTRUN_OCULTA pa_operation_state_t pa_operation_get_state(const pa_operation* o) {
    KESTRUN_REAL(pa_operation_get_state);
    return real ? real(o) : PA_OPERATION_CANCELLED;
}
KESTRUN_OCULTA void pa_operation_unref(pa_operation* o) {
    KESTRUN_REAL(pa_operation_unref);
    if (real) real(o);
}
// A string from the library belongs to the caller, who releases it with pa_xfree; null needs no
// release.
KESTRUN_OCULTA char* pa_proplist_to_string_sep(const pa_proplist* p, const char* sep) {
    KESTRUN_REAL(pa_proplist_to_string_sep);
    return real ? real(p, sep) : nullptr;
}
KESTRUN_OCULTA int pa_stream_connect_record(pa_stream* s, const char* dev, const pa_buffer_attr* attr,
                                            pa_stream_flags_t flags) {
    KESTRUN_REAL(pa_stream_connect_record);
    return real ? real(s, dev, attr, flags) : -PA_ERR_NOTSUPPORTED;
}
KESTRUN_OCULTA int pa_stream_disconnect(pa_stream* s) {
    KESTRUN_REAL(pa_stream_disconnect);
    return real ? real(s) : -PA_ERR_NOTSUPPORTED;
}
KESTRUN_OCULTA int pa_stream_drop(pa_stream* p) {
    KESTRUN_REAL(pa_stream_drop);
    return real ? real(p) : -PA_ERR_NOTSUPPORTED;
}
// The fallback writes neither r_usec nor negative, so both mean something only after a result of
// 0.
KESTRUN_OCULTA int pa_stream_get_latency(pa_stream* s, pa_usec_t* r_usec, int* negative) {
    KESTRUN_REAL(pa_stream_get_latency);
    return real ? real(s, r_usec, negative) : -PA_ERR_NOTSUPPORTED;
}
// Final, like the context's fallback, so waiting for a stream to become ready also ends.
KESTRUN_OCULTA pa_stream_state_t pa_stream_get_state(const pa_stream* p) {
    KESTRUN_REAL(pa_stream_get_state);
    return real ? real(p) : PA_STREAM_FAILED;
}
KESTRUN_OCULTA pa_stream* pa_stream_new(pa_context* c, const char* name, const pa_sample_spec* ss,
                                        const pa_channel_map* map) {
    KESTRUN_REAL(pa_stream_new);
    return real ? real(c, name, ss, map) : nullptr;
}
// The fallback leaves data and nbytes untouched. It differs from an empty buffer, for which the
// library returns 0 with a null data and a zero size.
KESTRUN_OCULTA int pa_stream_peek(pa_stream* p, const void** data, size_t* nbytes) {
    KESTRUN_REAL(pa_stream_peek);
    return real ? real(p, data, nbytes) : -PA_ERR_NOTSUPPORTED;
}
// This is libpulse's own error value. Being unsigned it is the largest size_t, so it must be
// tested before it is used as a length or compared with "more than 0".
KESTRUN_OCULTA size_t pa_stream_readable_size(const pa_stream* p) {
    KESTRUN_REAL(pa_stream_readable_size);
    return real ? real(p) : static_cast<size_t>(-1);
}
KESTRUN_OCULTA int pa_stream_set_monitor_stream(pa_stream* s, uint32_t sink_input_idx) {
    KESTRUN_REAL(pa_stream_set_monitor_stream);
    return real ? real(s, sink_input_idx) : -PA_ERR_NOTSUPPORTED;
}
// No callback will come without the library, so a reader cannot count on one to wake it.
KESTRUN_OCULTA void pa_stream_set_read_callback(pa_stream* p, pa_stream_request_cb_t cb, void* userdata) {
    KESTRUN_REAL(pa_stream_set_read_callback);
    if (real) real(p, cb, userdata);
}
KESTRUN_OCULTA void pa_stream_set_state_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* userdata) {
    KESTRUN_REAL(pa_stream_set_state_callback);
    if (real) real(s, cb, userdata);
}
KESTRUN_OCULTA void pa_stream_unref(pa_stream* s) {
    KESTRUN_REAL(pa_stream_unref);
    if (real) real(s);
}
// The error number is ignored here, as the missing library is the cause whichever fallback code
// arrives. The text is a literal, so like the library's own strings it must not be freed.
KESTRUN_OCULTA const char* pa_strerror(int error) {
    KESTRUN_REAL(pa_strerror);
    return real ? real(error) : "the PulseAudio client library is not available";
}
KESTRUN_OCULTA void pa_threaded_mainloop_free(pa_threaded_mainloop* m) {
    KESTRUN_REAL(pa_threaded_mainloop_free);
    if (real) real(m);
}
// Null passes on to pa_context_new, which then fails too, so the failure travels along the usual
// set-up calls.
KESTRUN_OCULTA pa_mainloop_api* pa_threaded_mainloop_get_api(pa_threaded_mainloop* m) {
    KESTRUN_REAL(pa_threaded_mainloop_get_api);
    return real ? real(m) : nullptr;
}
// lock and unlock depend on the same handle, so without the library both do nothing and stay
// paired. There is then no main loop thread to keep out.
KESTRUN_OCULTA void pa_threaded_mainloop_lock(pa_threaded_mainloop* m) {
    KESTRUN_REAL(pa_threaded_mainloop_lock);
    if (real) real(m);
}
// Usually the first call a user of this API makes, so a null here is the earliest sign that sound
// is unavailable.
KESTRUN_OCULTA pa_threaded_mainloop* pa_threaded_mainloop_new(void) {
    KESTRUN_REAL(pa_threaded_mainloop_new);
    return real ? real() : nullptr;
}
KESTRUN_OCULTA void pa_threaded_mainloop_signal(pa_threaded_mainloop* m, int wait_for_accept) {
    KESTRUN_REAL(pa_threaded_mainloop_signal);
    if (real) real(m, wait_for_accept);
}
KESTRUN_OCULTA int pa_threaded_mainloop_start(pa_threaded_mainloop* m) {
    KESTRUN_REAL(pa_threaded_mainloop_start);
    return real ? real(m) : -PA_ERR_NOTSUPPORTED;
}
// Must be called without the main loop lock held: the library waits for its thread to finish, and
// that thread may need the lock.
KESTRUN_OCULTA void pa_threaded_mainloop_stop(pa_threaded_mainloop* m) {
    KESTRUN_REAL(pa_threaded_mainloop_stop);
    if (real) real(m);
}
KESTRUN_OCULTA void pa_threaded_mainloop_unlock(pa_threaded_mainloop* m) {
    KESTRUN_REAL(pa_threaded_mainloop_unlock);
    if (real) real(m);
}
// Returns at once without the library, where blocking would last for ever. Callers should loop on
// a state and not rely on one wait; the FAILED and CANCELLED fallbacks then end the loop.
KESTRUN_OCULTA void pa_threaded_mainloop_wait(pa_threaded_mainloop* m) {
    KESTRUN_REAL(pa_threaded_mainloop_wait);
    if (real) real(m);
}
// Memory from libpulse goes back through libpulse's own function. Without the library none was
// handed out, so there is nothing to release.
KESTRUN_OCULTA void pa_xfree(void* p) {
    KESTRUN_REAL(pa_xfree);
    if (real) real(p);
}
