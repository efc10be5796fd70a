/*
 * Answers the pages' requests for play time and launch options, each registered on the dispatcher
 * as a synchronous command. The launch-option commands look the game up in the library, work on
 * the options file through opciones_lanzar and end in the same answer builder, so a page that
 * saves gets the stored state back. Both saving commands read, change and write the file under one
 * lock. The processor command then edits two lists in Estado that the priority thread also uses,
 * which is how a save reaches games already running.
 */
#include "biblioteca/sesiones/comandos.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "biblioteca/sesiones/reacciones.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"

namespace sesiones {

namespace {

using nucleo::Resultado;
using Vec = std::shared_ptr<const VecinosComandos>;

constexpr const char* kEnvenenado = "poisoned lock: another task failed inside";

// Copies the game out while the map is locked, so the callers work on their own copy and never
// hold the library during file access. An unknown id becomes a translatable failure that carries
// the id.
Resultado<biblioteca::Juego> buscar(biblioteca::Biblioteca& b, const std::string& id) {
    auto g = b.mapa().bloquear();
    if (auto it = g->find(id); it != g->end()) return it->second;
    return nucleo::fallo_traducible("No se encuentra el juego {id}", {{"id", id}});
}

bool admite(const biblioteca::Lanzador& l) {
    return std::holds_alternative<biblioteca::Ejecutable>(l) || biblioteca::id_de_steam(l).has_value();
}

}  // namespace

Resultado<Json> horas_jugadas(horas::Horas& h) {
    horas::Mapa copia;
    {
        // The lock covers only the copy; the JSON is built afterwards, so a long list does not
        // hold up whoever records play time. A poisoned lock is answered with a failure instead of
        // data that may be half changed.
        auto g = h.mapa.bloquear();
        if (g.envenenado()) return nucleo::fallo(kEnvenenado);
        copia = *g;
    }
    Json r = Json::object();
    for (const auto& [id, registro] : copia) nucleo::json::anadir_nueva(r, id, registro);
    return r;
}

// Reads the options file again instead of taking values from the caller, so after a save the
// answer shows what was really stored. A game without an entry gets an empty list and default
// processor settings.
Json respuesta_opciones(const biblioteca::Juego& juego, const std::optional<std::filesystem::path>& carpeta_datos) {
    const auto a = opciones_lanzar::leer(carpeta_datos);
    Json r = Json::object();
    r["admite"] = admite(juego.lanzador);
    auto o = a.juegos.find(juego.id);
    r["opciones"] = o == a.juegos.end() ? Json::array() : Json(o->second);
    auto c = a.cpu.find(juego.id);
    r["cpu"] = c == a.cpu.end() ? Json(opciones_lanzar::Cpu{}) : Json(c->second);
    r["hilos_pc"] = procesadores();
    r["sube"] = true;
    return r;
}

void registrar_comandos(puente::Despachador& d, Vec v) {
    // A missing neighbour stops the registration itself, so the handlers can dereference all three
    // without checking. Each handler holds its own share of `v`, which keeps them alive.
    if (!v->biblioteca || !v->horas || !v->estado) throw std::logic_error("the session commands need their state");
    d.sincrono("horas_jugadas", [v](puente::Llamada&) -> Resultado<Json> { return horas_jugadas(*v->horas); });
    // Taken once: the page that tells the player clears it.
    d.sincrono("sesion_corta", [v](puente::Llamada&) -> Resultado<Json> {
        auto g = v->estado->corta_sin_decir.bloquear();
        if (g.envenenado()) return nucleo::fallo(kEnvenenado);
        // Reading and emptying the slot happen under one lock, so two calls cannot both receive
        // the same session. The slot is emptied even when the mark on disk then makes the answer
        // null.
        auto corta = std::exchange(*g, std::nullopt);
        if (!corta || corta_ya_dicha()) return Json(nullptr);
        anotar_corta_dicha();
        return Json::array({corta->first, corta->second});
    });

    d.sincrono("opciones_lanzar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto juego = buscar(*v->biblioteca, *id);
        if (!juego) return juego.error();
        return respuesta_opciones(*juego, nucleo::carpeta_datos());
    });

    d.sincrono("opciones_lanzar_guardar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto opciones = ll.argumento<std::vector<opciones_lanzar::Opcion>>("opciones");
        if (!opciones) return opciones.error();
        auto juego = buscar(*v->biblioteca, *id);
        if (!juego) return juego.error();
        const auto limpias = opciones_lanzar::limpiar_opciones(*opciones);
        const auto datos = nucleo::carpeta_datos();
        const auto fallo = nucleo::fallo_traducible("No se pudieron guardar las opciones de lanzamiento", {});
        if (!datos) return fallo;
        {
            std::lock_guard g(nucleo::cerrojo_archivo(*datos / opciones_lanzar::kArchivo));
            // The file is read again inside the lock because it holds the options and the
            // processor settings of every game and is written whole: a copy read earlier could
            // undo another command's save.
            auto a = opciones_lanzar::leer(datos);
            if (limpias.empty()) a.juegos.erase(*id);
            else a.juegos[*id] = limpias;
            if (!opciones_lanzar::guardar(*datos, a)) return fallo;
        }
        return respuesta_opciones(*juego, datos);
    });

    d.sincrono("opciones_lanzar_cpu", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto cpu = ll.argumento<opciones_lanzar::Cpu>("cpu");
        if (!cpu) return cpu.error();
        auto juego = buscar(*v->biblioteca, *id);
        if (!juego) return juego.error();
        opciones_lanzar::Cpu nueva{opciones_lanzar::limpiar_prioridad(cpu->prioridad),
                                   opciones_lanzar::limpiar_hilos(cpu->hilos, procesadores())};
        const auto datos = nucleo::carpeta_datos();
        const auto fallo = nucleo::fallo_traducible("No se pudieron guardar la prioridad y la afinidad", {});
        if (!datos) return fallo;
        opciones_lanzar::Cpu anterior;
        {
            std::lock_guard g(nucleo::cerrojo_archivo(*datos / opciones_lanzar::kArchivo));
            auto a = opciones_lanzar::leer(datos);
            // The old settings are read under the same lock that stores the new ones, so the
            // comparison after the write sees exactly what this save replaced. Example: old
            // priority "alta" with threads {0,1}, new priority empty with {0,1}: the entry stays
            // because of its threads, and the game is queued for a reset because its priority was
            // cleared.
            if (auto it = a.cpu.find(*id); it != a.cpu.end()) anterior = it->second;
            if (nueva.prioridad.empty() && nueva.hilos.empty()) a.cpu.erase(*id);
            else a.cpu[*id] = nueva;
            // A failed write leaves before the shared lists are touched, so the priority thread is
            // not told of settings that were not stored.
            if (!opciones_lanzar::guardar(*datos, a)) return fallo;
        }
        // The priority thread applies the new settings to the running processes...
        std::erase_if(*v->estado->procesos_ajustados.bloquear(), [&](const Estado::Ajustado& x) { return x.id == *id; });
        // ...and gives back what was cleared.
        if ((!anterior.prioridad.empty() && nueva.prioridad.empty()) || (!anterior.hilos.empty() && nueva.hilos.empty()))
            v->estado->juegos_a_restablecer.bloquear()->push_back(*id);
        return respuesta_opciones(*juego, datos);
    });
}

}  // namespace sesiones
