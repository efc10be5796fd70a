/*
 * Picks the start mode, cleans up what interrupted writes left and runs the ordered set-up.
 * `preparar_aplicacion` drives it: one `hilos::Condiciones` is filled in as facts become known,
 * and each numbered step starts the threads those facts call for, so a field has to be set before
 * the step that reads it. Settings and the command line decide between the normal window and
 * potato mode, and a potato mode that fails to open falls back to the normal one. The
 * temporary-file functions stand apart from that sequence: they read the writer's process id out
 * of a file name and delete by it.
 */
#include "app/preparar.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <mutex>

#include "app/bandeja.hpp"
#include "app/adaptadores.hpp"
#include "puente/despachador.hpp"
#include "app/aplicacion.hpp"
#include "app/ventana_principal.hpp"
#include "configuracion/configuracion.hpp"
#include "hw/conector.hpp"
#include "hw/estado.hpp"
#include "hw/hw.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "idioma/idioma.hpp"
#include "supabase/informe_fallo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/pasos.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/procesos.hpp"
#include "supabase/supabase.hpp"
#include "supabase/uso.hpp"

namespace app::preparar {

namespace {

bool tarjeta_con_conector(hw::Estado& e) {
    auto h = hw::leer_hw(e);
    return h && (conector::grafica_con_conector(h->gpus) || conector::grafica_con_conector(h->gpu_modelo));
}

// Compares whole arguments, so "--potato-plus" does not count as "--potato".
bool hay(const std::vector<std::string>& args, std::string_view s) {
    return std::find(args.begin(), args.end(), s) != args.end();
}

// Empty text is refused here, so a name with two dots in a row has no valid number between them.
bool digitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `profundidad` is 0 for the starting folder and recursion stops at 2, so files two levels down
// are seen and deeper ones are not. A folder that cannot be opened or read further is abandoned
// without affecting its siblings.
void visitar(const fs::path& carpeta, int profundidad, std::uint64_t propio, std::size_t& borrados) {
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    if (ec) return;
    const auto ahora = nucleo::reloj::ahora();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const fs::directory_entry& e = *it;
        std::error_code e1;
        // Tested before `is_directory`, which follows links: a link to a folder would otherwise be
        // entered and files outside the tree deleted.
        if (e.is_symlink(e1) || e1) continue;
        if (e.is_directory(e1)) {
            if (profundidad < 2) visitar(e.path(), profundidad + 1, propio, borrados);
            continue;
        }
        if (!e.is_regular_file(e1)) continue;
        auto escritor = escritor_de_temporal(e.path().filename().string());
        if (!escritor) continue;
        // This run's own writes may be in progress.
        if (*escritor == propio) continue;
        // A writer that is gone left the file for good. A live process under that id may be a
        // later one that reused it, so its files go by age alone.
        if (*escritor <= std::numeric_limits<plataforma::Pid>::max() &&
            plataforma::procesos()->vivo(static_cast<plataforma::Pid>(*escritor))) {
            // Reached only when the id fits a `Pid` and that process is alive. An id too large for
            // the type skips the cast, which could turn it into another process's id, and goes
            // straight to deletion.
            auto cuando = e.last_write_time(e1);
            if (e1) continue;
            auto escrito = std::chrono::file_clock::to_sys(cuando);
            // A file dated in the future is kept as well, since its age cannot be told. With a
            // live id, one written 59 minutes ago stays and one written 61 minutes ago goes.
            if (escrito > ahora || ahora - escrito < std::chrono::seconds(3600)) continue;
        }
        // `remove` answers false when the file had already gone, so the count holds just what this
        // call deleted.
        if (fs::remove(e.path(), e1) && !e1) ++borrados;
    }
}

}  // namespace

// An explicit "--potato" also keeps the settings from raising the mode to plus. With both settings
// on, no argument gives `potato_plus`, "--potato" gives `potato` and "--normal" gives `normal`.
// `potato_plus` without `potato_al_iniciar` has no effect, and "--potato" beats "--normal" when
// both are given.
ModoInicio elegir_modo_inicio(const std::vector<std::string>& args, bool potato_al_iniciar, bool potato_plus) {
    const bool normal = hay(args, "--normal"), potato = hay(args, "--potato");
    if (hay(args, "--potato-plus") || (!normal && !potato && potato_al_iniciar && potato_plus))
        return ModoInicio::potato_plus;
    if (potato || (potato_al_iniciar && !normal)) return ModoInicio::potato;
    return ModoInicio::normal;
}

