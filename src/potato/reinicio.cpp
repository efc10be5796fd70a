#include "potato/reinicio.hpp"

#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"

namespace potato {

namespace {

// A marker names the games running at a restart: a few hundred bytes.
constexpr std::size_t kMaxReinicio = 64 * 1024;

}  // namespace

void to_json(Json& j, const Reinicio& r) {
    j = Json::object();
    j["inicios"] = r.inicios;
    j["volver_normal"] = r.volver_normal;
    j["plus_hasta_cerrar"] = r.plus_hasta_cerrar;
    j["escrito"] = r.escrito;
}

void from_json(const Json& j, Reinicio& r) {
    // `plus_hasta_cerrar` may be left out of an object, never out of the array form.
    nucleo::json::exigir_claves(j, {"inicios", "volver_normal", "escrito"}, 4);
    nucleo::json::Lector{j}("inicios", r.inicios)("volver_normal", r.volver_normal)(
        "plus_hasta_cerrar", r.plus_hasta_cerrar)("escrito", r.escrito)
        .fin();
}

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
