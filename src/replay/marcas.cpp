/*
 * Keeps a sorted list of times in a JSON file beside a recording, and reserves the recording's own
 * file. Reading is lenient: a missing or malformed file gives an empty list. Adding rewrites the
 * whole file, so it first tells a readable list from a damaged one, moves the damaged one away,
 * and only then writes. Nothing is held between calls; the list lives on disk.
 */
#include "replay/marcas.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "replay/carpeta.hpp"
#include "replay/clip.hpp"

namespace replay {

namespace {

// Far more markers than anyone sets by hand; a bigger file is not ours.
constexpr std::size_t kTope = 4 * 1024 * 1024;

}  // namespace

std::string formato_tiempo(double segundos) {
    // Rounding comes before the split, so 59.6 becomes 60 and prints as 1:00, not 0:60. NaN and
    // infinities print as 0:00, and the cap keeps the cast within the integer's range.
    const double r = std::isfinite(segundos) ? std::round(std::max(segundos, 0.0)) : 0.0;
    const auto s = static_cast<std::uint64_t>(std::min(r, 1e15));
    if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
    return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

std::filesystem::path ruta_marcas(const std::filesystem::path& grabacion) {
    auto r = grabacion;
    r.replace_extension("marcas");
    return r;
}

std::vector<double> marcas_de_texto(std::string_view texto) {
    std::vector<double> r;
    auto j = nucleo::json::analizar(texto);
    if (!j || !j->is_array()) return r;
    for (const auto& v : *j)
        if (v.is_number()) {
            const double t = v.get<double>();
            if (std::isfinite(t)) r.push_back(t);
        }
    std::sort(r.begin(), r.end());
    return r;
}

std::vector<double> leer_marcas(const std::filesystem::path& grabacion) {
    auto t = nucleo::leer_archivo(ruta_marcas(grabacion), kTope);
    if (!t) return {};
    return marcas_de_texto(*t);
}

nucleo::Resultado<std::size_t> poner_marca(const std::filesystem::path& grabacion, double t) {
    const auto ruta = ruta_marcas(grabacion);
    std::vector<double> marcas;
    std::error_code ec;
    // The link itself is examined, so a dangling link counts as present and takes the set-aside
    // path.
    if (std::filesystem::exists(std::filesystem::symlink_status(ruta, ec))) {
        const auto texto = nucleo::leer_archivo(ruta, kTope);
        bool legible = false;
        if (texto) {
            const auto j = nucleo::json::analizar(*texto);
            legible = j && j->is_array();
        }
        if (legible) {
            marcas = marcas_de_texto(*texto);
        } else {
            // A file that is not ours to read is set aside, never written over.
            std::filesystem::rename(ruta, nucleo::ruta_apartada(ruta, "dañado"), ec);
            // Stopping here leaves the damaged file where it was, since nothing has been written
            // yet.
            if (ec) return nucleo::fallo(ec.message());
        }
    }
    // JSON has no form for NaN or infinity, so such a time is stored as 0.
    marcas.push_back(std::isfinite(t) ? t : 0.0);
    std::sort(marcas.begin(), marcas.end());
    std::filesystem::create_directories(grabacion.parent_path(), ec);
    if (ec) return nucleo::fallo(ec.message());
    Json a = Json::array();
    for (double m : marcas) a.push_back(m);
    if (auto r = nucleo::escribir_atomico(ruta, a.dump()); !r)
        return nucleo::fallo(idioma::traducir("no se han podido guardar las marcas"));
    return marcas.size();
}

nucleo::Resultado<std::filesystem::path> reservar_grabacion(const std::filesystem::path& grabaciones,
                                                            std::string_view nombre, std::string_view fecha, bool mkv) {
    // The same safe name serves for the folder and for the file inside it.
    const std::string seguro = limpiar_nombre(nombre);
    const auto carpeta = grabaciones / seguro / "Grabaciones";
    std::error_code ec;
    std::filesystem::create_directories(carpeta, ec);
    if (ec) return nucleo::fallo(fmt::format("{}: {}", carpeta.string(), ec.message()));
    return reservar_nombre(carpeta, nombre_con_fecha(seguro, fecha), mkv);
}

}  // namespace replay
