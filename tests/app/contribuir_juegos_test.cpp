// The game, location and mark records through the real start-up, on a fixture machine: a Steam
// library with a game run through Proton and a native one, a real rules database, learned data and
// the user's save settings; the user's marks of library entries with the public database's
// agreement; and, on Zorbulon's machine, none of these records nor their summaries names the user
// or their home folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/aplicacion.hpp"
#include "apoyo/steam_proton.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "contribuir/capacidades.hpp"
#include "contribuir/hardware.hpp"
#include "contribuir/juegos.hpp"
#include "contribuir/resumen.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/reglas.hpp"

namespace {

namespace fs = std::filesystem;
using apoyo::SteamConProton;
using biblioteca::Juego;

// What the database knows besides the two games' save rules: the native game's install facts, a
// game that is no game, and a folder no game may claim.
constexpr const char* kMasReglas = R"(
    INSERT INTO game_hints VALUES('faro', 'install_dir', 'FaroNativo', 'faronativo', 1), ('faro', 'main_exe', 'faro', 'faro', 1);
    INSERT INTO games VALUES('util', 'Utilidad', 'not_game', 'utilidad');
    INSERT INTO game_store_ids VALUES('util', 'steam', '500');
    INSERT INTO generic_excluded_folders VALUES('<winDocuments>/My Games');)";

class JuegosApp : public ::testing::Test {
protected:
    prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<SteamConProton> steam;
    std::optional<apoyo::AplicacionPrueba> a;
    fs::path casa = m.carpeta(plataforma::Carpeta::perfil);

    void preparar() {
        steam.emplace(m);
        steam->manifiesto("300", "Cuervo Lejano Soundtrack", "CuervoOST");
        apoyo::escribir(steam->biblioteca / "steamapps" / "common" / "CuervoOST" / "a.mp3", "x");
        apoyo::crear_bd_reglas(datos / savevyr::bd_vornelle::kArchivoBd, std::string(SteamConProton::kReglas) + kMasReglas);
    }
    void arrancar() {
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        savevyr::bd_vornelle::cargar_reglas((*a)->contexto_bd().tablas(), datos);
        auto r = a->despachar("listar_juegos");
        ASSERT_TRUE(r.exito) << r.error;
    }
    std::vector<biblioteca::Juego> juegos() { return (*a)->biblioteca().copia().value_or(std::vector<biblioteca::Juego>{}); }
    contribuir::RegistrosJuegos registros() { return contribuir::registros_de_juegos((*a)->contribuir(), juegos(), {}); }
    static std::vector<std::string> lineas(const std::vector<Json>& l) {
        std::vector<std::string> r;
        for (const auto& reg : l)
            r.push_back(reg.value("juego", "") + " | " + reg.value("plantilla", "") + " " + reg.value("tipo", "-") + " " +
                        reg.value("origen", ""));
        return r;
    }
};

}  // namespace

