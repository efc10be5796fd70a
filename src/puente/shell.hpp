#pragma once
// The windows the application's pages live in, as every area that places windows or views sees
// them: windows holding web views, views placed inside a window, scripts and events sent to them,
// the event-loop thread, dialogs and the user's browser.
//
// The real window system (src/app/gtk) and the headless shell of the tests implement it through
// the application's own shell (app/shell.hpp), which adds the bridge to the application object
// and the custom URI schemes; areas below the application know only this part.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace puente {

// The window the application opens first and keeps; the docked panels live inside it.
inline constexpr const char* kVentanaPrincipal = "main";

struct ConfigVentana {
    std::string etiqueta;                // "main"
    std::string pagina = "index.html";   // path inside the embedded front end
    std::optional<std::string> url_remota;  // a third-party page instead: no bridge, no events
    std::string titulo;
    int ancho = 800;                     // inner size, logical pixels
    int alto = 600;
    int ancho_minimo = 0;
    int alto_minimo = 0;
    bool visible = true;
    bool decorada = true;
    std::optional<std::string> vista;    // window.__VISTA__
    std::optional<int> x;                // outer position; centred by the system when absent
    std::optional<int> y;
    bool maximizada = false;
    bool sin_pagina = false;             // the window holds only the views added to it (crear_vista)
    // Over the game: no frame, above every window, never takes a click or the focus, and
    // transparent where its page draws nothing (where the desktop composites windows).
    bool superpuesta = false;
    // A third-party page only, called on the event-loop thread: whether a navigation of its
    // top-level page may go ahead (none: every one may).
    std::function<bool(const std::string&)> navegacion_permitida;
};

// A web view placed inside a window beside (over) the window's own page: the chat's tab bar and
// the chat services. Positions and sizes are logical pixels of the window's inner area.
struct ConfigVista {
    std::string etiqueta;
    std::string pagina = "index.html";
    // A third-party page instead: a web context of its own, no bridge, no events, no start script.
    std::optional<std::string> url_remota;
    std::optional<std::string> vista;    // window.__VISTA__ of an application page
    double x = 0;
    double y = 0;
    double ancho = 100;
    double alto = 100;
    // Third-party pages only, called on the event-loop thread: whether a navigation of the view
    // may go ahead (none: every one may), and where a page's request for a new window goes (a new
    // window is never opened).
    std::function<bool(const std::string&)> navegacion_permitida;
    std::function<void(const std::string&)> nueva_ventana;
};

// The placement remembered for a window: size, position and maximised state only.
struct EstadoVentana {
    int ancho = 0;
    int alto = 0;
    int x = 0;
    int y = 0;
    bool maximizada = false;
};
void to_json(Json& j, const EstadoVentana& e);
void from_json(const Json& j, EstadoVentana& e);

// A native file dialog: one file to save or to open, with one filter, or one folder to pick.
struct DialogoArchivo {
    bool guardar = false;                 // a save dialog; an open dialog otherwise
    std::string titulo;
    std::string nombre;                   // the proposed file name (save)
    std::string filtro;                   // the filter's name ("JSON")
    std::vector<std::string> extensiones; // without the dot ("json")
    bool carpeta = false;                 // picks a folder (guardar and the filter are ignored)
    std::string inicio;                   // the folder it opens in; empty: the dialog's own choice
};

// Where the save dialogs open: the folder the caller names, else the folder last chosen in one,
// else the user's Documents (the home folder when there is none), never the program's working
// folder. Open and folder dialogs keep the caller's folder, or the toolkit's own choice.
class CarpetasDialogo {
public:
    DialogoArchivo con_inicio(DialogoArchivo d) const;
    // A save dialog's answer: its folder is where the next one opens.
    void elegida(const DialogoArchivo& d, const std::string& ruta);

private:
    mutable std::mutex m_;
    std::string ultima_;
};

