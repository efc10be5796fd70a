// The save-location resolver on fixture machines: one layout per case, a real rules database.
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/seguro.hpp"
#include "ubicaciones_apoyo.hpp"

using namespace prueba_ubicaciones;
using V = std::vector<std::string>;

namespace {

// Each expected line is a kind, such as partida or config, and a path in Windows form, so order
// and kind are checked along with the folder.
class Resolver : public Ubicaciones {};

TEST_F(Resolver, regla_de_tienda_con_configuracion_de_la_carpeta_del_juego) {
    reglas(R"(INSERT INTO games VALUES('g', 'Juego', 'game', 'juego');
              INSERT INTO game_store_ids VALUES('g', 'steam', '10');
              INSERT INTO save_paths VALUES('g', '<winDocuments>/My Games/Juego/Saves', 0);)");
    // On disk the folders are cased otherwise: the rule still finds them.
    archivo("C:\\Users\\jugador\\Documents\\my games\\juego\\saves\\a.sav");
    // Of the three ini files just this one, beside the save folder, is a result: the one inside is
    // already covered by the save folder, and the one above lies outside the game's own folder.
    archivo("C:\\Users\\jugador\\Documents\\my games\\juego\\Juego.ini");
    archivo("C:\\Users\\jugador\\Documents\\my games\\juego\\saves\\dentro.ini");
    archivo("C:\\Users\\jugador\\Documents\\my games\\otro.ini");
    EXPECT_EQ(resolver(juego("steam:10", "Juego")),
              (V{"partida C:\\Users\\jugador\\Documents\\my games\\juego\\saves",
                 "config C:\\Users\\jugador\\Documents\\my games\\juego\\Juego.ini"}));

    EXPECT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& a) { a.config = false; }).ok());
    EXPECT_EQ(resolver(juego("steam:10", "Juego")), (V{"partida C:\\Users\\jugador\\Documents\\my games\\juego\\saves"}));
}

TEST_F(Resolver, busqueda_de_configuracion_por_carpeta_de_editor_instalacion_y_userdata) {
    reglas(R"(INSERT INTO games VALUES('e', 'Juego EA', 'game', ''), ('s', 'Estudio', 'game', ''), ('i', 'Instalado', 'game', '');
              INSERT INTO game_store_ids VALUES('e', 'steam', '1'), ('s', 'steam', '2'), ('i', 'steam', '3');
              INSERT INTO save_paths VALUES('e', '<winAppData>/Electronic Arts/Juego/Saves', 0),
                                           ('s', '<winAppData>/Studio/Saves', 0),
                                           ('i', '<base>/Saves', 0);)");
    archivo("C:\\Users\\jugador\\AppData\\Roaming\\Electronic Arts\\Juego\\Saves\\a.sav");
    archivo("C:\\Users\\jugador\\AppData\\Roaming\\Electronic Arts\\Juego\\ajustes.cfg");
    // This file lies in the publisher's folder, one level above the game's, and is not taken. For
    // Studio the folder above Saves sits directly in Roaming, and its ini file is.
    archivo("C:\\Users\\jugador\\AppData\\Roaming\\Electronic Arts\\editor.ini");
    archivo("C:\\Users\\jugador\\AppData\\Roaming\\Studio\\Saves\\a.sav");
    archivo("C:\\Users\\jugador\\AppData\\Roaming\\Studio\\studio.ini");
    archivo("C:\\Juegos\\Instalado\\Saves\\a.sav");
    // Saves resolves against the install folder passed to juego, but a settings file lying in that
    // folder is not offered as configuration.
    archivo("C:\\Juegos\\Instalado\\motor.ini");

    EXPECT_EQ(resolver(juego("steam:1", "Juego EA")),
              (V{"partida C:\\Users\\jugador\\AppData\\Roaming\\Electronic Arts\\Juego\\Saves",
                 "config C:\\Users\\jugador\\AppData\\Roaming\\Electronic Arts\\Juego\\ajustes.cfg"}));
    EXPECT_EQ(resolver(juego("steam:2", "Estudio")),
              (V{"partida C:\\Users\\jugador\\AppData\\Roaming\\Studio\\Saves",
                 "config C:\\Users\\jugador\\AppData\\Roaming\\Studio\\studio.ini"}));
    EXPECT_EQ(resolver(juego("steam:3", "Instalado", ruta("C:\\Juegos\\Instalado").string())),
              (V{"partida C:\\Juegos\\Instalado\\Saves"}));
}

