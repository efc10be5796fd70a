/*
 * Lists installed Gameforge games by joining two sources: uninstall entries, which give game,
 * region, name and folder, and the client's production keys, which decide whether that pair is
 * installed. leer_gameforge must find the client first, because each game is started through it
 * and without it the scan returns nothing. juegos then takes an entry through a chain of tests,
 * and the first one that fails drops only that entry.
 */
#include "tiendas/gameforge.hpp"

#include "nucleo/texto.hpp"
#include "plataforma/registro.hpp"
#include "tiendas/tiendas.hpp"

namespace tiendas {

namespace gameforge {

namespace {

using biblioteca::Ejecutable;
using biblioteca::Juego;

constexpr std::string_view kProduccion = "SOFTWARE\\Gameforge4d\\GameforgeClient\\Metadata\\Production";
constexpr std::string_view kBibliotecas = "SOFTWARE\\Gameforge4d\\GameforgeClient\\MainApp\\Libraries";
constexpr std::string_view kMarca = "gfclient://uninstall?";

// Each registry view is asked in turn, and one "1" is enough. A missing subkey or value in one
// view does not rule the game out in the next.
bool instalado(const std::vector<plataforma::Clave>& produccion, const std::string& juego, const std::string& region) {
    for (const auto& vista : produccion) {
        auto sub = vista.abrir(juego + "\\" + region);
        if (!sub) continue;
        auto estado = sub.texto("GameState");
        if (estado && nucleo::texto::recortar(*estado) == "1") return true;
    }
    return false;
}

// Cuts the region from the end of a display name: "Juego ES" with region "ES" gives "Juego". The
// comparison is case-sensitive, and a name made of the region alone is kept whole so the result
// does not turn empty.
std::string nombre_de(std::string_view base, std::string_view region) {
    std::string_view n = nucleo::texto::recortar(base);
    if (!region.empty() && n.ends_with(region)) {
        // `n` is already trimmed at its start, so trimming both ends trims only the end.
        auto antes = nucleo::texto::recortar(n.substr(0, n.size() - region.size()));
        if (!antes.empty()) return std::string(antes);
    }
    return std::string(n);
}

}  // namespace

std::optional<std::string> parametro(std::string_view parametros, std::string_view nombre) {
    std::size_t i = 0;
    // The bound is inclusive so that text ending in a separator yields one last empty piece. Once
    // the end is reached, i becomes size + 1 and the loop stops.
    while (i <= parametros.size()) {
        auto fin = parametros.find_first_of("&\" ", i);
        if (fin == std::string_view::npos) fin = parametros.size();
        auto pieza = parametros.substr(i, fin - i);
        // The "=" must directly follow the name, so "game" does not match "gameId=5". In
        // "game=abc&region=es" the second piece gives "es" for "region".
        if (pieza.size() > nombre.size() && pieza.starts_with(nombre) && pieza[nombre.size()] == '=') {
            auto resto = pieza.substr(nombre.size() + 1);
            if (resto.empty()) return std::nullopt;
            return std::string(resto);
        }
        i = fin + 1;
    }
    return std::nullopt;
}

std::vector<Juego> juegos(const std::vector<EntradaDesinstalar>& entradas, const fs::path& cliente) {
    std::vector<Juego> v;
    const auto produccion = lanzador::en_ambas_vistas(kProduccion);
    for (const auto& e : entradas) {
        auto desinstalar = valor_de_lista(e, "UninstallString");
        if (!desinstalar) continue;
        // The marker may stand anywhere in the command, since the client's path can come before
        // it. Entries without it belong to other programs.
        auto i = desinstalar->find(kMarca);
        if (i == std::string::npos) continue;
        std::string_view params = std::string_view(*desinstalar).substr(i + kMarca.size());
        auto juego = parametro(params, "game");
        auto region = parametro(params, "region");
        if (!juego || !region) continue;
        // Both become one level each of a registry path: a separator would reach another key.
        if (juego->find('\\') != std::string::npos || region->find('\\') != std::string::npos) continue;
        if (!instalado(produccion, *juego, *region)) continue;
        auto lugar = valor_de_lista(e, "InstallLocation");
        if (!lugar) continue;
        auto carpeta = lanzador::ruta_de(lanzador::sin_separadores_finales(*lugar));
        if (!carpeta || !lanzador::es_carpeta(*carpeta)) continue;
        // Game and region together identify an entry, so two regions of one game stay separate.
        // When the same pair comes up again, the first accepted entry wins.
        const std::string id_tienda = *juego + "." + *region;
        bool repetido = false;
        for (const auto& g : v) repetido = repetido || g.id_tienda == id_tienda;
        if (repetido) continue;

        Juego j;
        j.id = "gameforge:" + id_tienda;
        j.tienda = biblioteca::Tienda::gameforge;
        j.id_tienda = id_tienda;
        // Without a display name, the game parameter serves as the name.
        j.nombre = nombre_de(valor_de_lista(e, "DisplayName").value_or(*juego), *region);
        j.carpeta = carpeta->string();
        j.instalado = true;
        j.lanzador = Ejecutable{cliente, lanzador::carpeta_de(cliente), {}};
        v.push_back(std::move(j));
    }
    return v;
}

}  // namespace gameforge

// Looks for the client in the library keys of each view, then in the default folder under Program
// Files (x86). A path is returned only when the file exists.
std::optional<fs::path> leer_gameforge() {
    for (const auto& vista : lanzador::en_ambas_vistas(gameforge::kBibliotecas)) {
        std::optional<std::string> lugar;
        for (const auto& nombre : vista.subclaves()) {
            auto sub = vista.abrir(nombre);
            if (!sub) continue;
            // The assignment is also the test: the first subkey with a LibraryLocation ends the
            // search in this view. If that location has no client, the next view is tried, not the
            // next subkey.
            if ((lugar = sub.texto("LibraryLocation"))) break;
        }
        if (!lugar) continue;
        auto carpeta = lanzador::ruta_de(*lugar);
        if (!carpeta) continue;
        auto programa = *carpeta / "gfclient.exe";
        if (lanzador::es_archivo(programa)) return programa;
    }
    auto programa = lanzador::bajo_variable("ProgramFiles(x86)", "GameforgeClient\\gfclient.exe");
    if (programa && lanzador::es_archivo(*programa)) return programa;
    return std::nullopt;
}

std::vector<biblioteca::Juego> escanear_gameforge(Estado& estado) {
    auto cliente = leer_gameforge();
    if (!cliente) return {};
    return gameforge::juegos(leer_desinstalables(estado), *cliente);
}

}  // namespace tiendas
