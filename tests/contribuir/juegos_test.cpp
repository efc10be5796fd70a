// Game records on real folders, with the save rules database and the save engine as a small fake:
// the classification of a place, the kinds of records and their fields, the duplicates, the
// fingerprints already sent and the caps.
#include "contribuir/juegos.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "contribuir/capacidades.hpp"
#include "contribuir/hardware.hpp"
#include "nucleo/texto.hpp"

namespace {

namespace fs = std::filesystem;
using biblioteca::Juego;
using biblioteca::Tienda;

// Places under `casa` are "<home>/..."; the rest have no template.
class PasadaFalsa final : public contribuir::LugaresPasada {
public:
    // The tests fill these fields directly. The maps keyed by game id are read through operator[],
    // so a game that was not set up yields an empty entry instead of an error.
    fs::path casa;
    contribuir::AjustesGuardado guardado;
    std::map<std::string, contribuir::ConocidoJuego> conocidos;
    std::map<std::string, contribuir::AprendidoJuego> aprendidos;
    std::map<std::string, std::vector<fs::path>> motor, por_nombre;
    std::map<fs::path, std::vector<fs::path>> config_de;
    std::set<std::string> con_tienda;
    std::vector<std::string> excluidas;
    std::string usuario = "ana";

    const contribuir::AjustesGuardado& ajustes() override { return guardado; }
    std::string usuario_so() override { return usuario; }
    std::string usuario_tienda() override { return "4242"; }
    // The path is normalised first, so dots cannot carry it out of casa unnoticed. The slash in
    // the prefix check keeps sibling folders apart: with casa at /t/casa, /t/casa/Uno gives
    // <home>/Uno while /t/casa2 gives nothing.
    std::optional<std::string> plantilla(const Juego&, const fs::path& ruta) override {
        const std::string r = ruta.lexically_normal().generic_string(), c = casa.generic_string();
        if (r == c) return "<home>";
        if (!r.starts_with(c + "/")) return std::nullopt;
        return "<home>" + r.substr(c.size());
    }
    // The template must match in full, so a folder below an excluded one is not excluded by this
    // fake.
    bool carpeta_excluida(std::string_view p) override {
        return std::find(excluidas.begin(), excluidas.end(), p) != excluidas.end();
    }
    bool clave_excluida(std::string_view c) override { return c == "HKCU\\Software\\Generica"; }
    contribuir::ConocidoJuego conocido(const Juego& j) override { return conocidos[j.id]; }
    contribuir::AprendidoJuego aprendido(const Juego& j) override { return aprendidos[j.id]; }
    // A game without a folder has no main program here, so tests that expect a game record give
    // the game a folder.
    std::string exe_principal(const Juego& j) override { return j.carpeta ? "juego.exe" : ""; }
    std::vector<fs::path> carpetas_motor(const Juego& j) override { return motor[j.id]; }
    std::vector<fs::path> carpetas_por_nombre(const Juego& j) override { return por_nombre[j.id]; }
    std::vector<fs::path> archivos_config(const fs::path& c) override { return config_de[c]; }
    bool con_ubicacion_de_tienda(const Juego& j) override { return con_tienda.count(j.id) > 0; }
    // The second argument is ignored, so these two names count as noise for files and folders
    // alike.
    bool ruido(std::string_view nombre, bool) override { return nombre == "logs" || nombre == "crash.dmp"; }
};

class Lugares final : public contribuir::LugaresGuardado {
public:
    std::shared_ptr<PasadaFalsa> pasada = std::make_shared<PasadaFalsa>();
    // The caller owns and destroys the returned pass, so handing out the test's own object is not
    // possible. Prestada forwards each call to the shared one instead, and what a test changes
    // between two passes is seen by the second.
    std::unique_ptr<contribuir::LugaresPasada> empezar_pasada() override {
        // Each pass gets its own view; the test keeps the one it fills.
        struct Prestada final : contribuir::LugaresPasada {
            std::shared_ptr<PasadaFalsa> p;
            const contribuir::AjustesGuardado& ajustes() override { return p->ajustes(); }
            std::string usuario_so() override { return p->usuario_so(); }
            std::string usuario_tienda() override { return p->usuario_tienda(); }
            std::optional<std::string> plantilla(const Juego& j, const fs::path& r) override { return p->plantilla(j, r); }
            bool carpeta_excluida(std::string_view t) override { return p->carpeta_excluida(t); }
            bool clave_excluida(std::string_view c) override { return p->clave_excluida(c); }
            contribuir::ConocidoJuego conocido(const Juego& j) override { return p->conocido(j); }
            contribuir::AprendidoJuego aprendido(const Juego& j) override { return p->aprendido(j); }
            std::string exe_principal(const Juego& j) override { return p->exe_principal(j); }
            std::vector<fs::path> carpetas_motor(const Juego& j) override { return p->carpetas_motor(j); }
            std::vector<fs::path> carpetas_por_nombre(const Juego& j) override { return p->carpetas_por_nombre(j); }
            std::vector<fs::path> archivos_config(const fs::path& c) override { return p->archivos_config(c); }
            bool con_ubicacion_de_tienda(const Juego& j) override { return p->con_ubicacion_de_tienda(j); }
            bool ruido(std::string_view n, bool c) override { return p->ruido(n, c); }
        };
        auto r = std::make_unique<Prestada>();
        r->p = pasada;
        return r;
    }
};

class EmuladosFijos final : public contribuir::RegistrosEmulados {
public:
    std::map<std::string, Json> registros;
    // The list of games is ignored and the whole map returned, keyed by game id. A game with no
    // entry in it is how the tests stand for an emulated game without a record.
    std::map<std::string, Json> registros_emulados(const std::vector<Juego>&) override { return registros; }
};

class RegistrosJuegos : public ::testing::Test {
protected:
    // These members are initialised in the order they are declared: casa needs tmp, v needs
    // lugares, emulados and horas, and p needs lugares. Moving one above what it reads would use
    // an object not yet built.
    apoyo::CarpetaTemporal tmp;
    fs::path casa = tmp / "casa";
    std::shared_ptr<Lugares> lugares = std::make_shared<Lugares>();
    std::shared_ptr<EmuladosFijos> emulados = std::make_shared<EmuladosFijos>();
    std::shared_ptr<horas::Horas> horas = std::make_shared<horas::Horas>();
    // The values go in by position, so a change in the order of the fields of Vecinos has to be
    // followed here. Only the places, the emulated records and the hours are supplied, and
    // registros_de_juegos has to manage with the others null.
    contribuir::Vecinos v{nullptr, nullptr, lugares, emulados, horas, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ""};
    // This refers to the same object the passes forward to, so filling p is how a test sets up the
    // database and the engine.
    PasadaFalsa& p = *lugares->pasada;

