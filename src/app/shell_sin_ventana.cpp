/*
 * Answers the shell interface from memory: commands look up a label in the window or view maps,
 * change or read the record found, and send nothing to a screen. Work for the main thread goes
 * through one queue, which ejecutar, procesar_pendientes and the bounded waits of pedir and llamar
 * drain. The mutex m_ covers the queue, the exit code and the file dialogs; the window, view,
 * listener and scheme maps are used without a lock, so those calls belong on the thread that
 * drives the queue. A window has to exist before a view or a listener can be attached to it, and
 * destroying it takes both away.
 */
#include "app/shell_sin_ventana.hpp"

#include "app/aplicacion.hpp"

#include <cmath>
#include <memory>

#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"

namespace app {

namespace {

// Running instances by key, as the real shell finds the first instance of a data folder.
std::mutex instancias_m;
// Guarded by instancias_m. The pointers own nothing: each shell takes its own entry out in its
// destructor.
std::map<std::string, ShellSinVentana*> instancias;

// The first key that holds a boolean decides, and a value of another type is passed over: with the
// keys "value" and "activa", {"value": 1, "activa": true} gives true. With no boolean found the
// answer is false.
bool bandera(const Json& a, std::initializer_list<const char*> claves) {
    for (const char* c : claves)
        if (a.is_object() && a.contains(c) && a[c].is_boolean()) return a[c].get<bool>();
    return false;
}

// Accepts any JSON number and cuts the fraction towards zero, so 10.9 gives 10 and -10.9 gives
// -10. An absent key or another type gives nothing, which lets the caller choose the default.
std::optional<int> entero(const Json& a, const char* clave) {
    if (a.is_object() && a.contains(clave) && a[clave].is_number()) return static_cast<int>(a[clave].get<double>());
    return std::nullopt;
}

}  // namespace

// Only stores the key. The shell enters the table of running instances when reclamar_instancia
// succeeds.
ShellSinVentana::ShellSinVentana(std::string instancia) : instancia_(std::move(instancia)) {}

ShellSinVentana::~ShellSinVentana() {
    std::lock_guard<std::mutex> l(instancias_m);
    auto it = instancias.find(instancia_);
    // The pointer is compared because a second shell with the same key may be the one going away;
    // its end must not remove the first one's claim.
    if (it != instancias.end() && it->second == this) instancias.erase(it);
}

// Answers at once with the value set beforehand, so the caller never blocks on a dialog.
bool ShellSinVentana::preguntar(const std::string& titulo, const std::string& texto) {
    preguntas.emplace_back(titulo, texto);
    return respuesta_pregunta;
}

void ShellSinVentana::abrir_direccion(const std::string& url) { direcciones.push_back(url); }

nucleo::Resultado<std::optional<std::string>> ShellSinVentana::elegir_archivo(const DialogoArchivo& pedido) {
    std::lock_guard<std::mutex> l(m_);
    // The request is recorded as it would be shown, after carpetas_ has worked on it, so a test
    // sees the adjusted dialog and not the caller's original.
    const DialogoArchivo d = carpetas_.con_inicio(pedido);
    dialogos.push_back(d);
    // No prepared answer counts as a cancelled dialog: a success that carries no path, not a
    // failure.
    if (respuestas_dialogo.empty()) return std::optional<std::string>{};
    auto r = std::move(respuestas_dialogo.front());
    respuestas_dialogo.pop_front();
    // Two checks: the first that the dialog did not fail, the second that a file was chosen. A
    // failure or a cancellation leaves carpetas_ as it was.
    if (r && *r) carpetas_.elegida(d, **r);
    return r;
}

// The first shell to claim a key keeps it until it is destroyed. A later shell with the same key
// gets false, and its own callback is dropped. Claiming again from the holder succeeds and
// replaces the callback.
bool ShellSinVentana::reclamar_instancia(std::function<void()> al_repetir) {
    std::lock_guard<std::mutex> l(instancias_m);
    auto it = instancias.find(instancia_);
    if (it != instancias.end() && it->second != this) {
        ShellSinVentana* primera = it->second;
        // Posted to the first shell's queue, so its callback runs only when that shell drains it,
        // not inside this call. instancias_m is still held here, which keeps the first shell's
        // destructor from going past its own lock while the closure is being posted.
        primera->en_hilo_principal([primera] {
            if (primera->al_repetir_) primera->al_repetir_();
        });
        return false;
    }
    instancias[instancia_] = this;
    al_repetir_ = std::move(al_repetir);
    reclamada_ = true;
    return true;
}

nucleo::Resultado<void> ShellSinVentana::crear_ventana(const ConfigVentana& c) {
    if (fallar_creacion) return nucleo::fallo("no se pudo crear la ventana");
    // Windows and views share one set of labels. Events and page messages are addressed by label
    // alone, so a name present in both maps would be ambiguous.
    if (ventanas_.count(c.etiqueta) || vistas_.count(c.etiqueta)) return nucleo::fallo(fmt::format("a window with label `{}` already exists", c.etiqueta));
    Ventana v;
    v.config = c;
    v.visible = c.visible;
    v.maximizada = c.maximizada;
    v.x = c.x.value_or(0);
    v.y = c.y.value_or(0);
    // A window on a remote address gets no initial script, and neither does one created before
    // vincular has supplied the application.
    if (aplicacion_ && !c.url_remota) v.guion_inicial = aplicacion_->guion_inicial(c.vista, c.etiqueta);
    ventanas_.emplace(c.etiqueta, std::move(v));
    return nucleo::hecho();
}

bool ShellSinVentana::existe_ventana(std::string_view etiqueta) { return ventanas_.find(etiqueta) != ventanas_.end(); }

std::vector<std::string> ShellSinVentana::ventanas() {
    std::vector<std::string> r;
    for (const auto& [k, v] : ventanas_) r.push_back(k);
    return r;
}

// Runs one window command by name. Queries return their value from their own branch, while
// commands that change state fall through to the null at the end. An unknown window or an unknown
// command is a failure; missing or mistyped arguments are not, they fall back to a default or
// leave the state alone.
nucleo::Resultado<Json> ShellSinVentana::operar_ventana(std::string_view etiqueta, std::string_view op,
                                                        const Json& a) {
    auto it = ventanas_.find(etiqueta);
    if (it == ventanas_.end()) return nucleo::fallo(fmt::format("window not found: {}", etiqueta));
    // This reference dies with the window, so the "destroy" and "close" branches return straight
    // after the removal without touching it.
    Ventana& v = it->second;
    const std::string nombre(etiqueta);
    // Logical to physical, rounded to the nearest pixel: 800 at a scale of 1.5 is answered as
    // 1200.
    auto fisico = [this](int logico) { return static_cast<int>(std::lround(logico * escala)); };
    if (op == "destroy") {
        // Taken down without asking anyone, and without ending the application.
        destruir(etiqueta);
        return Json(nullptr);
    }
    if (op == "close") {
        // As in the window system, closing asks the listener first.
        auto oyente = oyentes_.find(etiqueta);
        if (oyente != oyentes_.end()) {
            // Called through a copy, because the listener may replace or remove its own entry in
            // oyentes_ while it runs. Unlike resize reports, this call is made directly and not
            // through the queue, since its answer decides whether the window closes.
            OyenteVentana o = oyente->second;
            if (o(EventoVentana::cierre_pedido)) return Json(nullptr);
        }
        cerrar(etiqueta);
        return Json(nullptr);
    }
    if (op == "minimize" || op == "unminimize") {
        bool antes = v.minimizada;
        v.minimizada = op == "minimize";
        // Minimising a window that is already minimised changes nothing and reports nothing.
        if (antes != v.minimizada) avisar_cambio(nombre);
    } else if (op == "set_title") {
        if (a.is_object() && a.contains("title") && a["title"].is_string()) v.config.titulo = a["title"].get<std::string>();
    } else if (op == "navigate") {
        // Only a window created on a remote address navigates; for the others the command does
        // nothing. An address refused by navegacion_permitida also leaves the window where it was,
        // and the caller still gets the ordinary null.
        if (v.config.url_remota && a.is_object() && a.contains("url") && a["url"].is_string()) {
            const auto url = a["url"].get<std::string>();
            if (!v.config.navegacion_permitida || v.config.navegacion_permitida(url)) v.config.url_remota = url;
        }
    } else if (op == "show") v.visible = true;
    else if (op == "hide") v.visible = false;
    else if (op == "set_focus") v.enfocada = true;
    else if (op == "toggle_maximize" || op == "internal_toggle_maximize") {
        // A toggle is always a change, so the report needs no comparison with the earlier state.
        v.maximizada = !v.maximizada;
        avisar_cambio(nombre);
    } else if (op == "set_fullscreen") v.pantalla_completa = bandera(a, {"value", "activa"});
    else if (op == "set_room_3d") v.sala_3d = bandera(a, {"value"});
    else if (op == "start_dragging" || op == "start_resize_dragging") {}
    else if (op == "set_position") {
        // A missing coordinate becomes 0 and does not keep the old one: sending only "x" moves the
        // window to the top edge.
        v.x = entero(a, "x").value_or(0);
        v.y = entero(a, "y").value_or(0);
    } else if (op == "set_size") {
        // Sizes arrive as physical pixels unless "logical" is true. At a scale of 1.5, a physical
        // width of 1000 is stored as 667, and inner_size then answers 1001, because both
        // conversions round.
        const bool logico = bandera(a, {"logical"});
        auto logicos = [&](const char* clave) {
            int n = entero(a, clave).value_or(0);
            return logico ? n : static_cast<int>(std::lround(n / escala));
        };
        // The window keeps its minimum size whatever it is asked, as the window system does.
        int ancho = std::max({1, v.config.ancho_minimo, logicos("width")});
        int alto = std::max({1, v.config.alto_minimo, logicos("height")});
        // The comparison uses the size after the minimum was applied. With a minimum width of 300
        // and a width of 300, asking for 200 at the same height gives 300 again and no report.
        if (ancho != v.config.ancho || alto != v.config.alto) {
            v.config.ancho = ancho;
            v.config.alto = alto;
            avisar_cambio(nombre);
        }
    } else if (op == "set_min_size") {
        // The new minimum does not resize the window now; it takes effect at the next "set_size".
        // Negative or missing values become 0, which means no minimum beyond the one pixel
        // enforced there.
        v.config.ancho_minimo = std::max(0, entero(a, "width").value_or(0));
        v.config.alto_minimo = std::max(0, entero(a, "height").value_or(0));
    } else if (op == "set_corners") {
        v.esquinas = entero(a, "diametro");
        // Zero, a negative number and a missing diameter all end as no value, so a present value
        // is always positive.
        if (v.esquinas && *v.esquinas <= 0) v.esquinas.reset();
    } else if (op == "webview_level") {
        v.nivel_vista = entero(a, "nivel").value_or(0);
        // Only 1 and 0 change the visibility. Any other number, or none, leaves it as it was, so
        // the level can be set on its own.
        auto visibilidad = entero(a, "visibilidad");
        if (visibilidad == 1) v.vista_visible = true;
        else if (visibilidad == 0) v.vista_visible = false;
    }
    else if (op == "is_maximized") return Json(v.maximizada);
    else if (op == "is_minimized") return Json(v.minimizada);
    else if (op == "is_fullscreen") return Json(v.pantalla_completa);
    else if (op == "is_room_3d") return Json(v.sala_3d);
    else if (op == "is_visible") return Json(v.visible);
    else if (op == "is_focused") return Json(v.enfocada);
    else if (op == "is_decorated") return Json(v.config.decorada);
    else if (op == "is_resizable") return Json(true);
    else if (op == "title") return Json(v.config.titulo);
    else if (op == "scale_factor") return Json(escala);
    else if (op == "inner_size" || op == "outer_size")
        return Json{{"width", fisico(v.config.ancho)}, {"height", fisico(v.config.alto)}};
    else if (op == "inner_position" || op == "outer_position") return Json{{"x", v.x}, {"y", v.y}};
    else return nucleo::fallo(puente::texto_no_encontrado(fmt::format("plugin:window|{}", op)));
    return Json(nullptr);
}

std::optional<EstadoVentana> ShellSinVentana::estado_ventana(std::string_view etiqueta) {
    auto it = ventanas_.find(etiqueta);
    if (it == ventanas_.end()) return std::nullopt;
    const auto& v = it->second;
    // The units are mixed on purpose in the record: width and height are logical, x and y are
    // physical.
    return EstadoVentana{v.config.ancho, v.config.alto, v.x, v.y, v.maximizada};
}

void ShellSinVentana::evaluar(std::string_view etiqueta, const std::string& script) {
    auto it = ventanas_.find(etiqueta);
    if (it != ventanas_.end()) it->second.guiones.push_back(script);
}

// An empty label addresses all windows and views that show the application's own pages; otherwise
// the label matches at most one record, since the two maps share no label.
void ShellSinVentana::entregar_evento(std::string_view etiqueta, const std::string& nombre, const Json& carga) {
    for (auto& [k, v] : ventanas_) {
        if (v.config.url_remota || v.config.sin_pagina) continue;  // third-party pages hear nothing
        if (!etiqueta.empty() && k != etiqueta) continue;
        v.eventos.emplace_back(nombre, carga);
    }
    for (auto& [k, v] : vistas_) {
        if (v.config.url_remota) continue;
        if (!etiqueta.empty() && k != etiqueta) continue;
        v.eventos.emplace_back(nombre, carga);
    }
}

nucleo::Resultado<void> ShellSinVentana::crear_vista(std::string_view ventana, const ConfigVista& c) {
    if (fallar_creacion) return nucleo::fallo("no se pudo crear la vista");
    if (!existe_ventana(ventana)) return nucleo::fallo(fmt::format("window not found: {}", ventana));
    if (ventanas_.count(c.etiqueta) || vistas_.count(c.etiqueta))
        return nucleo::fallo(fmt::format("a webview with label `{}` already exists", c.etiqueta));
    Vista v;
    v.ventana = std::string(ventana);
    v.config = c;
    // A view is at least one unit wide and high, here and in "set_size", whatever was asked.
    v.config.ancho = std::max(1.0, c.ancho);
    v.config.alto = std::max(1.0, c.alto);
    // A page of the application is turned into a full address under kOrigenApp. publicar later
    // hands this address over as the origin of the view's messages.
    v.url = c.url_remota ? *c.url_remota : std::string(kOrigenApp) + "/" + c.pagina;
    if (aplicacion_ && !c.url_remota) v.guion_inicial = aplicacion_->guion_inicial(c.vista, c.etiqueta);
    vistas_.emplace(c.etiqueta, std::move(v));
    return nucleo::hecho();
}

std::vector<std::string> ShellSinVentana::vistas() {
    std::vector<std::string> r;
    for (const auto& [k, v] : vistas_) r.push_back(k);
    return r;
}

nucleo::Resultado<void> ShellSinVentana::operar_vista(std::string_view etiqueta, std::string_view op, const Json& a) {
    auto it = vistas_.find(etiqueta);
    if (it == vistas_.end()) return nucleo::fallo(fmt::format("webview not found: {}", etiqueta));
    // The "close" branch erases the record this refers to, so nothing after the chain of branches
    // may use it.
    Vista& v = it->second;
    auto numero = [&](const char* clave) {
        return a.is_object() && a.contains(clave) && a[clave].is_number() ? a[clave].get<double>() : 0.0;
    };
    if (op == "set_position") {
        v.config.x = numero("x");
        v.config.y = numero("y");
    } else if (op == "set_size") {
        v.config.ancho = std::max(1.0, numero("width"));
        v.config.alto = std::max(1.0, numero("height"));
    } else if (op == "show") v.visible = true;
    else if (op == "hide") v.visible = false;
    else if (op == "focus") v.enfocada = true;
    else if (op == "mute") v.silenciada = bandera(a, {"silencio"});
    else if (op == "clear_data") ++v.datos_borrados;
    else if (op == "navigate") {
        const std::string url = a.is_object() && a.contains("url") && a["url"].is_string() ? a["url"].get<std::string>() : "";
        // A refused navigation is answered as done, but neither the address nor the list of
        // navigations changes; a test tells the difference from those two.
        if (v.config.navegacion_permitida && !v.config.navegacion_permitida(url)) return nucleo::hecho();
        v.url = url;
        v.navegaciones.push_back(url);
    } else if (op == "close") vistas_.erase(it);
    else return nucleo::fallo(puente::texto_no_encontrado(fmt::format("plugin:webview|{}", op)));
    return nucleo::hecho();
}

// The request is recorded before the outcome is chosen, so it can be checked even when no answer
// comes. When there is an answer, `fin` runs inside this call and not through the queue.
void ShellSinVentana::borrar_datos_origen(std::string_view etiqueta, const std::string& origen, AlBorrar fin) {
    origenes_borrados.emplace_back(std::string(etiqueta), origen);
    if (borrado_sin_respuesta) return;
    if (fallo_borrado) return fin(nucleo::fallo(*fallo_borrado));
    fin(nucleo::hecho());
}

std::optional<ShellSinVentana::Vista> ShellSinVentana::vista(std::string_view etiqueta) {
    auto it = vistas_.find(etiqueta);
    if (it == vistas_.end()) return std::nullopt;
    return it->second;
}

// Unlike the "navigate" command, a move started by the page updates only the current address and
// adds nothing to `navegaciones`.
bool ShellSinVentana::navegar_vista(std::string_view etiqueta, const std::string& url, bool ventana_nueva) {
    auto it = vistas_.find(etiqueta);
    if (it == vistas_.end()) return false;
    const ConfigVista& c = it->second.config;
    if (!c.url_remota) {
        // An application view never leaves the application's pages.
        if (ventana_nueva || !Aplicacion::pagina_propia(url)) return false;
        it->second.url = url;
        return true;
    }
    if (ventana_nueva) {
        // The callback is copied first because it may close this view, and the configuration it is
        // stored in would go with it. The view itself stays on its page, hence the false that
        // follows.
        if (auto nueva = c.nueva_ventana) nueva(url);
        return false;
    }
    if (c.navegacion_permitida && !c.navegacion_permitida(url)) return false;
    it->second.url = url;
    return true;
}

// Can be called from any thread, and never runs the closure on the spot, even when called from the
// loop thread. Closures run in the order they were posted.
void ShellSinVentana::en_hilo_principal(std::function<void()> f) {
    // The closure runs for the application of whoever posted it, whichever thread runs the queue.
    f = [f = std::move(f), c = nucleo::contexto_compartido()] {
        nucleo::Ambito ambito(c);
        f();
    };
    {
        std::lock_guard<std::mutex> l(m_);
        cola_.push_back(std::move(f));
    }
    cv_.notify_all();
}

// Keeps going until the queue is empty, so work posted by a running closure is also done in the
// same call. It does not look at the exit code.
bool ShellSinVentana::procesar_pendientes() {
    nucleo::MarcaHiloInterfaz marca;  // whoever runs the queue plays the window system's loop
    bool algo = false;
    for (;;) {
        std::function<void()> f;
        {
            std::lock_guard<std::mutex> l(m_);
            if (cola_.empty()) return algo;
            // The closure is moved out and the lock released before it runs. Closures often post
            // more work, which takes m_ again, and a std::mutex cannot be locked twice by one
            // thread.
            f = std::move(cola_.front());
            cola_.pop_front();
        }
        f();
        algo = true;
    }
}

int ShellSinVentana::ejecutar() {
    nucleo::MarcaHiloInterfaz marca;
    for (;;) {
        std::function<void()> f;
        {
            std::unique_lock<std::mutex> l(m_);
            cv_.wait(l, [&] { return salida_.has_value() || !cola_.empty(); });
            // An exit code alone does not end the loop: what is queued runs first, including what
            // those closures add. An empty queue at this point means the wait ended because of
            // salida_, so reading it is valid.
            if (cola_.empty()) return *salida_;
            f = std::move(cola_.front());
            cola_.pop_front();
        }
        f();
    }
}

void ShellSinVentana::salir(int codigo) {
    {
        std::lock_guard<std::mutex> l(m_);
        // A later call overwrites the code, and nothing clears it, so running the loop again after
        // an exit only drains the queue and returns.
        salida_ = codigo;
    }
    cv_.notify_all();
}

void ShellSinVentana::registrar_esquema(const std::string& nombre,
                                        std::function<void(esquemas::Peticion, esquemas::Responder)> manejador) {
    // Checked before the assignment below, which would create the key. Registering a name again
    // swaps its handler but keeps its place in the order and does not list it twice.
    if (!esquemas_.count(nombre)) orden_esquemas_.push_back(nombre);
    esquemas_[nombre] = std::move(manejador);
}

void ShellSinVentana::escuchar_ventana(std::string_view etiqueta, OyenteVentana oyente) {
    // One listener per window, the latest one winning. A label without a window is ignored, so the
    // window has to be created first.
    if (existe_ventana(etiqueta)) oyentes_[std::string(etiqueta)] = std::move(oyente);
}

void ShellSinVentana::cerrar(std::string_view etiqueta) {
    if (etiqueta == "main") {
        // Closing the main window ends the application; the window stays until the loop ends.
        salir(0);
        return;
    }
    destruir(etiqueta);
}

// Order matters: views, then the window, then the listener. By the time the listener is told,
// existe_ventana already answers false for this label.
void ShellSinVentana::destruir(std::string_view nombre) {
    const std::string etiqueta(nombre);  // `nombre` may be the key that goes
    // The window's views die with it; its listener hears of it last.
    for (auto it = vistas_.begin(); it != vistas_.end();) {
        if (it->second.ventana == etiqueta) it = vistas_.erase(it);
        else ++it;
    }
    if (auto it = ventanas_.find(etiqueta); it != ventanas_.end()) ventanas_.erase(it);
    OyenteVentana oyente;
    if (auto it = oyentes_.find(etiqueta); it != oyentes_.end()) {
        // Taken out of the map before it is called, so it can create a window with the same label
        // and register a listener there without its entry being erased afterwards.
        oyente = std::move(it->second);
        oyentes_.erase(it);
    }
    if (oyente) oyente(EventoVentana::destruida);
}

void ShellSinVentana::avisar_cambio(const std::string& etiqueta) {
    // Queued so that the listener runs after the command that caused the change has returned. If
    // the window is gone by then, avisar_ventana finds nothing and the report is dropped.
    // Minimising is reported with the same event as a resize.
    en_hilo_principal([this, etiqueta] { (void)avisar_ventana(etiqueta, EventoVentana::redimensionada); });
}

std::optional<bool> ShellSinVentana::avisar_ventana(std::string_view etiqueta, EventoVentana evento) {
    if (!existe_ventana(etiqueta)) return std::nullopt;
    OyenteVentana oyente;
    if (auto it = oyentes_.find(etiqueta); it != oyentes_.end()) oyente = it->second;  // it may replace itself
    // Without a listener this is false, so a close request on a window nobody listens to goes on
    // to close it.
    const bool queda = oyente && oyente(evento);
    if (evento == EventoVentana::cierre_pedido && !queda) cerrar(etiqueta);
    if (evento == EventoVentana::enfocada) {
        // Looked up again because the listener that just ran may have destroyed the window.
        if (auto it = ventanas_.find(etiqueta); it != ventanas_.end()) it->second.enfocada = true;
    }
    return queda;
}

std::optional<int> ShellSinVentana::salida() {
    std::lock_guard<std::mutex> l(m_);
    return salida_;
}

std::vector<std::string> ShellSinVentana::esquemas_registrados() { return orden_esquemas_; }

// `listo` is checked again each time the queue has been drained. Its last check, after a timeout,
// happens with m_ held, so it must not post to the queue or take m_ in any other way.
bool ShellSinVentana::esperar_con_cola(std::chrono::steady_clock::time_point fin, const std::function<bool()>& listo) {
    nucleo::MarcaHiloInterfaz marca;
    for (;;) {
        procesar_pendientes();
        if (listo()) return true;
        std::unique_lock<std::mutex> l(m_);
        // The wait watches only the queue, so an answer has to post something to be noticed; a
        // bare notification would put it back to sleep. An answer that lands between the check
        // above and this line is not missed, because its closure is already queued.
        if (!cv_.wait_until(l, fin, [&] { return !cola_.empty(); })) return listo();
    }
}

// The handler may answer during the call or later from another thread; both paths fill the same
// mailbox. An unknown scheme, an empty handler and a timeout all give nothing.
std::optional<esquemas::RespuestaEsquema> ShellSinVentana::pedir(const std::string& esquema, esquemas::Peticion p,
                                                          std::chrono::milliseconds limite) {
    auto it = esquemas_.find(esquema);
    if (it == esquemas_.end() || !it->second) return std::nullopt;
    struct Buzon {
        std::mutex m;
        std::optional<esquemas::RespuestaEsquema> respuesta;
    };
    // Shared with the callback, so a late answer still has a mailbox to write to after the wait
    // has given up.
    auto buzon = std::make_shared<Buzon>();
    nucleo::MarcaHiloInterfaz marca;  // scheme handlers run on the loop thread
    it->second(std::move(p), [this, buzon](esquemas::RespuestaEsquema r) {
        {
            // Released before the post that follows. The waiting side can take this mutex while it
            // holds m_, so holding it while posting would lock the two in the opposite order.
            std::lock_guard<std::mutex> l(buzon->m);
            // The first answer counts; later ones are dropped.
            if (!buzon->respuesta) buzon->respuesta = std::move(r);
        }
        en_hilo_principal([] {});  // wakes the wait
    });
    auto llegada = [&] {
        std::lock_guard<std::mutex> l(buzon->m);
        return buzon->respuesta.has_value();
    };
    if (!esperar_con_cola(std::chrono::steady_clock::now() + limite, llegada)) return std::nullopt;
    std::lock_guard<std::mutex> l(buzon->m);
    return buzon->respuesta;
}

std::optional<ShellSinVentana::Ventana> ShellSinVentana::ventana(std::string_view etiqueta) {
    auto it = ventanas_.find(etiqueta);
    if (it == ventanas_.end()) return std::nullopt;
    return it->second;
}

// Works out who is speaking from the label and passes the message on. Only "kestrun_ventana"
// selects the window handler; any other name goes to the general one. When the result is false,
// `contestar` is never called.
bool ShellSinVentana::publicar(Aplicacion& app, const std::string& webview, const std::string& mensaje,
                               puente::Contestar contestar, const std::string& manejador) {
    OrigenMensaje origen;
    if (auto it = ventanas_.find(webview); it != ventanas_.end()) {
        // A third-party view has no bridge at all: the page cannot post anything.
        if (it->second.config.url_remota || it->second.config.sin_pagina) return false;
        // A window is its own view, so its label fills both places, and its address comes from the
        // page it was created with. A view instead reports the window it sits in and the address
        // it shows now.
        origen = OrigenMensaje{webview, webview, std::string(kOrigenApp) + "/" + it->second.config.pagina};
    } else if (auto v = vistas_.find(webview); v != vistas_.end()) {
        if (v->second.config.url_remota) return false;
        origen = OrigenMensaje{webview, v->second.ventana, v->second.url};
    } else {
        return false;
    }
    nucleo::MarcaHiloInterfaz marca;  // page messages are taken on the loop thread
    if (manejador == "kestrun_ventana")
        app.atender_ventana(origen, mensaje, std::move(contestar));
    else
        app.atender(origen, mensaje, std::move(contestar));
    return true;
}

// publicar plus a bounded wait. A view that cannot post and an answer that does not come in time
// both give nothing, so the caller cannot tell them apart.
std::optional<puente::Respuesta> ShellSinVentana::llamar(Aplicacion& app, const std::string& webview,
                                                  const std::string& mensaje, const std::string& manejador,
                                                  std::chrono::milliseconds limite) {
    struct Buzon {
        std::mutex m;
        std::vector<puente::Respuesta> respuestas;
    };
    auto buzon = std::make_shared<Buzon>();
    puente::Contestar contestar = [this, buzon](puente::Respuesta r) {
        {
            std::lock_guard<std::mutex> l(buzon->m);
            // Answers are collected in order of arrival, and the caller receives a copy of the
            // first.
            buzon->respuestas.push_back(std::move(r));
        }
        en_hilo_principal([] {});  // wakes the wait below
    };
    if (!publicar(app, webview, mensaje, std::move(contestar), manejador)) return std::nullopt;

    auto llegada = [&] {
        std::lock_guard<std::mutex> l(buzon->m);
        return !buzon->respuestas.empty();
    };
    if (!esperar_con_cola(std::chrono::steady_clock::now() + limite, llegada)) return std::nullopt;
    std::lock_guard<std::mutex> l(buzon->m);
    return buzon->respuestas.front();
}

}  // namespace app
