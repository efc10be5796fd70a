#include "contribuir/sesiones.hpp"

#include <cmath>
#include <string_view>
#include <utility>

namespace contribuir {

namespace {

// (record key, summary key), in the record's order, up to "streaming".
constexpr std::pair<std::string_view, std::string_view> kCabecera[] = {
    {"store", "launcher"},
    {"store_id", "id_tienda"},
    {"name", "juego"},
    {"played_on", "dia"},
    {"minutes", "minutos"},
    {"fps_avg", "fps_media"},
    {"fps_median", "fps_mediana"},
    {"fps_1low", "fps_1_bajo"},
    {"stutters", "tirones"},
    {"whea", "whea"},
    {"gpu_busy_pct", "gpu_uso_pct"},
    {"bottleneck", "cuello"},
    {"ram_max_pct", "ram_max_pct"},
    {"pagefile_max_pct", "virtual_max_pct"},
    {"vram_max_gb", "vram_max_gb"},
    {"frame_generation", "generacion"},
    {"streaming", "en_directo"},
};

constexpr std::pair<std::string_view, std::string_view> kGraficos[] = {
    {"engine", "motor"},
    {"quality", "calidad"},
    {"quality_avg", "calidad_media"},
    {"resolution", "resolucion"},
    {"display_mode", "pantalla"},
    {"upscaler", "escalado"},
    {"render_scale", "escala_render"},
    {"fps_limit", "limite_fps"},
    {"vsync", "vsync"},
    {"ray_tracing", "trazado_rayos"},
};

Json copia(const Json& resumen, std::string_view clave) {
    if (!resumen.is_object()) return nullptr;
    auto it = resumen.find(std::string(clave));
    return it == resumen.end() ? Json(nullptr) : *it;
}

// The summary keeps the game's own percentage; the community takes a fraction.
Json escala(const Json& v) {
    if (!v.is_number()) return nullptr;
    const double q = v.get<double>() / 100.0;
    return std::isfinite(q) ? Json(q) : Json(nullptr);
}

}  // namespace

Json registro_sesion(const ElementoSesion& e) {
    const Json& r = e.resumen;
    Json registro = Json::object();
    registro["key"] = e.id + "@" + std::to_string(e.fecha);
    for (const auto& [destino, origen] : kCabecera) registro[std::string(destino)] = copia(r, origen);
    Json graficos = Json::object();
    for (const auto& [destino, origen] : kGraficos)
        graficos[std::string(destino)] = destino == "render_scale" ? escala(copia(r, origen)) : copia(r, origen);
    registro["graphics"] = std::move(graficos);
    registro["monitor"] = copia(r, "monitor");
    registro["os"] = copia(r, "sistema");
    return registro;
}

}  // namespace contribuir
