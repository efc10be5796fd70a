/*
 * Reads the stream's general options out of the page's object and stores them. guardar_general
 * sets its switches in the Grabador first, then replaces the whole general part of the file, and
 * the set-up it returns is read back from that file.
 */
#include "replay/directo_general.hpp"

#include <algorithm>

#include "nucleo/json.hpp"
#include "replay/estado.hpp"

namespace replay {

nucleo::Resultado<ajustes::General> leer_general(const Json& j) {
    if (!j.is_object()) return nucleo::fallo("general no es un objeto");
    // Keys the record does not have are the page's own business: only the record's keys are read.
    const Json modelo = ajustes::General{};
    Json propio = Json::object();
    for (const auto& clave : modelo.items())
        if (j.contains(clave.key())) propio[clave.key()] = j.at(clave.key());
    auto r = nucleo::json::a_registro<ajustes::General>(propio);
    if (!r) return r.error();
    // A delay of 900 is stored as 600; retries of 0 pass the cut unchanged and keep meaning no
    // limit.
    r->retraso = std::min(r->retraso, kRetrasoMaximo);
    r->reintentos = std::min(r->reintentos, kReintentosMaximos);
    return r;
}

nucleo::Resultado<DirectoPreparado> guardar_general(Grabador& g, const ajustes::General& general) {
    g.clips_en_directo.store(general.clips_en_directo);
    g.repeticion_en_escena.store(general.repeticion_en_escena);
    g.aviso_subida.store(general.aviso_subida);
    auto escrito = ajustes::cambiar_directo([&](ajustes::Guardado& s) -> nucleo::Resultado<void> {
        s.general = general;
        return {};
    });
    if (!escrito) return escrito.error();
    return chat::preparar_directo(g);
}

}  // namespace replay