TEST_F(Resolver, lo_aprendido_sustituye_a_lo_encontrado_por_nombre) {
    archivo("C:\\Users\\jugador\\Saved Games\\Estrella Lejana\\slot1.dat");
    archivo("C:\\Users\\jugador\\Saved Games\\Estrella Lejana\\opciones.ini");
    auto j = juego("gog:5", "Estrella Lejana");
    EXPECT_EQ(resolver(j), (V{"probable C:\\Users\\jugador\\Saved Games\\Estrella Lejana"}));

    // Configuration beside a probable folder comes from inside it only when it lies outside.
    const auto aprendida = carpeta("C:\\Users\\jugador\\AppData\\Local\\EL\\Perfiles");
    {
        // The braces end the guard before resolver runs, so the learned data is no longer held
        // when it is read.
        auto g = contexto->bloquear_aprendido();
        auto& d = g.datos.juegos["gog:5"];
        d.sesiones = 1;
        // One session and one sighting are enough once the folder is also entered as having held a
        // save. The folder found by name is still on disk, yet it is gone from the result.
        d.carpetas[aprendida.string()] = 1;
        d.con_partida.insert(aprendida.string());
    }
    EXPECT_EQ(resolver(j), (V{"aprendida C:\\Users\\jugador\\AppData\\Local\\EL\\Perfiles"}));
}

// A folder found by name as "Saved\SaveGames" brings the "Config" beside it: the exact name or
// any case, a real folder only.
TEST_F(Resolver, configuracion_junto_a_savegames_encontrado_por_nombre) {
    struct Caso {
        const char* nombre;
        const char* config;  // what stands beside SaveGames, or nothing
        enum { carpeta, archivo, enlace } tipo;
        const char* esperado;  // the config line, or nothing
    };
    const Caso casos[] = {
        {"Bosque Alto", "Config", Caso::carpeta, "Config"},
        {"Rio Claro", "CONFIG", Caso::carpeta, "CONFIG"},
        {"Monte Gris", "Config", Caso::archivo, nullptr},
        {"Valle Hondo", "Config", Caso::enlace, nullptr},
        {"Cielo Rojo", nullptr, Caso::carpeta, nullptr},
    };
    // The link leads to a folder that exists, so it is refused for being a link and not for
    // leading nowhere.
    const auto destino = carpeta("C:\\Otra\\Config");
    for (const auto& k : casos) {
        const std::string saved = std::string("C:\\Users\\jugador\\AppData\\Local\\") + k.nombre + "\\Saved";
        archivo(saved + "\\SaveGames\\0.sav");
        // Without a name there is nothing to build, and joining a null pointer to the string below
        // would be undefined.
        if (!k.config) continue;
        const std::string c = saved + "\\" + k.config;
        if (k.tipo == Caso::carpeta) archivo(c + "\\Engine.ini");
        if (k.tipo == Caso::archivo) archivo(c);
        if (k.tipo == Caso::enlace) fs::create_directory_symlink(destino, ruta(c));
    }
    // All five layouts are on disk before the first lookup, so each name is searched for with the
    // other four beside it, and a loose match would bring extra lines.
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        const std::string saved = std::string("C:\\Users\\jugador\\AppData\\Local\\") + k.nombre + "\\Saved";
        V esperado{"probable " + saved + "\\SaveGames"};
        if (k.esperado) esperado.push_back("config " + saved + "\\" + k.esperado);
        EXPECT_EQ(resolver(juego("gog:" + std::string(k.nombre), k.nombre)), esperado);
    }
}

