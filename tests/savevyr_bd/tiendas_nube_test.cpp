// The store step of the save-location lookup: the stores' own cloud-save folders (Epic's catalogue,
// Xbox packages, the Ubisoft launcher, GOG's cloud definitions) and the database's install-folder
// key, on fixture machines.
#include "apoyo/firmas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "tiendas/epic_catalogo.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/generador_steam.hpp"
#include "ubicaciones_apoyo.hpp"

using namespace prueba_ubicaciones;
using V = std::vector<std::string>;

namespace {

class Tiendas : public Ubicaciones {
protected:
    Tiendas() {
        // GOG's service is never reached: an unknown client would be fetched from a closed port.
        tiendas::epic_catalogo::fijar_direcciones(*contexto->tiendas(), {"https://img.prueba/", "http://127.0.0.1:1"});
    }

    // "label path" lines, paths as Windows text.
    V tienda(const biblioteca::Juego& j) {
        V r;
        for (const auto& u : bd::plantillas_de_tiendas(*contexto, j, bd::marcadores_ruta()))
            r.push_back(u.etiqueta + " " + windows(u.ruta.string()));
        return r;
    }
    void catalogo_epic(const Json& items) {
        archivo("C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Catalog\\catcache.bin",
                apoyo::base64(nucleo::json::escribir(items)));
    }
    static Json item_epic(const std::string& app, const std::string& nube) {
        return {{"id", "it-" + app},
                {"title", "Juego " + app},
                {"categories", Json::array({Json{{"path", "games"}}})},
                {"releaseInfo", Json::array({Json{{"appId", app}, {"platform", Json::array({"Windows"})}}})},
                {"customAttributes", {{"CloudSaveFolder", {{"value", nube}}}}}};
    }
};

TEST_F(Tiendas, epic_toma_la_carpeta_en_la_nube_de_su_catalogo) {
    catalogo_epic(Json::array({item_epic("Otro", "{AppData}/Otro/Saved"), item_epic("Zorro", "{AppData}/Zorro/Saved/")}));
    archivo("C:\\Users\\jugador\\AppData\\Local\\Zorro\\Saved\\a.sav");
    archivo("C:\\Users\\jugador\\AppData\\Local\\Otro\\Saved\\a.sav");
    EXPECT_EQ(tienda(juego("epic:Zorro", "Zorro")), (V{"epic C:\\Users\\jugador\\AppData\\Local\\Zorro\\Saved"}));
    // A game the catalogue does not list, or whose folder is not there, gets nothing from it.
    EXPECT_EQ(tienda(juego("epic:Nadie", "Nadie")), V{});
    catalogo_epic(Json::array({item_epic("Zorro", "{AppData}/Zorro/../../../Saved")}));
    EXPECT_EQ(tienda(juego("epic:Zorro", "Zorro")), V{}) << "a folder that climbs out is no template";
}

TEST_F(Tiendas, xbox_por_paquete_o_por_familia_del_id) {
    archivo("C:\\Users\\jugador\\AppData\\Local\\Packages\\Maker.Juego_8wekyb3d8bbwe\\SystemAppData\\wgs\\c.dat");
    archivo("C:\\Users\\jugador\\AppData\\Local\\Packages\\Maker.JuegoBeta_1\\SystemAppData\\wgs\\c.dat");
    auto j = juego("xbox:Maker.Juego", "Juego");
    EXPECT_EQ(tienda(j),
              (V{"xbox C:\\Users\\jugador\\AppData\\Local\\Packages\\Maker.Juego_8wekyb3d8bbwe\\SystemAppData\\wgs"}));
    j.paquete = "Maker.JuegoBeta_1";
    EXPECT_EQ(tienda(j), (V{"xbox C:\\Users\\jugador\\AppData\\Local\\Packages\\Maker.JuegoBeta_1\\SystemAppData\\wgs"}));
    // A package name that would leave the Packages folder falls back to the id.
    j.paquete = "..\\..\\Roaming";
    EXPECT_EQ(tienda(j),
              (V{"xbox C:\\Users\\jugador\\AppData\\Local\\Packages\\Maker.Juego_8wekyb3d8bbwe\\SystemAppData\\wgs"}));
}

TEST_F(Tiendas, ubisoft_en_la_carpeta_del_lanzador_si_el_registro_la_nombra) {
    archivo("C:\\Program Files (x86)\\Ubisoft\\Ubisoft Game Launcher\\savegames\\cuenta-1\\635\\1.save");
    archivo("C:\\Program Files (x86)\\Ubisoft\\Ubisoft Game Launcher\\savegames\\cuenta-1\\999\\1.save");
    const auto j = juego("ubisoft:635", "Juego Ubi");
    EXPECT_EQ(tienda(j), V{}) << "no launcher key: no Ubisoft folder";

    maquina.registro("HKLM\\SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher", "InstallDir",
                     "C:\\Program Files (x86)\\Ubisoft\\Ubisoft Game Launcher\\");
    EXPECT_EQ(tienda(j), (V{"ubisoft C:\\Program Files (x86)\\Ubisoft\\Ubisoft Game Launcher\\savegames\\cuenta-1\\635"}));
    EXPECT_EQ(tienda(juego("ubisoft:..", "Sube")), V{});
    EXPECT_EQ(tienda(juego("ubisoft:*", "Todos")), V{}) << "an id is one folder name, never a pattern";
}

TEST_F(Tiendas, gog_por_su_cliente_guardado_o_el_del_archivo_info) {
    apoyo::escribir(datos() / "gog_nube.json",
                    nucleo::json::escribir(Json{{"abc123", Json::array({"<?SAVED_GAMES?>/Lobo", "../fuera"})}}));
    archivo("C:\\Users\\jugador\\Saved Games\\Lobo\\p.sav");
    archivo("C:\\Juegos\\Lobo\\goggame-77.info", R"({"gameId": "77", "clientId": "abc123"})");
    auto j = juego("gog:77", "Lobo", ruta("C:\\Juegos\\Lobo").string());
    EXPECT_EQ(tienda(j), (V{"gog C:\\Users\\jugador\\Saved Games\\Lobo"})) << "client id from the .info";
    j.carpeta.reset();
    EXPECT_EQ(tienda(j), V{});
    j.cliente_gog = "abc123";
    EXPECT_EQ(tienda(j), (V{"gog C:\\Users\\jugador\\Saved Games\\Lobo"})) << "client id the library kept";
    j.cliente_gog = "abc/../x";
    EXPECT_EQ(tienda(j), V{}) << "a client id that is not letters and digits names nothing";
}

TEST_F(Tiendas, regla_por_carpeta_de_instalacion_y_ejecutable_principal) {
    reglas(R"(INSERT INTO games VALUES('g', 'Nombre En La Base', 'game', '');
              INSERT INTO game_hints VALUES('g', 'install_dir', 'Piedra', 'piedra', 1), ('g', 'main_exe', 'Piedra.exe', 'piedra.exe', 1);
              INSERT INTO save_paths VALUES('g', '<winAppData>/Piedra', 0);)");
    archivo("C:\\Users\\jugador\\AppData\\Roaming\\Piedra\\p.sav");
    archivo("C:\\Juegos\\PIEDRA\\Piedra.exe", std::string(4096, 'x'));
    // Neither its store id nor its name is known to the database: its install folder is.
    EXPECT_EQ(tienda(juego("gog:1", "Otro Nombre", ruta("C:\\Juegos\\PIEDRA").string())),
              (V{"comunidad C:\\Users\\jugador\\AppData\\Roaming\\Piedra"}));
    EXPECT_EQ(tienda(juego("gog:1", "Otro Nombre")), V{});
}

TEST_F(Tiendas, lo_anidado_queda_cubierto_pero_una_regla_hostil_no_se_lleva_lo_de_dentro) {
    reglas(R"(INSERT INTO games VALUES('g', 'Anidado', 'game', '');
              INSERT INTO game_store_ids VALUES('g', 'gog', '5');
              INSERT INTO save_paths VALUES('g', '<winDocuments>/Anidado/Perfil1', 0), ('g', '<winDocuments>/anidado', 0),
                                           ('g', '<home>', 0), ('g', '<home>/Saved Games/Anidado', 0);)");
    archivo("C:\\Users\\jugador\\Documents\\Anidado\\Perfil1\\p.sav");
    archivo("C:\\Users\\jugador\\Saved Games\\Anidado\\p.sav");
    // The profile itself is refused; the game's folders below it are kept, the inner one once.
    EXPECT_EQ(tienda(juego("gog:5", "Anidado")), (V{"comunidad C:\\Users\\jugador\\Documents\\Anidado",
                                                   "comunidad C:\\Users\\jugador\\Saved Games\\Anidado"}));
}

using namespace generador;

// Steam's cloud rules from the app cache, the database's templates and the app's user data, with
// the active account 4242.
class TiendasSteam : public Tiendas {
protected:
    TiendasSteam() {
        maquina.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", ruta("C:\\Steam").string());
        maquina.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("ActiveUser", 4242));
        AppInfo g(0x29);
        g.app(440, app_comun("game", "Fortaleza", {},
                             {sec("ufs", {sec("savefiles", {sec("0", {txt("root", "WinAppDataRoaming"), txt("path", "Fortaleza/{Steam3AccountID}")}),
                                                            sec("1", {txt("root", "WinMyDocuments"), txt("path", "Fortaleza")})})})}));
        archivo("C:\\Steam\\appcache\\appinfo.vdf", g.bytes());
        archivo("C:\\Steam\\steamapps\\libraryfolders.vdf", "\"libraryfolders\"\n{\n}\n");
        archivo("C:\\Users\\jugador\\AppData\\Roaming\\Fortaleza\\4242\\a.sav");
        archivo("C:\\Users\\jugador\\Documents\\Fortaleza\\b.sav");
        archivo("C:\\Steam\\userdata\\4242\\440\\remote\\c.sav");
        archivo("C:\\Steam\\userdata\\9999\\440\\remote\\otra_cuenta.sav");
    }
};

