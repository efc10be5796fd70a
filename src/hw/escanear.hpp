#pragma once
// The inventory scan: one pass of system facts (`ConsultaSistema`, a JSON object) becomes a new
// hardware profile. The pass runs on a worker of its own and is waited for at most 120 s; a pass
// still stuck after that keeps every later scan from starting another until it ends.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hw/hw.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace hw {

// What the scan asks of the machine.
class Maquina {
public:
    virtual ~Maquina() = default;
    // The pass of system facts; runs on the scan's worker and may block.
    virtual Json consulta_sistema() = 0;
    // The NVIDIA main adapter's power limit in watts; nothing when it cannot be told.
    virtual std::optional<std::uint32_t> potencia_nvidia() = 0;
    // Whether the application runs as a store package.
    virtual bool tienda() = 0;
};

inline constexpr std::chrono::seconds kEsperaConsulta{120};

// The scan: a sentence for the user, saying why, when a stuck pass is still running, when the pass
// gives nothing in time or faults, or when it names no processor. `atrasada` is set while a pass
// outlives its wait (the pass's thread keeps it) and clears when the pass ends. Time and waits go
// through nucleo::reloj.
nucleo::Resultado<Hw> escanear(const std::shared_ptr<Maquina>& maquina, const std::shared_ptr<std::atomic<bool>>& atrasada);

// The rules alone: the profile a pass gives (no date, no power limit, no store flag), or none
// without a processor name.
std::optional<Hw> perfil_de_consulta(const Json& consulta);

// Pieces of the rules other areas and tests reach.
std::string limpiar_cpu(std::string_view nombre);
std::string nombre_disco(std::string_view modelo);
double pulgadas_de(std::string_view modelo, double medidas);
std::string fecha_bios(std::string_view fecha);

// nvidia-smi's answer to "--query-gpu=power.default_limit,power.limit": the first positive
// number, rounded.
std::optional<std::uint32_t> leer_potencia_nvidia(std::string_view salida);

}  // namespace hw
