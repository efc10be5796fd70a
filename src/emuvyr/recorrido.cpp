/*
 * Walks a folder tree and turns each file whose system is recognised into a game record. A folder
 * is listed once, then handled in three passes: subfolders are entered, playlists are read for the
 * discs they name, and the remaining files go to detectar_sistema. One counter runs through all
 * levels and ends the walk at the limit, keeping what was found so far. Sorting happens once,
 * after the whole walk.
 */
#include "emuvyr/recorrido.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "emuvyr/nombres.hpp"
#include "emuvyr/sistemas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"

namespace emuvyr {

namespace {

// Playlists are a few lines; a huge file named .m3u is not read whole.
constexpr std::size_t kPlaylistMaxima = 1u << 20;

std::string leer_lista(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return {};
    std::string t(kPlaylistMaxima, '\0');
    f.read(t.data(), static_cast<std::streamsize>(t.size()));
    t.resize(static_cast<std::size_t>(f.gcount()));
    return t;
}

}  // namespace

std::string titulo_de_archivo(std::string_view raiz_nombre) { return nombres::limpiar_nombre(raiz_nombre); }

// Subfolders are entered during the first pass, so their games reach `out` before the folder's
// own; equal titles keep that order after sorting.
void recorrer_carpeta(Estado& est, const fs::path& carpeta, const fs::path& raiz, unsigned profundidad, std::uint64_t& contados,
                      std::vector<JuegoEncontrado>& out) {
    namespace archivos = plataforma::archivos;
    // One listing gives each entry's type, size and date from the folder itself: a rescan of a
    // large collection is mostly this walk.
    auto listado = archivos::listar_propios(carpeta);
    if (!listado) return;
    // Points into `listado`, which must stay alive and unchanged until the last pass ends.
    std::vector<const archivos::Entrada*> archivos_vistos;
    for (const auto& e : *listado) {
        // Checked here as well, so that a subfolder that ran past the limit also stops its parents
        // from opening further folders.
        if (contados > kArchivosMaximos) return;
        if (e.tipo == archivos::Tipo::carpeta) {
            // Starting at 4, files up to four folders below the root are seen; at 0 a folder's
            // files still count but its subfolders are skipped.
            if (profundidad > 0) recorrer_carpeta(est, carpeta / e.nombre, raiz, profundidad - 1, contados, out);
            continue;
        }
        // Links are never followed, and neither are devices or pipes.
        if (e.tipo == archivos::Tipo::archivo) archivos_vistos.push_back(&e);
    }
    std::set<std::string> ocultos;
    for (const auto* e : archivos_vistos) {
        const auto punto = e->nombre.rfind('.');
        // A name that is just ".m3u" has no extension, as std::filesystem sees it too.
        if (punto == std::string::npos || punto == 0 ||
            nucleo::texto::minusculas_ascii(std::string_view(e->nombre).substr(punto)) != ".m3u")
            continue;
        const fs::path a = carpeta / e->nombre;
        std::istringstream lineas(leer_lista(a));
        for (std::string linea; std::getline(lineas, linea);) {
            const std::string_view l = nucleo::texto::recortar(linea);
            if (l.empty() || l.front() == '#') continue;
            const auto corte = l.find_last_of("/\\");
            // Just the last component is kept, so "discs/Game (Disc 1).chd" hides a file of that
            // name in this folder, not the one in "discs".
            ocultos.insert(nucleo::texto::minusculas(corte == std::string_view::npos ? l : l.substr(corte + 1)));
        }
    }
    for (const auto* e : archivos_vistos) {
        // Counts regular files, hidden discs and unrecognised ones included; file 20001 ends the
        // walk before it is examined.
        if (++contados > kArchivosMaximos) return;
        const fs::path a = carpeta / e->nombre;
        if (!ocultos.empty() && ocultos.contains(nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(e->nombre))))
            continue;
        const auto sistema = detectar_sistema(est, a, raiz);
        if (!sistema) continue;
        JuegoEncontrado j;
        j.ruta = nucleo::utf8::con_sustitucion(a.string());
        j.nombre = titulo_de_archivo(nucleo::utf8::con_sustitucion(a.stem().string()));
        j.sistema = std::string(*sistema);
        j.bytes = e->tamano;
        const std::int64_t s = e->escrito_ns / 1'000'000'000;
        j.fecha = s < 0 ? 0 : static_cast<std::uint64_t>(s);
        out.push_back(std::move(j));
    }
}

std::vector<JuegoEncontrado> juegos_en_carpeta(Estado& est, const fs::path& carpeta) {
    std::vector<JuegoEncontrado> out;
    std::uint64_t contados = 0;
    recorrer_carpeta(est, carpeta, carpeta, kProfundidadJuegos, contados, out);
    std::vector<std::pair<std::string, std::size_t>> claves;
    claves.reserve(out.size());
    // Lower-cases each title once, rather than at every comparison, and sorts light pairs in place
    // of whole records.
    for (std::size_t i = 0; i < out.size(); ++i) claves.emplace_back(nucleo::texto::minusculas(out[i].nombre), i);
    std::stable_sort(claves.begin(), claves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<JuegoEncontrado> ordenados;
    ordenados.reserve(out.size());
    // Each index occurs once in `claves`, so no record is moved from twice.
    for (const auto& [_, i] : claves) ordenados.push_back(std::move(out[i]));
    return ordenados;
}

}  // namespace emuvyr
