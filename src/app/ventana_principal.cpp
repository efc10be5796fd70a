/*
 * Places the main window, rounds its corners, rests and wakes its web view, and logs the return
 * from potato mode. Pure functions work out the geometry from rectangles and monitors; the
 * functions around them read the window through the shell, ask for a result and apply it. Window
 * events enter at al_evento_ventana, which may flip the rest flag in Marcas and schedule a delayed
 * fit. The window must exist before encajar_ventana_principal, which also starts the listening.
 */
#include "app/ventana_principal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "app/aplicacion.hpp"
#include "app/bandeja.hpp"
#include "app/hilos_fondo.hpp"
#include "configuracion/configuracion.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/pasos.hpp"
#include "replay/directo/chats.hpp"
#include "replay/directo/teamspeak.hpp"

namespace app::ventana {

namespace {

using namespace std::chrono_literals;

// Saturating conversion: casting an out-of-range double to an integer is undefined in C++, so NaN
// becomes 0 and larger values stop at the limits. 1287.9 gives 1287.
std::int32_t a_int32(double v) {
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// Shared edges count as inside, so a rectangle contains itself.
bool contiene(const Rectangulo& a, const Rectangulo& b) {
    return a.x <= b.x && a.y <= b.y && a.derecha() >= b.derecha() && a.abajo() >= b.abajo();
}

// One dimension of the work-area fit: the smaller size, the start kept inside [inicio, fin - size].
std::pair<std::int32_t, std::int32_t> encajar_eje(std::int32_t pos, std::int32_t tam, std::int32_t zona_pos,
                                                  std::int32_t zona_tam) {
    std::int32_t nuevo = std::min(tam, zona_tam);
    // Summed in 64 bits, since a start plus a size can pass the 32-bit range. With pos 1500, tam
    // 800 and a zone of 1920 from 0, the size stays 800, maximo is 1120 and the start moves back
    // to 1120.
    std::int64_t maximo = std::int64_t{zona_pos} + zona_tam - nuevo;
    std::int64_t p = std::clamp<std::int64_t>(pos, zona_pos, std::max<std::int64_t>(zona_pos, maximo));
    return {static_cast<std::int32_t>(p), nuevo};
}

// Position and size come from two separate queries. A failed query, or a field that is missing or
// not a number, gives nothing, and the callers then leave the window as it is.
std::optional<Rectangulo> rectangulo(Shell& shell) {
    auto pos = shell.operar_ventana(kPrincipal, "outer_position", Json::object());
    auto tam = shell.operar_ventana(kPrincipal, "outer_size", Json::object());
    if (!pos || !tam) return std::nullopt;
    try {
        return Rectangulo{(*pos)["x"].get<std::int32_t>(), (*pos)["y"].get<std::int32_t>(),
                          (*tam)["width"].get<std::int32_t>(), (*tam)["height"].get<std::int32_t>()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> escala(Shell& shell) {
    auto r = shell.operar_ventana(kPrincipal, "scale_factor", Json::object());
    if (!r || !r->is_number()) return std::nullopt;
    return r->get<double>();
}

std::optional<Monitor> monitor_de(const Rectangulo& r) {
    return plataforma::monitor_cercano(plataforma::monitores()->lista(), r);
}

// Both results are dropped, so a refused move still lets the resize be tried.
void colocar(Shell& shell, const Rectangulo& r) {
    (void)shell.operar_ventana(kPrincipal, "set_position", Json{{"x", r.x}, {"y", r.y}});
    (void)shell.operar_ventana(kPrincipal, "set_size", Json{{"width", r.ancho}, {"height", r.alto}});
}


}  // namespace

ConfigVentana config_principal() {
    ConfigVentana c;
    c.etiqueta = kPrincipal;
    c.pagina = "index.html";
    c.titulo = "Vornelle Kestrun";
    c.ancho = 1400;
    c.alto = 860;
    c.ancho_minimo = 1130;
    c.alto_minimo = 600;
    // Hidden at first, so volver_interfaz can fit the window before mostrar_principal shows it.
    c.visible = false;
    c.decorada = false;
    return c;
}

Colocacion primera_colocacion(const Monitor& m) {
    // A scale of zero or less counts as 1, which keeps the divisions below finite.
    const double s = m.escala > 0 ? m.escala : 1.0;
    const double w = m.area.ancho, h = m.area.alto;
    const double ancho = std::round(0.92 * w / s);
    const double alto = std::round(0.92 * h / s);
    Colocacion c;
    c.ancho = a_int32(ancho);
    c.alto = a_int32(alto);
    // The centring is done in logical pixels and scaled back at the end. On a 2560 × 1440 monitor
    // at the origin with scale 1.25, the logical width is 2048, ancho is 1884, and x is 82 × 1.25
    // = 102.5, cut to 102.
    c.x = a_int32(((w / s - ancho) * 0.5 + m.area.x / s) * s);
    c.y = a_int32(((h / s - alto) * 0.5 + m.area.y / s) * s);
    return c;
}

std::optional<Rectangulo> encaje_al_crear(const Rectangulo& v, const Monitor& m) {
    if (!contiene(v, m.area)) return std::nullopt;
    // Equal sizes mean that nothing is reserved on this monitor, so covering it all is already
    // right.
    if (m.zona_util.ancho == m.area.ancho && m.zona_util.alto == m.area.alto) return std::nullopt;
    return m.zona_util;
}

std::optional<Rectangulo> ajuste_zona_util(const Rectangulo& v, const Monitor& m) {
    // An exact match with the monitor is taken as meant to cover it and is not shrunk.
    if (v == m.area) return std::nullopt;
    const Rectangulo& z = m.zona_util;
    // Only the size is tested: a window that is small enough keeps its position. With a work area
    // of 1920 × 1040 at the origin, a 1600 × 1060 window at (100, 10) goes on and becomes 1600 ×
    // 1040 at (100, 0).
    if (z.ancho >= v.ancho && z.alto >= v.alto) return std::nullopt;
    auto [x, ancho] = encajar_eje(v.x, v.ancho, z.x, z.ancho);
    auto [y, alto] = encajar_eje(v.y, v.alto, z.y, z.alto);
    return Rectangulo{x, y, ancho, alto};
}

std::optional<std::int32_t> diametro_esquinas(const Rectangulo& v, const Monitor& m, bool maximizada,
                                              std::optional<double> escala) {
    if (contiene(v, m.zona_util) || contiene(v, m.area)) return std::nullopt;
    if (maximizada) return std::nullopt;
    if (!escala) return 28;
    // The diameter follows the scale: 1.5 gives 42 physical pixels.
    return a_int32(std::round(28.0 * *escala));
}

// ---- rest and wake ----------------------------------------------------------------------------

void reposo_vista(Shell& shell, Nivel nivel, Visibilidad visibilidad) {
    // The existence check runs inside the posted task, because the window may go away between
    // posting and running. The task keeps a reference to the shell, which must outlive it.
    shell.en_hilo_principal([&shell, nivel, visibilidad] {
        if (!shell.existe_ventana(kPrincipal)) return;
        (void)shell.operar_ventana(kPrincipal, "webview_level",
                                   Json{{"nivel", static_cast<int>(nivel)}, {"visibilidad", static_cast<int>(visibilidad)}});
    });
}

bool reposar(Shell& shell, Marcas& m) {
    // The exchange returns the old value, so of several callers just the one that flips the flag
    // counts the change and posts it.
    if (m.reposo.exchange(true)) return false;
    m.contador_reposo.fetch_add(1);
    reposo_vista(shell, Nivel::bajo, Visibilidad::ocultar_despues);
    return true;
}

bool despertar(Shell& shell, Marcas& m) {
    // Mirror of reposar: waking a view that is already awake posts nothing, so callers need not
    // check first.
    if (!m.reposo.exchange(false)) return false;
    m.contador_reposo.fetch_add(1);
    reposo_vista(shell, Nivel::normal, Visibilidad::mostrar_antes);
    return true;
}

// ---- the window -------------------------------------------------------------------------------

Resultado<void> crear_ventana_principal(Aplicacion& app) {
    nucleo::anotar_paso("crear ventana: principal");
    return app.crear_ventana(config_principal());
}

void esquinas_redondeadas(Shell& shell) {
    auto r = rectangulo(shell);
    if (!r) return;
    auto m = monitor_de(*r);
    if (!m) return;
    bool maximizada =
        consulta_ventana(shell, kPrincipal, "is_maximized") || consulta_ventana(shell, kPrincipal, "is_fullscreen");
    // The rectangle and the scale are both read afresh, so the diameter fits the monitor the
    // window is on now.
    auto d = diametro_esquinas(*r, *m, maximizada, escala(shell));
    (void)shell.operar_ventana(kPrincipal, "set_corners", Json{{"diametro", d ? Json(*d) : Json(nullptr)}});
}

void ajustar_a_zona_util(Shell& shell) {
    // This may run well after it was scheduled, so existence and state are asked again here.
    if (!shell.existe_ventana(kPrincipal) || consulta_ventana(shell, kPrincipal, "is_minimized")) return;
    // Full screen is meant to cover the monitor; fitting it to the work area would undo that, so
    // only the corners are updated.
    if (consulta_ventana(shell, kPrincipal, "is_fullscreen")) {
        esquinas_redondeadas(shell);
        return;
    }
    if (!consulta_ventana(shell, kPrincipal, "is_maximized")) {
        if (auto r = rectangulo(shell)) {
            if (auto m = monitor_de(*r)) {
                if (auto nuevo = ajuste_zona_util(*r, *m)) colocar(shell, *nuevo);
            }
        }
    }
    esquinas_redondeadas(shell);
}

void programar_ajuste_ventana(Aplicacion& app) {
    Shell& shell = app.shell();
    if (consulta_ventana(shell, kPrincipal, "is_minimized")) return;
    esquinas_redondeadas(shell);
    app.hilos().arrancar("ajuste_ventana", [&shell](std::stop_token parada) {
        // A false result ends the thread with no fit posted.
        if (!nucleo::reloj::esperar(parada, 300ms)) return;
        shell.en_hilo_principal([&shell] { ajustar_a_zona_util(shell); });
    });
}

void encajar_ventana_principal(Aplicacion& app) {
    Shell& shell = app.shell();
    if (!shell.existe_ventana(kPrincipal)) return;
    // In these states the rectangle is not the window's normal one, so it is not replaced.
    bool quieta = consulta_ventana(shell, kPrincipal, "is_maximized") ||
                  consulta_ventana(shell, kPrincipal, "is_fullscreen") ||
                  consulta_ventana(shell, kPrincipal, "is_minimized");
    if (!quieta) {
        if (auto r = rectangulo(shell)) {
            if (auto m = monitor_de(*r)) {
                if (auto nuevo = encaje_al_crear(*r, *m)) colocar(shell, *nuevo);
            }
        }
    }
    programar_ajuste_ventana(app);
    // The listener keeps a reference to app, which must stay alive as long as events can arrive.
    shell.escuchar_ventana(kPrincipal, [&app](EventoVentana e) { return al_evento_ventana(app, e); });
}

void avisar_vista(Aplicacion& app) {
    app.chats().teamspeak().a_la_vista(!app.marcas_ventana().reposo.load());
}

namespace {
bool atender_evento_ventana(Aplicacion& app, EventoVentana evento);
}  // namespace

// Wraps the handler so that the view notice goes out after whichever branch ran, when the rest
// flag already has its new value.
bool al_evento_ventana(Aplicacion& app, EventoVentana evento) {
    const bool r = atender_evento_ventana(app, evento);
    avisar_vista(app);
    return r;
}

namespace {

bool atender_evento_ventana(Aplicacion& app, EventoVentana evento) {
    Shell& shell = app.shell();
    // A preview of the overlays shows only while the main window can be seen.
    app.despertar_superposiciones();
    switch (evento) {
        case EventoVentana::redimensionada:
            // Minimising is noticed here, through the resize event. The visibility test below
            // keeps a resize of a window hidden in the tray from waking its view.
            if (consulta_ventana(shell, kPrincipal, "is_minimized")) reposar(shell, app.marcas_ventana());
            else if (consulta_ventana(shell, kPrincipal, "is_visible")) despertar(shell, app.marcas_ventana());
            programar_ajuste_ventana(app);
            return false;
        case EventoVentana::cierre_pedido:
            // Without a tray icon a hidden window could never come back: closing ends the application.
            if (configuracion::leer_general(app.configuracion()).bandeja && bandeja::hay_bandeja(app)) {
                // A failed save is only logged; the windows are hidden all the same.
                if (auto r = app.guardar_estados(); !r) nucleo::diag("ventana", "{}", r.mensaje());
                for (const char* etiqueta : {kPrincipal, "chats", "opciones-chat"})
                    if (shell.existe_ventana(etiqueta)) (void)shell.operar_ventana(etiqueta, "hide", Json::object());
                reposar(shell, app.marcas_ventana());
                // Repeated because the call at the top ran while the window could still be seen.
                app.despertar_superposiciones();
            } else {
                app.terminar(0);
            }
            // True after terminar as well: the close itself is cancelled and ending is left to
            // that call.
            return true;
        case EventoVentana::enfocada:
            despertar(shell, app.marcas_ventana());
            return false;
        case EventoVentana::destruida:
            return false;
    }
    return false;
}

}  // namespace

void mostrar_principal(Aplicacion& app) {
    auto& p = *app.vecindario().potato;
    // While potato mode is on, the main window is neither woken nor shown.
    if (p.activo()) {
        p.abrir_interfaz(app);
        return;
    }
    Shell& shell = app.shell();
    if (!shell.existe_ventana(kPrincipal)) return;
    despertar(shell, app.marcas_ventana());
    (void)shell.operar_ventana(kPrincipal, "unminimize", Json::object());
    (void)shell.operar_ventana(kPrincipal, "show", Json::object());
    (void)shell.operar_ventana(kPrincipal, "set_focus", Json::object());
    app.despertar_superposiciones();
    // The flag was changed outside the event listener, so the notice has to be sent from here.
    avisar_vista(app);
}

void volver_interfaz(Aplicacion& app) {
    Shell& shell = app.shell();
    if (!shell.existe_ventana(kPrincipal)) {
        // Creation is tried at most twice: the second call runs only if the first one failed.
        bool creada = static_cast<bool>(crear_ventana_principal(app)) || static_cast<bool>(crear_ventana_principal(app));
        if (!creada) {
            anotar_vuelta(app.marcas_ventana(), "no se ha podido crear la interfaz: se abre POTATO");
            app.vecindario().potato->volver_a_potato(app);
            // Cleared after the log line, which needs the mark for its elapsed time; the success
            // path below keeps the same order.
            marcar_vuelta(app.marcas_ventana(), std::nullopt);
            return;
        }
        // Done only for a window created just now; one that already existed is not fitted or given
        // a listener again.
        encajar_ventana_principal(app);
    }
    if (app.marcas_ventana().mostrar_al_volver.load()) mostrar_principal(app);
    anotar_vuelta(app.marcas_ventana(), "interfaz a la vista");
    marcar_vuelta(app.marcas_ventana(), std::nullopt);
    app.hilos().arrancar("reconectar_tras_volver", [&app](std::stop_token parada) {
        if (!nucleo::reloj::esperar(parada, 3s)) return;
        // Read after the wait, so the setting, the game and the mode are those of three seconds
        // later. A game opened meanwhile, or potato mode back on, cancels the reconnection.
        bool reconectar = configuracion::leer_general(app.configuracion()).reconectar_chat;
        bool jugando = app.juego_abierto().juego_abierto();
        bool en_potato = app.vecindario().potato->activo();
        if (jugando || en_potato) return;
        app.shell().en_hilo_principal([&app, reconectar] { app.vecindario().chats->reconectar_chats(reconectar); });
    });
}

// ---- the return log ---------------------------------------------------------------------------

void marcar_vuelta(Marcas& m, std::optional<nucleo::reloj::Mono::time_point> momento) {
    // The optional time is not atomic, so writer and reader both take this lock.
    std::lock_guard g(m.cerrojo_vuelta);
    m.vuelta = momento;
}

std::optional<nucleo::reloj::Mono::time_point> marca_vuelta(Marcas& m) {
    std::lock_guard g(m.cerrojo_vuelta);
    return m.vuelta;
}

std::string linea_vuelta(nucleo::reloj::Sistema::time_point ahora, std::optional<std::chrono::milliseconds> desde_marca,
                         std::string_view texto) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ahora.time_since_epoch()).count() % 1000;
    // The remainder keeps the sign of the dividend, so a time before the epoch needs the
    // correction: -250 becomes 750.
    if (ms < 0) ms += 1000;
    std::string linea = nucleo::reloj::hora_local(ahora, "%Y-%m-%d %H:%M:%S") + fmt::format(".{:03}", ms);
    // A mark set 2500 ms ago adds " (+2.50 s)".
    if (desde_marca) linea += fmt::format(" (+{:.2f} s)", static_cast<double>(desde_marca->count()) / 1000.0);
    linea += ' ';
    linea += texto;
    linea += '\n';
    return linea;
}

void anotar_vuelta(Marcas& marcas, const char* texto) {
    // Done first, so the step is kept even when there is no data path to write to.
    nucleo::anotar_paso(texto);
    auto ruta = nucleo::ruta_datos(kArchivoVuelta);
    if (!ruta) return;
    std::optional<std::chrono::milliseconds> transcurrido;
    if (auto m = marca_vuelta(marcas))
        transcurrido = std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::monotono() - *m);
    std::string linea = linea_vuelta(nucleo::reloj::ahora(), transcurrido, texto);
    // The whole trail is written again with its new line, so a crash mid-write leaves the lines
    // before it whole: they are what tells how the last run ended.
    std::lock_guard g(nucleo::cerrojo_archivo(*ruta));
    // The lock covers both reading and writing; otherwise two writers could start from the same
    // trail and one line would be lost.
    std::string rastro;
    // A trail over kMaxVuelta bytes is dropped and starts again with this line. The size is
    // checked before appending, so the file can pass the limit by one line.
    if (auto b = nucleo::leer_bytes(*ruta); b.estado == nucleo::Carga::leido && b.datos.size() <= kMaxVuelta)
        rastro = std::move(b.datos);
    rastro += linea;
    if (auto r = nucleo::escribir_atomico(*ruta, rastro); !r)
        nucleo::diag("app", "{} sin guardar: {}", kArchivoVuelta, r.mensaje());
}

}  // namespace app::ventana
