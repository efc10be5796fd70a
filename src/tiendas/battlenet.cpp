/*
 * Turns the machine's uninstall entries into library games for the Battle.net launcher. The scan
 * step reads the entries through leer_desinstalables and hands them to juegos, which first looks
 * for the client's own executable and then walks the entries again, keeping those whose publisher,
 * uninstall command and folder fit. The uid cut from the uninstall command gives the game's id
 * and, through the product table, the way to launch it. Nothing is remembered here between calls.
 */
#include "tiendas/battlenet.hpp"

#include <array>
#include <utility>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "tiendas/tiendas.hpp"

namespace tiendas::battlenet {

namespace {

using biblioteca::Ejecutable;
using biblioteca::Enlace;
using biblioteca::Juego;

// The uids are in lower case because codigo_producto lowers its argument before comparing; a row
// with capitals would never match. Several uids may share one code, as wow_classic and
// wow_classic_era do.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kProductos = {{
    {"wow", "WoW"},         {"wow_classic", "WoWC"}, {"wow_classic_era", "WoWC"}, {"prometheus", "Pro"},
    {"fenris", "Fen"},      {"diablo3", "D3"},       {"osi", "OSI"},              {"anbs", "ANBS"},
    {"hs_beta", "WTCG"},    {"s1", "S1"},            {"s2", "S2"},                {"heroes", "Hero"},
    {"w3", "W3"},           {"viper", "VIPR"},       {"odin", "ODIN"},            {"lazarus", "LAZR"},
    {"auks", "AUKS"},       {"zeus", "ZEUS"},        {"fore", "FORE"},            {"spot", "SPOT"},
    {"wlby", "WLBY"},       {"rtro", "RTRO"},        {"gryphon", "GRYP"},
}};

// An entry without a location, or whose folder lacks the executable, is passed over and the search
// goes on, so a stale entry does not hide a later good one.
std::optional<fs::path> cliente(const std::vector<EntradaDesinstalar>& entradas) {
    for (const auto& e : entradas) {
        if (valor_de_lista(e, "DisplayName") != std::optional<std::string>("Battle.net")) continue;
        auto lugar = valor_de_lista(e, "InstallLocation");
        if (!lugar) continue;
        auto carpeta = lanzador::ruta_de(*lugar);
        if (!carpeta) continue;
        auto programa = *carpeta / "Battle.net.exe";
        if (lanzador::es_archivo(programa)) return programa;
    }
    return std::nullopt;
}

}  // namespace

// The returned view points into the static table, so it stays valid after the argument is gone.
std::optional<std::string_view> codigo_producto(std::string_view uid) {
    const std::string clave = nucleo::texto::minusculas(uid);
    for (const auto& [u, c] : kProductos)
        if (u == clave) return c;
    return std::nullopt;
}

std::optional<std::string> uid_de(std::string_view desinstalar) {
    constexpr std::string_view kMarca = "--uid=";
    auto i = desinstalar.find(kMarca);
    if (i == std::string_view::npos) return std::nullopt;
    auto resto = desinstalar.substr(i + kMarca.size());
    // Byte length of the uid accepted so far. For "--uid=fenris --x" it stops at 6, on the space.
    std::size_t fin = 0;
    while (fin < resto.size()) {
        std::size_t largo = nucleo::utf8::largo_valido(resto, fin);
        // A byte that starts no valid UTF-8 sequence is kept in the uid and stepped over alone, so
        // the scan still moves forward.
        if (largo == 0) {
            ++fin;
            continue;
        }
        std::size_t j = fin;
        char32_t c = nucleo::utf8::siguiente(resto, j);
        if (c == U'"' || nucleo::utf8::es_espacio(c)) break;
        fin = j;
    }
    return std::string(resto.substr(0, fin));
}

std::vector<Juego> juegos(const std::vector<EntradaDesinstalar>& entradas, const lanzador::BuscarPrograma& buscar) {
    std::vector<Juego> v;
    const auto programa_cliente = cliente(entradas);
    for (const auto& e : entradas) {
        if (valor_de_lista(e, "Publisher") != std::optional<std::string>("Blizzard Entertainment")) continue;
        auto nombre = valor_de_lista(e, "DisplayName");
        if (!nombre || *nombre == "Battle.net") continue;
        auto desinstalar = valor_de_lista(e, "UninstallString");
        if (!desinstalar) continue;
        auto uid = uid_de(*desinstalar);
        if (!uid || uid->empty()) continue;
        auto lugar = valor_de_lista(e, "InstallLocation");
        if (!lugar) continue;
        auto carpeta = lanzador::ruta_de(*lugar);
        if (!carpeta || !lanzador::es_carpeta(*carpeta)) continue;

        Juego j;
        if (auto codigo = codigo_producto(*uid)) {
            if (programa_cliente)
                j.lanzador = Ejecutable{*programa_cliente, lanzador::carpeta_de(*programa_cliente),
                                        {"--exec=launch " + std::string(*codigo)}};
            else
                j.lanzador = Enlace{"battlenet://" + std::string(*codigo)};
        } else if (auto programa = buscar(*carpeta)) {
            j.lanzador = Ejecutable{*programa, lanzador::carpeta_de(*programa), {}};
        } else if (programa_cliente) {
            j.lanzador = Ejecutable{*programa_cliente, lanzador::carpeta_de(*programa_cliente), {}};
        } else {
            continue;
        }
        // The id keeps the uid's case as the command wrote it; only the table lookup ignores case.
        j.id = "battlenet:" + *uid;
        j.tienda = biblioteca::Tienda::battlenet;
        j.id_tienda = *uid;
        j.nombre = *nombre;
        j.carpeta = carpeta->string();
        j.instalado = true;
        v.push_back(std::move(j));
    }
    return v;
}

}  // namespace tiendas::battlenet

namespace tiendas {

std::vector<biblioteca::Juego> escanear_battlenet(Estado& estado, const lanzador::BuscarPrograma& buscar) {
    return battlenet::juegos(leer_desinstalables(estado), buscar);
}

}  // namespace tiendas
