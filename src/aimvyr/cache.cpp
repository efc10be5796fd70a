#include "aimvyr/cache.hpp"

#include <chrono>

#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "supabase/supabase.hpp"

namespace aimvyr {

namespace {

// A cache file larger than this is not ours to read: it counts as no cache.
constexpr std::size_t kMaxCache = 64u << 20;

// The cached row, or nothing when the file is missing, unreadable or not JSON. Never retried,
// never set aside: the next download replaces it.
std::optional<Json> leer_archivo_cache(const std::filesystem::path& ruta) {
    auto texto = nucleo::leer_archivo(ruta, kMaxCache);
    if (!texto) return std::nullopt;
    auto j = nucleo::json::analizar(*texto);
    if (!j) return std::nullopt;
    return std::move(*j);
}

Json miembro(const std::optional<Json>& fila, const char* clave) {
    if (!fila || !fila->is_object()) return nullptr;
    auto it = fila->find(clave);
    return it == fila->end() ? Json(nullptr) : *it;
}

std::optional<Json> datos_de(const std::optional<Json>& cache) {
    if (!cache) return std::nullopt;
    return miembro(cache, "datos");
}

// Whether this call may ask the backend; taking the turn starts the next minute at once, so a
// failed check waits as long as a good one.
bool tomar_turno(MarcaCache& marca) {
    std::lock_guard g(marca.cerrojo);
    const auto ahora = nucleo::reloj::monotono();
    if (marca.ultima &&
        std::chrono::duration_cast<std::chrono::seconds>(ahora - *marca.ultima).count() < kSegundosEntreConsultas)
        return false;
    marca.ultima = ahora;
    return true;
}

}  // namespace

std::optional<Json> leer_cache(std::string_view clave, std::string_view archivo, MarcaCache& marca) {
    auto ruta = nucleo::ruta_datos(archivo);
    if (!ruta) return std::nullopt;
    const auto cache = leer_archivo_cache(*ruta);
    if (!tomar_turno(marca)) return datos_de(cache);

    auto version = supabase::leer_publico(clave, "actualizado");
    if (!version || !*version) return datos_de(cache);
    if (nucleo::json::iguales(miembro(*version, "actualizado"), miembro(cache, "actualizado"))) return datos_de(cache);

    auto fila = supabase::leer_publico(clave, "actualizado,datos");
    if (!fila || !*fila) return datos_de(cache);
    // A failed write only means the next check downloads the row again.
    (void)nucleo::escribir_atomico(*ruta, nucleo::json::escribir(**fila));
    return miembro(*fila, "datos");
}

}  // namespace aimvyr
