// The stream page's commands on the streaming settings: the set-up, the chosen platforms and the
// bit-rate advice.
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "replay/calculo.hpp"
#include "replay/conectar.hpp"
#include "replay/directo_plataformas.hpp"
#include "replay/directo_preparado.hpp"

namespace replay {

namespace {

using puente::Llamada;

// The chosen destinations of the set-up with the output height each would send.
std::vector<DestinoAconsejado> aconsejados(const DirectoPreparado& p) {
    const auto [ancho, alto] = tamano_monitor();
    std::vector<DestinoAconsejado> r;
    for (const auto& id : p.elegidas) {
        for (const auto& d : p.destinos) {
            if (d.id != id) continue;
            r.push_back({d.id, tamano_salida(d.resolucion, ancho, alto).second});
            break;
        }
    }
    return r;
}

}  // namespace

void conectar_directo(puente::Despachador& d) {
    d.sincrono("replay_directo_ajustes", [](Llamada&) -> Resultado<Json> { return Json(chat::preparar_directo()); });

    d.sincrono("replay_directo_elegir", [](Llamada& ll) -> Resultado<Json> {
        auto ids = ll.argumento<std::vector<std::string>>("plataformas");
        if (!ids) return ids.error();
        auto p = elegir_plataformas(*ids);
        if (!p) return p.error();
        return Json(*p);
    });

    d.sincrono("replay_directo_recomendar", [](Llamada& ll) -> Resultado<Json> {
        auto subida = ll.argumento<double>("subida");
        if (!subida) return subida.error();
        const auto destinos = aconsejados(chat::preparar_directo());
        return Json(recomendar(*subida, destinos));
    });
}

}  // namespace replay