    void SetUp() override {
        fs::create_directories(casa);
        p.casa = casa;
    }
    // The store id is what follows the first colon: steam:440 gives 440, and emuvyr:ps2:SLUS-1
    // gives ps2:SLUS-1. Without a colon, npos plus one wraps to zero and the whole id is used. It
    // reads j.id because the parameter has already been moved from.
    static Juego juego(std::string id, std::string nombre, Tienda t = Tienda::steam) {
        Juego j;
        j.id = std::move(id);
        j.tienda = t;
        j.id_tienda = j.id.substr(j.id.find(':') + 1);
        j.nombre = std::move(nombre);
        j.instalado = true;
        return j;
    }
    // The tests pass paths whose parent folders do not exist yet, so they count on apoyo::escribir
    // to make them.
    fs::path archivo(const fs::path& ruta, std::string_view datos = "x") {
        apoyo::escribir(ruta, datos);
        return ruta;
    }
    // The location records' "plantilla tipo origen" lines.
    static std::vector<std::string> lineas(const std::vector<Json>& l) {
        // A record without tipo shows as "-", which is how a save place looks. The class is added
        // when there is one, as in "<home>/Ajena quitada not_this_game save".
        std::vector<std::string> r;
        for (const auto& reg : l)
            r.push_back(reg.value("plantilla", "") + " " + reg.value("tipo", "-") + " " + reg.value("origen", "") +
                        (reg.contains("clase") ? " " + reg.value("clase", "") : ""));
        return r;
    }
    std::vector<Json> ubicaciones(const std::vector<Juego>& juegos, const std::set<std::string>& enviadas = {}) {
        return contribuir::registros_de_juegos(v, juegos, enviadas).ubicaciones;
    }
};

}  // namespace

