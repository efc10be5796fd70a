#pragma once
// The web-view shell: windows holding web views that show the front end, the bridge the pages
// call commands through, and the events the native side sends them.
//
// `Shell` is what differs between the real window system (src/app/gtk) and the headless shell
// of the tests; the application object (app/aplicacion.hpp) is what both serve. Its windows and
// views are declared below the application (puente/shell.hpp), so areas can place their own.
//
// The bridge as the page sees it (web/src/puente.ts holds the page's side):
//   - a start script sets window.__KESTRUN__ = {}, window.__TIENDA_MS__ and window.__VISTA__;
//     in window "main" also window.__KESTRUN__.clips, the loopback address clips are played from
//     (the web engine's media player does not play from a custom scheme);
//   - message handler "kestrun", with reply: postMessage({cmd, args}) resolves with the result or
//     rejects with the error text;
//   - message handler "kestrun_ventana", with reply: postMessage({op, args}), the page's own
//     window ("minimizar", "maximizada", "arrastrar_borde" {borde}, ...);
//   - events: window.__kestrunEvento(name, payload) in every application view.
// Views that show a third-party page get none of this, and neither does a document of another
// origin in an application view: those views refuse to leave the application's pages (outside
// links open in the user's browser), and the start script, the events and the bridge all check
// the document's origin.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/configuracion_shell.hpp"
#include "puente/despachador.hpp"
#include "puente/shell.hpp"
#include "app/esquemas.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace app {

// The scheme that serves the embedded front end: kestrun://localhost/index.html.
inline constexpr const char* kEsquemaApp = "kestrun";
inline constexpr const char* kOrigenApp = "kestrun://localhost";
// The same test in a page's script. Location's properties cannot be replaced by the page, so a
// document of another origin cannot pass it.
inline constexpr const char* kDocumentoPropioJs = "location.protocol === 'kestrun:' && location.host === 'localhost'";

// The window system's part that areas below the application use, under the names the shell's
// own code has always used.
using puente::ConfigVentana;
using puente::ConfigVista;
using puente::DialogoArchivo;
using puente::EstadoVentana;
using puente::EventoVentana;
using puente::OyenteVentana;

// Where a bridge message came from.
struct OrigenMensaje {
    std::string webview;    // the calling web view's label
    std::string ventana;    // its window's label
    std::string url;        // the page's address
};

class Aplicacion;

// The application's shell: the windows of puente::Shell, bound to the application object whose
// bridge and front end its views use, with the application views' custom URI schemes.
class Shell : public puente::Shell {
public:
    // The application whose bridge and front end the views use (null: none any more).
    virtual void vincular(Aplicacion* aplicacion) = 0;

    // A custom URI scheme of the application views, registered before any view loads. The
    // handler may answer from any thread, exactly once.
    virtual void registrar_esquema(
        [[maybe_unused]] const std::string& nombre,
        [[maybe_unused]] std::function<void(esquemas::Peticion, esquemas::Responder)> manejador) {}
};

// The page's window operation names and the shell commands they stand for.
std::optional<std::string> comando_de_operacion(std::string_view op);

}  // namespace app
