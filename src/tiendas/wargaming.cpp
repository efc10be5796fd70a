/*
 * Builds the list of installed games from the game center's "apps" folders, where each readable
 * file is taken as text holding one install path. That folder's XML files decide whether the game
 * counts as installed, and the id found there selects an entry of a fixed table. The entry
 * supplies the shown name and the preferred program; an id outside the table is left out.
 */
#include "tiendas/wargaming.hpp"

#include <array>

#include "nucleo/texto.hpp"

namespace tiendas {

namespace wargaming {
namespace {

struct JuegoWg {
    std::string_view pieza;
    std::string_view nombre;
    std::string_view programa;
};

constexpr std::array<JuegoWg, 3> kJuegos = {{
    {"WOT", "World of Tanks", "WorldOfTanks.exe"},
    {"WOWS", "World of Warships", "WorldOfWarships.exe"},
    {"WOWP", "World of Warplanes", "WorldOfWarplanes.exe"},
}};

// Compares only the part of the id before its first dot, in ASCII capitals: "wot.eu.production"
// becomes "WOT" and matches the first entry. An id without a dot is compared whole.
const JuegoWg* buscar_juego(std::string_view id) {
    std::string pieza(id.substr(0, id.find('.')));
    for (char& c : pieza)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& j : kJuegos)
        if (j.pieza == pieza) return &j;
    return nullptr;
}

std::optional<biblioteca::Juego> juego_de(const fs::path& carpeta, const lanzador::BuscarPrograma& buscar) {
    auto info = lanzador::leer_texto(carpeta / "game_info.xml");
    if (!info || valor_xml(*info, "installed") != std::optional<std::string>("true")) return std::nullopt;
    // A missing or unreadable app_type.xml does not exclude the game; only the exact value
    // "incomplete" does.
    auto tipo = lanzador::leer_texto(carpeta / "app_type.xml").value_or("");
    if (valor_xml(tipo, "app_type") == std::optional<std::string>("incomplete")) return std::nullopt;
    auto id = valor_xml(*info, "id");
    if (!id) return std::nullopt;
    const auto* conocido = buscar_juego(*id);
    if (!conocido) return std::nullopt;
    std::optional<fs::path> programa = carpeta / std::string(conocido->programa);
    // The caller's search runs only when the table's program is not in the folder; if it finds
    // nothing either, the game is dropped.
    if (!lanzador::es_archivo(*programa)) programa = buscar(carpeta);
    if (!programa) return std::nullopt;

    const std::string id_valido = lanzador::texto_valido(*id);
    biblioteca::Juego j;
    j.id = "wargaming:" + nucleo::texto::minusculas(id_valido);
    j.tienda = biblioteca::Tienda::wargaming;
    j.id_tienda = id_valido;
    j.nombre = std::string(conocido->nombre);
    j.carpeta = carpeta.string();
    j.instalado = true;
    j.lanzador = biblioteca::Ejecutable{*programa, carpeta, {}};
    return j;
}

}  // namespace

std::optional<std::string> valor_xml(std::string_view texto, std::string_view etiqueta) {
    const std::string abre = "<" + std::string(etiqueta) + ">";
    const std::string cierra = "</" + std::string(etiqueta) + ">";
    auto i = texto.find(abre);
    if (i == std::string_view::npos) return std::nullopt;
    // The closing tag is sought only past the opening one, so "<id> WOT.EU </id>" gives "WOT.EU"
    // and an earlier stray closing tag cannot make the length negative.
    i += abre.size();
    auto f = texto.find(cierra, i);
    if (f == std::string_view::npos) return std::nullopt;
    return std::string(nucleo::texto::recortar(texto.substr(i, f - i)));
}

}  // namespace wargaming

std::optional<fs::path> carpeta_wargaming() { return lanzador::bajo_variable("ProgramData", "Wargaming.net\\GameCenter"); }

std::vector<biblioteca::Juego> escanear_wargaming(const lanzador::BuscarPrograma& buscar) {
    std::vector<biblioteca::Juego> v;
    auto centro = carpeta_wargaming();
    if (!centro) return v;
    for (const auto& app : lanzador::listar(*centro / "apps", lanzador::Tipo::carpetas)) {
        for (const auto& archivo : lanzador::listar(app, lanzador::Tipo::archivos)) {
            auto texto = lanzador::leer_texto(archivo);
            if (!texto) continue;
            // Whitespace goes first, because a line break after the path would otherwise hide its
            // final separator.
            auto carpeta = lanzador::ruta_de(lanzador::sin_separadores_finales(nucleo::texto::recortar(*texto)));
            if (!carpeta) continue;
            auto j = wargaming::juego_de(*carpeta, buscar);
            if (!j) continue;
            // Two files may lead to the same game; ids are compared in lowercase form and the
            // first one found stays.
            bool repetido = false;
            for (const auto& g : v) repetido = repetido || g.id == j->id;
            if (!repetido) v.push_back(std::move(*j));
        }
    }
    return v;
}

}  // namespace tiendas