TEST_F(JuegosApp, registros_de_una_biblioteca_de_steam_con_proton_y_lo_aprendido) {
    preparar();
    const fs::path config_proton = steam->prefijo / "drive_c" / "users" / "steamuser" / "AppData" / "Local" / "Cuervo" / "Config";
    apoyo::escribir(config_proton / "ajustes.ini", "x");
    const fs::path ajustes_faro = casa / "AppData" / "Local" / "faro-nativo" / "ajustes.ini";
    apoyo::escribir(ajustes_faro, "x");
    Json aprendido = {{"juegos",
                       {{SteamConProton::kIdProton,
                         {{"sesiones", 1},
                          {"carpetas", {{config_proton.string(), 1}}},
                          {"por_proceso", Json::array({config_proton.string()})},
                          {"claves", Json::array({"HKCU\\Software\\Cuervo\\76561198000000001", "HKCU\\Software\\Cuervo"})}}},
                        {SteamConProton::kIdNativo,
                         {{"sesiones", 1},
                          // One settings file learned twice, once with a separator at its end.
                          {"solo_config", Json::array({ajustes_faro.string(), ajustes_faro.string() + "/"})}}}}}};
    apoyo::escribir(datos / "aprendido.json", nucleo::json::escribir(aprendido));
    apoyo::escribir(datos / "savevyr.json",
                    nucleo::json::escribir(Json{{"manuales", {{SteamConProton::kIdNativo, Json::array({(casa / "Saved Games").string()})}}}}));
    apoyo::escribir(casa / "Saved Games" / "notas.txt", "x");
    arrancar();

    const auto r = registros();
    EXPECT_EQ(lineas(r.ubicaciones), (std::vector<std::string>{
                                         // The prefix's own Windows folders name the Proton game's place.
                                         "Cuervo Lejano | <winLocalAppData>/Cuervo/Config config proceso",
                                         // The account number's key is refused, the other kept.
                                         "Cuervo Lejano | HKCU\\Software\\Cuervo registro proceso",
                                         "Faro Nativo | <home>/Saved Games - manual",
                                         "Faro Nativo | <winLocalAppData>/faro-nativo/ajustes.ini config proceso",
                                     }));
    // The native game's install facts are the database's already; the Proton game's are not.
    ASSERT_EQ(r.juegos.size(), 1u);
    EXPECT_EQ(r.juegos[0]["juego"], "Cuervo Lejano");
    EXPECT_EQ(r.juegos[0]["install_dir"], "Cuervo Lejano");
    EXPECT_EQ(r.juegos[0]["main_exe"], "cuervo.exe");
    // Both have their store and database places: no report; the soundtrack gives nothing at all.
    EXPECT_TRUE(r.informes.empty());
    for (const auto& reg : r.ubicaciones) EXPECT_NE(reg["juego"], "Cuervo Lejano Soundtrack");

    // Each place with a real path gets its outline; the registry key none.
    for (auto reg : r.ubicaciones) {
        contribuir::resumen_contenido(reg, {"jugador", "4242"});
        EXPECT_EQ(reg.contains("contenido"), reg.contains("_ruta")) << reg.dump();
    }
}

TEST_F(JuegosApp, las_marcas_se_envian_una_vez_y_lo_que_la_base_ya_sabe_no) {
    preparar();
    arrancar();
    Juego util;
    util.id = "steam:500";
    util.tienda = biblioteca::Tienda::steam;
    util.id_tienda = "500";
    util.nombre = "Utilidad";
    Juego suelto;
    suelto.id = "sinlauncher:abc123";
    suelto.tienda = biblioteca::Tienda::sinlauncher;
    suelto.id_tienda = "abc123";
    suelto.nombre = "Suelto";
    auto lista = juegos();
    lista.push_back(util);
    lista.push_back(suelto);
    (*a)->biblioteca().reemplazar(lista);
    for (const auto& [id, es_juego] : std::vector<std::pair<std::string, bool>>{
             {"steam:500", false}, {"sinlauncher:abc123", true}, {SteamConProton::kIdNativo, false}}) {
        auto r = a->despachar("clasificar_quitar", {{"id", id}, {"esJuego", es_juego}});
        ASSERT_TRUE(r.exito) << r.error;
    }
    auto& marcas = *(*a)->contribuir().marcas;
    const auto por_enviar = marcas.marcas_por_enviar();
    // The database already calls the utility not a game: marked sent at once, never sent.
    EXPECT_EQ(por_enviar.claves, (std::vector<std::string>{"sinlauncher:abc123", SteamConProton::kIdNativo}));
    ASSERT_EQ(por_enviar.registros.size(), 1u) << "a game without a launcher has no store id to send";
    EXPECT_EQ(nucleo::json::escribir(por_enviar.registros[0]),
              R"({"juego":"Faro Nativo","launcher":"steam","id_tienda":"200","en_bd":false,"estado":"marcado_no_juego"})");
    auto archivo = [&] { return *nucleo::json::analizar(apoyo::leer(datos / "clasificados.json")); };
    EXPECT_EQ(archivo()["marcas"]["steam:500"]["enviada"], true);
    EXPECT_EQ(archivo()["marcas"][SteamConProton::kIdNativo]["enviada"], false);

    marcas.marcar_enviadas(por_enviar.claves);
    const Json todas = archivo()["marcas"];
    for (const auto& [k, m] : todas.items()) EXPECT_EQ(m["enviada"], true) << k;
    EXPECT_TRUE(marcas.marcas_por_enviar().claves.empty());
    // A second answer for an entry is a new mark, not sent yet (it comes back to the library first).
    ASSERT_TRUE(a->despachar("clasificar_devolver", {{"id", "steam:500"}}).exito);
    (*a)->biblioteca().reemplazar(std::vector<Juego>{util});
    ASSERT_TRUE(a->despachar("clasificar_quitar", {{"id", "steam:500"}, {"esJuego", true}}).exito);
    const auto otra = marcas.marcas_por_enviar();
    EXPECT_EQ(otra.claves, std::vector<std::string>{"steam:500"});
    EXPECT_EQ(otra.registros.at(0)["estado"], "marcado_juego");
}

