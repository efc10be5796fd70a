#pragma once
// The community nickname (bench_ajustes.json): the one name under which the benchmarks, the aim
// trainer, the fixes board and the emulator community publish, and the name last sent.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "nucleo/json_fwd.hpp"

namespace contribuir {

inline constexpr const char* kArchivoAjustesComunidad = "bench_ajustes.json";

struct Ajustes {
    std::string apodo;
    std::optional<std::string> enviado;
    bool operator==(const Ajustes&) const = default;
};
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);

std::optional<std::filesystem::path> ruta_ajustes_comunidad();

// Never fails: no folder, no file or a damaged file (set aside) give the defaults.
Ajustes leer_ajustes_comunidad();

// Read, change and write back under the file's one lock, the lock every writer of this file
// takes; a failed write is only logged.
void cambiar_ajustes_comunidad(const std::function<void(Ajustes&)>& cambio);

}  // namespace contribuir
