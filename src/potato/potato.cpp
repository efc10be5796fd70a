/*
 * Keeps one interface process at the far end of two pipes, writing JSON lines to its input and
 * carrying out the order lines it sends back. abrir_interfaz starts the process and a reader
 * thread; that thread sends the first messages, reads orders until the output ends, then uses the
 * mode flags to decide what the closing means. Flags are atomics in the shared Estado, while the
 * process slot, the input and the kept texts sit behind locks. Starts are numbered, so a reader
 * left over from an older interface gives up when a newer one has taken its place. conectar has to
 * come before the methods that use the neighbours.
 */
#include "potato/potato.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/actualizar.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "configuracion/configuracion.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"

namespace potato {

namespace {

// Views are enough, since the rows are built from string literals, which live as long as the
// program; color_tienda copies what it returns.
struct FilaTienda {
    std::string_view clave;
    std::string_view nombre;
    std::string_view color;
};

// Searched from the top, so the first row with a given key wins. A new name for "sinlauncher" has
// to be changed in color_tienda too, which translates its own literal.
constexpr FilaTienda kTiendas[] = {
    {"steam", "Steam", "#66c0f4"},         {"epic", "Epic Games", "#e8ecf6"},   {"gog", "GOG", "#b06bff"},
    {"ubisoft", "Ubisoft", "#3d7bff"},     {"ea", "EA", "#ff4d5e"},             {"battlenet", "Battle.net", "#1de9d0"},
    {"rockstar", "Rockstar", "#fcaf17"},   {"xbox", "Xbox", "#2ee6a0"},         {"amazon", "Amazon", "#ff9000"},
    {"sinlauncher", "Sin launcher", "#ffd23f"}, {"playstation", "PlayStation", "#3d8bff"},
    {"nintendo", "Nintendo", "#ff3b4e"},   {"riot", "Riot", "#ff5a5f"},         {"humble", "Humble", "#cc2929"},
    {"itch", "itch.io", "#fa5c5c"},        {"hoyoplay", "HoYoPlay", "#4fc3ff"}, {"wargaming", "Wargaming", "#e8542a"},
    {"ankama", "Ankama", "#9bd83a"},       {"gameforge", "Gameforge", "#ff7a1a"}, {"lutris", "Lutris", "#f5b041"},
    {"emuvyr", "Emuvyr", "#ff3d9a"},
};
constexpr std::string_view kGris = "#8a93b2";

}  // namespace

Tienda color_tienda(std::string_view clave) {
    for (const auto& f : kTiendas) {
        if (f.clave != clave) continue;
        if (clave == "sinlauncher") return {idioma::traducir("Sin launcher"), std::string(f.color)};
        return {std::string(f.nombre), std::string(f.color)};
    }
    return {std::string(clave), std::string(kGris)};
}

std::vector<potato_ui::JuegoPotato> juegos_potato(const std::vector<biblioteca::Juego>& juegos, const horas::Mapa& horas) {
    std::vector<potato_ui::JuegoPotato> r;
    for (const auto& j : juegos) {
        if (!j.instalado) continue;
        potato_ui::JuegoPotato g;
        g.id = j.id;
        g.nombre = j.nombre;
        g.tienda = biblioteca::nombre_tienda(j.tienda);
        auto t = color_tienda(g.tienda);
        g.tienda_nombre = std::move(t.nombre);
        g.color = std::move(t.color);
        g.ultima_vez = j.ultima_vez;
        // With both dates the later one stays: 1000 in the library and 1500 in the record give
        // 1500. A game without a date takes the record's, and one without a record keeps what the
        // library had, even if that is nothing.
        if (auto it = horas.find(j.id); it != horas.end())
            g.ultima_vez = g.ultima_vez ? std::max(*g.ultima_vez, it->second.ultima_vez) : it->second.ultima_vez;
        r.push_back(std::move(g));
    }
    return r;
}

std::int32_t porcentaje(float avance) {
    // Not-a-number is caught first: comparisons with it are false, so clamping would let it
    // through to the rounding, which has no usable result for it.
    const float a = std::isnan(avance) ? 0.0f : std::clamp(avance, 0.0f, 1.0f);
    // Rounding half the percentage and doubling it leaves even numbers: 0.333 gives 16.65, then
    // 17, then 34; 0.995 gives 49.75, then 50, then 100.
    return static_cast<std::int32_t>(std::lround(a * 50.0f)) * 2;
}

Modo::Modo(std::shared_ptr<Estado> estado) : e_(std::move(estado)) {
    // Refused here so that the methods can use e_ without checking it.
    if (!e_) throw std::logic_error("potato: falta su estado");
}

void Modo::conectar(Vecinos v) {
    // The weak neighbours are tested for being alive at this moment; their users lock them again
    // later and cope with one that has gone since.
    if (!v.shell || !v.hilos || !v.biblioteca || !v.horas || v.juegos.expired() || !v.sesiones || !v.graficos || !v.configuracion ||
        v.bench_parar.expired() || v.prueba_en_curso.expired() || !v.copias_pendientes)
        throw std::logic_error("potato: falta un vecino");
    // Stored after the checks, so a refused set leaves the previous neighbours in place.
    v_ = std::make_shared<const Vecinos>(std::move(v));
}

// ---- the interface process ------------------------------------------------------------------

void Modo::abrir_interfaz() {
    Estado& e = *e_;
    std::shared_ptr<plataforma::Hijo> anterior;
    nucleo::Descriptor salida;
    std::uint32_t g = 0;
    {
        // The slot stays locked from this check until the new process is in it. Two callers at
        // once therefore cannot both start an interface: the second finds the first one's alive
        // and returns.
        auto proceso = e.proceso.bloquear();
        if (*proceso && (*proceso)->estado() == plataforma::Hijo::Estado::vivo) return;
        // Language and mode travel as arguments, so the flags have to be set before this method is
        // called.
        std::vector<std::string> args{"--potato-ui", "--idioma=" + idioma::codigo_actual()};
        if (e.plus.load()) args.emplace_back("--plus");
        if (e.en_bench.load()) args.emplace_back("--bench");
        if (e.temporal.load()) args.emplace_back("--temporal");
        auto c = plataforma::interlocutores()->iniciar(args);
        // A failed start has changed nothing yet: generation, input and slot still describe the
        // previous process.
        if (!c) {
            nucleo::diag("potato", "la interfaz no arranca: {}", c.mensaje());
            return;
        }
        // This mark spoke of the previous interface. Left set, it would make interfaz_cerrada
        // ignore the user closing the new one.
        e.cerrada_por_principal.store(false);
        // fetch_add answers the old value: a counter at 4 makes this generation 5, and a reader
        // still holding 4 stops acting on the shared state.
        g = e.generacion.fetch_add(1) + 1;
        {
            auto entrada = e.entrada.bloquear();
            entrada->fd = std::move(c->entrada);
            // Stays closed until primeros_mensajes has written the initial state, so no other
            // message can reach the interface ahead of it. What enviar drops meanwhile is covered
            // there by reading the current state.
            entrada->abierta = false;
        }
        // The old process is only taken out here and ended after the lock is released, so its
        // grace time does not hold up others who need the slot.
        anterior = std::exchange(*proceso, std::move(c->hijo));
        salida = std::move(c->salida);
    }
    // The one it replaces has left already; it is reaped here, never left behind as a zombie.
    if (anterior) anterior->terminar(e.tiempos.gracia);
    // The thread shares ownership of this object, which therefore outlives the reader.
    auto yo = shared_from_this();
    // Through a shared pointer the lambda stays copyable and can still move the descriptor out
    // when the thread runs.
    auto tubo = std::make_shared<nucleo::Descriptor>(std::move(salida));
    if (!v_->hilos->arrancar("potato_ordenes", [yo, tubo, g](std::stop_token parada) {
            yo->leer_ordenes(std::move(*tubo), g, parada);
        })) {
        // Nobody would read it nor hear it go: it is ended now, as if it had never started.
        nucleo::diag("potato", "sin hilo para las órdenes de la interfaz: se cierra");
        std::shared_ptr<plataforma::Hijo> hijo;
        {
            auto proceso = e.proceso.bloquear();
            // A newer start may have filled the slot since the lock was released; its process and
            // input are left alone.
            if (e.generacion.load() == g) {
                hijo = std::move(*proceso);
                e.entrada.bloquear()->cerrar();
            }
        }
        if (hijo) hijo->terminar(e.tiempos.gracia);
    }
}

void Modo::enviar(const Json& mensaje) {
    // Built before locking, so the lock covers just the check and the write, and lines from
    // different threads do not mix.
    const std::string texto = potato_ui::linea(mensaje);
    auto entrada = e_->entrada.bloquear();
    if (!entrada->abierta) return;
    // An interface that has gone makes the write fail (EPIPE): the message is lost, nothing more.
    (void)nucleo::escribir_todo(entrada->fd.get(), texto);
}

void Modo::enviar_juegos(const std::vector<biblioteca::Juego>& juegos) {
    // Copied under its lock and used outside it. If the lock is poisoned the map stays empty and
    // the list goes out with the library's own dates.
    horas::Mapa mapa;
    {
        auto g = v_->horas->mapa.bloquear();
        if (!g.envenenado()) mapa = *g;
    }
    enviar(potato_ui::mensaje_juegos(juegos_potato(juegos, mapa)));
}

void Modo::avisar_jugando(const std::vector<std::string>& ids) {
    if (e_->activo.load()) enviar(potato_ui::mensaje_jugando(ids));
}

// The text is kept even when no interface is open; the next one gets it among its first messages,
// unless it starts for a benchmark.
void Modo::avisar_version(const std::string& version) {
    // Sent while the text is held, so an interface starting meanwhile gets it exactly once.
    auto v = e_->version_nueva.bloquear();
    *v = version;
    enviar(potato_ui::mensaje_version(version));
}

void Modo::avisar_bench(const std::string& fase, float avance) {
    if (!e_->en_bench.load()) return;
    // The step is turned back into a fraction for sending, so 0.333 and 0.34 both go out as 0.34
    // and count as the same step.
    const std::int32_t p = porcentaje(avance);
    const std::string texto = potato_ui::linea(potato_ui::mensaje_bench({fase, static_cast<float>(p) / 100.0f}));
    // The step is recorded and sent under the input's lock, as a new interface's first messages
    // read it: each step reaches it once, in them or after them.
    auto entrada = e_->entrada.bloquear();
    {
        auto a = e_->avance.bloquear();
        if (a->fase == fase && a->porcentaje == p) return;
        // Recorded even while the input is closed: primeros_mensajes takes the latest step from
        // here.
        a->fase = fase;
        a->porcentaje = p;
    }
    if (entrada->abierta) (void)nucleo::escribir_todo(entrada->fd.get(), texto);
}

// Gathers the current state into one text and writes it under the input's lock. Other senders wait
// for that lock, so their lines come after these.
void Modo::primeros_mensajes(std::uint32_t g) {
    Estado& e = *e_;
    // The version's lock comes before the input's, as where a new version is sent; what else is
    // read here is never held by anyone waiting for the input.
    auto version = e.version_nueva.bloquear();
    auto entrada = e.entrada.bloquear();
    // A newer start or an input already closed means there is no one here to greet, and the input
    // must not be marked open.
    if (e.generacion.load() != g || !entrada->fd.valido()) return;
    std::string lineas;
    if (e.en_bench.load()) {
        // A benchmark's interface gets its progress and nothing else; a run with no phase recorded
        // yet sends nothing.
        const Avance a = *e.avance.bloquear();
        if (!a.fase.empty()) lineas += potato_ui::linea(potato_ui::mensaje_bench({a.fase, static_cast<float>(a.porcentaje) / 100.0f}));
    } else {
        if (*version) lineas += potato_ui::linea(potato_ui::mensaje_version(**version));
        // Games are copied out so the library's lock is not held while the message is built. No
        // value means the lock was poisoned.
        std::optional<std::vector<biblioteca::Juego>> juegos;
        {
            auto b = v_->biblioteca->mapa().bloquear();
            if (!b.envenenado()) {
                juegos.emplace();
                for (const auto& [_, j] : *b) juegos->push_back(j);
            }
        }
        // A poisoned library and an empty one both send no list, whereas a library with games but
        // none installed sends an empty list.
        if (juegos && !juegos->empty()) {
            horas::Mapa mapa;
            {
                auto h = v_->horas->mapa.bloquear();
                if (!h.envenenado()) mapa = *h;
            }
            lineas += potato_ui::linea(potato_ui::mensaje_juegos(juegos_potato(*juegos, mapa)));
        }
        std::vector<std::string> abiertos;
        {
            auto j = v_->sesiones->juegos_en_marcha.bloquear();
            if (!j.envenenado()) abiertos = *j;
        }
        if (!abiertos.empty() && e.activo.load()) lineas += potato_ui::linea(potato_ui::mensaje_jugando(abiertos));
    }
    // Opened even when there was nothing to say, since enviar drops its messages until this is
    // set.
    entrada->abierta = true;
    (void)nucleo::escribir_todo(entrada->fd.get(), lineas);
}

void Modo::leer_ordenes(nucleo::Descriptor salida, std::uint32_t generacion, std::stop_token parada) {
    primeros_mensajes(generacion);
    {
        // This scope ends the line reader before the descriptor is closed, because it polls and
        // reads the descriptor without owning it.
        potato_ui::LectorLineas lector(salida.get(), potato_ui::kMaxLinea, parada);
        std::string linea;
        // Text that is not a JSON object is skipped and reading goes on, but an invalid line ends
        // the loop just as the end of the stream does.
        while (lector.siguiente(linea) == potato_ui::LectorLineas::Leida::linea)
            if (auto o = potato_ui::leer_orden(linea)) atender(*o);
    }
    salida.cerrar();
    // The application is ending: what follows belongs to a user closing the interface.
    if (parada.stop_requested()) return;
    interfaz_cerrada(generacion, parada);
}

void Modo::atender(const potato_ui::Orden& o) {
    // Runs on the reader's thread, so further orders wait until this one is done. One order may
    // carry several fields, handled in this sequence.
    Estado& e = *e_;
    if (o.lanzar) {
        // Only an id of the library launches anything: the channel never names a program.
        std::optional<biblioteca::Juego> juego;
        {
            // The game is copied so the library is not locked during the launch. An unknown id is
            // dropped without an answer.
            auto g = v_->biblioteca->mapa().bloquear();
            if (!g.envenenado())
                if (auto it = g->find(*o.lanzar); it != g->end()) juego = it->second;
        }
        if (juego)
            if (auto r = lanzar_juego(*juego); !r) enviar(potato_ui::mensaje_error(fmt::format("{}: {}", juego->nombre, r.mensaje())));
    }
    if (o.bench_cancelar) cancelar_bench();
    if (o.salir) {
        // A temporary session ends within this process; a lasting one needs a restart into normal
        // mode.
        if (e.temporal.load()) cerrar_temporal();
        else volver_normal(0);
    }
}

// A closed output does not prove that the process has ended, so this waits for its exit code a
// limited number of times and then decides what the closing means.
void Modo::interfaz_cerrada(std::uint32_t g, std::stop_token parada) {
    Estado& e = *e_;
    std::optional<int> codigo;
    // When the attempts run out the code stays empty, which differs from kSinVentana, and the
    // closing is treated as the user's.
    for (int i = 0; i < e.tiempos.sondeos && e.generacion.load() == g; ++i) {
        std::shared_ptr<plataforma::Hijo> hijo;
        {
            auto proceso = e.proceso.bloquear();
            // An empty slot means another method has taken the process out to end it.
            if (!*proceso) break;
            if ((*proceso)->estado() != plataforma::Hijo::Estado::vivo) {
                codigo = (*proceso)->codigo_salida();
                proceso->reset();
                break;
            }
            // This copy keeps the process object alive during the waits below, which run without
            // the lock.
            hijo = *proceso;
        }
        // An interface whose output closed is most often on its way out, a moment behind: that
        // end is an event, waited for once without holding the slot.
        if (i == 0 && hijo->esperar_fin(e.tiempos.saliendo)) continue;
        if (!nucleo::reloj::esperar(parada, e.tiempos.sondeo)) return;
    }
    // From here the input and the flags belong to a newer interface, which this closing must not
    // touch.
    if (e.generacion.load() != g) return;
    e.entrada.bloquear()->cerrar();
    if (e.cerrada_por_principal.load()) return;
    // The first flag set decides: a benchmark goes before a temporary session, and a restart under
    // way leaves the quitting to volver_normal.
    if (e.en_bench.load()) {
        // Closing the benchmark's window is its cancel; a window that could not be opened is no
        // choice of the user's: the run goes on, shown in the main window again.
        if (codigo == potato_ui::kSinVentana) devolver_pantalla();
        else cancelar_bench();
    } else if (e.temporal.load()) {
        cerrar_temporal();
    } else if (e.reiniciando.load()) {
    } else if (!configuracion::leer_general(*v_->configuracion).bandeja) {
        // Without the tray setting the application quits along with its interface; with it, the
        // process goes on with no interface open.
        v_->shell->salir(0);
    }
}

void Modo::terminar_interfaz(bool por_principal) {
    std::shared_ptr<plataforma::Hijo> hijo;
    {
        // Of two callers, one gets the process and the other an empty slot. The mark is set before
        // the lock is released, so a reader that finds the slot empty also finds the mark.
        auto proceso = e_->proceso.bloquear();
        hijo = std::move(*proceso);
        if (hijo && por_principal) e_->cerrada_por_principal.store(true);
    }
    if (hijo) hijo->terminar(e_->tiempos.gracia);
}

// ---- what the orders and the other areas end in -----------------------------------------------

nucleo::Resultado<void> Modo::lanzar_juego(const biblioteca::Juego& juego) {
    // If the owner of these neighbours has gone, the launch fails with a translated text, which
    // atender sends to the interface.
    const auto juegos = v_->juegos.lock();
    if (!juegos) return nucleo::fallo(idioma::traducir("La tarea se interrumpió"));
    auto r = biblioteca::iniciar_juego(*juegos, nucleo::carpeta_datos(), juego);
    // After a failure the settings are given back only when the check clearly says the game is not
    // running; no answer leaves them as they are.
    if (r) return r;
    // A game that did not start gets the settings it had before its profile was put in.
    if (auto corre = biblioteca::juego_en_ejecucion(*juegos, juego.id); corre && !*corre)
        v_->graficos->devolver_ajustes_graficos(juego.id);
    return r;
}

bool Modo::hay_juego() {
    auto g = v_->sesiones->juegos_en_marcha.bloquear();
    // A poisoned list counts as no game running.
    return !g.envenenado() && !g->empty();
}

bool Modo::libre() {
    // A flag whose owner has gone counts as no test running.
    const auto prueba = v_->prueba_en_curso.lock();
    return !hay_juego() && !(prueba && prueba->load());
}

void Modo::cancelar_bench() {
    if (auto parar = v_->bench_parar.lock()) parar->store(true);
}

std::string Modo::plus_hasta_cerrar() { return *v_->sesiones->modo_de_vuelta.bloquear(); }

void Modo::volver_normal(int modo) {
    Estado& e = *e_;
    // Also keeps the index into kArgumentosModo within its three entries.
    if (modo < 0 || modo > 2) return;
    // Raised before the interface is ended, so that its closing in a lasting session is not taken
    // for the user quitting.
    e.reiniciando.store(true);
    v_->shell->guardar_ventanas();
    sesiones::Inicios inicios = *v_->sesiones->inicios_en_curso.bloquear();
    const auto datos = nucleo::carpeta_datos();
    // The marker matters when a game keeps running across the restart; otherwise none is written.
    if (datos && !inicios.empty() && hay_juego()) {
        Reinicio r;
        for (const auto& [id, inicio] : inicios) r.inicios[id] = static_cast<std::int64_t>(inicio);
        // Mode 0 hands over no way back, mode 1 the wish to return to normal, and mode 2 that wish
        // and the kept mode's text.
        r.volver_normal = modo != 0 && v_->sesiones->volver_a_normal.load();
        r.plus_hasta_cerrar = modo == 2 ? plus_hasta_cerrar() : std::string();
        r.escrito = std::max<std::int64_t>(0, nucleo::reloj::segundos_utc());
        // A marker that cannot be written does not stop the restart; the next process just starts
        // without these facts.
        if (auto w = escribir_reinicio(*datos, r); !w) nucleo::diag("potato", "{} sin escribir: {}", kArchivoReinicio, w.mensaje());
    }
    auto procesos = plataforma::procesos();
    // Begins as a failure, so an unknown executable path takes the same recovery below as a
    // process that would not start.
    nucleo::Resultado<plataforma::Pid> iniciado = nucleo::fallo("");
    if (auto programa = procesos->ejecutable_actual()) {
        plataforma::Orden orden;
        orden.programa = *programa;
        orden.argumentos = {kArgumentosModo[modo], "--reinicio", "--padre=" + std::to_string(procesos->actual())};
        orden.separado = true;
        iniciado = procesos->iniciar(orden);
    }
    if (iniciado) {
        // Nothing is shut down until the new process exists, which is why a failed start can still
        // be undone.
        terminar_interfaz(false);
        v_->shell->salir(0);
        return;
    }
    // Lowered so that closing the interface counts as the user's choice again. The marker goes
    // too, or another start within 120 seconds would take it up.
    e.reiniciando.store(false);
    if (datos) {
        std::error_code ec;
        fs::remove(*datos / kArchivoReinicio, ec);
    }
    v_->shell->anotar_vuelta("no se ha podido reiniciar Kestrun");
    enviar(potato_ui::mensaje_error(idioma::traducir("No se ha podido reiniciar Kestrun")));
}

void Modo::cerrar_temporal() {
    Estado& e = *e_;
    // The exchange lets the ending happen once, although both an order and the interface's closing
    // can ask for it.
    if (!e.temporal.exchange(false)) return;
    e.activo.store(false);
    // Lowered only for a session restored from a marker, where iniciar had raised it;
    // entrar_temporal leaves this flag alone.
    if (e.sesion_restaurada.exchange(false)) e.quieto.store(false);
    terminar_interfaz(true);
    v_->shell->volver_interfaz();
}

bool Modo::extra_activo(std::string_view extra) {
    if (!e_->plus.load()) return true;
    auto l = e_->extras_elegidos.bloquear();
    auto hay = [&](std::string_view n) { return std::find(l->begin(), l->end(), n) != l->end(); };
    // Copies bring play time with them: with just "copias" chosen, "horas" and "copias" are active
    // and "hud" is not.
    return hay(extra) || (extra == "horas" && hay("copias"));
}

// ---- start-up and the session watcher -------------------------------------------------------

void Modo::iniciar(bool plus, std::vector<std::string> extras) {
    // Sets flags and starts nothing. It has to run before aplicar_reinicio, which reads them to
    // choose the way back.
    Estado& e = *e_;
    *e.extras_elegidos.bloquear() = std::move(extras);
    e.plus.store(plus);
    e.quieto.store(true);
    e.activo.store(true);
    // The watcher reads the same facts under its own names.
    v_->sesiones->en_potato_plus.store(plus);
    v_->sesiones->en_potato.store(true);
}

void Modo::aplicar_reinicio(const Reinicio& r) {
    Estado& e = *e_;
    {
        auto g = v_->sesiones->inicios_traspasados.bloquear();
        // A negative mark is skipped, as the unsigned conversion would turn -1 into the largest
        // 64-bit number.
        for (const auto& [id, inicio] : r.inicios)
            if (inicio >= 0) (*g)[id] = static_cast<std::uint64_t>(inicio);
    }
    if (e.plus.load() && r.plus_hasta_cerrar && !r.plus_hasta_cerrar->empty()) {
        *v_->sesiones->modo_de_vuelta.bloquear() = *r.plus_hasta_cerrar;
    } else if (r.volver_normal && e.activo.load() && !e.plus.load()) {
        // Turns the lasting mode set by iniciar into a temporary session, so leaving it brings
        // back the main window instead of a restart.
        e.temporal.store(true);
        e.sesion_restaurada.store(true);
        v_->sesiones->potato_por_juego.store(true);
        v_->shell->mostrar_al_volver(true);
    }
}

bool Modo::hay_plus_hasta_cerrar() { return e_->plus.load() && !plus_hasta_cerrar().empty(); }

bool Modo::hace_falta_vigilar() {
    // Watching can be spared only in an active POTATO MODE+ with no way back kept and none of the
    // extras below. In plain potato mode extra_activo already says yes to the first.
    if (!e_->activo.load()) return true;
    if (!plus_hasta_cerrar().empty()) return true;
    for (const char* extra : {"horas", "copias", "hud", "mirilla", "replay", "discord"})
        if (extra_activo(extra)) return true;
    return false;
}

void Modo::volver_a_potato() {
    e_->activo.store(true);
    // Cleared before the interface is opened, which would otherwise be started with --temporal.
    e_->temporal.store(false);
    v_->sesiones->en_potato.store(true);
    abrir_interfaz();
}

void Modo::entrar_temporal(bool visible) {
    Estado& e = *e_;
    // A mode already active is not turned into a temporary one.
    if (e.activo.load()) return;
    v_->shell->mostrar_al_volver(visible);
    // Set before activo, so a thread that sees the mode active also sees that it is temporary.
    e.temporal.store(true);
    e.activo.store(true);
}

void Modo::iniciar_vuelta_de_plus() {
    if (!e_->plus.load() || plus_hasta_cerrar().empty()) return;
    auto yo = shared_from_this();
    if (!v_->hilos->arrancar("potato_vuelta_plus", [yo](std::stop_token parada) { yo->hilo_volver_de_plus(parada); }))
        nucleo::diag("potato", "sin hilo para volver de POTATO MODE+");
}

void Modo::hilo_volver_de_plus(std::stop_token parada) {
    const Tiempos& t = e_->tiempos;
    // Another game or a test begun during this wait keeps the mode: the thread ends without
    // restarting.
    if (!nucleo::reloj::esperar(parada, t.vuelta_plus) || !libre()) return;
    // The save copies that follow the game get their time, up to a limit.
    const auto desde = nucleo::reloj::monotono();
    while (v_->copias_pendientes->load() != 0 && nucleo::reloj::monotono() - desde < t.espera_copias)
        if (!nucleo::reloj::esperar(parada, t.paso_copias)) return;
    // Asked again, since a game may have started while the copies were awaited.
    if (!libre()) return;
    // A kept "potato" restarts into mode 1, any other text into normal mode.
    volver_normal(plus_hasta_cerrar() == "potato" ? 1 : 0);
}

// ---- a lab run with the main window closed --------------------------------------------------

bool Modo::puede_tomar_pantalla() { return !e_->activo.load() && v_->shell->existe_principal(); }

void Modo::tomar_pantalla() {
    Estado& e = *e_;
    // The flags and the cleared progress come before abrir_interfaz: the start reads the flag for
    // its arguments, and the first messages must not show an earlier run's step.
    e.en_bench.store(true);
    e.activo.store(true);
    *e.avance.bloquear() = Avance{};
    // The earlier value is kept for devolver_pantalla, so a session that was quiet before the run
    // stays quiet after it.
    e.quieto_antes_de_bench = e.quieto.exchange(true);
    // Saved while the main window still exists.
    v_->shell->guardar_ventanas();
    v_->shell->quitar_principal();
    abrir_interfaz();
}

void Modo::devolver_pantalla() {
    Estado& e = *e_;
    // Lets one caller give the screen back; a second finds the flag down and leaves the windows
    // alone.
    if (!e.en_bench.exchange(false)) return;
    e.activo.store(false);
    e.quieto.store(e.quieto_antes_de_bench);
    terminar_interfaz(true);
    v_->shell->reabrir_principal();
}

// ---- shutdown -----------------------------------------------------------------------------------

void Modo::cerrar() {
    if (!v_) return;
    // Its input closed first: the interface hears the end and closes its window by itself.
    std::shared_ptr<plataforma::Hijo> hijo;
    {
        // Slot first, then input, as in abrir_interfaz; the opposite order elsewhere could
        // deadlock. The mark keeps the reader from treating this end as the user's.
        auto proceso = e_->proceso.bloquear();
        hijo = std::move(*proceso);
        e_->cerrada_por_principal.store(true);
        e_->entrada.bloquear()->cerrar();
    }
    if (hijo) hijo->terminar(e_->tiempos.gracia);
}

}  // namespace potato
