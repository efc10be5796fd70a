#pragma once
// The sharing status the aim trainer's screens show (whether results go to the hall of fame, and
// under which nickname), and the record of why the last contribution failed.
#include <memory>
#include <string>
#include <string_view>

#include "contribuir/capacidades.hpp"
#include "nucleo/json_fwd.hpp"

namespace contribuir {

struct EstadoCompartir {
    bool activo = false;     // sending is on and the user shares aim-trainer results
    bool compartir = true;   // the hall setting
    std::string apodo;       // the community nickname
    bool elegido = false;    // bench_ajustes.json exists: a nickname was chosen once
    bool operator==(const EstadoCompartir&) const = default;
};
void to_json(Json& j, const EstadoCompartir& e);

// metricas.json is read only while sending is on.
EstadoCompartir estado_compartir(const Vecinos& v);
// The status's `activo` alone: sending on and the user's switch for aim-trainer results on.
bool aimvyr_compartido(supabase::Estado& envio);

// Under the contribution state's lock: the failure's time, its text cut to 200 characters and the
// local date and time it happened. A failed save is not reported further.
void anotar_motivo(supabase::Estado& envio, std::string_view motivo);

}  // namespace contribuir
