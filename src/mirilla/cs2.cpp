/*
 * Finds the newest convars file among Steam's account folders and picks the crosshair values out
 * of its text. `convars_cs2` does the file work and hands the bytes to `leer_convars`, which needs
 * no disk. Whatever cannot be read ends in an empty map, not in an error of its own.
 */
#include "mirilla/cs2.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "nucleo/descriptor.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace mirilla {

namespace fs = std::filesystem;

std::map<std::string, std::string> leer_convars(std::string_view bytes) {
    const std::string texto = bytes.starts_with("\xFF\xFE") ? nucleo::utf8::de_utf16le(bytes.substr(2))
                                                            : nucleo::utf8::con_sustitucion(bytes);
    std::map<std::string, std::string> r;
    // A view into `texto`, as are the lines and pieces cut from it, so keys and values are copied
    // into the map as strings.
    std::string_view resto = texto;
    while (!resto.empty()) {
        const auto fin = resto.find('\n');
        std::string_view linea = resto.substr(0, fin);
        resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin + 1);
        if (linea.ends_with('\r')) linea.remove_suffix(1);
        // Pieces between double quotes: `"key"<tab>"value"` gives "", key, tab, value, "".
        std::string_view piezas[4];
        std::size_t n = 0, desde = 0;
        while (n < 4) {
            const auto c = linea.find('"', desde);
            piezas[n++] = linea.substr(desde, c == std::string_view::npos ? std::string_view::npos : c - desde);
            if (c == std::string_view::npos) break;
            desde = c + 1;
        }
        // Four pieces need at least three quotes: `"key"` alone gives "", key, "" and is skipped,
        // as are braces and blank lines.
        if (n < 4) continue;
        const std::string_view clave = nucleo::texto::recortar(piezas[1]);
        if (clave.size() < 12 || !clave.starts_with("cl_crosshair")) continue;
        r[std::string(clave)] = std::string(nucleo::texto::recortar(piezas[3]));
    }
    return r;
}

std::map<std::string, std::string> convars_cs2(const std::optional<fs::path>& steam) {
    if (!steam) return {};
    struct Candidato {
        fs::path ruta;
        std::optional<fs::file_time_type> fecha;
    };
    std::vector<Candidato> candidatos;
    std::error_code ec;
    // An error while walking ends the loop but keeps the candidates found so far.
    for (fs::directory_iterator it(*steam / "userdata", ec), fin; !ec && it != fin; it.increment(ec)) {
        fs::path f = it->path() / "730" / "local" / "cfg" / "cs2_user_convars_0_slot0.vcfg";
        std::error_code e2;
        if (!fs::is_regular_file(f, e2)) continue;
        const auto t = fs::last_write_time(f, e2);
        candidatos.push_back({std::move(f), e2 ? std::nullopt : std::optional(t)});
    }
    if (candidatos.empty()) return {};
    std::stable_sort(candidatos.begin(), candidatos.end(), [](const Candidato& a, const Candidato& b) {
        // Newest first. Files whose date could not be read go last, and the stable sort leaves
        // ties in the order the folder gave them.
        if (a.fecha && b.fecha) return *a.fecha > *b.fecha;
        return a.fecha.has_value() && !b.fecha.has_value();
    });
    // Read whole, so bounded first: a larger file is skipped as unreadable, never loaded.
    const fs::path& ruta = candidatos.front().ruta;
    const auto tam = fs::file_size(ruta, ec);
    // `ec` now tells only about the size: the call above clears it on success, so an earlier error
    // from the walk does not count here.
    if (ec || tam > kMaxConvars) return {};
    const auto bytes = nucleo::leer_archivo(ruta, kMaxConvars);
    if (!bytes) return {};
    return leer_convars(*bytes);
}

}  // namespace mirilla
