#include "emuvyr/recorrido.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "emuvyr/nombres.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "emuvyr/sistemas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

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

std::string extension_baja(const fs::path& p) {
    std::string e = p.extension().string();
    if (!e.empty()) e.erase(0, 1);
    return nucleo::texto::minusculas_ascii(e);
}


}  // namespace

std::string titulo_de_archivo(std::string_view raiz_nombre) { return nombres::limpiar_nombre(raiz_nombre); }

void recorrer_carpeta(const fs::path& carpeta, const fs::path& raiz, unsigned profundidad, std::uint64_t& contados,
                      std::vector<JuegoEncontrado>& out) {
    std::vector<fs::path> archivos;
    std::error_code ec;
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (contados > kArchivosMaximos) return;
        std::error_code e2;
        const auto st = it->symlink_status(e2);
        if (e2 || fs::is_symlink(st)) continue;
        if (fs::is_directory(st)) {
            if (profundidad > 0) recorrer_carpeta(it->path(), raiz, profundidad - 1, contados, out);
            continue;
        }
        archivos.push_back(it->path());
    }
    std::set<std::string> ocultos;
    for (const auto& a : archivos) {
        if (extension_baja(a) != "m3u") continue;
        std::istringstream lineas(leer_lista(a));
        for (std::string linea; std::getline(lineas, linea);) {
            const std::string_view l = nucleo::texto::recortar(linea);
            if (l.empty() || l.front() == '#') continue;
            const auto corte = l.find_last_of("/\\");
            ocultos.insert(nucleo::texto::minusculas(corte == std::string_view::npos ? l : l.substr(corte + 1)));
        }
    }
    for (const auto& a : archivos) {
        if (++contados > kArchivosMaximos) return;
        const std::string nombre = nucleo::utf8::con_sustitucion(a.filename().string());
        if (ocultos.contains(nucleo::texto::minusculas(nombre))) continue;
        const auto sistema = detectar_sistema(a, raiz);
        if (!sistema) continue;
        JuegoEncontrado j;
        j.ruta = nucleo::utf8::con_sustitucion(a.string());
        j.nombre = titulo_de_archivo(nucleo::utf8::con_sustitucion(a.stem().string()));
        j.sistema = std::string(*sistema);
        if (const auto tf = partidas::tamano_y_fecha_propios(a)) {
            j.bytes = tf->bytes;
            j.fecha = tf->fecha;
        }
        out.push_back(std::move(j));
    }
}

std::vector<JuegoEncontrado> juegos_en_carpeta(const fs::path& carpeta) {
    std::vector<JuegoEncontrado> out;
    std::uint64_t contados = 0;
    recorrer_carpeta(carpeta, carpeta, kProfundidadJuegos, contados, out);
    std::vector<std::pair<std::string, std::size_t>> claves;
    claves.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) claves.emplace_back(nucleo::texto::minusculas(out[i].nombre), i);
    std::stable_sort(claves.begin(), claves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<JuegoEncontrado> ordenados;
    ordenados.reserve(out.size());
    for (const auto& [_, i] : claves) ordenados.push_back(std::move(out[i]));
    return ordenados;
}

}  // namespace emuvyr
