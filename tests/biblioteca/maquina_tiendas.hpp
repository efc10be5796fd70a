#pragma once
// A fixture machine with games from several stores: Steam (two games, one with a folder that also
// holds a loose copy, and a tool the rules database marks as no game), Epic, Riot and two loose
// games, with play time under the loose copy's id. The library update's tests and its run through
// the real start-up share it.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace maquina_tiendas {

namespace fs = std::filesystem;

inline std::string manifiesto_steam(const std::string& id, const std::string& nombre, const std::string& dir) {
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"name\"\t\t\"" + nombre +
           "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + dir + "\"\n}\n";
}

struct MaquinaConTiendas {
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();

    MaquinaConTiendas() {
        const fs::path steam = m.ruta("C:\\Steam");
        m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
        apoyo::escribir(steam / "steamapps" / "appmanifest_10.acf", manifiesto_steam("10", "zeta Quest", "Zeta"));
        apoyo::escribir(steam / "steamapps" / "appmanifest_20.acf", manifiesto_steam("20", "Alpha Strike", "Alpha"));
        apoyo::escribir(steam / "steamapps" / "appmanifest_30.acf", manifiesto_steam("30", "Not A Game Tool", "Tool"));
        apoyo::escribir(steam / "steamapps" / "common" / "Zeta" / "Zeta.exe", "MZ");
        apoyo::escribir(steam / "steamapps" / "common" / "Alpha" / "Alpha.exe", "MZ");
        apoyo::escribir(steam / "steamapps" / "common" / "Tool" / "Tool.exe", "MZ");

        const fs::path epic = m.ruta("C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests");
        const fs::path fortaleza = m.ruta("D:\\Epic\\Fortaleza");
        apoyo::escribir(fortaleza / "Fortaleza.exe", "MZ");
        Json item = {{"AppName", "Fort"}, {"DisplayName", "Fortaleza"}, {"InstallLocation", fortaleza.string()},
                     {"LaunchExecutable", "Fortaleza.exe"}, {"CatalogNamespace", "ns"}, {"CatalogItemId", "it"},
                     {"bIsIncompleteInstall", false}};
        apoyo::escribir(epic / "fort.item", nucleo::json::escribir(item));

        const fs::path riot = m.ruta("C:\\ProgramData\\Riot Games\\Metadata\\valorant.pbe");
        const fs::path valorant = m.ruta("D:\\Riot\\VALORANT");
        apoyo::escribir(valorant / "VALORANT.exe", "MZ");
        apoyo::escribir(riot / "valorant.pbe.ok", "");
        apoyo::escribir(riot / "valorant.pbe.product_settings.yaml",
                        "product_install_full_path: \"" + valorant.string() + "\"\n");

        // Loose games: one under the Zeta folder (a duplicate of the Steam game), one on its own.
        apoyo::escribir(m.ruta("D:\\Juegos\\Suelto Uno\\Suelto.exe"), "MZ");
        apoyo::escribir(m.ruta("D:\\Juegos\\Steam\\ignorado.exe"), "MZ");
        Json sueltos = {{"juegos", Json::array({{{"id", "sinlauncher:zeta"}, {"nombre", "Zeta copia"},
                                                 {"exe", (steam / "steamapps/common/Zeta/Zeta.exe").string()}}})},
                        {"carpetas", Json::array({m.ruta("D:\\Juegos").string()})}};
        apoyo::escribir(datos / "sin_launcher.json", nucleo::json::escribir(sueltos));

        // Play time under the loose copy's id: it must move to steam:10.
        apoyo::escribir(datos / "horas.json",
                        R"({"sinlauncher:zeta":{"segundos":3600,"ultima_vez":5,"sesiones":2},"otro":{"segundos":1,"ultima_vez":1,"sesiones":1}})");

        bd_no_juego("steam", "30");
    }

    void bd_no_juego(const std::string& tienda, const std::string& id) {
        sqlite3* bd = nullptr;
        ASSERT_EQ(sqlite3_open((datos / "VornelleKestrun.db").string().c_str(), &bd), SQLITE_OK);
        const std::string sql =
            "CREATE TABLE games(id TEXT, kind TEXT); CREATE TABLE game_store_ids(game_id TEXT, store TEXT, store_game_id TEXT);"
            "INSERT INTO games VALUES('g1','not_game'); INSERT INTO game_store_ids VALUES('g1','" + tienda + "','" + id + "');";
        ASSERT_EQ(sqlite3_exec(bd, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(bd);
    }
};

}  // namespace maquina_tiendas
