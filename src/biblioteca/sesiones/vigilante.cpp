/*
 * Turns the process list into play sessions, one pass at a time. iniciar reads back the sessions a
 * previous run left in en_curso.json, then pasada and esperar are meant to alternate: the wait
 * notes which game processes ended, and the next pass leaves them out. A pass matches program
 * paths against the library folders, opens and closes sessions from the resulting ids, and records
 * the finished ones through anotar_sesion. What other threads need goes into Estado under its
 * locks, while the members of Vigilante carry no lock of their own. The reactions are called only
 * when a session began or ended.
 */
#include "biblioteca/sesiones/vigilante.hpp"

#include <stdexcept>

#include <algorithm>
#include <chrono>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "supabase/informe/datos/datos.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "tiendas/exe_principal.hpp"
#include "tiendas/prefijos.hpp"

namespace sesiones {

namespace {

using namespace std::chrono_literals;

// A clock before the epoch reads as 0, since converting a negative count to unsigned would give an
// enormous time.
std::uint64_t segundos_ahora() {
    auto s = nucleo::reloj::segundos_utc();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// Subtraction that stops at zero: 160 and 100 give 60, while 100 and 160 give 0 instead of
// wrapping round.
std::uint64_t resta(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

void to_json(Json& j, const EnCurso& e) {
    j = Json::object();
    j["latido"] = e.latido;
    j["juegos"] = e.juegos;
}

void from_json(const Json& j, EnCurso& e) {
    nucleo::json::exigir_claves(j, {"latido", "juegos"});
    // Filled apart and moved in last, so a read that throws halfway leaves e as it was.
    EnCurso r;
    nucleo::json::Lector{j}("latido", r.latido)("juegos", r.juegos).fin();
    e = std::move(r);
}

// The latest published process list, or null when there is none or it is older than edad seconds.
// The limit itself still counts: a list from 100 with an edad of 10 is returned at 110 and refused
// at 111.
std::shared_ptr<const Vistos> Estado::vistos_recientes(std::uint64_t ahora, std::uint64_t edad) {
    auto g = procesos_vistos.bloquear();
    auto v = *g;
    if (!v || v->cuando + edad < ahora) return nullptr;
    return v;
}

// The copy is made before the temporary guard lets go of the lock, so callers keep a list that
// later passes don't touch.
Lista Estado::en_marcha() { return *juegos_en_marcha.bloquear(); }

// Pairs each normalized folder with its game id. Games without a folder are skipped, and a
// poisoned map gives an empty list.
horas::Carpetas carpetas_de(biblioteca::Biblioteca& b) {
    horas::Carpetas r;
    auto g = b.mapa().bloquear();
    if (g.envenenado()) return r;
    for (const auto& [id, juego] : *g)
        if (juego.carpeta && !juego.carpeta->empty()) r.emplace_back(horas::normalizar_carpeta(*juego.carpeta), id);
    return r;
}

// Does nothing while v.potato refuses recording. The two maps are locked one after the other,
// never together, and a poisoned one only loses its own part: the report entry is still written
// when the play time could not be added.
void anotar_sesion(const Vecinos& v, const std::string& id, std::uint64_t segundos, std::uint64_t fin) {
    if (!v.potato->anotar_permitido()) return;
    {
        auto g = v.horas->mapa.bloquear();
        if (!g.envenenado()) {
            horas::sumar_sesion(*g, id, segundos, fin);
            if (!v.horas->ruta.empty()) horas::guardar_horas(v.horas->ruta, *g);
        }
    }
    // Stays empty when the game has left the library; the entry then carries only its id.
    std::string nombre;
    {
        auto g = v.biblioteca->mapa().bloquear();
        if (!g.envenenado())
            if (auto it = g->find(id); it != g->end()) nombre = it->second.nombre;
    }
    if (v.carpeta_datos) informe::anotar_jugada(*v.carpeta_datos / informe::kArchivo, {id, nombre, fin, segundos});
}

// Compares the folders as the library spells them first, and normalizes only after a difference. A
// poisoned map leaves both new lists empty, so folders known until then count as removed.
bool Vigilante::actualizar_carpetas() {
    horas::Carpetas nuevas;
    std::vector<std::pair<std::string, std::string>> fuente;
    {
        auto g = v_.biblioteca->mapa().bloquear();
        if (!g.envenenado()) {
            // The library seldom changes between passes: walking it beside what was read last
            // time tells so without copying a thing.
            std::size_t i = 0;
            bool igual = true;
            for (const auto& [id, juego] : *g) {
                if (!juego.carpeta || juego.carpeta->empty()) continue;
                if (i >= fuente_.size() || fuente_[i].first != id || fuente_[i].second != *juego.carpeta) {
                    igual = false;
                    break;
                }
                ++i;
            }
            // The size check catches games gone from the end: with three folders remembered and
            // two left that match, i stops at 2 and the lists are rebuilt.
            if (igual && i == fuente_.size()) return false;
            for (const auto& [id, juego] : *g) {
                if (!juego.carpeta || juego.carpeta->empty()) continue;
                fuente.emplace_back(id, *juego.carpeta);
                nuevas.emplace_back(horas::normalizar_carpeta(*juego.carpeta), id);
            }
        }
    }
    fuente_ = std::move(fuente);
    // A folder spelled differently may normalize to the same text; the classifications made with
    // it then stay valid.
    if (nuevas == carpetas_) return false;
    carpetas_ = std::move(nuevas);
    return true;
}

Vigilante::Vigilante(Vecinos v) : v_(std::move(v)) {
    if (!v_.biblioteca || !v_.horas || !v_.estado || !v_.procesos || !v_.prioridad_propia || !v_.potato || !v_.hilos || !v_.reacciones || !v_.cpu)
        throw std::logic_error("the session watcher needs every neighbour");
    procesos_ = v_.procesos;
    if (v_.carpeta_datos) ruta_en_curso_ = *v_.carpeta_datos / kEnCurso;
}

// The restored sessions go two ways: their starts into inicios_traspasados, where a pass picks
// them up if the game still runs, and the whole record into restauradas_, from which a pass closes
// those that don't.
void Vigilante::iniciar() {
    if (ruta_en_curso_) {
        auto leido = nucleo::cargar_registro<EnCurso>(*ruta_en_curso_);
        if (leido.estado == nucleo::Carga::leido && !leido.valor.juegos.empty()) {
            {
                auto g = v_.estado->inicios_traspasados.bloquear();
                // A start handed over by a restart wins over the file.
                for (const auto& [id, inicio] : leido.valor.juegos) g->emplace(id, inicio);
            }
            restauradas_ = std::move(leido.valor);
        }
    }
    anterior_ = segundos_ahora();
    pasadas_ = 0;
}

void Vigilante::pasada() {
    Estado& e = *v_.estado;
    {
        // The list is taken out in one statement and the lock released with it, so the loop can
        // lock again to put back a thread that failed.
        auto pendientes = std::exchange(*e.hilos_pendientes.bloquear(), {});
        for (auto& [nombre, cuerpo] : pendientes)
            if (!v_.hilos->arrancar(nombre, cuerpo)) {
                nucleo::diag("sesiones", "no se pudo crear el hilo {}; se reintenta en la siguiente pasada", nombre);
                e.hilos_pendientes.bloquear()->emplace_back(nombre, std::move(cuerpo));
            }
    }
    // Counted from the start of the pass, so the time the pass takes comes out of the wait.
    siguiente_ = nucleo::reloj::monotono() + kEntrePasadas;
    // 1. Time away (sleep, a held-up thread) is not play.
    const std::uint64_t ahora = segundos_ahora();
    if (ahora > anterior_ + 60 && !sesiones_.empty()) {
        // The starts move forward by the gap less 5 seconds, about one normal interval. With the
        // last pass at 1000, this one at 1300 and a start at 900, the start becomes 1195: the
        // session keeps its 100 seconds from before and gains 5.
        const std::uint64_t hueco = ahora - anterior_;
        for (auto& [id, inicio] : sesiones_) inicio = std::min(ahora, inicio + (hueco - 5));
    }

    // 2, 3. The process list, published; finished processes no longer listed are forgotten.
    auto vistos = std::make_shared<Vistos>();
    vistos->procesos = procesos_->listar_ejecutables();
    vistos->cuando = ahora;
    // A sorted list, not a tree: one allocation a pass whatever the number of processes.
    listados_.clear();
    for (const auto& p : vistos->procesos) listados_.push_back({p.pid, p.inicio});
    // The binary search and std::includes below both rely on this order. Identity is pid plus
    // start, so a pid reused with another start is another process.
    std::sort(listados_.begin(), listados_.end());
    auto listado = [&](const plataforma::Identidad& i) { return std::binary_search(listados_.begin(), listados_.end(), i); };
    *e.procesos_vistos.bloquear() = vistos;
    // Processes that only ended teach nothing new.
    if (!std::includes(anteriores_.begin(), anteriores_.end(), listados_.begin(), listados_.end()))
        e.procesos_nuevos.despertar();
    anteriores_.assign(listados_.begin(), listados_.end());
    std::erase_if(terminados_, [&](const plataforma::Identidad& t) { return !listado(t); });

    // 4, 5. Which library games run.
    if (actualizar_carpetas()) clasificados_.clear();
    const horas::Carpetas& carpetas = carpetas_;
    std::erase_if(clasificados_, [&](const auto& par) { return !listado(par.first); });
    std::set<std::string> corriendo;
    de_juegos_.clear();
    for (const auto& p : vistos->procesos) {
        if (!p.ruta) continue;
        // The wait saw this process end although the list still shows it; counting it would keep
        // its session open.
        if (terminados_.count({p.pid, p.inicio})) continue;
        auto [it, nuevo] = clasificados_.try_emplace({p.pid, p.inicio});
        if (nuevo || it->second.ruta != *p.ruta) {
            const std::string ruta = p.ruta->string();
            // An empty juego is remembered too, so a process that belongs to no game is not
            // matched again on each pass. Service processes stay empty without being matched at
            // all.
            it->second = Clasificado{*p.ruta, std::nullopt};
            if (!tiendas::es_proceso_de_servicio(ruta)) it->second.juego = horas::juego_de_ruta(ruta, carpetas);
        }
        if (!it->second.juego) continue;
        const horas::Coincidencia* c = &*it->second.juego;
        // The set spares locking and searching the table again for a pair already handled. The
        // table keeps at most 8 programs a game, so a ninth is not stored.
        if (exes_anotados_.insert({c->id, c->resto}).second) {
            auto g = v_.horas->mapa.bloquear();
            if (!g.envenenado()) {
                auto& r = (*g)[c->id];
                if (r.exes.size() < 8 && std::find(r.exes.begin(), r.exes.end(), c->resto) == r.exes.end()) {
                    r.exes.push_back(c->resto);
                    if (!v_.horas->ruta.empty()) horas::guardar_horas(v_.horas->ruta, *g);
                }
            }
        }
        exes_[c->id].insert(c->resto);
        // The first prefix named stands for the session, and a process without one doesn't clear
        // it. The lookup creates the entry even when there is no prefix, which the end of the
        // session reads as a run on the host.
        if (auto& visto = prefijos_[c->id]; p.prefijo && !visto) visto = p.prefijo;
        corriendo.insert(c->id);
        de_juegos_.push_back({p.pid, p.inicio});
    }

    // 6.
    if (!carpetas.empty()) {
        auto g = e.abiertos_al_arrancar.bloquear();
        // Set once, on the first pass that has folders to match; from then on the passes only take
        // ids out as games close.
        if (!*g) *g = corriendo;
    }

    // 7. Sessions found in en_curso.json: those whose game no longer runs end at the heartbeat.
    ++pasadas_;
    bool restauradas_atendidas = false;
    // With no folders yet, a running game would look closed, so passes 1 to 12 wait for the
    // library, about a minute. The 13th settles the sessions anyway.
    if (restauradas_ && !(carpetas.empty() && pasadas_ < 13)) {
        for (const auto& [id, inicio] : restauradas_->juegos) {
            if (corriendo.count(id)) continue;
            // Otherwise the next launch of this game would take up the old start.
            e.inicios_traspasados.bloquear()->erase(id);
            // The heartbeat is the last moment the game was known to run: a start at 400 and a
            // heartbeat at 1000 credit 600 seconds, however much later this pass comes.
            const std::uint64_t segundos = resta(restauradas_->latido, inicio);
            if (segundos >= kMinimo) anotar_sesion(v_, id, segundos, restauradas_->latido);
        }
        restauradas_.reset();
        restauradas_atendidas = true;
    }

    // 8. New sessions.
    bool cambio = false;
    for (const auto& id : corriendo) {
        if (sesiones_.count(id)) continue;
        std::uint64_t inicio = ahora;
        {
            auto g = e.inicios_traspasados.bloquear();
            if (auto it = g->find(id); it != g->end()) {
                // A handed-over start later than now is brought back to now, and it is used once.
                inicio = std::min(ahora, it->second);
                g->erase(it);
            }
        }
        sesiones_[id] = inicio;
        cambio = true;
    }

    // The prefix a running game's own process names is where its saves and settings are, also
    // once it has closed.
    if (v_.carpeta_datos)
        for (const auto& id : corriendo)
            if (const auto& p = prefijos_[id]; p) {
                // Remembering what was last kept avoids writing the same prefix on each pass.
                auto [it, nuevo] = prefijos_anotados_.try_emplace(id, p);
                if (!nuevo && it->second == p) continue;
                it->second = p;
                tiendas::prefijos::anotar_visto(*v_.carpeta_datos, id, p);
            }

    // 9. Ended sessions.
    std::vector<Terminada> terminadas;
    std::optional<Terminada> corta;
    // Collected first, because the loop below erases from sesiones_.
    std::vector<std::string> acabadas;
    for (const auto& [id, inicio] : sesiones_)
        if (!corriendo.count(id)) acabadas.push_back(id);
    for (const auto& id : acabadas) {
        cambio = true;
        {
            auto g = e.abiertos_al_arrancar.bloquear();
            if (*g) (*g)->erase(id);
        }
        const std::uint64_t inicio = sesiones_[id];
        sesiones_.erase(id);
        // A whole session on the host: a prefix kept from an earlier one no longer holds.
        if (auto pf = prefijos_.extract(id); v_.carpeta_datos && (!pf || !pf.mapped())) {
            tiendas::prefijos::anotar_visto(*v_.carpeta_datos, id, std::nullopt);
            prefijos_anotados_.erase(id);
        }
        auto nodo = exes_.extract(id);
        std::vector<std::string> exes;
        if (nodo) exes.assign(nodo.mapped().begin(), nodo.mapped().end());
        (*e.exes_de_cerrados.bloquear())[id] = std::move(exes);
        const std::uint64_t fin = segundos_ahora();
        const std::uint64_t segundos = resta(fin, inicio);
        // 59 seconds end up in corta and 60 are recorded. When several short ones end in the same
        // pass, the last replaces the others.
        if (segundos < kMinimo) {
            corta = Terminada{id, segundos};
            continue;
        }
        anotar_sesion(v_, id, segundos, fin);
        terminadas.emplace_back(id, segundos);
    }

    // 10 to 12. Publish and react.
    if (cambio) {
        *e.inicios_en_curso.bloquear() = sesiones_;
        Cambio c;
        for (const auto& [id, _] : sesiones_) c.ahora.push_back(id);
        // Copied before the next line moves the list away.
        if (!terminadas.empty()) c.ultima = terminadas.back();
        c.terminadas = std::move(terminadas);
        c.corta = std::move(corta);
        v_.prioridad_propia->prioridad_propia(!c.ahora.empty());
        *e.juegos_para_prioridad.bloquear() = c.ahora;
        {
            auto g = e.juegos_en_marcha.bloquear();
            // The exchange gives as antes exactly the list that was published until now. The guard
            // is released before the reactions run, so they can lock the list themselves and find
            // it up to date.
            c.antes = std::exchange(*g, c.ahora);
        }
        v_.reacciones->cambio(c);
    }
    // Started on the first pass with a game; a thread that could not be created is asked for
    // again on the next pass rather than ending the watcher.
    if (!sesiones_.empty() && !prioridad_arrancada_) {
        VecinosPrioridad vp{v_.biblioteca, v_.estado, v_.procesos, v_.cpu};
        prioridad_arrancada_ =
            v_.hilos->arrancar("prioridad", [vp](std::stop_token parada) { vigilar_prioridad(parada, vp); });
        if (!prioridad_arrancada_) nucleo::diag("sesiones", "no se pudo crear el hilo de prioridad; se reintenta");
    }

    // 13. en_curso.json.
    if (ruta_en_curso_ && !restauradas_ &&
        (cambio || restauradas_atendidas || (!sesiones_.empty() && ahora >= ultimo_guardado_ + 60))) {
        // Not reached while restored sessions wait to be settled, since overwriting the file would
        // lose them. Otherwise it is written on a change, after settling, and about once a minute
        // as a heartbeat, which limits the play time a crash can lose.
        if (!sesiones_.empty()) {
            EnCurso ec{ahora, sesiones_};
            if (auto r = nucleo::guardar_registro(*ruta_en_curso_, ec, nucleo::json::Formato::compacto); !r)
                nucleo::diag("sesiones", "{}", r.mensaje());
        } else {
            std::error_code ec;
            // With no sessions the file goes, so the next start restores nothing. This overload
            // reports a failure through ec instead of throwing.
            fs::remove(*ruta_en_curso_, ec);
        }
        ultimo_guardado_ = ahora;
    }
    anterior_ = ahora;
}

bool Vigilante::esperar(std::stop_token parada) {
    // In slices, so a stop is heard within a quarter of a second while games run: the system's
    // process table cannot hear it. The slices end on the clock, so a test moves them on.
    while (!parada.stop_requested()) {
        const auto ahora = nucleo::reloj::monotono();
        if (ahora >= siguiente_) break;
        // Rounded up so that 0.4 ms left waits 1 ms; rounding down would give 0 and spin until the
        // deadline.
        const auto tramo = std::min<std::chrono::milliseconds>(
            250ms, std::chrono::ceil<std::chrono::milliseconds>(siguiente_ - ahora));
        auto r = procesos_->esperar_alguno(de_juegos_, tramo, parada);
        if (r.abiertos == 0) return nucleo::reloj::esperar(parada, kEntrePasadas);
        if (r.terminados.empty()) continue;
        // The wait reports bare pids; they are turned back into full identities so that a later
        // process with the same pid but another start is not ignored.
        for (auto pid : r.terminados)
            for (const auto& p : de_juegos_)
                if (p.pid == pid) terminados_.insert(p);
        break;
    }
    return !parada.stop_requested();
}

}  // namespace sesiones