TEST(PiezasRegistros, archivos_y_claves) {
    struct C {
        const char* nombre;
        bool config;
        bool partida;
    };
    // Extensions are matched without regard to case. An .xml or .json file counts as settings by
    // its name, so Options.xml does and data.xml does not. A file called just sav has no extension
    // and is not a save.
    const C casos[] = {
        {"Engine.INI", true, false},  {"game.cfg", true, false},    {"x.conf", true, false},
        {"Options.xml", true, false}, {"keybinds.json", true, false}, {"notes.txt", false, false},
        {"data.xml", false, false},   {"slot1.SAV", false, true},  {"a.savegame", false, true},
        {"b.sv", false, true},        {"sav", false, false},       {"profile.json", true, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(contribuir::es_archivo_config(c.nombre), c.config) << c.nombre;
        EXPECT_EQ(contribuir::es_archivo_partida(c.nombre), c.partida) << c.nombre;
    }
    struct K {
        const char* clave;
        bool valida;
    };
    // The limit on numbers lies between seven and eight digits and applies to a whole component:
    // 1234567 and v12345678 pass, 12345678 does not. The store account is also found inside a
    // component, as in x4242x. The root is matched without regard to case and something must
    // follow Software.
    const K claves[] = {
        {"HKCU\\Software\\Estudio\\Juego", true},
        {"hkcu\\software\\Estudio\\Juego", true},
        {"HKCU\\Software\\Estudio\\12345678", false},
        {"HKCU\\Software\\Estudio\\1234567", true},
        {"HKCU\\Software\\Estudio\\v12345678", true},
        {"HKCU\\Software\\Estudio\\Ana", false},  // the user's name
        {"HKCU\\Software\\Estudio\\x4242x", false},  // the store account
        {"HKCU\\Software", false},
        {"HKLM\\Software\\Estudio\\Juego", false},
    };
    for (const auto& k : claves) EXPECT_EQ(contribuir::clave_registro_valida(k.clave, "Ana", "4242"), k.valida) << k.clave;
    // The empty store account must be skipped as well, because the empty string is found in every
    // text and would reject all keys.
    EXPECT_TRUE(contribuir::clave_registro_valida("HKCU\\Software\\Jo\\Juego", "jo", "")) << "short names are not looked for";

    Juego j;
    j.id = "sinlauncher:abc";
    j.tienda = Tienda::steam;
    j.id_tienda = "abc";
    // The store says steam but the id starts with sinlauncher, and that is enough to send no store
    // id. Further down it is the other way round, with a steam id and the store set to
    // sinlauncher, and the result is empty too.
    EXPECT_EQ(contribuir::id_tienda_para_envio(j), "");
    j.id = "steam:440";
    j.id_tienda = "440";
    EXPECT_EQ(contribuir::id_tienda_para_envio(j), "440");
    j.tienda = Tienda::sinlauncher;
    EXPECT_EQ(contribuir::id_tienda_para_envio(j), "");
    // The game has no name and its store is sinlauncher by now, so three fields are empty. They
    // still have to be present and in this order, since the order of keys changes the fingerprint.
    EXPECT_EQ(nucleo::json::escribir(contribuir::registro_ubicacion_base(j, "<home>/x", "manual")),
              R"({"juego":"","launcher":"","id_tienda":"","plantilla":"<home>/x","origen":"manual"})");
}

TEST_F(RegistrosJuegos, una_carpeta_se_clasifica_por_su_nombre_sus_subcarpetas_o_sus_archivos) {
    struct Caso {
        std::vector<std::string> archivos;  // relative to the place
        std::vector<std::string> esperado;  // "plantilla tipo"
    };
    // Subfolders with a telling name are reported by themselves, and the place joins them when it
    // holds a loose save. Otherwise the files are counted. One save rules out settings, and
    // without saves the share decides: four settings files of five make a settings place, three of
    // four do not. An empty folder is taken as a save place.
    const Caso casos[] = {
        {{"settings.ini", "controls.json"}, {"<home>/lugar config"}},
        {{"settings.ini", "controls.json", "autosave.sav"}, {"<home>/lugar -"}},
        {{"a.ini", "b.ini", "c.ini", "d.ini", "x.dat"}, {"<home>/lugar config"}},
        {{"a.ini", "b.ini", "c.ini", "x.dat"}, {"<home>/lugar -"}},
        {{"SaveGames/1.dat", "profile.sav"}, {"<home>/lugar -", "<home>/lugar/SaveGames -"}},
        {{"SaveGames/1.dat", "Config/x.ini"}, {"<home>/lugar/SaveGames -", "<home>/lugar/Config config"}},
        {{"Perfil/Saves/1.dat"}, {"<home>/lugar/Perfil/Saves -"}},
        {{"a/b/Saves/1.dat"}, {"<home>/lugar -"}},  // deeper than two levels: counted instead
        {{"logs/Saves/1.dat", "x.ini"}, {"<home>/lugar config"}},  // noise is never looked into
        {{}, {"<home>/lugar -"}},
    };
    for (const auto& c : casos) {
        // The cases share one folder, so files left by the previous case would change the count of
        // the next.
        fs::remove_all(casa / "lugar");
        fs::create_directories(casa / "lugar");
        for (const auto& a : c.archivos) archivo(casa / "lugar" / a);
        const Juego j = juego("steam:1", "Uno");
        // The context keeps pointers to the pass and the game, so both have to outlive it.
        const contribuir::ContextoRecorrido ctx{&p, &j, {}, {}};
        std::vector<std::string> r;
        for (const auto& e : contribuir::clasificar_ubicacion(casa / "lugar", ctx))
            r.push_back(e.plantilla + (e.es_config ? " config" : " -"));
        EXPECT_EQ(r, c.esperado) << ::testing::PrintToString(c.archivos);
    }
    // A folder named Saved Games is one save place whatever it holds; so is a place not there.
    archivo(casa / "Saved Games" / "a.ini");
    const Juego j = juego("steam:1", "Uno");
    // The third member lists templates already known, and the fourth pairs a type with a template.
    // The second template is written <HOME> on purpose, to show that letter case does not matter
    // in the match.
    const contribuir::ContextoRecorrido ctx{&p, &j, {"<home>/ya"}, {{"config", "<HOME>/Conocida"}}};
    // This stops the test on a wrong size because the next line reads element 0.
    ASSERT_EQ(contribuir::clasificar_ubicacion(casa / "Saved Games", ctx).size(), 1u);
    // In a folder with an ordinary name, a lone a.ini would make a settings place. The folder's
    // name is decided on before its files are counted.
    EXPECT_FALSE(contribuir::clasificar_ubicacion(casa / "Saved Games", ctx)[0].es_config);
    auto nada = contribuir::clasificar_ubicacion(casa / "no_existe", ctx);
    ASSERT_EQ(nada.size(), 1u);
    EXPECT_EQ(nada[0].plantilla, "<home>/no_existe");
    // What the database already knows, outside-of-template and excluded places are left out.
    fs::create_directories(casa / "ya");
    EXPECT_TRUE(contribuir::clasificar_ubicacion(casa / "ya", ctx).empty());
    archivo(casa / "Conocida" / "a.ini");
    // The a.ini inside makes this a settings place, the type its known pair has.
    EXPECT_TRUE(contribuir::clasificar_ubicacion(casa / "Conocida", ctx).empty());
    EXPECT_TRUE(contribuir::clasificar_ubicacion(tmp / "fuera", ctx).empty());
    p.excluidas = {"<home>/excluida"};
    EXPECT_TRUE(contribuir::clasificar_ubicacion(casa / "excluida", ctx).empty());
    p.guardado.copias = {casa / "Copias"};
    // This folder was not created, and a place that does not exist is normally reported, as
    // no_existe was above. The empty result therefore comes from lying below a backup folder, and
    // the excluded place before it works the same way.
    EXPECT_TRUE(contribuir::clasificar_ubicacion(casa / "Copias" / "Uno", ctx).empty());
}

TEST_F(RegistrosJuegos, un_enlace_no_se_sigue_al_contar_ni_al_clasificar) {
    // Files elsewhere on the disk, reached only through links: neither counted nor looked into.
    archivo(tmp / "fuera" / "Saves" / "1.sav");
    archivo(tmp / "fuera" / "a.ini");
    fs::create_directories(casa / "lugar");
    // One link leads to a folder and the next to a single file, since a directory walk can meet
    // either and both have to be skipped.
    fs::create_directory_symlink(tmp / "fuera", casa / "lugar" / "enlace");
    fs::create_symlink(tmp / "fuera" / "a.ini", casa / "lugar" / "b.ini");
    EXPECT_FALSE(contribuir::tiene_archivos(casa / "lugar"));
    const contribuir::Recuento n = contribuir::contar_archivos(casa / "lugar", p);
    EXPECT_EQ(n.partidas + n.config + n.otros, 0u);
    const Juego j = juego("steam:1", "Uno");
    const contribuir::ContextoRecorrido ctx{&p, &j, {}, {}};
    std::vector<std::string> r;
    for (const auto& e : contribuir::clasificar_ubicacion(casa / "lugar", ctx)) r.push_back(e.plantilla);
    // With nothing counted, the place is treated like an empty folder and reported as itself.
    // Following the link would have brought up the Saves folder behind it.
    EXPECT_EQ(r, std::vector<std::string>{"<home>/lugar"});
    // A real file beside the links is counted, so the zeros above come from the links and not from
    // a walk that finds nothing.
    archivo(casa / "lugar" / "slot.sav");
    EXPECT_TRUE(contribuir::tiene_archivos(casa / "lugar"));
    EXPECT_EQ(contribuir::contar_archivos(casa / "lugar", p).partidas, 1u);
}

TEST_F(RegistrosJuegos, registros_de_juego_instalado_ignorado_sin_launcher_y_emulado) {
    Juego uno = juego("steam:1", "Uno");
    // The closing slash is deliberate: the last component of such a path is empty, yet install_dir
    // must still come out as Uno.
    uno.carpeta = (tmp / "juegos" / "Uno").string() + "/";
    // This one is installed but ignored for the word soundtrack in its name, whatever its case, so
    // it gives neither a record nor a report.
    Juego banda = juego("steam:2", "Uno: Original SOUNDTRACK");
    Juego suelto = juego("sinlauncher:abcdef0123", "Suelto", Tienda::sinlauncher);
    suelto.carpeta = (tmp / "sueltos" / "Suelto").string();
    Juego parado = juego("steam:3", "Parado");
    parado.instalado = false;
    Juego emu = juego("emuvyr:ps2:SLUS-1", "Emu", Tienda::emuvyr);
    Juego emu_sin = juego("emuvyr:ps2:SLUS-2", "Emu 2", Tienda::emuvyr);
    emulados->registros["emuvyr:ps2:SLUS-1"] = Json{{"juego", "Emu"}, {"launcher", "emuvyr"}, {"console", "ps2"}};
    // The handle from bloquear is a temporary that ends with this statement, so it is gone before
    // registros_de_juegos reads the hours.
    horas->mapa.bloquear()->operator[]("steam:1").exes = {"bin/uno.exe"};
    const auto r = contribuir::registros_de_juegos(v, {uno, banda, suelto, parado, emu, emu_sin}, {});
    // Six games go in and three records come out: Uno, Suelto and the emulated game that has an
    // entry. The soundtrack, the game not installed and the emulated game without an entry give
    // none.
    ASSERT_EQ(r.juegos.size(), 3u);
    EXPECT_EQ(nucleo::json::escribir(r.juegos[0]),
              R"({"juego":"Uno","launcher":"steam","id_tienda":"1","install_dir":"Uno","main_exe":"juego.exe","exes":["bin/uno.exe"]})");
    EXPECT_EQ(nucleo::json::escribir(r.juegos[1]),
              R"({"juego":"Suelto","launcher":"","id_tienda":"","install_dir":"Suelto","main_exe":"juego.exe","exes":[]})");
    // The emulated record is passed on as it was supplied, without the folder and program fields
    // of the others.
    EXPECT_EQ(r.juegos[2], emulados->registros["emuvyr:ps2:SLUS-1"]);
    // No store place for any of them: each installed, not ignored game says so.
    ASSERT_EQ(r.informes.size(), 2u);
    EXPECT_EQ(nucleo::json::escribir(r.informes[0]),
              R"({"juego":"Uno","launcher":"steam","id_tienda":"1","en_bd":false,"estado":"sin_ruta_conocida"})");

    // What the database knows already makes no game record.
    p.conocidos["steam:1"].pistas = {"install_dir:uno", "main_exe:juego.exe", "exe:bin/uno.exe"};
    // A store place for both games is what silences the reports. It does not affect the game
    // records, so Suelto, which has no hints, still gets one.
    p.con_tienda = {"steam:1", "sinlauncher:abcdef0123"};
    const auto otra = contribuir::registros_de_juegos(v, {uno, suelto}, {});
    ASSERT_EQ(otra.juegos.size(), 1u);
    EXPECT_EQ(otra.juegos[0]["juego"], "Suelto");
    EXPECT_TRUE(otra.informes.empty());
}

TEST_F(RegistrosJuegos, cada_fuente_de_lugares_en_su_orden_y_sin_repetir) {
    const Juego j = juego("steam:1", "Uno");
    archivo(casa / "Manual" / "slot.sav");
    archivo(casa / "Aprendida" / "slot.sav");
    archivo(casa / "Motor" / "a.sav");
    archivo(casa / "Motor" / "Engine.ini");
    // Aprendida is listed by hand here and learned further down. It must come out once and as
    // manual, because the source looked at first keeps the place.
    p.guardado.manuales["steam:1"] = {(casa / "Manual").string(), (casa / "Aprendida").string()};
    p.guardado.sin_copiar["steam:1"] = {(casa / "Manual" / "cache").string(), "HKCU\\Software\\Uno\\Cache"};
    auto& a = p.aprendidos["steam:1"];
    a.carpetas = {casa / "Aprendida", casa / "Proceso"};
    a.por_proceso = {(casa / "Proceso").string()};
    fs::create_directories(casa / "Proceso");
    // The same settings place twice, and once more as a removed place.
    a.solo_config = {(casa / "Ajustes" / "a.ini").string(), (casa / "Ajustes" / "a.ini").string()};
    // The repeated key gives one line. The third key ends in a component of 17 digits, which
    // clave_registro_valida rejects, so it does not appear.
    a.claves = {"HKCU\\Software\\Uno", "HKCU\\Software\\Uno", "HKCU\\Software\\Uno\\76561198000000000"};
    // The generic key is dropped because the fake excludes it. The settings file was already
    // reported as a place in use and still appears as removed, so the two kinds of record do not
    // cancel each other.
    a.no_son = {(casa / "Ajena").string(), "HKCU\\Software\\Generica", (casa / "Ajustes" / "a.ini").string()};
    // Vacia exists but holds no files and gives no line, whereas the empty Proceso above does: a
    // folder guessed from the engine needs content, one seen in use does not.
    p.motor["steam:1"] = {casa / "Motor", casa / "Vacia"};
    fs::create_directories(casa / "Vacia");
    p.config_de[casa / "Motor"] = {casa / "Motor" / "Engine.ini"};
    // The order is part of the check: manual places, learned ones, learned keys, removed places,
    // places not copied, then the engine's. Engine.ini has its own line because it comes from
    // archivos_config, while its folder counts as a save place for holding a.sav.
    EXPECT_EQ(lineas(ubicaciones({j})), (std::vector<std::string>{
                                            "<home>/Manual - manual",
                                            "<home>/Aprendida - manual",
                                            "<home>/Proceso - proceso",
                                            "<home>/Ajustes/a.ini config proceso",
                                            "HKCU\\Software\\Uno registro proceso",
                                            "<home>/Ajena quitada not_this_game save",
                                            "<home>/Ajustes/a.ini quitada not_this_game config",
                                            "<home>/Manual/cache quitada not_copied save",
                                            "HKCU\\Software\\Uno\\Cache quitada not_copied registry",
                                            "<home>/Motor - motor",
                                            "<home>/Motor/Engine.ini config motor",
                                        }));
    // The real path travels beside the save and settings places only, for their summary.
    const auto l = ubicaciones({j});
    // By position in the list above, 0 is a save place, 4 a registry key and 5 a removed place.
    EXPECT_EQ(l[0].value("_ruta", ""), (casa / "Manual").string());
    EXPECT_FALSE(l[4].contains("_ruta"));
    EXPECT_FALSE(l[5].contains("_ruta"));
}

TEST_F(RegistrosJuegos, busqueda_por_nombre_solo_sin_plantillas_conocidas) {
    const Juego j = juego("steam:1", "Uno");
    archivo(casa / "Documents" / "Uno" / "partida.sav");
    archivo(casa / "Documents" / "Uno" / "Config" / "opciones.ini");
    fs::create_directories(casa / "Documents" / "Vacia");
    // Of the three candidates, the second is empty and the third has no template, so neither gives
    // a line.
    p.por_nombre["steam:1"] = {casa / "Documents" / "Uno", casa / "Documents" / "Vacia", tmp / "fuera"};
    p.config_de[casa / "Documents" / "Uno"] = {casa / "Documents" / "Uno" / "Config" / "opciones.ini"};
    // The loose partida.sav makes the folder itself a place, Config is added for its name, and
    // opciones.ini comes from archivos_config.
    EXPECT_EQ(lineas(ubicaciones({j})), (std::vector<std::string>{"<home>/Documents/Uno - candidata",
                                                                   "<home>/Documents/Uno/Config config candidata",
                                                                   "<home>/Documents/Uno/Config/opciones.ini config candidata"}));
    // One known template is enough to stop the search by name, even though it points to none of
    // the folders found here.
    p.conocidos["steam:1"].plantillas = {"<winAppData>/Uno"};
    EXPECT_TRUE(ubicaciones({j}).empty());
}

TEST_F(RegistrosJuegos, lo_ya_enviado_no_vuelve_y_las_listas_tienen_tope) {
    std::vector<Juego> juegos;
    // 320 games go past the limit of 300 on locations and reports but stay under the 500 of game
    // records, so the limits can be told apart in a single pass. The folders are left empty, which
    // is enough for a place set by hand.
    for (int i = 0; i < 320; ++i) {
        juegos.push_back(juego("steam:" + std::to_string(1000 + i), "Juego " + std::to_string(i)));
        juegos.back().carpeta = (tmp / "juegos" / ("J" + std::to_string(i))).string();
        p.guardado.manuales[juegos.back().id] = {(casa / ("J" + std::to_string(i))).string()};
        fs::create_directories(casa / ("J" + std::to_string(i)));
    }
    auto r = contribuir::registros_de_juegos(v, juegos, {});
    ASSERT_EQ(r.ubicaciones.size(), 300u);
    EXPECT_EQ(r.informes.size(), 300u);
    EXPECT_EQ(r.juegos.size(), 320u);
    // Once the first 300 are sent, the next pass sends the other 20.
    std::set<std::string> enviadas;
    // These fingerprints are taken with _ruta still in the record, which works because
    // huella_registro leaves that key out.
    for (const auto& reg : r.ubicaciones) enviadas.insert(contribuir::huella_registro(reg));
    auto siguiente = contribuir::registros_de_juegos(v, juegos, enviadas);
    // The limit applies after the records already sent are removed. Were it applied first, the
    // same 300 would be picked and dropped on each pass and the last 20 would not get through.
    ASSERT_EQ(siguiente.ubicaciones.size(), 20u);
    // The order of the games is kept, so the first one left is number 300, counting from zero.
    EXPECT_EQ(siguiente.ubicaciones[0].value("juego", ""), "Juego 300");

    // Another 200 games bring the total to 520, past the limit of 500 game records. They need a
    // folder but no manual place, since locations are not checked here.
    for (int i = 320; i < 520; ++i) {
        juegos.push_back(juego("steam:" + std::to_string(1000 + i), "Juego " + std::to_string(i)));
        juegos.back().carpeta = (tmp / "juegos" / ("J" + std::to_string(i))).string();
    }
    EXPECT_EQ(contribuir::registros_de_juegos(v, juegos, {}).juegos.size(), 500u);
}