TEST_F(Resolver, carpetas_manuales) {
    reglas(R"(INSERT INTO games VALUES('g', 'Juego', 'game', '');
              INSERT INTO game_store_ids VALUES('g', 'epic', 'j');
              INSERT INTO save_paths VALUES('g', '<winLocalAppData>/Juego/Saves/*', 0);)");
    archivo("C:\\Users\\jugador\\AppData\\Local\\Juego\\Saves\\1\\a.sav");
    archivo("C:\\Users\\jugador\\AppData\\Local\\Juego\\Saves\\2\\a.sav");
    // This folder bears the name of the game gog:n below, so its absence from that game's result
    // means the search by name did not run.
    archivo("C:\\Users\\jugador\\Saved Games\\Nombre Buscado\\a.sav");
    const std::string dentro = ruta("C:\\Users\\jugador\\AppData\\Local\\Juego\\Saves\\1").string();
    const std::string encima = ruta("C:\\Users\\jugador\\AppData\\Local\\Juego").string();

    EXPECT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) { a.manuales["epic:j"] = {dentro}; }).ok());
    EXPECT_EQ(resolver(juego("epic:j", "Juego")),
              (V{"partida C:\\Users\\jugador\\AppData\\Local\\Juego\\Saves\\1",
                 "partida C:\\Users\\jugador\\AppData\\Local\\Juego\\Saves\\2"}))
        << "a manual folder inside a listed one is not listed again";

    // The manual folder now lies above both folders of the rule and takes their place, since it
    // covers them; listing all three would name the same saves twice.
    EXPECT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) { a.manuales["epic:j"] = {encima}; }).ok());
    EXPECT_EQ(resolver(juego("epic:j", "Juego")), (V{"manual C:\\Users\\jugador\\AppData\\Local\\Juego"}));

    // A game the database does not know, with a manual folder: no name search runs.
    const std::string propia = carpeta("C:\\Partidas\\Mias").string();
    // The second path does not exist and is dropped without affecting the first.
    EXPECT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) { a.manuales["gog:n"] = {propia, "C:\\No\\Existe"}; }).ok());
    EXPECT_EQ(resolver(juego("gog:n", "Nombre Buscado")), (V{"manual C:\\Partidas\\Mias"}));
}

TEST_F(Resolver, carpeta_de_copias_y_rutas_sin_copiar) {
    const fs::path copias(estado->ajustes().carpeta);
    const auto j = juego("steam:7", "Copiado");
    reglas(R"(INSERT INTO games VALUES('g', 'Copiado', 'game', '');
              INSERT INTO game_store_ids VALUES('g', 'steam', '7');
              INSERT INTO save_paths VALUES('g', '<winDocuments>/Vornelle Kestrun/Copias/Copiado', 0),
                                           ('g', '<winDocuments>/Copiado', 0);)");
    // The first rule points into the backup folder. If the settings placed that folder elsewhere,
    // the case would no longer be about copies, so the test stops here.
    ASSERT_EQ(copias, ruta("C:\\Users\\jugador\\Documents\\Vornelle Kestrun\\Copias"));
    archivo("C:\\Users\\jugador\\Documents\\Vornelle Kestrun\\Copias\\Copiado\\x.zip");
    archivo("C:\\Users\\jugador\\Documents\\Copiado\\a.sav");
    EXPECT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& a) { a.config = false; }).ok());
    EXPECT_EQ(resolver(j), (V{"partida C:\\Users\\jugador\\Documents\\Copiado"}));

    // The setting is written in capitals and still matches Copiado. It empties what
    // ubicaciones_de_juego returns but leaves the listing as it was.
    const std::string excluida = ruta("C:\\Users\\jugador\\Documents\\COPIADO").string();
    EXPECT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) { a.sin_copiar["steam:7"] = {excluida}; }).ok());
    EXPECT_EQ(resolver(j).size(), 1u) << "the listing still shows it";
    EXPECT_TRUE(bd::ubicaciones_de_juego(*contexto, j).empty());
}

TEST_F(Resolver, juego_emulado) {
    const auto guardado = carpeta("C:\\Emus\\saves\\juego");
    // For this game the folders come from the emulator side, without any database rule. The second
    // is named through ruta but not created with carpeta, and is listed too, while the manual
    // folder that does not exist adds nothing.
    emuladores->carpetas = {{guardado}, {ruta("C:\\Emus\\states\\juego")}};
    EXPECT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) { a.manuales["emuvyr:1"] = {ruta("C:\\No\\Existe").string()}; }).ok());
    EXPECT_EQ(resolver(juego("emuvyr:1", "Emulado")),
              (V{"partida C:\\Emus\\saves\\juego", "partida C:\\Emus\\states\\juego"}));
}

