/*
 * Finds the file that holds a game's data and reads its size and last write time. A .cue sheet
 * leads to the first file it names and an .m3u playlist to its first entry, which may itself be a
 * sheet or a playlist; other paths stand for themselves. If a sheet or playlist cannot be read or
 * names nothing, its own path is used.
 */
#include "emuvyr/partidas/archivos.hpp"

#include <chrono>
#include <fstream>
#include <string>
#include <system_error>

#include "nucleo/texto.hpp"

namespace emuvyr::partidas {

namespace {

std::string recortar(std::string s) {
    const auto es = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && es(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && es(s[i])) ++i;
    return s.substr(i);
}

std::string extension(const fs::path& ruta) {
    std::string e = ruta.extension().string();
    if (!e.empty()) e.erase(0, 1);
    return nucleo::texto::minusculas_ascii(e);
}

// Only the first FILE line counts. FILE "Star Quest.bin" BINARY gives Star Quest.bin beside the
// sheet; a name without quotes ends at the first space or tab, and one with no closing quote takes
// the rest of the line.
std::optional<fs::path> de_cue(const fs::path& hoja) {
    std::ifstream f(hoja, std::ios::binary);
    std::string linea;
    while (f && std::getline(f, linea)) {
        linea = recortar(linea);
        if (linea.size() < 5 || !nucleo::texto::iguales_sin_mayusculas_ascii(linea.substr(0, 4), "FILE") || linea[4] != ' ')
            continue;
        std::string resto = recortar(linea.substr(5));
        std::string nombre;
        if (!resto.empty() && resto[0] == '"') {
            const auto fin = resto.find('"', 1);
            nombre = resto.substr(1, fin == std::string::npos ? std::string::npos : fin - 1);
        } else {
            nombre = resto.substr(0, resto.find_first_of(" \t"));
        }
        if (nombre.empty()) return std::nullopt;
        return hoja.parent_path() / nombre;
    }
    return std::nullopt;
}

std::optional<fs::path> de_m3u(const fs::path& lista) {
    std::ifstream f(lista, std::ios::binary);
    std::string linea;
    while (f && std::getline(f, linea)) {
        linea = recortar(linea);
        if (linea.empty() || linea[0] == '#') continue;
        return lista.parent_path() / linea;
    }
    return std::nullopt;
}

// The result is not checked for existence; that shows later, when tamano_y_fecha_propios fails on
// it. A sheet's target is final and is not resolved again.
fs::path resolver(const fs::path& ruta, int profundidad) {
    const std::string ext = extension(ruta);
    if (ext == "cue") return de_cue(ruta).value_or(ruta);
    // A playlist that names itself or another playlist ends after a few steps.
    if (ext == "m3u" && profundidad < 4) {
        if (auto entrada = de_m3u(ruta)) return resolver(*entrada, profundidad + 1);
    }
    return ruta;
}

}  // namespace

fs::path archivo_de_datos(const fs::path& ruta) { return resolver(ruta, 0); }

std::optional<TamanoFecha> tamano_y_fecha_propios(const fs::path& ruta) {
    std::error_code ec;
    const auto bytes = fs::file_size(ruta, ec);
    if (ec) return std::nullopt;
    const auto escrito = fs::last_write_time(ruta, ec);
    if (ec) return std::nullopt;
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::file_clock::to_sys(escrito).time_since_epoch())
                       .count();
    // A time before 1970 becomes 0, since the field is unsigned and a negative count would wrap to
    // a huge one.
    return TamanoFecha{bytes, s < 0 ? 0 : static_cast<std::uint64_t>(s)};
}

std::optional<TamanoFecha> tamano_y_fecha(const fs::path& ruta) { return tamano_y_fecha_propios(archivo_de_datos(ruta)); }

}  // namespace emuvyr::partidas
