/*
 * Turns one measured game session into figures that can be stored and judged, and keeps the list
 * of sessions in fps.json. A single field table drives both writing and reading of a session, so
 * the two directions cannot drift apart. The list is loaded whole, changed in memory and written
 * back whole; changes go through cambiar_sesiones, which holds the file's lock over all three
 * steps. The percentile and bottleneck functions are pure calculations that touch neither the file
 * nor the lock.
 */
#include "fps/sesion.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"

namespace fps {

namespace {

constexpr const char* kArchivoSesiones = "fps.json";

// A float goes out in its own shortest form (59.9f as 59.9, not as the double nearest to it).
Json flotante_sesion(float f) { return std::strtod(fmt::format("{}", f).c_str(), nullptr); }
// For the required figures: NaN or infinity has no JSON number, so 0 takes its place.
Json flotante_o_cero(float f) { return std::isfinite(f) ? flotante_sesion(f) : flotante_sesion(0.0f); }
// For the optional figures: an absent value and a non-finite one both go out as null.
Json flotante_o_nulo(const std::optional<float>& f) {
    return f && std::isfinite(*f) ? flotante_sesion(*f) : Json(nullptr);
}

// The common refresh rates a frame-rate limit or a synchronised display holds a game at.
constexpr double kFrecuencias[] = {30, 60, 72, 75, 90, 100, 120, 144, 165, 170, 180, 240, 280, 360, 500};

// The mean may exceed the rate by 2 % and the median may stray 3 % either way. For 60 Hz that is a
// mean up to 61.2 and a median from 58.2 to 61.8. The mean has no lower bound, so a few slow
// stretches do not hide a cap. A rate of 0, an unknown display, does not match.
bool en_frecuencia(double media, double mediana, double r) {
    return r > 0 && media <= 1.02 * r && std::abs(mediana - r) <= 0.03 * r;
}

// A graphics snapshot is kept without its details, which only the moment of measuring needs.
Json graficos_sin_detalles(const Json& g) {
    // Works on a copy, so the session in memory keeps its details. What is not an object becomes
    // null, which from_json accepts.
    Json graficos = g.is_object() ? g : Json(nullptr);
    if (graficos.is_object()) nucleo::json::quitar_clave(graficos, "detalles");
    return graficos;
}

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposSesion{
    campo<&Sesion::id>("id", requerido),
    campo<&Sesion::nombre>("nombre", requerido),
    campo<&Sesion::fecha>("fecha", requerido),
    campo<&Sesion::segundos>("segundos", requerido),
    campo<&Sesion::frames>("frames", requerido),
    campo<&Sesion::fps_media, &flotante_o_cero>("fps_media", requerido),
    campo<&Sesion::fps_mediana, &flotante_o_cero>("fps_mediana", requerido),
    campo<&Sesion::fps_1_bajo, &flotante_o_cero>("fps_1_bajo", requerido),
    campo<&Sesion::tirones>("tirones", requerido),
    campo<&Sesion::gpu_uso_pct, &flotante_o_nulo>("gpu_uso_pct"),
    campo<&Sesion::cuello>("cuello"),
    campo<&Sesion::ram_max_pct>("ram_max_pct"),
    campo<&Sesion::virtual_max_pct>("virtual_max_pct"),
    campo<&Sesion::vram_max_gb, &flotante_o_nulo>("vram_max_gb"),
    campo<&Sesion::cpu_temp_max, &flotante_o_nulo>("cpu_temp_max"),
    campo<&Sesion::gpu_temp_max, &flotante_o_nulo>("gpu_temp_max"),
    campo<&Sesion::ram_temp_max, &flotante_o_nulo>("ram_temp_max"),
    campo<&Sesion::generacion_detectada>("generacion_detectada"),
    campo<&Sesion::generacion_desconocida>("generacion_desconocida"),
    campo<&Sesion::en_directo>("en_directo"),
    campo<&Sesion::graficos, &graficos_sin_detalles>("graficos"),
    campo<&Sesion::enviada>("enviada"),
    campo<&Sesion::monitor>("monitor"),
    campo<&Sesion::gpu>("gpu"),
    campo<&Sesion::cpu>("cpu"),
    campo<&Sesion::sistema>("sistema"),
    campo<&Sesion::whea>("whea"),
};

}  // namespace

void to_json(Json& j, const Sesion& s) { nucleo::json::escribir_campos(j, s, kCamposSesion); }

void from_json(const Json& j, Sesion& s) {
    // The table fills the fields first; the settings' shape is checked afterwards, since a field
    // of type Json takes other kinds too.
    nucleo::json::leer_campos(j, s, kCamposSesion);
    if (!s.graficos.is_null() && !s.graficos.is_object())
        throw nucleo::json::ErrorJson("graficos: expected an object or null");
}

// For example 0.25 gives 0.3 and -0.25 gives -0.3.
double redondear_decimal(double v) { return std::round(v * 10.0) / 10.0; }

double ms_percentil(const std::array<std::uint32_t, kCubetas>* histograma, std::uint64_t frames, double parte) {
    // Five frames at a share of 0.5 give 2.5, so rank 3. The minimum of 1 stops a share of 0 from
    // being met by an empty first bucket.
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
    // With the GPU this idle, a rate sitting at a common refresh rate, or at the display's own,
    // points to a cap. From 85 % up that match could be chance, so only the game's settings can
    // still say "limite".
    if (d.gpu_uso < 85) {
        for (double r : kFrecuencias)
            if (en_frecuencia(f, m, r)) return "limite";
        if (en_frecuencia(f, m, d.hz)) return "limite";
    }
    if (d.graficos.is_object()) {
        const auto it_l = d.graficos.find("limite_fps");
        // A missing or non-numeric limit counts as 0, meaning none. With a limit of 100, the mean
        // must reach 90 and the median stay within 105.
        const double l = it_l != d.graficos.end() && it_l->is_number() ? it_l->get<double>() : 0.0;
        const bool por_limite = l > 0 && f >= 0.9 * l && m <= 1.05 * l;
        const auto it_v = d.graficos.find("vsync");
        if (it_v != d.graficos.end()) {
            const bool v = it_v->is_boolean() && it_v->get<bool>();
            // With vsync on and the display's rate unknown, vsync alone decides; at 144 Hz the
            // median may reach 151.2.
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
    // Held from reading to writing, so two changes cannot start from the same list and lose one.
    // The callback runs under it.
    std::lock_guard bloqueo(nucleo::cerrojo_archivo(*ruta));
    auto lista = leer_sesiones();
    cambio(lista);
    guardar_sesiones(lista);
}

void anadir_sesion(Sesion s) {
    cambiar_sesiones([&](std::vector<Sesion>& lista) {
        lista.push_back(std::move(s));
        // New sessions go at the back, so the surplus is cut from the front, where the oldest are.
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
