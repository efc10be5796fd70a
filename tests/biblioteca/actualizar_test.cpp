// The library update on a fixture machine: store games from several launchers, games without a
// launcher (one lying inside a store game's folder hands over its play time), the rules
// database's not-a-game keys, and the listing through the dispatcher.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/actualizar.hpp"
#include "biblioteca/juegos/escanear.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using biblioteca::Juego;
using biblioteca::Tienda;
namespace prueba = plataforma::prueba;

std::string manifiesto_steam(const std::string& id, const std::string& nombre, const std::string& dir) {
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"name\"\t\t\"" + nombre +
           "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + dir + "\"\n}\n";
}

// Steam (two games, one with a folder that also holds a loose copy), Epic, Riot and two loose games.
struct MaquinaConTiendas {
    prueba::Maquina m;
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

std::vector<std::string> nombres(const Json& lista) {
    std::vector<std::string> r;
    for (const auto& j : lista) r.push_back(j.at("id").get<std::string>() + " " + j.at("nombre").get<std::string>());
    return r;
}

TEST(Actualizar, de_punta_a_punta_por_el_despachador) {
    MaquinaConTiendas t;
    apoyo::AplicacionPrueba a;
    app::ConfigVentana principal;
    principal.etiqueta = "main";
    ASSERT_TRUE(a->crear_ventana(principal));
    // As the set-up routine does before the first listing.
    *a->horas().mapa.bloquear() = horas::leer_horas(a->horas().ruta);
    auto r = a.llamar("listar_juegos");
    ASSERT_TRUE(r.exito) << r.error;
    const Json lista = nucleo::json::analizar(r.json).valor_o(Json());
    ASSERT_TRUE(lista.is_array());
    EXPECT_EQ(nombres(lista).size(), 5u) << r.json;
    std::vector<std::string> ids;
    for (const auto& j : lista) ids.push_back(j.at("id").get<std::string>());
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[0], "steam:20");      // Alpha Strike
    EXPECT_EQ(ids[1], "epic:Fort");     // Fortaleza
    EXPECT_EQ(ids[2].substr(0, 12), "sinlauncher:");  // Suelto Uno
    EXPECT_EQ(ids[3], "riot:valorant.pbe");            // VALORANT (PBE)
    EXPECT_EQ(ids[4], "steam:10");                     // zeta Quest: lower-cased sort
    EXPECT_EQ(lista[3].at("nombre"), "VALORANT (PBE)");
    EXPECT_FALSE(lista[0].contains("lanzador"));

    // The play time moved to the Steam game and was saved at once.
    EXPECT_EQ(apoyo::leer(t.datos / "horas.json"),
              "{\n  \"otro\": {\n    \"segundos\": 1,\n    \"ultima_vez\": 1,\n    \"sesiones\": 1,\n    \"exes\": []\n  },\n"
              "  \"steam:10\": {\n    \"segundos\": 3600,\n    \"ultima_vez\": 5,\n    \"sesiones\": 2,\n    \"exes\": []\n  }\n}");

    // The hidden game is listed, and being installed, kept for the disk page.
    auto& e = a->estado_biblioteca();
    auto ocultos = *e.ocultos_no_juego.bloquear();
    ASSERT_EQ(ocultos.size(), 1u);
    EXPECT_EQ(ocultos[0].id, "steam:30");
    EXPECT_FALSE(ocultos[0].es_juego);
    ASSERT_EQ(e.ocultos_instalados.bloquear()->size(), 1u);

    // The library file and the map follow the list; the saved listing answers the same.
    auto guardados = a.llamar("listar_juegos_guardados");
    ASSERT_TRUE(guardados.exito);
    EXPECT_EQ(nombres(nucleo::json::analizar(guardados.json).valor_o(Json())), nombres(lista));
    auto leidos = biblioteca::leer_biblioteca(t.datos);
    ASSERT_TRUE(leidos);
    EXPECT_EQ(leidos->size(), 5u);
}

