/*
 * Names the game behind an executable path, going from the strongest evidence to the weakest.
 * ejecutable_de splits the path into the forms the searches need; identificar_juego then tries the
 * community database's executable hints, Steam's app table by executable, and finally folder names
 * in both. A search that finds several equally good games answers nothing, which lets the next one
 * try. The last field of an Identificacion says which kind of evidence decided.
 */
#include "savevyr/observar/identificar.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/nombres.hpp"
#include "savevyr/bd/reglas.hpp"
#include "tiendas/steam.hpp"

namespace savevyr::observar {

namespace {

using bd_vornelle::Consulta;
using nucleo::texto::iguales_sin_mayusculas_ascii;

// Folder names shared by many games, so they can't identify one.
constexpr std::array<std::string_view, 12> kCarpetasGenericas = {
    "bin", "bin32", "bin64", "binaries", "win32", "win64", "x64", "x86", "game", "games", "juegos", "data"};

struct RutaTienda {
    std::string_view fragmento;
    std::string_view tienda;
};
// Matched in order against a lower-case path with forward slashes, and the first hit wins. An
// entry without a closing slash also matches longer names: "/blizzard" covers "/blizzard
// entertainment/".
constexpr std::array<RutaTienda, 20> kRutasDeTienda = {{
    {"/steamapps/", "steam"},
    {"/rockstar games/", "rockstar"},
    {"/epic games/", "epic"},
    {"/gog galaxy/games/", "gog"},
    {"/gog games/", "gog"},
    {"/ubisoft game launcher/", "ubisoft"},
    {"/ubisoft/", "ubisoft"},
    {"/ea games/", "ea"},
    {"/origin games/", "ea"},
    {"/battle.net/", "battlenet"},
    {"/blizzard", "battlenet"},
    {"/xboxgames/", "xbox"},
    {"/amazon games/", "amazon"},
    {"/itch/apps/", "itch"},
    {"/riot games/", "riot"},
    {"/hoyoplay/games/", "hoyoplay"},
    {"/world_of_tanks", "wargaming"},
    {"/world_of_warships", "wargaming"},
    {"/appdata/local/ankama/", "ankama"},
    {"/gameforge/", "gameforge"},
}};

bool generica(std::string_view carpeta) {
    return std::any_of(kCarpetasGenericas.begin(), kCarpetasGenericas.end(),
                       [&](std::string_view g) { return iguales_sin_mayusculas_ascii(g, carpeta); });
}

// The folders come nearest first, so maximo limits how far above the executable the search goes.
bool en_alguna(std::string_view nombre, const std::vector<std::string>& carpetas, std::size_t maximo) {
    for (std::size_t i = 0; i < carpetas.size() && i < maximo; ++i)
        if (iguales_sin_mayusculas_ascii(carpetas[i], nombre)) return true;
    return false;
}

// Collects the first column of every row, skipping rows where it holds no text.
std::vector<std::string> textos(sqlite3* bd, std::string_view sql, std::string_view parametro) {
    std::vector<std::string> r;
    Consulta c(bd, sql);
    c.enlazar(1, parametro);
    while (c.fila())
        if (auto t = c.texto(0)) r.push_back(std::move(*t));
    return r;
}

std::optional<std::string> primero(sqlite3* bd, std::string_view sql, std::string_view parametro) {
    auto v = textos(bd, sql, parametro);
    if (v.empty()) return std::nullopt;
    return std::move(v.front());
}

// When a game has several install folders, the one with the most installations represents it.
constexpr const char* kDirInstalacion =
    "SELECT value FROM game_hints WHERE game_id = ?1 AND kind = 'install_dir' ORDER BY installations DESC LIMIT 1";
constexpr const char* kNombre = "SELECT name FROM games WHERE id = ?1";
constexpr const char* kTienda = "SELECT store FROM game_store_ids WHERE game_id = ?1 LIMIT 1";

void ordenar_unicos(std::vector<std::string>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Gathers games whose main executable name or relative executable path fits, then settles on one
// by its install folder or, failing that, by being the only candidate.
std::optional<Identificacion> por_pistas_de_exe(sqlite3* bd, const Ejecutable& e) {
    std::vector<std::string> candidatos = textos(
        bd, "SELECT game_id FROM game_hints WHERE kind = 'main_exe' AND normalized = ?1", e.nombre_exe);
    {
        // Compares the end of the path with each hint plus a leading slash. The hint "bin/foo.exe"
        // has 11 characters, so the last 12 of "c:/games/foo/bin/foo.exe" are taken:
        // "/bin/foo.exe". The slash stops "foo.exe" from matching "myfoo.exe".
        Consulta c(bd,
                   "SELECT game_id, normalized FROM game_hints WHERE kind = 'exe' AND "
                   "substr(?1, -(length(normalized) + 1)) = '/' || normalized");
        c.enlazar(1, e.ruta);
        while (c.fila()) {
            auto id = c.texto(0);
            auto normal = c.texto(1);
            if (!id || !normal) continue;
            auto barra = normal->rfind('/');
            const std::string ultimo = barra == std::string::npos ? *normal : normal->substr(barra + 1);
            // A hint whose file name is a generic one says nothing about which game it is.
            if (bd::es_exe_generico(ultimo)) continue;
            if (!e.ruta.ends_with("/" + *normal)) continue;
            candidatos.push_back(std::move(*id));
        }
    }
    // One game can come from both queries; without removing repeats, the single-candidate test
    // below would miss it. Sorting also fixes which game wins when several match by folder.
    ordenar_unicos(candidatos);

    std::optional<std::string> elegido;
    std::optional<std::string> carpeta;
    for (const auto& id : candidatos) {
        auto dir = primero(bd, kDirInstalacion, id);
        if (dir && en_alguna(*dir, e.carpetas, e.carpetas.size())) {
            elegido = id;
            carpeta = dir;
            break;
        }
    }
    // Without a matching install folder, a lone candidate is trusted only if the executable's name
    // is distinctive.
    if (!elegido && candidatos.size() == 1 && !bd::es_exe_generico(e.nombre_exe)) {
        elegido = candidatos.front();
        carpeta = primero(bd, kDirInstalacion, *elegido);
    }
    if (!elegido) return std::nullopt;
    auto nombre = primero(bd, kNombre, *elegido);
    if (!nombre) return std::nullopt;
    return Identificacion{std::move(*nombre), primero(bd, kTienda, *elegido).value_or(""), std::move(carpeta),
                          "comunidad"};
}

std::optional<Identificacion> por_carpeta_de_instalacion(sqlite3* bd, const Ejecutable& e) {
    std::vector<std::string> ids;
    // Only the three nearest folders count; higher ones tend to be shared by many games.
    for (std::size_t i = 0; i < e.carpetas.size() && i < 3; ++i) {
        auto v = textos(bd,
                        "SELECT DISTINCT game_id FROM game_hints WHERE kind = 'install_dir' AND normalized = ?1 AND "
                        "length(normalized) >= 4",
                        nucleo::texto::minusculas(e.carpetas[i]));
        ids.insert(ids.end(), v.begin(), v.end());
    }
    ordenar_unicos(ids);
    // Ids are pooled from all three folders, so two different games, even from different folders,
    // leave the answer open.
    if (ids.size() != 1) return std::nullopt;
    auto nombre = primero(bd, kNombre, ids.front());
    if (!nombre) return std::nullopt;
    return Identificacion{
        std::move(*nombre), primero(bd, kTienda, ids.front()).value_or(""),
        primero(bd, "SELECT value FROM game_hints WHERE game_id = ?1 AND kind = 'install_dir' LIMIT 1", ids.front()),
        "carpeta"};
}

// For "D:/Games/Foo Bar/bin/x64/foo.exe" the folders x64 and bin are skipped as generic and "Foo
// Bar" is the third and last one looked up.
std::optional<Identificacion> por_nombre_de_carpeta(sqlite3* bd, const Ejecutable& e) {
    for (std::size_t i = 0; i < e.carpetas.size() && i < 3; ++i) {
        const std::string& carpeta = e.carpetas[i];
        if (generica(carpeta)) continue;
        const std::string clave = bd_vornelle::normalizar_nombre(carpeta);
        if (nucleo::utf8::caracteres(clave) <= 3) continue;
        // Two rows are enough to tell a unique name from a shared one; a shared name moves the
        // search on to the next folder up.
        auto filas = textos(bd, "SELECT name FROM games WHERE kind = 'game' AND normalized_name = ?1 LIMIT 2", clave);
        if (filas.size() == 1) return Identificacion{std::move(filas.front()), "", carpeta, "carpeta"};
    }
    return std::nullopt;
}

}  // namespace

// "C:\Games\Foo\Bin\Foo.exe" gives the path "c:/games/foo/bin/foo.exe", the name "foo.exe" and the
// folders Bin, Foo, Games, nearest first and in their original case.
Ejecutable ejecutable_de(std::string_view exe) {
    Ejecutable e;
    e.exe = std::string(exe);
    std::string normal(exe);
    std::replace(normal.begin(), normal.end(), '\\', '/');
    e.ruta = nucleo::texto::minusculas(normal);
    std::vector<std::string> piezas;
    std::size_t i = 0;
    while (i <= normal.size()) {
        auto j = normal.find('/', i);
        if (j == std::string::npos) j = normal.size();
        // Doubled or leading slashes produce empty parts, which are left out.
        if (j > i) piezas.push_back(normal.substr(i, j - i));
        i = j + 1;
    }
    if (piezas.empty()) return e;
    e.nombre_exe = nucleo::texto::minusculas(piezas.back());
    piezas.pop_back();
    // A drive ("C:") is not a folder name.
    if (!piezas.empty() && piezas.front().size() == 2 && piezas.front()[1] == ':') piezas.erase(piezas.begin());
    e.carpetas.assign(piezas.rbegin(), piezas.rend());
    return e;
}

// Expects the lower-case, forward-slash form that ejecutable_de puts in ruta; an unknown location
// gives an empty text.
std::string tienda_por_ruta(std::string_view ruta) {
    for (const auto& f : kRutasDeTienda)
        if (ruta.find(f.fragmento) != std::string_view::npos) return std::string(f.tienda);
    return {};
}

std::optional<AppPorExe> juego_steam_por_exe(tiendas::Estado& tiendas, const fs::path& carpeta_steam,
                                             std::string_view nombre_exe, const std::vector<std::string>& carpetas) {
    auto tabla = tiendas::steam::tabla_apps(tiendas, carpeta_steam);
    if (!tabla) return std::nullopt;
    // The table has no order; walking it by app id keeps the answer the same from run to run.
    std::map<std::uint32_t, const tiendas::AppSteam*> juegos;
    // The map points into the table, so tabla must stay alive until the function returns.
    for (const auto& [id, app] : *tabla)
        if (iguales_sin_mayusculas_ascii(app.tipo, "game")) juegos.emplace(id, &app);
    auto resultado = [](std::uint32_t id, const tiendas::AppSteam& a) { return AppPorExe{a.nombre, id, a.carpeta}; };

    // Executable names are compared exactly, so nombre_exe must be in the same case as the
    // table's. Among the matches, one whose install folder lies on the path wins, the lowest app
    // id first.
    std::vector<std::pair<std::uint32_t, const tiendas::AppSteam*>> coincidencias;
    for (const auto& [id, app] : juegos)
        if (std::find(app->exes.begin(), app->exes.end(), nombre_exe) != app->exes.end()) coincidencias.emplace_back(id, app);
    for (const auto& [id, app] : coincidencias)
        if (!app->carpeta.empty() && en_alguna(app->carpeta, carpetas, carpetas.size())) return resultado(id, *app);
    // With no folder to confirm it, a match must be the only one and have a distinctive name.
    if (coincidencias.size() == 1 && !bd::es_exe_generico(nombre_exe))
        return resultado(coincidencias.front().first, *coincidencias.front().second);

    std::optional<AppPorExe> unica;
    for (const auto& [id, app] : juegos) {
        // Here the folder is the only evidence, so it must have at least 4 characters and be among
        // the three nearest; a second such game makes the answer ambiguous.
        if (nucleo::utf8::caracteres(app->carpeta) < 4 || !en_alguna(app->carpeta, carpetas, 3)) continue;
        if (unica) return std::nullopt;
        unica = resultado(id, *app);
    }
    return unica;
}

std::optional<Identificacion> identificar_juego(tiendas::Estado& tiendas, const std::optional<fs::path>& carpeta_datos,
                                                const std::optional<fs::path>& carpeta_steam, const Ejecutable& e) {
    bd_vornelle::Conexion bd;
    if (carpeta_datos) bd = bd_vornelle::abrir_bd(*carpeta_datos);

    if (bd)
        if (auto r = por_pistas_de_exe(bd.get(), e)) return r;
    // The empty folder list switches off the folder tests, so only a unique, distinctive
    // executable name can match. The call at the end passes the real folders and can therefore
    // also settle shared or generic names, which is why its source is "carpeta".
    if (carpeta_steam)
        if (auto app = juego_steam_por_exe(tiendas, *carpeta_steam, e.nombre_exe, {}))
            return Identificacion{app->nombre, "steam", app->carpeta, "steam"};
    if (bd) {
        if (auto r = por_carpeta_de_instalacion(bd.get(), e)) return r;
        if (auto r = por_nombre_de_carpeta(bd.get(), e)) return r;
    }
    if (carpeta_steam)
        if (auto app = juego_steam_por_exe(tiendas, *carpeta_steam, e.nombre_exe, e.carpetas))
            return Identificacion{app->nombre, "steam", app->carpeta, "carpeta"};
    return std::nullopt;
}

}  // namespace savevyr::observar
