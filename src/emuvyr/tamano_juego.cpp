#include "emuvyr/tamano_juego.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "emuvyr/archivos_datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/texto.hpp"

namespace emuvyr {

namespace {

namespace fs = std::filesystem;

// A disc has at most 99 tracks, and a playlist a handful of discs.
constexpr std::size_t kPartesMaximas = 99;
constexpr std::size_t kListaMaxima = 1u << 20;

std::string extension(const fs::path& ruta) {
    std::string e = ruta.extension().string();
    if (!e.empty()) e.erase(0, 1);
    return nucleo::texto::minusculas_ascii(e);
}

// A name a sheet gives, beside the sheet or below it; nothing for one that leaves the folder.
std::optional<fs::path> dentro(const fs::path& carpeta, std::string_view nombre) {
    const fs::path n(nombre);
    if (n.empty() || n.has_root_path()) return std::nullopt;
    for (const auto& parte : n.lexically_normal())
        if (parte == "..") return std::nullopt;
    return carpeta / n;
}

template <class F>
void por_lineas(std::string_view texto, F&& f) {
    while (!texto.empty()) {
        const auto fin = texto.find('\n');
        f(texto.substr(0, fin));
        texto = fin == std::string_view::npos ? std::string_view() : texto.substr(fin + 1);
    }
}

std::vector<fs::path> partes(const fs::path& ruta) {
    const std::string ext = extension(ruta);
    if (ext != "cue" && ext != "m3u") return {};
    const auto texto = nucleo::leer_archivo(ruta, kListaMaxima);
    if (!texto) return {};
    return partes_de_hoja(*texto, ext == "cue", ruta.parent_path());
}

void sumar(const fs::path& ruta, int nivel, std::set<fs::path>& vistos, std::uint64_t& total) {
    for (const auto& p : partes(ruta)) {
        if (vistos.size() > kPartesMaximas || !vistos.insert(p.lexically_normal()).second) continue;
        const auto tf = partidas::tamano_y_fecha_propios(p);
        if (!tf) continue;
        total += tf->bytes;
        // A playlist's discs are sheets of their own; no deeper than that.
        if (nivel == 0) sumar(p, 1, vistos, total);
    }
}

}  // namespace

// A sheet is one FILE line after another, each read on its own.
std::vector<fs::path> partes_de_hoja(std::string_view texto, bool cue, const fs::path& carpeta) {
    std::vector<fs::path> out;
    por_lineas(texto, [&](std::string_view linea) {
        if (out.size() >= kPartesMaximas) return;
        const auto nombre = cue ? partidas::nombre_en_cue(linea) : partidas::entrada_de_m3u(linea);
        if (!nombre) return;
        if (auto p = dentro(carpeta, *nombre)) out.push_back(std::move(*p));
    });
    return out;
}

std::uint64_t tamano_juego(const fs::path& ruta, std::uint64_t propios) {
    const std::string ext = extension(ruta);
    if (ext != "cue" && ext != "m3u") return propios;
    std::set<fs::path> vistos{ruta.lexically_normal()};
    std::uint64_t total = propios;
    sumar(ruta, 0, vistos, total);
    return total;
}

}  // namespace emuvyr