TEST(Actualizar, horas_de_ambos_no_se_mueven) {
    MaquinaConTiendas t;
    const std::string antes =
        R"({"sinlauncher:zeta":{"segundos":3600,"ultima_vez":5,"sesiones":2},"steam:10":{"segundos":7,"ultima_vez":1,"sesiones":1}})";
    apoyo::escribir(t.datos / "horas.json", antes);
    auto h = std::make_shared<horas::Horas>();
    h->ruta = t.datos / "horas.json";
    *h->mapa.bloquear() = horas::leer_horas(h->ruta);
    biblioteca::Vecinos v;
    v.biblioteca = std::make_shared<biblioteca::Biblioteca>();
    v.estado = std::make_shared<biblioteca::Estado>();
    v.horas = h;
    auto juegos = biblioteca::actualizar_biblioteca(v, t.datos);
    EXPECT_EQ(apoyo::leer(t.datos / "horas.json"), antes);
    EXPECT_EQ(h->mapa.bloquear()->count("sinlauncher:zeta"), 1u);
}

TEST(Actualizar, clasificados_y_mostrar_y_emulados) {
    MaquinaConTiendas t;
    biblioteca::Vecinos v;
    v.biblioteca = std::make_shared<biblioteca::Biblioteca>();
    v.estado = std::make_shared<biblioteca::Estado>();
    v.clasificados = [] { return biblioteca::Clasificados{{"steam:20"}, {"steam:30"}}; };
    Juego emu;
    emu.id = "emuvyr:a";
    emu.tienda = Tienda::emuvyr;
    emu.nombre = "Aaa";
    v.emulados = [emu] { return std::vector<Juego>{emu}; };
    auto juegos = biblioteca::actualizar_biblioteca(v, t.datos);
    std::vector<std::string> ids;
    for (const auto& j : juegos) ids.push_back(j.id);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "steam:20"), 0);  // marked by the user
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "steam:30"), 1);  // shown anyway
    EXPECT_EQ(ids.front(), "emuvyr:a");
    EXPECT_TRUE(v.estado->ocultos_no_juego.bloquear()->empty());  // a user's mark lists nothing

    v.en_paquete = true;
    juegos = biblioteca::actualizar_biblioteca(v, t.datos);
    EXPECT_NE(juegos.front().id, "emuvyr:a");
}

Juego de(std::string id, Tienda t, std::string nombre, bool instalado, std::optional<std::string> carpeta = {}) {
    Juego j;
    j.id = std::move(id);
    j.tienda = t;
    j.nombre = std::move(nombre);
    j.instalado = instalado;
    j.carpeta = std::move(carpeta);
    return j;
}

TEST(Actualizar, orden_y_duplicados_del_escaneo) {
    std::vector<Juego> v = {
        de("epic:a", Tienda::epic, "Uno", false),
        de("epic:a", Tienda::epic, "Uno", true, "D:\\A"),
        de("epic:b", Tienda::epic, "Dos", true, "d:/a/"),      // same folder as epic:a, other spelling
        de("gog:c", Tienda::gog, "Tres", true, "D:\\A"),       // same folder, another store: kept
        de("epic:d", Tienda::epic, "Uno!", false),             // same name key, not installed: dropped
        de("epic:e", Tienda::epic, "uno", true, "D:\\E"),      // same name key but installed: kept
        de("xbox:f", Tienda::xbox, "Cuatro", true, "X:\\F"),
    };
    biblioteca::ordenar_y_depurar(v);
    std::vector<std::string> ids;
    for (const auto& j : v) ids.push_back(j.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"xbox:f", "gog:c", "epic:a", "epic:e"}));
    EXPECT_TRUE(v[2].instalado);
}

TEST(Actualizar, sin_tiendas_lista_vacia) {
    prueba::Maquina m;
    EXPECT_TRUE(biblioteca::escanear_tiendas().empty());
}

}  // namespace
