/*
 * Turns the Rockstar keys of both registry views into library games. The scan first settles
 * whether the launcher program exists, then walks the subkeys, passing over the launcher's own and
 * those whose install folder is not on this machine. Each remaining game gets a start command and
 * joins the list unless its folder is already there. Games that lie inside a folder of an earlier
 * store are taken out in a last pass.
 */
#include "tiendas/rockstar.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "nucleo/texto.hpp"
#include "plataforma/registro.hpp"
#include "tiendas/tiendas.hpp"

namespace tiendas {

namespace rockstar {
namespace {

using biblioteca::Ejecutable;
using biblioteca::Juego;

// The first text of each pair must be lower case, because nombre_de lowers the subkey before
// comparing: "GTAV" becomes "gtav" and gives "Grand Theft Auto V".
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNombres = {{
    {"gtav", "Grand Theft Auto V"},
    {"gta5", "Grand Theft Auto V"},
    {"gta v", "Grand Theft Auto V"},
    {"rdr2", "Red Dead Redemption 2"},
    {"red dead redemption 2", "Red Dead Redemption 2"},
    {"gtaiv", "Grand Theft Auto IV: The Complete Edition"},
    {"gta iv", "Grand Theft Auto IV: The Complete Edition"},
    {"gtav enhanced", "Grand Theft Auto V Enhanced"},
    {"gta v enhanced", "Grand Theft Auto V Enhanced"},
}};

// Compared with the whole lowered subkey, so "Launcher" is skipped but a longer name that merely
// starts that way is not.
constexpr std::array<std::string_view, 4> kOmitidas = {
    "launcher", "rockstar games launcher", "rockstar games social club", "social club"};

std::string nombre_de(const std::string& subclave) {
    const std::string clave = nucleo::texto::minusculas(subclave);
    for (const auto& [s, n] : kNombres)
        if (s == clave) return std::string(n);
    // An unknown subkey keeps its own spelling as the game's name, so a title absent from the
    // table is still listed.
    return subclave;
}

bool omitida(const std::string& subclave) {
    const std::string clave = nucleo::texto::minusculas(subclave);
    for (auto o : kOmitidas)
        if (o == clave) return true;
    return false;
}

}  // namespace
}  // namespace rockstar

std::optional<fs::path> programa_rockstar() {
    for (const auto& vista : lanzador::en_ambas_vistas("SOFTWARE\\Rockstar Games\\Launcher")) {
        auto lugar = primer_valor_registro(vista, {"InstallFolder"});
        if (!lugar) continue;
        // The first view that names a folder decides, whether or not the program is there.
        auto carpeta = lanzador::ruta_de(*lugar);
        if (!carpeta) return std::nullopt;
        auto programa = *carpeta / "Launcher.exe";
        if (lanzador::es_archivo(programa)) return programa;
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<biblioteca::Juego> escanear_rockstar(const std::vector<biblioteca::Juego>& previos,
                                                 const lanzador::BuscarPrograma& buscar) {
    using biblioteca::Ejecutable;
    using biblioteca::Juego;
    std::vector<Juego> encontrados;
    const auto lanzador_rockstar = programa_rockstar();
    for (const auto& vista : lanzador::en_ambas_vistas("SOFTWARE\\Rockstar Games")) {
        for (const auto& nombre : vista.subclaves()) {
            if (rockstar::omitida(nombre)) continue;
            auto sub = vista.abrir(nombre);
            if (!sub) continue;
            auto lugar = primer_valor_registro(sub, {"InstallFolder"});
            if (!lugar) continue;
            // Trailing separators go first, so that one folder written with and without a final
            // backslash in the two views compares equal below.
            auto carpeta = lanzador::ruta_de(lanzador::sin_separadores_finales(*lugar));
            if (!carpeta || !lanzador::es_carpeta(*carpeta)) continue;
            const std::string texto = carpeta->string();
            bool repetido = false;
            // Every game in this list had its folder set before it was added, so the dereference
            // always finds a value.
            for (const auto& g : encontrados)
                repetido = repetido || nucleo::texto::iguales_sin_mayusculas_ascii(*g.carpeta, texto);
            if (repetido) continue;

            Juego j;
            // With the launcher present, the game is started by handing it the folder, and nothing
            // is searched there. Without it, a folder where the search finds no program gives no
            // game.
            if (lanzador_rockstar) {
                j.lanzador = Ejecutable{*lanzador_rockstar, lanzador::carpeta_de(*lanzador_rockstar),
                                        {"-launchTitleInFolder", texto}};
            } else if (auto programa = buscar(*carpeta)) {
                j.lanzador = Ejecutable{*programa, *carpeta, {}};
            } else {
                continue;
            }
            // Both ids use the subkey as the registry spells it, not the display name, since
            // several subkeys share one name in the table.
            j.id = "rockstar:" + nombre;
            j.tienda = biblioteca::Tienda::rockstar;
            j.id_tienda = nombre;
            j.nombre = rockstar::nombre_de(nombre);
            j.carpeta = texto;
            j.instalado = true;
            encontrados.push_back(std::move(j));
        }
    }
    // The earlier games' folders are only worth gathering when there is something to compare:
    // on most machines there is no Rockstar game and the library can hold thousands.
    if (encontrados.empty()) return encontrados;
    const auto previas = carpetas_instaladas(previos);
    // Games are moved out of the first list, which is not used again.
    std::vector<Juego> v;
    for (auto& j : encontrados)
        if (!dentro_de_carpetas(*j.carpeta, previas)) v.push_back(std::move(j));
    return v;
}

}  // namespace tiendas