TEST_F(JuegosApp, en_el_equipo_de_zorbulon_ningun_registro_lo_nombra) {
    const fs::path z = m.ruta("C:\\Users\\Zorbulon");
    for (const auto& c : {z / "AppData" / "Roaming", z / "AppData" / "Local", z / "Documents", z / "Saved Games"})
        fs::create_directories(c);
    m.variable("USERPROFILE", z.string());
    m.variable("APPDATA", (z / "AppData" / "Roaming").string());
    m.variable("LOCALAPPDATA", (z / "AppData" / "Local").string());
    m.variable("USERNAME", "Zorbulon");
    m.entorno().fijar_carpeta(plataforma::Carpeta::documentos, z / "Documents");
    preparar();
    // Places that name the user, by hand and learned; a Proton game's place in its prefix.
    for (const auto& p : {z / "Saved Games" / "Faro" / "Zorbulon" / "slot1.sav", z / "Documents" / "Faro Zorbulon" / "x.sav",
                          z / "AppData" / "Local" / "faro-nativo" / "zorbulon_perfil.sav"})
        apoyo::escribir(p, "x");
    apoyo::escribir(datos / "savevyr.json",
                    nucleo::json::escribir(Json{{"manuales", {{SteamConProton::kIdNativo,
                                                               Json::array({(z / "Saved Games" / "Faro").string(),
                                                                            (z / "Documents" / "Faro Zorbulon").string(),
                                                                            (z / "AppData" / "Local" / "faro-nativo").string()})}}}}));
    apoyo::escribir(datos / "aprendido.json",
                    nucleo::json::escribir(Json{{"juegos", {{SteamConProton::kIdNativo,
                                                              {{"sesiones", 1},
                                                               {"claves", Json::array({"HKCU\\Software\\Faro\\Zorbulon", "HKCU\\Software\\Faro"})},
                                                               {"no_son", Json::array({(z / "Zorbulon.txt").string()})}}}}}}));
    arrancar();
    auto r = registros();
    ASSERT_FALSE(r.ubicaciones.empty());
    const std::string casa_texto = nucleo::texto::minusculas(z.string());
    for (auto* lista : {&r.ubicaciones, &r.informes, &r.juegos}) {
        for (auto reg : *lista) {
            contribuir::resumen_contenido(reg, {"Zorbulon", ""});
            // The real path stays on the machine: it is never part of what is sent.
            reg.erase("_ruta");
            const std::string texto = nucleo::texto::minusculas(nucleo::json::escribir(reg));
            EXPECT_EQ(texto.find("zorbulon"), std::string::npos) << texto;
            EXPECT_EQ(texto.find(casa_texto), std::string::npos) << texto;
        }
    }
    // The user's own folder below a place shows as its placeholder.
    EXPECT_NE(std::find_if(r.ubicaciones.begin(), r.ubicaciones.end(),
                           [](const Json& reg) { return reg.value("plantilla", "") == "<home>/Saved Games/Faro"; }),
              r.ubicaciones.end());
}