// Rules are outside input: whatever they name, no location is a protected or too general
// folder, and nothing climbs out of its root.
TEST_F(Resolver, reglas_hostiles_no_dan_nada) {
    reglas(R"(INSERT INTO games VALUES('g', 'Hostil', 'game', '');
              INSERT INTO game_store_ids VALUES('g', 'steam', '66');
              INSERT INTO save_paths VALUES('g', '<home>', 0), ('g', '<winAppData>', 0), ('g', '<winDocuments>', 0),
                                           ('g', '<home>/../..', 0), ('g', '<home>/AppData/Roaming/Microsoft', 0),
                                           ('g', '<home>/.ssh', 0), ('g', '<home>/Juego/desktop.ini', 0);
              INSERT INTO config_paths VALUES('g', 'registry', 'HKCU\Software\Microsoft\Windows'),
                                             ('g', 'registry', 'HKCU\Software'),
                                             ('g', 'config', '<home>/../../../etc/passwd');)");
    // These folders, and the registry value below, are really created. Otherwise the empty result
    // could come from there being nothing to find.
    carpeta("C:\\Users\\jugador\\AppData\\Roaming\\Microsoft");
    carpeta("C:\\Users\\jugador\\.ssh");
    carpeta("C:\\Users\\jugador\\Juego\\desktop.ini");
    maquina.registro("HKCU\\Software\\Microsoft\\Windows", "x", "y");
    {
        auto g = contexto->bloquear_aprendido();
        auto& d = g.datos.juegos["steam:66"];
        // Five sessions, with the folders seen in all five, is strong evidence, so it is the check
        // on the place itself that has to refuse them.
        d.sesiones = 5;
        // A drive root, and a path that climbs with "..", learned (or planted) with a save in them.
        for (const std::string& p : {std::string("C:\\"), ruta("C:\\Users\\jugador\\Juegos\\..\\..").string() + "\\hostil"}) {
            d.carpetas[p] = 5;
            d.con_partida.insert(p);
        }
        d.claves.insert("HKCU\\Software\\Microsoft\\Windows");
    }
    // The recorder has to exist before resolver runs, because the reasons are given while the
    // candidates are dropped.
    prueba_bd::Diagnosticos diag;
    const auto l = resolver(juego("steam:66", "Hostil"));
    EXPECT_TRUE(l.empty()) << ::testing::PrintToString(l);
    // Why: each of these is a protected place, and the resolver says so when it drops one.
    EXPECT_TRUE(diag.contiene("descartada: carpeta protegida"));
    EXPECT_TRUE(diag.contiene("descartada: archivo sensible"));
    // carpeta_protegida is asked directly as well, so that a candidate dropped for some other
    // reason is not taken as proof that its folder is protected.
    for (const char* p : {"C:\\Users\\jugador", "C:\\Users\\jugador\\AppData\\Roaming", "C:\\",
                          "C:\\Users\\jugador\\AppData\\Roaming\\Microsoft", "C:\\Users\\jugador\\Documents"})
        EXPECT_TRUE(savevyr::seguro::carpeta_protegida(ruta(p))) << p;
    EXPECT_FALSE(static_cast<bool>(savevyr::seguro::comprobar_clave_registro("HKCU\\Software\\Microsoft\\Windows")));
}

TEST_F(Resolver, claves_del_registro_de_reglas_aprendidas_y_por_nombre) {
    reglas(R"(INSERT INTO games VALUES('g', 'Carrera Roja', 'game', '');
              INSERT INTO game_store_ids VALUES('g', 'steam', '8');
              INSERT INTO config_paths VALUES('g', 'registry', 'HKCU\Software\Regla\Opciones'),
                                             ('g', 'registry', 'HKCU\Software\Regla\Vacia'),
                                             ('g', 'otro', 'HKCU\Software\Nada');
              INSERT INTO generic_excluded_registry VALUES('HKCU\Software\Excluida');)");
    maquina.registro("HKCU\\Software\\Regla\\Opciones", "opcion", "1");
    // This key exists but holds no value, so there is nothing in it to keep and it gives no line.
    maquina.clave("HKCU\\Software\\Regla\\Vacia");
    maquina.registro("HKCU\\Software\\Estudio\\Carrera Roja", "volumen", "3");
    maquina.registro("HKCU\\Software\\Aprendida\\Z", "v", "1");
    maquina.registro("HKCU\\Software\\Aprendida\\A", "v", "1");
    {
        auto g = contexto->bloquear_aprendido();
        // The keys are given with Z first, so A before Z in the result comes from sorting. No
        // session count is set here, and the keys are used all the same.
        g.datos.juegos["steam:8"].claves = {"HKCU\\Software\\Aprendida\\Z", "HKCU\\Software\\Aprendida\\A"};
    }
    EXPECT_EQ(resolver(juego("steam:8", "Carrera Roja")),
              (V{"registro HKCU\\Software\\Estudio\\Carrera Roja", "registro HKCU\\Software\\Aprendida\\A",
                 "registro HKCU\\Software\\Aprendida\\Z", "registro HKCU\\Software\\Regla\\Opciones"}))
        << "by name first, then learned keys sorted, then the database's; an empty key and other kinds never";
    EXPECT_EQ(bd::claves_aprendidas(*contexto, "steam:8"),
              (std::vector<std::string>{"HKCU\\Software\\Aprendida\\A", "HKCU\\Software\\Aprendida\\Z"}));
    // Asking about a game with nothing learned gives an empty list.
    EXPECT_TRUE(bd::claves_aprendidas(*contexto, "steam:9").empty());
}