// Works from the right, so the saved file's own name may contain dots. "horas.json.4120.7.tmp"
// loses ".tmp", then "7", then "4120", and leaves "horas.json" with `p1` at 10. ".4120.7.tmp"
// gives `p1` 0 and is refused, because nothing stands before the numbers.
bool es_temporal_de_guardado(std::string_view nombre) {
    constexpr std::string_view kFin = ".tmp";
    if (nombre.size() <= kFin.size() || nombre.substr(nombre.size() - kFin.size()) != kFin) return false;
    std::string_view base = nombre.substr(0, nombre.size() - kFin.size());
    auto p2 = base.rfind('.');
    if (p2 == std::string_view::npos || !digitos(base.substr(p2 + 1))) return false;
    base = base.substr(0, p2);
    auto p1 = base.rfind('.');
    if (p1 == std::string_view::npos || !digitos(base.substr(p1 + 1))) return false;
    return p1 > 0;
}

std::optional<std::uint64_t> escritor_de_temporal(std::string_view nombre) {
    if (!es_temporal_de_guardado(nombre)) return std::nullopt;
    // The 4 is the length of ".tmp". The name has passed the check above, so both `rfind` calls
    // find their dot.
    std::string_view base = nombre.substr(0, nombre.size() - 4);
    base = base.substr(0, base.rfind('.'));
    auto pid = base.substr(base.rfind('.') + 1);
    std::uint64_t n = 0;
    // The text is known to be digits, so overflow is the one error that can come back.
    auto [p, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), n);
    // An id too long to be one is nobody's.
    if (ec != std::errc()) return std::numeric_limits<std::uint64_t>::max();
    return n;
}

std::size_t borrar_temporales(const fs::path& carpeta) {
    std::size_t borrados = 0;
    // Our own temporaries are named by the writer id the data layer uses, whatever the process
    // table says (tests give it a fake one).
    visitar(carpeta, 0, nucleo::escritor_propio(), borrados);
    return borrados;
}

bool quitar_marca_actualizando() {
    auto ruta = nucleo::ruta_datos("actualizando");
    if (!ruta) return false;
    std::error_code ec;
    // Removing the marker is also how it is read, so it counts for a single start. A missing file
    // makes `remove` answer false without an error.
    return fs::remove(*ruta, ec) && !ec;
}

std::optional<nucleo::reloj::Mono::time_point> hora_de_apertura(Apertura& a) {
    std::lock_guard g(a.m);
    return a.hora;
}

namespace {

using namespace std::chrono_literals;

// Uses the monitor under the pointer, or the primary one when the pointer is unknown or on none of
// them. With no monitor at all the window stays where it was created.
void colocar_primera_vez(Shell& shell) {
    auto lista = plataforma::monitores()->lista();
    std::optional<plataforma::Monitor> m;
    if (auto p = plataforma::monitores()->puntero()) m = plataforma::monitor_en(lista, *p);
    if (!m) m = plataforma::monitor_primario(lista);
    if (!m) return;
    auto c = ventana::primera_colocacion(*m);
    const Json posicion{{"x", c.x}, {"y", c.y}};
    (void)shell.operar_ventana(ventana::kPrincipal, "set_position", posicion);
    (void)shell.operar_ventana(ventana::kPrincipal, "set_size", Json{{"width", c.ancho}, {"height", c.alto}, {"logical", true}});
    (void)shell.operar_ventana(ventana::kPrincipal, "set_position", posicion);
}

}  // namespace

