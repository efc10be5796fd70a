// libcurl, loaded the first time the program speaks HTTP (nucleo/perezosa.hpp). Linked in, it and
// the dozen libraries it brings (TLS, LDAP, SSH and the rest) were loaded at every start, before
// the window could begin loading its page. Without the library each call fails as the library's
// own calls fail: no handle, an error code.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>
#include <thread>

#include "nucleo/perezosa.hpp"

namespace {

// Set up once, as it is loaded, on a thread of its own that ends at once: OpenSSL keeps state for
// the thread that sets it up, and a thread of the task pools that set it up could outlive
// OpenSSL's own end-of-process clean-up, leaving that state behind.
void* curl() {
    static void* h = [] {
        void* b = nucleo::perezosa::abrir("libcurl.so.4");
        auto iniciar = nucleo::perezosa::buscar<decltype(&::curl_global_init)>(b, "curl_global_init");
        if (iniciar) std::thread([iniciar] { iniciar(CURL_GLOBAL_DEFAULT); }).join();
        return b;
    }();
    return h;
}

}  // namespace

#define KESTRUN_REAL(nombre) KESTRUN_REAL_DE(curl(), nombre)

KESTRUN_OCULTA CURLcode curl_global_init(long partes) {
    KESTRUN_REAL(curl_global_init);
    return real ? real(partes) : CURLE_FAILED_INIT;
}
KESTRUN_OCULTA CURL* curl_easy_init(void) {
    KESTRUN_REAL(curl_easy_init);
    return real ? real() : nullptr;
}
// The two calls with a value after their last named argument. That argument is the library's enum,
// with int's size and passing, as its own definitions have it; the compiler cannot know that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"
// One value follows the option, of the type its number's range says, as the library reads it.
KESTRUN_OCULTA CURLcode curl_easy_setopt(CURL* h, CURLoption opcion, ...) {
    KESTRUN_REAL(curl_easy_setopt);
    if (!real) return CURLE_FAILED_INIT;
    va_list a;
    va_start(a, opcion);
    CURLcode r;
    if (opcion < CURLOPTTYPE_OBJECTPOINT) r = real(h, opcion, va_arg(a, long));
    else if (opcion >= CURLOPTTYPE_OFF_T && opcion < CURLOPTTYPE_BLOB) r = real(h, opcion, va_arg(a, curl_off_t));
    else r = real(h, opcion, va_arg(a, void*));
    va_end(a);
    return r;
}
KESTRUN_OCULTA CURLcode curl_easy_perform(CURL* h) {
    KESTRUN_REAL(curl_easy_perform);
    return real ? real(h) : CURLE_FAILED_INIT;
}
// Every piece of information is answered through one pointer.
KESTRUN_OCULTA CURLcode curl_easy_getinfo(CURL* h, CURLINFO dato, ...) {
    KESTRUN_REAL(curl_easy_getinfo);
    if (!real) return CURLE_FAILED_INIT;
    va_list a;
    va_start(a, dato);
    const CURLcode r = real(h, dato, va_arg(a, void*));
    va_end(a);
    return r;
}
#pragma GCC diagnostic pop
KESTRUN_OCULTA void curl_easy_cleanup(CURL* h) {
    KESTRUN_REAL(curl_easy_cleanup);
    if (real) real(h);
}
KESTRUN_OCULTA const char* curl_easy_strerror(CURLcode codigo) {
    KESTRUN_REAL(curl_easy_strerror);
    return real ? real(codigo) : "the HTTP library (libcurl) is not available";
}
KESTRUN_OCULTA curl_slist* curl_slist_append(curl_slist* lista, const char* texto) {
    KESTRUN_REAL(curl_slist_append);
    return real ? real(lista, texto) : nullptr;
}
KESTRUN_OCULTA void curl_slist_free_all(curl_slist* lista) {
    KESTRUN_REAL(curl_slist_free_all);
    if (real) real(lista);
}
KESTRUN_OCULTA void curl_free(void* p) {
    KESTRUN_REAL(curl_free);
    if (real) real(p);
}
KESTRUN_OCULTA CURLU* curl_url(void) {
    KESTRUN_REAL(curl_url);
    return real ? real() : nullptr;
}
KESTRUN_OCULTA void curl_url_cleanup(CURLU* u) {
    KESTRUN_REAL(curl_url_cleanup);
    if (real) real(u);
}
KESTRUN_OCULTA CURLUcode curl_url_get(CURLU* u, CURLUPart parte, char** texto, unsigned int marcas) {
    KESTRUN_REAL(curl_url_get);
    return real ? real(u, parte, texto, marcas) : CURLUE_BAD_HANDLE;
}
KESTRUN_OCULTA CURLUcode curl_url_set(CURLU* u, CURLUPart parte, const char* texto, unsigned int marcas) {
    KESTRUN_REAL(curl_url_set);
    return real ? real(u, parte, texto, marcas) : CURLUE_BAD_HANDLE;
}
KESTRUN_OCULTA CURLM* curl_multi_init(void) {
    KESTRUN_REAL(curl_multi_init);
    return real ? real() : nullptr;
}
KESTRUN_OCULTA CURLMcode curl_multi_add_handle(CURLM* m, CURL* h) {
    KESTRUN_REAL(curl_multi_add_handle);
    return real ? real(m, h) : CURLM_BAD_HANDLE;
}
KESTRUN_OCULTA CURLMcode curl_multi_remove_handle(CURLM* m, CURL* h) {
    KESTRUN_REAL(curl_multi_remove_handle);
    return real ? real(m, h) : CURLM_BAD_HANDLE;
}
KESTRUN_OCULTA CURLMcode curl_multi_perform(CURLM* m, int* activas) {
    KESTRUN_REAL(curl_multi_perform);
    return real ? real(m, activas) : CURLM_BAD_HANDLE;
}
KESTRUN_OCULTA CURLMcode curl_multi_poll(CURLM* m, curl_waitfd extra[], unsigned int n_extra, int espera_ms,
                                         int* listas) {
    KESTRUN_REAL(curl_multi_poll);
    return real ? real(m, extra, n_extra, espera_ms, listas) : CURLM_BAD_HANDLE;
}
KESTRUN_OCULTA CURLMcode curl_multi_wakeup(CURLM* m) {
    KESTRUN_REAL(curl_multi_wakeup);
    return real ? real(m) : CURLM_BAD_HANDLE;
}
KESTRUN_OCULTA CURLMsg* curl_multi_info_read(CURLM* m, int* quedan) {
    KESTRUN_REAL(curl_multi_info_read);
    return real ? real(m, quedan) : nullptr;
}
KESTRUN_OCULTA CURLMcode curl_multi_cleanup(CURLM* m) {
    KESTRUN_REAL(curl_multi_cleanup);
    return real ? real(m) : CURLM_BAD_HANDLE;
}
