/*
 * Builds the path for a new clip from the path of its source. Game folder, date and extension come
 * from the source, with fallbacks where it lacks them, while the number comes from the names
 * already in the target folder. partes_de_nombre gathers these parts, and nombre_exportado then
 * raises the number until the path is free. Nothing is created or reserved, so the answer holds
 * only for the moment of the check.
 */
#include "replay/editor/nombres.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <system_error>

#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"

namespace replay::editor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefijo = "Clip ";
constexpr std::string_view kPatron = "0000-00-00 00-00-00";

// `t` must be at least as long as kPatron. Only digits and separators are checked, so "9999-99-99
// 99-99-99" fits too.
bool encaja(std::string_view t) {
    for (std::size_t i = 0; i < kPatron.size(); ++i) {
        const char c = t[i];
        if (kPatron[i] == '0' ? (c < '0' || c > '9') : c != kPatron[i]) return false;
    }
    return true;
}

// If the write time cannot be read, the current time takes its place.
std::string fecha_del_archivo(const fs::path& fuente) {
    std::error_code ec;
    const auto escrito = fs::last_write_time(fuente, ec);
    const auto t = ec ? nucleo::reloj::ahora()
                      : std::chrono::time_point_cast<nucleo::reloj::Sistema::duration>(
                            std::chrono::file_clock::to_sys(escrito));
    return nucleo::reloj::hora_local(t, "%Y-%m-%d %H-%M-%S");
}

// symlink_status does not follow links, so a broken link still counts as a taken name.
bool hay_algo(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

std::optional<std::uint32_t> numero_de_entrada(std::string_view nombre) {
    if (!nombre.starts_with(kPrefijo)) return std::nullopt;
    std::string_view resto = nombre.substr(kPrefijo.size());
    // "Clip 12 - Juego" leaves "12"; "Clip 12.mkv" has no second space, keeps its dot and is
    // rejected below.
    resto = resto.substr(0, resto.find(' '));
    if (resto.starts_with('+')) resto.remove_prefix(1);
    if (resto.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : resto) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

std::optional<std::string> fecha_en_nombre(std::string_view tallo) {
    if (tallo.size() < kPatron.size()) return std::nullopt;
    for (std::size_t i = tallo.size() - kPatron.size() + 1; i-- > 0;)
        if (encaja(tallo.substr(i, kPatron.size()))) return std::string(tallo.substr(i, kPatron.size()));
    return std::nullopt;
}

fs::path NombreExportado::ruta() const {
    return carpeta / fmt::format("Clip {} - {} - {}.{}", numero, juego, fecha, extension);
}

NombreExportado partes_de_nombre(const fs::path& fuente) {
    NombreExportado n;
    const std::string ext = nucleo::utf8::con_sustitucion(fuente.extension().string());
    n.extension = ext.size() > 1 ? ext.substr(1) : "mkv";
    fs::path juego = fuente.parent_path();
    // Juego/Clips/a.mkv and Juego/a.mkv both lead to Juego/Clips.
    if (const auto propio = juego.filename(); propio == "Clips" || propio == "Grabaciones") juego = juego.parent_path();
    n.juego = nucleo::utf8::con_sustitucion(juego.filename().string());
    if (n.juego.empty()) n.juego = "Juego";
    const std::string tallo = nucleo::utf8::con_sustitucion(fuente.stem().string());
    n.fecha = fecha_en_nombre(tallo).value_or(fecha_del_archivo(fuente));
    n.carpeta = juego / "Clips";

    std::uint64_t mayor = 0;
    std::error_code ec;
    fs::directory_iterator it(n.carpeta, ec);
    // A folder that cannot be opened, such as one not yet made, leaves the greatest number at 0
    // and the clip gets 1.
    if (!ec)
        for (auto e = it; e != fs::directory_iterator(); e.increment(ec)) {
            if (ec) break;
            if (auto k = numero_de_entrada(e->path().filename().string())) mayor = std::max<std::uint64_t>(mayor, *k);
        }
    n.numero = mayor + 1;
    return n;
}

// The existence check matters for names the scan does not count: after 4294967295 comes
// 4294967296, which numero_de_entrada rejects as too large.
fs::path nombre_exportado(const fs::path& fuente) {
    NombreExportado n = partes_de_nombre(fuente);
    while (hay_algo(n.ruta())) ++n.numero;
    return n.ruta();
}

}  // namespace replay::editor
