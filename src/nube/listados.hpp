#pragma once
// What the cloud holds, as the front end's commands give it.
#include <optional>
#include <string>

#include "nube/indice.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"

namespace nube {

// A game's last upload as the commands answer it; null for none.
Json remota_json(const std::optional<Remota>& r);
// The account (also kept in nube.json) and the machines of the index in id order; the owed
// deletions are retried first.
Resultado<Json> detalles(Estado& nube);
// Takes a machine out of the index; an unknown id writes nothing.
Resultado<void> quitar_equipo(Estado& nube, const std::string& id);

}  // namespace nube
