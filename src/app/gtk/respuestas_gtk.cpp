#include "app/gtk/respuestas_gtk.hpp"

#include <webkit2/webkit2.h>

#include <memory>

namespace app {

namespace {

// This engine lets its context go once it has not been used for ten seconds (checked every ten);
// a context seen in the last half of that is still the engine's.
constexpr gint64 kVigenciaUs = 5 * G_USEC_PER_SEC;
constexpr guint kSoltarS = 6;

}  // namespace

struct RespuestasPagina::Pendiente {
    RespuestasPagina* yo;
    WebKitScriptMessageReply* respuesta;
    std::string json;
    bool como_texto;
};

RespuestasPagina::RespuestasPagina(BuscarVista vista) : vista_(std::move(vista)) {}

RespuestasPagina::~RespuestasPagina() {
    g_clear_handle_id(&soltar_, g_source_remove);
    if (contexto_) g_object_unref(contexto_);
}

void RespuestasPagina::visto(JSCValue* valor) {
    JSCContext* c = jsc_value_get_context(valor);
    if (c != contexto_) {
        g_object_ref(c);
        if (contexto_) g_object_unref(contexto_);
        contexto_ = c;
    }
    visto_us_ = g_get_monotonic_time();
    // Held past the engine's own use, it would keep a whole context alive in the tray for nothing.
    if (!soltar_)
        soltar_ = g_timeout_add_seconds(kSoltarS, [](gpointer p) -> gboolean {
            auto* yo = static_cast<RespuestasPagina*>(p);
            if (yo->vigente()) return G_SOURCE_CONTINUE;
            yo->soltar_ = 0;
            g_clear_object(&yo->contexto_);
            return G_SOURCE_REMOVE;
        }, this);
}

JSCContext* RespuestasPagina::vigente() const {
    return contexto_ && g_get_monotonic_time() - visto_us_ < kVigenciaUs ? contexto_ : nullptr;
}

void RespuestasPagina::devolver(JSCContext* contexto, WebKitScriptMessageReply* respuesta, const std::string& json,
                                bool como_texto) {
    JSCValue* valor = como_texto ? jsc_value_new_string(contexto, json.c_str()) : jsc_value_new_from_json(contexto, json.c_str());
    webkit_script_message_reply_return_value(respuesta, valor);
    g_object_unref(valor);
    webkit_script_message_reply_unref(respuesta);
    // The engine has just used its context for it.
    visto_us_ = g_get_monotonic_time();
}

void RespuestasPagina::contestar(const std::string& etiqueta, WebKitScriptMessageReply* respuesta,
                                 puente::Respuesta r, bool como_texto) {
    if (!r.exito) {
        webkit_script_message_reply_return_error_message(respuesta, r.error.c_str());
        webkit_script_message_reply_unref(respuesta);
        return;
    }
    if (JSCContext* c = vigente()) return devolver(c, respuesta, r.json, como_texto);
    WebKitWebView* vista = vista_(etiqueta);
    if (!vista) {
        // No page of the application is left to answer in; the caller's went with it.
        webkit_script_message_reply_return_error_message(respuesta, "the page that called is gone");
        webkit_script_message_reply_unref(respuesta);
        return;
    }
    webkit_web_view_evaluate_javascript(vista, "null", -1, nullptr, nullptr, nullptr,
                                        &RespuestasPagina::tras_traer_contexto,
                                        new Pendiente{this, respuesta, std::move(r.json), como_texto});
}

void RespuestasPagina::tras_traer_contexto(GObject* vista, GAsyncResult* resultado, gpointer dato) {
    std::unique_ptr<Pendiente> p(static_cast<Pendiente*>(dato));
    GError* error = nullptr;
    JSCValue* valor = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(vista), resultado, &error);
    if (!valor) {
        webkit_script_message_reply_return_error_message(p->respuesta, error ? error->message : "the page did not answer");
        g_clear_error(&error);
        webkit_script_message_reply_unref(p->respuesta);
        return;
    }
    p->yo->visto(valor);
    p->yo->devolver(jsc_value_get_context(valor), p->respuesta, p->json, p->como_texto);
    g_object_unref(valor);
}

}  // namespace app