TEST_F(Resolver, rechazadas_por_la_comunidad_salvo_las_manuales) {
    // The digest is taken from the template with its placeholder, not from the folder on this
    // machine, so it does not depend on the user's name. Calling the function here keeps the row
    // in step with the form the resolver compares.
    const std::string digesto = bd::digesto_rechazo("<winDocuments>/Rechazada");
    reglas(R"(INSERT INTO games VALUES('g', 'Juego', 'game', '');
              INSERT INTO game_store_ids VALUES('g', 'steam', '4');
              INSERT INTO save_paths VALUES('g', '<winDocuments>/Rechazada', 0), ('g', '<winDocuments>/Buena', 0);
              INSERT INTO rejected_save_paths VALUES('g', ')" + digesto + "');");
    archivo("C:\\Users\\jugador\\Documents\\Rechazada\\a.sav");
    archivo("C:\\Users\\jugador\\Documents\\Buena\\a.sav");
    EXPECT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& a) { a.config = false; }).ok());
    EXPECT_EQ(resolver(juego("steam:4", "Juego")), (V{"partida C:\\Users\\jugador\\Documents\\Buena"}));
}

// The same Windows rules find a game run under a compatibility tool inside its prefix, and a
// native game in the machine's own folders and its Steam cloud folder; the machine's folder of
// the same name is not the prefixed game's, and the prefix's whole roaming folder is refused as
// the machine's would be.
TEST_F(Resolver, juego_con_proton_en_su_prefijo_y_juego_nativo_en_las_carpetas_del_equipo) {
    apoyo::SteamConProton s(maquina);
    // The added rule names the whole roaming folder. It must give no line, neither in the prefix
    // nor, once that is gone, on the machine.
    reglas(std::string(apoyo::SteamConProton::kReglas) + "INSERT INTO save_paths VALUES('cuervo', '<winAppData>', 0);");
    auto proton = juego(apoyo::SteamConProton::kIdProton, "Cuervo Lejano",
                        (s.biblioteca / "steamapps" / "common" / "Cuervo Lejano").string());
    auto nativo = juego(apoyo::SteamConProton::kIdNativo, "Faro Nativo", (s.biblioteca / "steamapps" / "common" / "FaroNativo").string());
    EXPECT_EQ(resolver(proton), (V{"partida " + windows(s.partidas_proton.string())}));
    EXPECT_EQ(resolver(nativo), (V{"partida " + windows(s.partidas_nativo.string()), "partida " + windows(s.nube_nativo.string())}));

    // A game the mapping no longer names keeps the prefix its tool left; the client's default
    // tool for a game installed from its Windows build counts too; a game with neither, installed
    // natively, is the machine's again.
    apoyo::escribir(s.steam / "config" / "config.vdf", "\"InstallConfigStore\" {}");
    EXPECT_EQ(resolver(proton), (V{"partida " + windows(s.partidas_proton.string())}));
    s.manifiesto("100", "Cuervo Lejano", "Cuervo Lejano",
                 "\t\"UserConfig\"\n\t{\n\t\t\"platform_override_source\"\t\t\"windows\"\n\t}\n");
    EXPECT_EQ(resolver(proton), (V{"partida " + windows(s.partidas_proton.string())}));
    s.manifiesto("100", "Cuervo Lejano", "Cuervo Lejano");
    // The steps build on each other: the mapping is already empty, the manifest has lost its
    // override, and now the folder that holds the prefix goes. With no sign of the tool left, the
    // machine's own folder of the same name, absent from the earlier results, becomes the answer.
    std::filesystem::remove_all(s.prefijo.parent_path());
    EXPECT_EQ(resolver(proton), (V{"partida " + windows(s.extraviada.string())}));
}

}  // namespace