// An error is returned for a missing data folder, a main window or tray icon that cannot be
// created, or a watcher thread that does not start. Steps 3 to 6 run before the data folder is
// required, so they test `datos` themselves; after step 7 it can be dereferenced freely.
nucleo::Resultado<void> preparar_aplicacion(Aplicacion& app, const std::vector<std::string>& args) {
    Shell& shell = app.shell();
    const Pasos& p = app.vecindario().pasos;

    {
        auto& a = app.apertura();
        std::lock_guard g(a.m);
        // An hour already set is kept, so it marks the first call.
        if (!a.hora) a.hora = nucleo::reloj::monotono();
    }
    nucleo::anotar_paso("Kestrun abierto");

    hilos::Condiciones c;
    auto datos = nucleo::carpeta_datos();
    c.carpeta_datos = datos.has_value();
    // `c` is captured by reference, so the threads to start are worked out again at each step from
    // what is known by then.
    auto arrancar = [&](int paso) { hilos::arrancar_paso(app.arrancadores(), paso, hilos::hilos_a_arrancar(c)); };

    // 3: the fault hook and the queued fault reports.
    if (datos) {
        informe_fallo::instalar(*datos, supabase::version(), std::make_shared<adaptadores::EstadoParaInformes>(app));
    }
    arrancar(3);
    arrancar(4);
    // 5, 6: the phone remote and a TV sound output left muted.
    p.movil->iniciar_movil(app);
    if (datos) p.tv->silencio_tv(app, *datos);

    // 7: play time, registered before any thread that uses it starts.
    if (!datos) return nucleo::fallo(idioma::traducir("No se encuentra la carpeta de datos"));
    horas::Horas& estado_horas = app.horas();
    estado_horas.ruta = *datos / horas::kArchivo;
    *estado_horas.mapa.bloquear() = horas::leer_horas(estado_horas.ruta);

    // 8: language.
    idioma::detectar_idioma();
    // The user's choice comes second so that it replaces the detected language.
    if (auto idioma_elegido = configuracion::leer_general(app.configuracion()).idioma) idioma::poner_idioma(*idioma_elegido);

    // 9, 10: start mode.
    auto general = configuracion::leer_general(app.configuracion());
    c.modo = elegir_modo_inicio(args, general.potato_al_iniciar, general.potato_plus);
    if (c.modo != ModoInicio::normal) {
        // Of the watches named in the settings, just these six can go along as extras; other names
        // are dropped.
        std::vector<std::string> extras;
        for (const auto& n : configuracion::vigilancias(general))
            for (const char* conocido : {"horas", "copias", "hud", "mirilla", "replay", "discord"})
                if (n == conocido) extras.push_back(n);
        if (auto r = p.potato->iniciar_potato(app, c.modo, extras); r) {
            c.extras = extras;
        } else {
            nucleo::diag("kestrun", "el modo POTATO no se abre ({}): se abre la ventana normal", r.mensaje());
            c.modo = ModoInicio::normal;
        }
    }
    // Not an `else` of the block above: a potato mode that failed has just set `c.modo` to normal
    // and has to come through here.
    if (c.modo == ModoInicio::normal) {
        // The window's first cards are the saved library's: read meanwhile, off this thread.
        biblioteca::adelantar_guardada(app.biblioteca_compartida(), *datos);
        // 11: the normal window, hidden until step 16 decides.
        if (auto r = ventana::crear_ventana_principal(app); !r) return r;
        std::error_code ec;
        auto estados = nucleo::ruta_datos(".window-state.json");
        // With no path for the file the window counts as remembered and is not moved. An error
        // while looking makes `exists` answer false, which counts as a first start.
        bool recordada = !estados || fs::exists(*estados, ec);
        if (shell.existe_ventana(ventana::kPrincipal)) {
            p.chats->colocar_chats();
            if (!recordada) colocar_primera_vez(shell);
        }
    }

    // 12: the restart marker of a restart from potato mode.
    if (hay(args, "--reinicio")) {
        if (auto r = tomar_reinicio(*datos, nucleo::reloj::segundos_utc())) {
            // The two flags exclude each other, and both look at the mode that really opened: if
            // potato mode fell back to normal, neither is set.
            c.reinicio_plus = c.modo == ModoInicio::potato_plus && r->plus_hasta_cerrar && !r->plus_hasta_cerrar->empty();
            c.reinicio_volver_normal = !c.reinicio_plus && r->volver_normal && c.modo == ModoInicio::potato;
            if (c.reinicio_volver_normal) app.marcas_ventana().mostrar_al_volver.store(true);
            p.potato->aplicar_reinicio(app, *r);
        }
    }
    // Asked after `aplicar_reinicio`, which may have just left such a game pending.
    c.plus_hasta_cerrar = p.potato->hay_plus_hasta_cerrar();
    arrancar(12);
    arrancar(13);

    // 14: the tray icon.
    if (auto r = bandeja::crear_bandeja(app); !r) return r;

    // 15: features, in their order.
    if (c.modo == ModoInicio::potato_plus) {
        if (hilos::extra_activo(c, "replay")) p.replay->iniciar_replay(app);
    } else {
        p.actualizaciones->comprobar_actualizaciones(c.modo == ModoInicio::potato, hay(args, "--minimizado"));
        p.replay->iniciar_replay(app);
    }
    arrancar(15);

    // 16: shown unless started at log-on (the restart after an update is shown anyway).
    const bool automatico = hay(args, "--minimizado");
    // Taken on its own line, before the `||`, so the marker is removed on a manual start too and
    // cannot show the window at a later log-on.
    const bool actualizado = quitar_marca_actualizando();
    c.mostrada = !automatico || actualizado;
    if (c.mostrada && !c.plus_hasta_cerrar) ventana::mostrar_principal(app);
    // A pending POTATO MODE+ game keeps the window hidden, and step 16 must be told so before its
    // threads are chosen.
    if (c.plus_hasta_cerrar) c.mostrada = false;
    arrancar(16);

    // 17 to 21.
    ventana::encajar_ventana_principal(app);
    arrancar(18);
    arrancar(19);
    c.abrir_chats = c.modo == ModoInicio::normal && p.chats->abrir_chats_al_iniciar();
    arrancar(20);
    // A card with the 16-pin connector needs to know when games run, so the watcher starts for it too.
    c.vigilar = p.potato->hace_falta_vigilar() || tarjeta_con_conector(app.hw());
    // The one step whose result is checked: without the watcher, nothing would notice games. An
    // application that registers no "vigilante" starter skips it without an error.
    if (c.vigilar && app.arrancadores().count("vigilante") &&
        hilos::arrancar_paso(app.arrancadores(), 21, hilos::hilos_a_arrancar(c)).empty())
        return nucleo::fallo("no se pudo crear el hilo vigilante");
    return nucleo::hecho();
}

}  // namespace app::preparar
