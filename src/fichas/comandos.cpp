/*
 * Answers the page's two requirements commands: niveles grades every dated entry of the
 * requirements cache against this PC, and detalle gives the full comparison of one game. conectar
 * puts both on the dispatcher, and the two handlers share one Vecinos, which lives as long as
 * either of them does.
 */
#include "fichas/capacidades.hpp"

#include <stdexcept>

#include "fichas/modelos/puntuar.hpp"
#include "nucleo/json.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace requisitos {

// The hardware is read and scored once, before the loop, so all games are judged by the same
// profile. An entry whose fecha is 0 gets no key in the result.
Json niveles(Vecinos& v) {
    Json r = Json::object();
    auto hw = v.equipo->leer_hw();
    if (!hw) return r;
    comunidad::PerfilEquipo perfil;
    perfil.gpu = v.comparacion->puntuar_pieza(hw->gpu_modelo);
    perfil.cpu = puntuar_cpu_equipo(hw->cpu_modelo);
    perfil.ram_gb = hw->ram_gb;
    perfil.vram_gb = hw->gpu_vram_gb;
    auto g = cache_requisitos(*v.estado);
    // The map's keys are unique: appended without the object's search per key.
    for (const auto& [id, e] : g->mapa)
        if (e.fecha != 0) nucleo::json::anadir_nueva(r, id, v.comparacion->veredicto_requisitos(perfil, e));
    return r;
}

Json detalle(Vecinos& v, const std::string& id) {
    auto d = v.comparacion->comparar_requisitos(id);
    if (!d) return nullptr;
    Json r = Json::object();
    r["nivel"] = d->nivel;
    escribir_req(r, "minimo", d->minimo);
    escribir_req(r, "recomendado", d->recomendado);
    return r;
}

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    if (!v.estado) throw std::logic_error("the requirements need the cards' state");
    constexpr const char* kArea = "fichas";
    c.anotar(kArea, "equipo", v.equipo);
    c.anotar(kArea, "comparar_requisitos", v.comparacion);
    // The move leaves v's pointers empty, so it has to come after both anotar calls.
    auto compartidos = std::make_shared<Vecinos>(std::move(v));
    d.sincrono("requisitos_niveles", [compartidos](puente::Llamada&) -> nucleo::Resultado<Json> {
        return niveles(*compartidos);
    });
    d.sincrono("requisitos_detalle", [compartidos](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return detalle(*compartidos, *id);
    });
}

}  // namespace requisitos
