/*
 * Builds the entry for one measured session by joining what the session recorded with the
 * machine's profile. The session is taken by value so its texts can be moved into the JSON. A
 * figure that is unknown, or that would describe another graphics card, goes out as null.
 */
#include "fps/entrada_sesion.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "hw/graficas.hpp"
#include "hw/whea.hpp"

namespace fps {

namespace {

// Single-precision figures go out as the double converted from them.
Json doble(float f) { return std::isfinite(f) ? Json(static_cast<double>(f)) : Json(nullptr); }
Json doble(const std::optional<float>& f) { return f ? doble(*f) : Json(nullptr); }

std::string dia(std::uint64_t fecha) {
    // The cap keeps the year at four digits. A date of 86400 gives "1970-01-02", and one that
    // cannot be converted gives an empty text.
    if (fecha > static_cast<std::uint64_t>(253402300799LL)) return {};  // past year 9999
    const std::time_t t = static_cast<std::time_t>(fecha);
    std::tm tm{};
    if (!::gmtime_r(&t, &tm)) return {};
    char texto[16];
    if (std::strftime(texto, sizeof texto, "%Y-%m-%d", &tm) == 0) return {};
    return texto;
}

}  // namespace

EntradaSesion graficos_de_sesion(Sesion s, const hw::Hw& perfil, bool compartir_pantallas) {
    EntradaSesion e;
    // Capped first, so that a date beyond the signed range does not turn negative.
    e.fecha = static_cast<std::int64_t>(std::min<std::uint64_t>(s.fecha, INT64_MAX));
    std::string launcher;
    std::string id_tienda = s.id;
    // Split at the first colon: "steam:730" gives "steam" and "730". Without a colon the launcher
    // stays empty and the whole id is used.
    if (const auto dos_puntos = s.id.find(':'); dos_puntos != std::string::npos) {
        launcher = s.id.substr(0, dos_puntos);
        id_tienda = s.id.substr(dos_puntos + 1);
    }
    if (launcher == "sinlauncher") {
        launcher.clear();
        id_tienda.clear();
    }
    const bool con_graficos = s.graficos.is_object();
    auto de_graficos = [&](const char* clave) -> Json {
        // A missing key and graphics settings that are not an object both give null, so the keys
        // copied below are present in each entry.
        if (!con_graficos) return nullptr;
        auto it = s.graficos.find(clave);
        return it == s.graficos.end() ? Json(nullptr) : *it;
    };
    // Three answers in order of weight: true when detected or when the settings hold a non-null
    // value for it, null when it could not be known, and false otherwise.
    Json generacion = false;
    if (s.generacion_detectada) generacion = true;
    else if (con_graficos && s.graficos.contains("generacion_frames") && !s.graficos["generacion_frames"].is_null())
        generacion = true;
    else if (s.generacion_desconocida) generacion = nullptr;

    const bool ambas_graficas = !perfil.gpu_modelo.empty() && !s.gpu.empty();
    bool otra_grafica = false;
    std::string gpu = perfil.gpu_modelo;
    if (ambas_graficas) {
        gpu = hw::grafica_integrada_de_cpu(s.gpu, s.cpu);
        // When the session ran on a card other than the profile's, the profile's video memory and
        // power would describe the wrong one, so vram_gb and gpu_w become null below.
        otra_grafica = !gpu.empty() && !comunidad::mismo_nombre(gpu, perfil.gpu_modelo);
    }

    Json& d = e.datos;
    d = Json::object();
    d["juego"] = std::move(s.nombre);
    d["launcher"] = launcher;
    d["id_tienda"] = id_tienda;
    d["dia"] = dia(s.fecha);
    d["minutos"] = s.segundos / 60;
    d["fps_media"] = doble(s.fps_media);
    d["fps_mediana"] = doble(s.fps_mediana);
    d["fps_1_bajo"] = doble(s.fps_1_bajo);
    d["tirones"] = s.tirones;
    d["gpu_uso_pct"] = doble(s.gpu_uso_pct);
    d["cuello"] = s.cuello;
    d["whea"] = s.whea ? Json(*s.whea) : Json(nullptr);
    d["ram_max_pct"] = s.ram_max_pct;
    d["virtual_max_pct"] = s.virtual_max_pct;
    d["vram_max_gb"] = doble(s.vram_max_gb);
    d["ram_total_gb"] = perfil.ram_gb;
    d["memoria_virtual_gb"] = doble(perfil.memoria_virtual_gb);
    d["generacion"] = std::move(generacion);
    d["en_directo"] = s.en_directo;
    for (const char* clave : {"motor", "calidad", "calidad_media", "resolucion", "pantalla", "escalado", "escala_render",
                              "limite_fps", "vsync", "trazado_rayos"})
        d[clave] = de_graficos(clave);
    d["monitor"] = compartir_pantallas && s.monitor ? Json(*s.monitor) : Json(nullptr);
    // The session's processor is used only when the profile names one too; otherwise the profile's
    // goes out, even if empty.
    d["cpu"] = !perfil.cpu_modelo.empty() && !s.cpu.empty() ? s.cpu : perfil.cpu_modelo;
    d["gpu"] = gpu;
    d["vram_gb"] = otra_grafica ? Json(nullptr) : doble(perfil.gpu_vram_gb);
    d["gpu_w"] = otra_grafica ? Json(nullptr) : Json(perfil.gpu_w);
    d["ram_gb"] = perfil.ram_gb;
    d["ram_mts"] = perfil.ram_mts;
    d["pantalla_hz"] = perfil.pantalla_hz;
    d["so"] = perfil.so;
    d["sistema"] = !s.sistema.empty() ? s.sistema : perfil.sistema;
    // Moved last, because the launcher and store id above are cut from it.
    e.id = std::move(s.id);
    return e;
}

}  // namespace fps