// What a window reports to its listener.
// `destruida` comes once the window and its views are gone.
enum class EventoVentana { redimensionada, cierre_pedido, enfocada, destruida };
// The listener; for a close request, true keeps the window (the close is cancelled).
using OyenteVentana = std::function<bool(EventoVentana)>;

class Shell {
public:
    virtual ~Shell() = default;

    // Whether the web engine the windows need is there.
    virtual bool motor_web_presente() = 0;
    // A Yes/No question with the warning icon and no owner window; true for Yes.
    virtual bool preguntar(const std::string& titulo, const std::string& texto) = 0;
    // Opens an address in the user's browser.
    virtual void abrir_direccion(const std::string& url) = 0;
    // Shows a file dialog and waits for the user; never call it on the main thread. Nothing when
    // the user cancels; an error when the choice is not a file path.
    virtual nucleo::Resultado<std::optional<std::string>> elegir_archivo(const DialogoArchivo& d) = 0;

    // Makes this process the one instance for its data folder. False when another instance
    // already runs: it has been told to come to the front, and this process should end.
    // `al_repetir` runs in the first instance, on the main thread, at each later start.
    virtual bool reclamar_instancia(std::function<void()> al_repetir) = 0;

    virtual nucleo::Resultado<void> crear_ventana(const ConfigVentana& c) = 0;
    virtual bool existe_ventana(std::string_view etiqueta) = 0;
    virtual std::vector<std::string> ventanas() = 0;
    // One operation of the "plugin:window" set ("minimize", "is_maximized", ...) on a window, or
    // "destroy": the window goes without its close request (the main one too, and the application
    // goes on).
    virtual nucleo::Resultado<Json> operar_ventana(std::string_view etiqueta, std::string_view operacion,
                                                   const Json& argumentos) = 0;
    virtual std::optional<EstadoVentana> estado_ventana(std::string_view etiqueta) = 0;

    // Runs a script in one view's page; nothing when the view does not exist.
    virtual void evaluar(std::string_view etiqueta, const std::string& script) = 0;
    // Delivers an event to one view (`etiqueta`) or, when empty, to every application view.
    virtual void entregar_evento(std::string_view etiqueta, const std::string& nombre, const Json& carga) = 0;

    // Queues work for the main thread; safe from any thread.
    virtual void en_hilo_principal(std::function<void()> f) = 0;
    // Runs the event loop until salir; returns the exit code.
    virtual int ejecutar() = 0;
    virtual void salir(int codigo) = 0;

    // Views inside a window (see ConfigVista). A view label is unique among views and windows.
    virtual nucleo::Resultado<void> crear_vista(std::string_view ventana, const ConfigVista& c) = 0;
    // The labels of every view made with crear_vista, in no particular order.
    virtual std::vector<std::string> vistas() = 0;
    // One operation on such a view: "set_position" {x, y} and "set_size" {width, height} in
    // logical pixels (clamped to at least 1 × 1), "show", "hide", "focus", "close",
    // "mute" {silencio: bool}, "clear_data" (the site data of its web context: cookies, storage),
    // "navigate" {url} (a third-party view's own filter still applies).
    virtual nucleo::Resultado<void> operar_vista(std::string_view etiqueta, std::string_view operacion,
                                                 const Json& argumentos) = 0;

    // Removes everything an origin ("https://host") keeps in the third-party pages' web context
    // (cookies and every kind of site storage), through the view or window `etiqueta`; main thread.
    // `fin` runs on the main thread once it is done.
    using AlBorrar = std::function<void(nucleo::Resultado<void>)>;
    virtual void borrar_datos_origen(std::string_view etiqueta, const std::string& origen, AlBorrar fin) = 0;

    // The one listener of a window's events (main thread).
    virtual void escuchar_ventana([[maybe_unused]] std::string_view etiqueta, [[maybe_unused]] OyenteVentana oyente) {}
};

// A yes/no window query ("is_minimized"); a query that fails counts as "no".
bool consulta_ventana(Shell& shell, std::string_view ventana, std::string_view op);

}  // namespace puente
