#pragma once
// The aim trainer's online services that other areas share: the cached copy of a public backend
// row that changes rarely (the aim trainer's hall and the benchmark hall of fame).
#include <mutex>
#include <optional>
#include <string_view>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"

namespace aimvyr {

// When one cache last asked the backend: none before the first time. Each cache keeps its own,
// so that one hall's check does not hold back another's.
struct MarcaCache {
    std::mutex cerrojo;
    std::optional<nucleo::reloj::Mono::time_point> ultima;
};

// The backend is asked at most once in this many seconds per cache.
inline constexpr int kSegundosEntreConsultas = 60;

// The `datos` of the row of "publico" whose `clave` is `clave`, kept in the data file `archivo`
// ({actualizado, datos}, compact). The backend is asked whether `actualizado` changed at most once
// a minute and the row is downloaded only then; any failure answers the cached `datos`. Nothing
// when there is neither a cache nor a downloaded row. Blocks: call it from a blocking task.
std::optional<Json> leer_cache(std::string_view clave, std::string_view archivo, MarcaCache& marca);

}  // namespace aimvyr
