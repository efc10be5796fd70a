#pragma once
// The sharing status the aim trainer's screens show (whether results go to the hall of fame, and
// under which nickname), and the record of why the last contribution failed.
#include <memory>
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"

namespace supabase {
struct Estado;
}

namespace contribuir {

// The aim trainer's hall setting: whether the user shows the configuration of their runs with their
// results (aimvyr_ajustes.json); a setting never made counts as yes.
class HallAimvyr {
public:
    virtual ~HallAimvyr() = default;
    virtual bool compartir_en_hall() = 0;
};

// What the sharing status and the failure record need of other areas; all required.
struct Vecinos {
    std::shared_ptr<supabase::Estado> envio;  // the contribution state (contribuir.json)
    std::shared_ptr<HallAimvyr> hall;
};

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
