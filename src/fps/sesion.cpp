#include "fps/sesion.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"

namespace fps {

namespace {

constexpr const char* kArchivoSesiones = "fps.json";

// A float goes out in its own shortest form (59.9f as 59.9, not as the double nearest to it).
Json flotante_sesion(float f) { return std::strtod(fmt::format("{}", f).c_str(), nullptr); }
Json requerido(float f) { return std::isfinite(f) ? flotante_sesion(f) : flotante_sesion(0.0f); }
Json opcional(const std::optional<float>& f) {
    return f && std::isfinite(*f) ? flotante_sesion(*f) : Json(nullptr);
}

// The common refresh rates a frame-rate limit or a synchronised display holds a game at.
constexpr double kFrecuencias[] = {30, 60, 72, 75, 90, 100, 120, 144, 165, 170, 180, 240, 280, 360, 500};

bool en_frecuencia(double media, double mediana, double r) {
    return r > 0 && media <= 1.02 * r && std::abs(mediana - r) <= 0.03 * r;
}

}  // namespace

void to_json(Json& j, const Sesion& s) {
    j = Json::object();
    j["id"] = s.id;
    j["nombre"] = s.nombre;
    j["fecha"] = s.fecha;
    j["segundos"] = s.segundos;
    j["frames"] = s.frames;
    j["fps_media"] = requerido(s.fps_media);
    j["fps_mediana"] = requerido(s.fps_mediana);
    j["fps_1_bajo"] = requerido(s.fps_1_bajo);
    j["tirones"] = s.tirones;
    j["gpu_uso_pct"] = opcional(s.gpu_uso_pct);
    j["cuello"] = s.cuello;
    j["ram_max_pct"] = s.ram_max_pct;
    j["virtual_max_pct"] = s.virtual_max_pct;
    j["vram_max_gb"] = opcional(s.vram_max_gb);
    j["cpu_temp_max"] = opcional(s.cpu_temp_max);
    j["gpu_temp_max"] = opcional(s.gpu_temp_max);
    j["ram_temp_max"] = opcional(s.ram_temp_max);
    j["generacion_detectada"] = s.generacion_detectada;
    j["generacion_desconocida"] = s.generacion_desconocida;
    j["en_directo"] = s.en_directo;
    Json graficos = s.graficos.is_object() ? s.graficos : Json(nullptr);
    if (graficos.is_object()) nucleo::json::quitar_clave(graficos, "detalles");
    j["graficos"] = std::move(graficos);
    j["enviada"] = s.enviada;
    j["monitor"] = s.monitor;
    j["gpu"] = s.gpu;
    j["cpu"] = s.cpu;
    j["sistema"] = s.sistema;
    j["whea"] = s.whea ? Json(*s.whea) : Json(nullptr);
}

void from_json(const Json& j, Sesion& s) {
    nucleo::json::exigir_claves(
        j, {"id", "nombre", "fecha", "segundos", "frames", "fps_media", "fps_mediana", "fps_1_bajo", "tirones"});
    nucleo::json::Lector{j}("id", s.id)("nombre", s.nombre)("fecha", s.fecha)("segundos", s.segundos)(
        "frames", s.frames)("fps_media", s.fps_media)("fps_mediana", s.fps_mediana)("fps_1_bajo", s.fps_1_bajo)(
        "tirones", s.tirones)("gpu_uso_pct", s.gpu_uso_pct)("cuello", s.cuello)("ram_max_pct", s.ram_max_pct)(
        "virtual_max_pct", s.virtual_max_pct)("vram_max_gb", s.vram_max_gb)("cpu_temp_max", s.cpu_temp_max)(
        "gpu_temp_max", s.gpu_temp_max)("ram_temp_max", s.ram_temp_max)("generacion_detectada",
                                                                          s.generacion_detectada)(
        "generacion_desconocida", s.generacion_desconocida)("en_directo", s.en_directo)("graficos", s.graficos)(
        "enviada", s.enviada)("monitor", s.monitor)("gpu", s.gpu)("cpu", s.cpu)("sistema", s.sistema)("whea",
                                                                                                       s.whea)
        .fin();
    if (!s.graficos.is_null() && !s.graficos.is_object())
        throw nucleo::json::ErrorJson("graficos: expected an object or null");
}

double redondear_decimal(double v) { return std::round(v * 10.0) / 10.0; }

double ms_percentil(const std::array<std::uint32_t, kCubetas>* histograma, std::uint64_t frames, double parte) {
    const auto rango = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(static_cast<double>(frames) * parte)));
    if (histograma) {
        std::uint64_t suma = 0;
        for (std::size_t i = 0; i < kCubetas; ++i) {
            suma += (*histograma)[i];
            if (suma >= rango) return (static_cast<double>(i) + 0.5) * kAnchoCubeta;
        }
    }
    return kNormalMaxMs;
}

std::string cuello(const DatosCuello& d) {
    const double f = d.media;
    const double m = d.mediana;
    if (d.gpu_uso < 85) {
        for (double r : kFrecuencias)
            if (en_frecuencia(f, m, r)) return "limite";
        if (en_frecuencia(f, m, d.hz)) return "limite";
    }
    if (d.graficos.is_object()) {
        const auto it_l = d.graficos.find("limite_fps");
        const double l = it_l != d.graficos.end() && it_l->is_number() ? it_l->get<double>() : 0.0;
        const bool por_limite = l > 0 && f >= 0.9 * l && m <= 1.05 * l;
        const auto it_v = d.graficos.find("vsync");
        if (it_v != d.graficos.end()) {
            const bool v = it_v->is_boolean() && it_v->get<bool>();
            if (por_limite || (v && (d.hz == 0 || m <= 1.05 * d.hz))) return "limite";
        } else if (por_limite) {
            return "limite";
        }
    }
    return d.gpu_uso >= 88 ? "gpu" : "cpu";
}

std::vector<Sesion> leer_sesiones() {
    auto ruta = nucleo::ruta_datos(kArchivoSesiones);
    if (!ruta) return {};
    return nucleo::cargar_registro<std::vector<Sesion>>(*ruta).valor;
}

void guardar_sesiones(const std::vector<Sesion>& sesiones) {
    auto ruta = nucleo::ruta_datos(kArchivoSesiones);
    if (!ruta) return;
    if (auto r = nucleo::guardar_registro(*ruta, sesiones, nucleo::json::Formato::compacto); !r)
        nucleo::diag("fps", "fps.json: {}", r.mensaje());
}

void cambiar_sesiones(const std::function<void(std::vector<Sesion>&)>& cambio) {
    auto ruta = nucleo::ruta_datos(kArchivoSesiones);
    if (!ruta) return;
    std::lock_guard bloqueo(nucleo::cerrojo_archivo(*ruta));
    auto lista = leer_sesiones();
    cambio(lista);
    guardar_sesiones(lista);
}

void anadir_sesion(Sesion s) {
    cambiar_sesiones([&](std::vector<Sesion>& lista) {
        lista.push_back(std::move(s));
        if (lista.size() > kMaxSesiones)
            lista.erase(lista.begin(), lista.begin() + static_cast<std::ptrdiff_t>(lista.size() - kMaxSesiones));
    });
}

std::vector<Sesion> sesiones_de_juego(const std::string& id) {
    std::vector<Sesion> r;
    auto todas = leer_sesiones();
    for (auto it = todas.rbegin(); it != todas.rend(); ++it)
        if (it->id == id) r.push_back(std::move(*it));
    return r;
}

}  // namespace fps
