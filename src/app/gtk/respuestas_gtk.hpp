#pragma once
// The answers to the pages' bridge calls, handed to the web engine on the main thread.
//
// The engine reads an answer's value under the lock of the one JavaScript context it keeps for
// the values it exchanges with this process: every message and every script result comes in it.
// It lets that context go after some seconds without use and makes a new one when next needed.
// A value of any other context (one of the shell's own, or one the engine has let go since) is
// read under the wrong lock: its property names go into the engine context's table of strings,
// their own context later collects them, and the table keeps freed strings that the engine hands
// out and frees again. So an answer is built in the engine's context of the moment: the one its
// last value came in, while that is recent; otherwise a script of no consequence, run in an
// application view, brings the current one first.
#include <functional>
#include <string>

#include <gio/gio.h>

#include "puente/despachador.hpp"

typedef struct _JSCContext JSCContext;
typedef struct _JSCValue JSCValue;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;

namespace app {

class RespuestasPagina {
public:
    // An application view showing one of the application's pages, the one labelled so when it
    // does; null when there is none.
    using BuscarVista = std::function<WebKitWebView*(const std::string& etiqueta)>;
    explicit RespuestasPagina(BuscarVista vista);
    ~RespuestasPagina();
    RespuestasPagina(const RespuestasPagina&) = delete;
    RespuestasPagina& operator=(const RespuestasPagina&) = delete;

    // A value the engine has just handed over (a message, a script's result): its context is the
    // engine's now.
    void visto(JSCValue* valor);

    // Answers one call from view `etiqueta` and lets go of `respuesta` (one reference, which this
    // takes). Main thread. `como_texto`: the call asked for the answer as its JSON text, one
    // string the engine copies as it is, instead of a value it must walk on both sides (a library
    // of thousands of games takes it most of a second that way, on this thread and the page's).
    void contestar(const std::string& etiqueta, WebKitScriptMessageReply* respuesta, puente::Respuesta r,
                   bool como_texto = false);

private:
    struct Pendiente;
    static void tras_traer_contexto(GObject* vista, GAsyncResult* resultado, gpointer dato);
    JSCContext* vigente() const;
    void devolver(JSCContext* contexto, WebKitScriptMessageReply* respuesta, const std::string& json, bool como_texto);

    BuscarVista vista_;
    JSCContext* contexto_ = nullptr;  // the engine's context as last seen (a reference of ours)
    gint64 visto_us_ = 0;             // when (monotonic)
    guint soltar_ = 0;                // lets go of it once it is stale
};

}  // namespace app