TEST_F(TiendasSteam, reglas_de_la_nube_de_steam_base_y_datos_de_usuario_de_la_cuenta) {
    reglas(R"(INSERT INTO games VALUES('f', 'Fortaleza', 'game', '');
              INSERT INTO game_store_ids VALUES('f', 'steam', '440');
              INSERT INTO save_paths VALUES('f', '<winDocuments>/Fortaleza', 0), ('f', '<winDocuments>/FORTALEZA/', 0);)");
    const V esperado = {"steam C:\\Users\\jugador\\AppData\\Roaming\\Fortaleza\\4242",
                        // Found by the Steam rule and by the database: the first source wins.
                        "steam C:\\Users\\jugador\\Documents\\Fortaleza",
                        // Only the active account's own folder.
                        "steam_nube C:\\Steam\\userdata\\4242\\440\\remote"};
    EXPECT_EQ(tienda(juego("steam:440", "Fortaleza")), esperado);
    // "+440" is app 440; "12a" or a number past 32 bits is no app, so only the database and the
    // user data count (neither knows those ids).
    auto mas = juego("steam:+440", "Fortaleza");
    mas.id_tienda = "+440";
    EXPECT_EQ(tienda(mas).front(), esperado.front());
    for (const char* id : {"12a", "4294967736"}) {
        auto j = juego(std::string("steam:") + id, "Otra");
        EXPECT_EQ(tienda(j), V{}) << id;
    }
}

TEST_F(TiendasSteam, el_juego_de_gog_pide_su_nube_una_vez_y_su_archivo_solo_con_un_id_de_letras_y_cifras) {
    // The first look starts the one fetch of this run (against a closed port); the second none.
    auto j = juego("gog:77", "Lobo", ruta("C:\\Juegos\\Lobo").string());
    archivo("C:\\Juegos\\Lobo\\goggame-77.info", R"({"clientId": "nuevo1"})");
    EXPECT_EQ(tienda(j), V{});
    EXPECT_EQ(tienda(j), V{});
    EXPECT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    EXPECT_EQ(contexto->tiendas()->nube_gog_pendientes.bloquear()->size(), 1u);
    // A store id that is not letters and digits is never joined into a file name.
    archivo("C:\\Juegos\\Lobo\\goggame-7.x.info", R"({"clientId": "otro2"})");
    auto raro = juego("gog:7.x", "Raro", ruta("C:\\Juegos\\Lobo").string());
    EXPECT_EQ(tienda(raro), V{});
    EXPECT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    EXPECT_EQ(*contexto->tiendas()->nube_gog_pendientes.bloquear(), std::vector<std::string>{"nuevo1"});
}

}  // namespace
