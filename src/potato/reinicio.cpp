#include "potato/reinicio.hpp"

#include <array>

#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"

namespace potato {

namespace {

// A marker names the games running at a restart: a few hundred bytes.
constexpr std::size_t kMaxReinicio = 64 * 1024;

}  // namespace

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

// `plus_hasta_cerrar` may be left out of an object, never out of the array form.
constexpr std::array kCamposReinicio{
    campo<&Reinicio::inicios>("inicios", requerido),
    campo<&Reinicio::volver_normal>("volver_normal", requerido),
    campo<&Reinicio::plus_hasta_cerrar>("plus_hasta_cerrar"),
    campo<&Reinicio::escrito>("escrito", requerido),
};

}  // namespace

void to_json(Json& j, const Reinicio& r) { nucleo::json::escribir_campos(j, r, kCamposReinicio); }

void from_json(const Json& j, Reinicio& r) { nucleo::json::leer_campos(j, r, kCamposReinicio); }

nucleo::Resultado<void> escribir_reinicio(const fs::path& carpeta, const Reinicio& r) {
    return nucleo::escribir_atomico(carpeta / kArchivoReinicio, nucleo::json::escribir(Json(r)));
}

std::optional<Reinicio> tomar_reinicio(const fs::path& carpeta, std::int64_t ahora) {
    const fs::path ruta = carpeta / kArchivoReinicio;
    std::optional<Reinicio> r;
    if (auto texto = nucleo::leer_archivo(ruta, kMaxReinicio))
        if (auto leido = nucleo::json::registro_de_texto<Reinicio>(*texto)) r = std::move(*leido);
    // The marker never outlives the start that looked at it.
    std::error_code ec;
    fs::remove(ruta, ec);
    if (!r) return std::nullopt;
    // Age = now - written, 0 when written in the future; stale at 120 s (compared without overflow).
    if (r->escrito <= ahora - kVidaReinicio) return std::nullopt;
    return r;
}

}  // namespace potato
