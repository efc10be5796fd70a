#pragma once
// The four temperatures at which a stress test stops (bench_limites.json), the small system
// questions the stress test and the environment check ask (battery, free memory, busy
// processes, a readable processor temperature), and their commands.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
}

namespace gpu_extra {
struct Memoria;
}  // namespace gpu_extra

namespace bench::estres {

// Degrees Celsius; a value in use is always whole and within its field's bounds.
struct Limites {
    float cpu = 95;
    float gpu = 90;
    float hotspot = 110;
    float vram = 105;
    bool operator==(const Limites&) const = default;
};

enum class CampoLimites { cpu, gpu, hotspot, vram };

// The field a key names, matched exactly; any other key is none.
std::optional<CampoLimites> campo_limites(std::string_view clave);
float& campo(Limites& l, CampoLimites c);

// Each value rounded (halves away from zero) and brought within its bounds; a value that is not
// finite takes its default.
Limites ajustar_limites(Limites l);

std::optional<std::filesystem::path> ruta_limites();  // bench_limites.json

// The record as the page or the file gives it, not yet adjusted: an object (missing keys take
// their defaults, other keys are skipped) or, from the page only, an array of at most four
// numbers in field order. A value that is not a number refuses the whole record.
nucleo::Resultado<Limites> limites_de(const Json& j, bool con_lista);

// The file's limits, adjusted; never fails (no folder, no file, an unreadable or damaged file
// give the defaults under the common readers' rules).
Limites leer_limites();

// The compact object the commands answer (a value that is not finite as null).
Json escribir_limites(const Limites& l);
// The file's text: two-space indented, one key per line.
std::string texto_limites(const Limites& l);

// bench_limites_cambiar's work: the argument read, adjusted and stored. A write that fails (or
// no data folder) refuses the call and keeps the file as it was, so the page never shows limits
// the next test will not use.
nucleo::Resultado<Limites> cambiar_limites(const Json& argumento);

// True when the PC has a system battery and no power supply is bringing power in; any failure
// reads as mains power.
bool consultar_com();

// Free physical memory in GiB; 0 when it cannot be read.
float memoria_sistema();

// One process of a measured snapshot: its processor use in percent of one logical processor.
struct UsoProceso {
    std::uint32_t pid = 0;
    std::string nombre;
    double uso = 0;
};

// One step of the walk over `lista` from `cursor`: the next process other than pid 0 and
// `propio` whose share of the whole machine (use / processors) is at least 1 %, as (name without
// its trailing ".exe", share); nothing at the end of the list.
std::optional<std::pair<std::string, double>> proceso_ocupado(std::span<const UsoProceso> lista, std::size_t& cursor,
                                                              std::uint32_t propio, std::uint32_t hilos);

// A name with every trailing ".exe" removed ("juego.exe.exe" → "juego").
std::string sin_exe(std::string nombre);

// Whether a processor temperature can be read: the outside sources first, then one counter
// sample on a thread of its own (a thread that fails counts as none). `lecturas`: the
// application's memory of the live readings.
bool temperatura_disponible(gpu_extra::Memoria& lecturas);

void registrar_comandos_limites(puente::Despachador& d, std::shared_ptr<gpu_extra::Memoria> lecturas);

}  // namespace bench::estres
