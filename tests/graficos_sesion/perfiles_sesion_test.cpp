// The per-game profiles while games run, on a real Unreal game's settings file of a fixture
// machine: the preset put in at launch and recorded, the values given back after the game closes,
// the profile in force among the running games, and the card's three commands.
#include "graficos/sesion/perfiles_sesion.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include "apoyo/despacho.hpp"
#include "apoyo/limite_escritura.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "puente/conexiones.hpp"

namespace prueba_perfiles_sesion {

namespace fs = std::filesystem;
using perfiles_juego::Perfil;
using perfiles_juego::Valores;

// Offers no places at all, so the tests show that the settings file is found without help from
// this neighbour.
class LugaresNinguno final : public graficos::LugaresJuego, public puente::DeArea {
public:
    LugaresNinguno() : DeArea("savevyr") {}
    std::vector<fs::path> ubicaciones(const biblioteca::Juego&) override { return {}; }
    std::vector<fs::path> archivos_config(const biblioteca::Juego&) override { return {}; }
    std::vector<std::string> claves_registro(const biblioteca::Juego&) override { return {}; }
};

// Fixed hardware with an unknown card model and one monitor, so results do not depend on the
// computer that runs the tests.
class EquipoFijo final : public graficos::Equipo, public puente::DeArea {
public:
    EquipoFijo() : DeArea("hw") {}
    std::optional<std::string> modelo_gpu() override { return std::nullopt; }
    std::uint64_t monitores() override { return 1; }
};

// Stands in for two neighbours at once: the question whether one game runs and the list of open
// games. Both answer from ids, so a test changes one list and the two cannot disagree.
class EnMarcha final : public graficos::EnEjecucion, public perfiles_sesion::JuegosAbiertos, public puente::DeArea {
public:
    EnMarcha() : DeArea("biblioteca") {}
    nucleo::Resultado<bool> juego_en_ejecucion(const std::string& id) override {
        // A failure is a third answer besides yes and no; the code under test has to treat it as
        // possibly running.
        if (sin_saber) return nucleo::fallo("no se sabe");
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    std::unique_ptr<graficos::RondaEnEjecucion> ronda() override {
        // Holds a plain pointer to the fake and takes no copy of the list, so a round sees later
        // changes to ids. The fake has to outlive it.
        struct Ronda final : graficos::RondaEnEjecucion {
            EnMarcha* e;
            explicit Ronda(EnMarcha* x) : e(x) {}
            nucleo::Resultado<bool> juego_en_ejecucion(const std::string& id) override { return e->juego_en_ejecucion(id); }
        };
        return std::make_unique<Ronda>(this);
    }
    bool sin_saber = false;
    std::vector<std::string> juegos_abiertos() override { return ids; }
    std::vector<std::string> ids;
};

// Both overlays in one: a reload counts once both were told.
class Capas final : public perfiles_sesion::HudDelPerfil, public perfiles_sesion::MirillaDelPerfil, public puente::DeArea {
public:
    Capas() : DeArea("hud") {}
    std::vector<std::string> huds_guardados() override { return huds; }
    std::vector<std::string> mirillas_guardadas() override { return mirillas; }
    void hud_cambiado() override { ++hud; }
    void mirilla_cambiada() override {
        ++mirilla;
        // The count rises here and not in hud_cambiado, so it relies on the HUD being told first
        // in a reload; after both calls the two counters are equal.
        if (mirilla == hud) ++recargas;
    }
    std::vector<std::string> huds, mirillas;
    int hud = 0, mirilla = 0, recargas = 0;
};

class Replay final : public perfiles_sesion::DuracionReplay, public puente::DeArea {
public:
    Replay() : DeArea("replay") {}
    // juego stays empty when no length is stored for the game, which the view shows as null; the
    // general length is filled in either way.
    Duracion duracion_replay(const std::string& id) override {
        Duracion d;
        if (auto it = por_juego.find(id); it != por_juego.end()) d.juego = it->second;
        d.general = general;
        return d;
    }
    nucleo::Resultado<void> guardar_duracion_replay(const std::string& id, std::optional<std::uint32_t> s) override {
        // Counted before the failure check, so a refused write counts as an attempt. An empty
        // length removes the stored one.
        ++escrituras;
        if (falla) return nucleo::fallo("no se pudo guardar");
        if (s) por_juego[id] = *s;
        else por_juego.erase(id);
        return {};
    }
    std::map<std::string, std::uint32_t> por_juego;
    std::uint32_t general = 30;
    int escrituras = 0;
    bool falla = false;
};

constexpr const char* kId = "steam:10";
// Same bytes as con("0", "1"), so restored settings can be compared with either.
constexpr const char* kAjustes = "[/Script/Engine.GameUserSettings]\nsg.ShadowQuality=0\nsg.TextureQuality=1\n";
// Alto changes the shadows, repeats the texture value already in place and names a key that the
// settings file lacks. Medio changes both values, Igual changes none, and the last preset has an
// empty name. Between them they cover what a launch has to put in, skip or ignore.
const std::string kPresets =
    R"({"activo":true,"juegos":{"steam:10":{"perfiles":[)"
    R"({"nombre":"Alto","fecha":1,"valores":{"sg.ShadowQuality":"3","sg.TextureQuality":"1","Desaparecida":"1"}},)"
    R"({"nombre":"Medio","fecha":1,"valores":{"sg.ShadowQuality":"2","sg.TextureQuality":"2"}},)"
    R"({"nombre":"Igual","fecha":1,"valores":{"sg.ShadowQuality":"0"}},)"
    R"({"nombre":"","fecha":1,"valores":{}}]}}})";

// Connects the real profiles object to fake neighbours, with a library, preset file and settings
// file on the fixture machine. Despacho supplies llamar and error, through which tests send the
// commands. The fakes are shared pointers kept here, so a test can change them after the
// connection is made.
class PerfilesSesion : public apoyo::Despacho, public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture machine is a member and so already exists when SetUp runs; the data folder
        // is asked for after that, not in an initializer of the class.
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        carpeta = m.maquina.unidad('D') / "SteamLibrary" / "steamapps" / "common" / "Cumbre";
        apoyo::MaquinaGraficos::juego_unreal(carpeta, "Cumbre");
        ini = m.gameusersettings(m.local() / "Cumbre", kAjustes);
        apoyo::escribir(datos / "graficos_perfiles.json", kPresets);
        // The library has to hold the game: giving values back starts from the id alone, and
        // saving a profile refuses an unknown id.
        biblioteca->reemplazar({juego()});
        perfiles = perfiles_sesion::conectar(
            d, conexiones,
            perfiles_sesion::Vecinos{biblioteca, std::make_shared<LugaresNinguno>(), std::make_shared<EquipoFijo>(),
                                     en_marcha, en_marcha, capas, capas, replay, std::make_shared<graficos::Estado>()});
    }

    // The id has to equal kId, which is the key in the preset and profile files. The folder is set
    // in SetUp, so this must not be called earlier.
    biblioteca::Juego juego() const {
        biblioteca::Juego j;
        j.tienda = biblioteca::Tienda::steam;
        j.id_tienda = "10";
        j.id = kId;
        j.nombre = "Cumbre";
        j.carpeta = carpeta.string();
        j.instalado = true;
        return j;
    }

    // Writes the whole file anew, without graficos_puestos, so calling it after a launch would
    // drop the record of the values owed to the player. Tests that change the profile later go
    // through perfil_juego_guardar.
    void perfil(const std::string& graficos, bool activo = true) {
        Json j = {{"activo", activo}, {"juegos", {{kId, {{"graficos", graficos}}}}}};
        apoyo::escribir(datos / "perfiles_juego.json", j.dump());
    }
    std::string ajustes() const { return apoyo::leer(ini); }
    std::string con(const std::string& sombra, const std::string& textura) const {
        return "[/Script/Engine.GameUserSettings]\nsg.ShadowQuality=" + sombra + "\nsg.TextureQuality=" + textura + "\n";
    }
    // Reads the stored profiles instead of asking the object under test, so it shows what would
    // still be known after a restart. Empty means that nothing is owed to the game.
    std::optional<perfiles_juego::Puestos> puestos() const {
        const auto d = perfiles_juego::leer_perfiles_juego();
        auto it = d.graficos_puestos.find(kId);
        if (it == d.graficos_puestos.end()) return std::nullopt;
        return it->second;
    }

    apoyo::MaquinaGraficos m;
    fs::path datos, carpeta, ini;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca = std::make_shared<biblioteca::Biblioteca>();
    std::shared_ptr<EnMarcha> en_marcha = std::make_shared<EnMarcha>();
    std::shared_ptr<Capas> capas = std::make_shared<Capas>();
    std::shared_ptr<Replay> replay = std::make_shared<Replay>();
    puente::Conexiones conexiones;
    std::shared_ptr<perfiles_sesion::Perfiles> perfiles;
};

// Lines the profiles logged while `f` ran.
template <class F>
std::vector<std::string> registradas(F f) {
    // The sink below refers to this local list, so the earlier sink has to be put back before the
    // function returns.
    std::vector<std::string> lineas;
    auto anterior = nucleo::capturar_diag([&](const std::string& l) { lineas.push_back(l); });
    f();
    nucleo::capturar_diag(anterior);
    return lineas;
}

TEST_F(PerfilesSesion, el_preset_entra_al_lanzar_y_al_cerrar_el_archivo_vuelve_byte_a_byte) {
    const std::string original = ajustes();
    perfil("Alto");
    perfiles->aplicar_perfil(juego());
    // Only the value that differs goes in; a key the game lacks is ignored.
    EXPECT_EQ(ajustes(), con("3", "1"));
    ASSERT_TRUE(puestos());
    // sg.TextureQuality is 1 in the preset and in the file, so it is not recorded either: the
    // entry lists what was changed, not the whole preset.
    EXPECT_EQ(puestos()->puestos, (Valores{{"sg.ShadowQuality", "3"}}));
    EXPECT_EQ(puestos()->antes, (Valores{{"sg.ShadowQuality", "0"}}));

    perfiles->devolver_ajustes_graficos(kId);
    EXPECT_EQ(ajustes(), original);
    EXPECT_FALSE(puestos());
    EXPECT_EQ(perfiles_juego::leer_perfiles_juego().juegos.at(kId).graficos, "Alto") << "the profile itself stays";
}

// Each case must leave both files as they were. Checking the profiles file matters as much as the
// settings, since an entry for values that were not put in would lead to a wrong return later.
TEST_F(PerfilesSesion, lanzamientos_que_no_ponen_nada) {
    struct Caso {
        const char* que;
        std::string perfiles_juego;  // empty: no file
        std::string presets;
    };
    const std::string alto = R"({"juegos":{"steam:10":{"graficos":"Alto"}}})";
    const Caso casos[] = {
        {"no profiles file", "", kPresets},
        {"the profile names no preset", R"({"juegos":{"steam:10":{"hud":""}}})", kPresets},
        {"profiles switched off", R"({"activo":false,"juegos":{"steam:10":{"graficos":"Alto"}}})", kPresets},
        {"presets switched off", alto, R"({"activo":false,"juegos":{"steam:10":{"perfiles":[{"nombre":"Alto","valores":{"sg.ShadowQuality":"3"}}]}}})"},
        {"every value already in place", R"({"juegos":{"steam:10":{"graficos":"Igual"}}})", kPresets},
        {"another game's profile", R"({"juegos":{"steam:11":{"graficos":"Alto"}}})", kPresets},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // The rows share one folder, so the previous row's file has to go before a row that
        // expects none.
        fs::remove(datos / "perfiles_juego.json");
        if (!c.perfiles_juego.empty()) apoyo::escribir(datos / "perfiles_juego.json", c.perfiles_juego);
        const std::string antes_archivo = c.perfiles_juego;
        apoyo::escribir(datos / "graficos_perfiles.json", c.presets);
        perfiles->aplicar_perfil(juego());
        EXPECT_EQ(ajustes(), kAjustes);
        // The launch must not create a profiles file where there was none.
        if (c.perfiles_juego.empty()) EXPECT_FALSE(fs::exists(datos / "perfiles_juego.json"));
        else EXPECT_EQ(apoyo::leer(datos / "perfiles_juego.json"), antes_archivo) << "nothing recorded";
    }
}

TEST_F(PerfilesSesion, un_preset_borrado_se_registra_y_el_juego_sigue_igual) {
    // No stored preset is called Ultra, which is what remains when a preset is deleted while a
    // profile still names it.
    perfil("Ultra");
    const auto lineas = registradas([&] { perfiles->aplicar_perfil(juego()); });
    EXPECT_EQ(ajustes(), kAjustes);
    EXPECT_FALSE(puestos());
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_NE(lineas[0].find("[perfiles_juego] ajustes gráficos de steam:10: No se encuentra el perfil Ultra"), std::string::npos)
        << lineas[0];
}

TEST_F(PerfilesSesion, dos_lanzamientos_guardan_el_primer_antes_y_lo_cambiado_por_el_jugador_se_queda) {
    perfil("Alto");
    perfiles->aplicar_perfil(juego());
    // Saved through the command, which keeps the record of the first launch; rewriting the file
    // with perfil() would lose it.
    ASSERT_TRUE(llamar("perfil_juego_guardar", {{"id", kId}, {"perfil", {{"graficos", "Medio"}}}}).exito);
    perfiles->aplicar_perfil(juego());
    EXPECT_EQ(ajustes(), con("2", "2"));
    EXPECT_EQ(puestos()->puestos, (Valores{{"sg.ShadowQuality", "2"}, {"sg.TextureQuality", "2"}}));
    // At the second launch the shadows stand at 3, put there by Alto. The record keeps the
    // player's 0 from the first launch, and the textures join with the 1 found now. Recording the
    // 3 instead would hand back a value that the player never chose.
    EXPECT_EQ(puestos()->antes, (Valores{{"sg.ShadowQuality", "0"}, {"sg.TextureQuality", "1"}}));

    // The player lowers the textures while playing: that choice is kept, the shadows come back.
    apoyo::MaquinaGraficos::escribir(ini, con("2", "0"));
    perfiles->devolver_ajustes_graficos(kId);
    // A value goes back only if it still is what was put in. The shadows are at 2 as recorded and
    // return to 0; the textures were set to 2 but now read 0, so they stay.
    EXPECT_EQ(ajustes(), con("0", "0"));
    EXPECT_FALSE(puestos());
}

// Switching the profiles off stops new values from going in but does not cancel the debt: values
// already put in are still returned and the entry is removed.
TEST_F(PerfilesSesion, apagados_los_perfiles_los_valores_puestos_se_devuelven_igual) {
    perfil("Alto");
    perfiles->aplicar_perfil(juego());
    ASSERT_EQ(ajustes(), con("3", "1"));
    ASSERT_EQ(llamar("perfiles_juego_activar", {{"activo", false}}).json, "false");
    perfiles->devolver_ajustes_graficos(kId);
    EXPECT_EQ(ajustes(), kAjustes);
    EXPECT_FALSE(puestos());
}

TEST_F(PerfilesSesion, sin_poder_anotar_no_se_pone_nada) {
    perfil("Alto");
    const std::string archivo = apoyo::leer(datos / "perfiles_juego.json");
    std::vector<std::string> lineas;
    {
        // The cap equals the size of the present profiles file. Recording the values makes that
        // file longer, so the write fails. The block lifts the cap before the files are checked.
        apoyo::LimiteEscritura limite(archivo.size());
        lineas = registradas([&] { perfiles->aplicar_perfil(juego()); });
    }
    // This fixes the order at launch: first the record, then the settings. The other way round, a
    // failed record would leave the preset in the game with nothing to restore from.
    EXPECT_EQ(ajustes(), kAjustes) << "values that could not be recorded would never come back";
    EXPECT_EQ(apoyo::leer(datos / "perfiles_juego.json"), archivo);
    // The write's own failure is logged by the data files' writer too.
    EXPECT_TRUE(std::any_of(lineas.begin(), lineas.end(), [](const std::string& l) {
        return l.find("[perfiles_juego] No se pudo guardar el perfil del juego") != std::string::npos;
    })) << ::testing::PrintToString(lineas);
}

TEST_F(PerfilesSesion, sin_ajustes_legibles_la_entrada_queda_y_el_siguiente_intento_devuelve) {
    perfil("Alto");
    perfiles->aplicar_perfil(juego());
    const std::string puestos_bytes = ajustes();
    ASSERT_EQ(puestos_bytes, con("3", "1"));

    // The settings file is gone while the game closes: nothing can be given back, the entry stays.
    fs::rename(ini, ini.string() + ".fuera");
    const auto lineas = registradas([&] { perfiles->devolver_ajustes_graficos(kId); });
    ASSERT_TRUE(puestos()) << "the player's values are still owed";
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_NE(lineas[0].find("[perfiles_juego] devolver los ajustes de steam:10: "), std::string::npos) << lineas[0];

    // At the next start it is back and not running: the values return and the entry goes.
    fs::rename(ini.string() + ".fuera", ini);
    // devolver_graficos goes through the recorded games and asks whether each runs. Three answers
    // follow: running, unknown and not running; the last alone lets the values return.
    en_marcha->ids = {kId};
    perfiles->devolver_graficos();
    EXPECT_TRUE(puestos()) << "a running game is left alone";
    en_marcha->ids.clear();
    en_marcha->sin_saber = true;
    perfiles->devolver_graficos();
    EXPECT_EQ(ajustes(), puestos_bytes) << "a game that may be running is left alone too";
    EXPECT_TRUE(puestos());
    en_marcha->sin_saber = false;
    perfiles->devolver_graficos();
    EXPECT_EQ(ajustes(), kAjustes);
    EXPECT_FALSE(puestos());
}

TEST_F(PerfilesSesion, un_juego_fuera_de_la_biblioteca_conserva_su_entrada) {
    perfil("Alto");
    perfiles->aplicar_perfil(juego());
    // Without its library entry the game can no longer be looked up by id. The record has to
    // survive, or the player's values would be lost.
    biblioteca->reemplazar({});
    perfiles->devolver_ajustes_graficos(kId);
    EXPECT_TRUE(puestos());
    EXPECT_EQ(ajustes(), con("3", "1"));
}

TEST_F(PerfilesSesion, perfil_en_curso) {
    auto escribir = [&](const std::string& texto) { apoyo::escribir(datos / "perfiles_juego.json", texto); };
    struct Caso {
        const char* que;
        // These ids are in order, and the order decides: the first one whose profile is not empty
        // is in force.
        std::string archivo;
        std::vector<std::string> en_marcha;
        bool hay;  // a profile is in force
        // An empty optional is no choice of HUD, while an empty string is the choice to hide it.
        std::optional<std::string> hud;
        std::string potato;
    };
    // None of these files says "activo" in this text, and its profiles still apply: a missing
    // switch counts as on. The profile of v is empty, and x has none at all, so both are passed
    // over on the way to a.
    const std::string dos = R"({"juegos":{"a":{"hud":"A","potato":"plus"},"b":{"hud":"B"},"v":{}}})";
    const Caso casos[] = {
        {"nothing runs", dos, {}, false, std::nullopt, ""},
        {"the first running game with a profile", dos, {"b", "a"}, true, "B", ""},
        {"an empty profile is passed over", dos, {"v", "x", "a"}, true, "A", "plus"},
        {"no running game has a profile", dos, {"x"}, false, std::nullopt, ""},
        {"switched off", R"({"activo":false,"juegos":{"a":{"hud":"A"}}})", {"a"}, false, std::nullopt, ""},
        {"a hidden HUD is a profile", R"({"juegos":{"a":{"hud":""}}})", {"a"}, true, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        escribir(c.archivo);
        // One object serves all the rows, so this call has to replace what the row before left in
        // force, even with nothing. The file is written first because the profile is taken from
        // it.
        perfiles->perfil_graficos_puesto(c.en_marcha);
        const auto p = perfiles->perfil_en_curso();
        ASSERT_EQ(p.has_value(), c.hay);
        if (p) EXPECT_EQ(p->hud, c.hud);
        // With no profile in force the answer is an empty string, the same as for a profile that
        // leaves potato unset.
        EXPECT_EQ(perfiles->potato_del_perfil_activo(), c.potato);
    }
}

TEST_F(PerfilesSesion, solo_un_cambio_del_perfil_en_curso_recarga_las_superpuestas) {
    // A null mirilla leaves the profile of a empty, while the empty string in b is a choice, so b
    // has a profile to put in force.
    apoyo::escribir(datos / "perfiles_juego.json", R"({"juegos":{"a":{"mirilla":null},"b":{"mirilla":""}}})");
    en_marcha->ids = {"b"};
    perfiles->perfil_graficos_puesto(en_marcha->ids);
    // Going from no profile to that of b is a change and costs one reload.
    EXPECT_EQ(capas->recargas, 1);
    perfiles->perfil_graficos_puesto(en_marcha->ids);
    EXPECT_EQ(capas->recargas, 1) << "the same profile again";
    // Saving the profile in force again as it is raises nothing; changing it reloads at once.
    llamar("perfil_juego_guardar", {{"id", kId}, {"perfil", {{"mirilla", "x"}}}});
    EXPECT_EQ(capas->recargas, 1) << "a profile of a game that does not run";
    // Saving refuses games outside the library, so b has to be added before its profile can be
    // saved.
    biblioteca->reemplazar({juego(), [] {
                                biblioteca::Juego b;
                                b.id = "b";
                                b.nombre = "B";
                                return b;
                            }()});
    llamar("perfil_juego_guardar", {{"id", "b"}, {"perfil", {{"mirilla", ""}}}});
    EXPECT_EQ(capas->recargas, 1) << "re-chosen, equal";
    llamar("perfil_juego_guardar", {{"id", "b"}, {"perfil", {{"mirilla", "Punto"}}}});
    // The reload comes from the save itself; perfil_graficos_puesto is not called again in
    // between.
    EXPECT_EQ(capas->recargas, 2);
    EXPECT_EQ(perfiles->perfil_en_curso()->mirilla, "Punto");
    // Switched off while it runs: none in force at once.
    EXPECT_EQ(llamar("perfiles_juego_activar", {{"activo", false}}).json, "false");
    EXPECT_FALSE(perfiles->perfil_en_curso());
    // Losing the profile is a change too, since the overlays have to go back to their general
    // settings.
    EXPECT_EQ(capas->recargas, 3);
}

TEST_F(PerfilesSesion, vista_de_un_juego_que_nadie_conoce) {
    capas->huds = {"Mío", "", "Otro"};
    capas->mirillas = {"", "Punto"};
    // Above the maximum of 7200, so the view has to lower it: replay_general comes out as 7200.
    replay->general = 9000;
    // Viewing accepts an unknown game and answers with an empty profile, unlike saving, which
    // refuses it.
    const Json v = Json::parse(llamar("perfil_juego", {{"id", "steam:99"}}).json);
    // Empty names are dropped from the HUD and crosshair lists, so "Mío", "" and "Otro" give two
    // entries. The whole text is compared, key order included.
    EXPECT_EQ(v.dump(), R"({"activo":true,"perfil":{"hud":null,"mirilla":null,"potato":"","graficos":""},"replay":null,)"
                        R"("replay_general":7200,"replay_max":7200,"huds":["Mío","Otro"],"mirillas":["Punto"],)"
                        R"("graficos":[],"graficos_activo":true})");
    // The presets are listed exactly as stored, the empty name too.
    const Json w = Json::parse(llamar("perfil_juego", {{"id", kId}}).json);
    EXPECT_EQ(w["graficos"], (Json{"Alto", "Medio", "Igual", ""}));
}

TEST_F(PerfilesSesion, guardar_perfil_y_duracion) {
    struct Caso {
        const char* que;
        std::optional<std::uint32_t> antes;
        // Leaving the length out is a request too: it removes a stored length.
        Json replay;  // null: left out
        std::optional<std::uint32_t> despues;
        int escrituras;
    };
    // Lengths are brought into 5 to 7200 before they are compared with the stored one. That is why
    // 4 with 5 stored writes nothing: 4 becomes 5, which is already there.
    const Caso casos[] = {
        {"3 becomes 5", std::nullopt, 3, 5u, 1},
        {"0 becomes 5", std::nullopt, 0, 5u, 1},
        {"10000 becomes 7200", std::nullopt, 10000, 7200u, 1},
        {"4 when 5 is stored writes nothing", 5u, 4, 5u, 0},
        {"none with none stored writes nothing", std::nullopt, nullptr, std::nullopt, 0},
        {"none while one is stored removes it", 60u, nullptr, std::nullopt, 1},
        {"a new length", 60u, 120, 120u, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        replay->por_juego.clear();
        if (c.antes) replay->por_juego[kId] = *c.antes;
        replay->escrituras = 0;
        // The empty hud is a choice, so the profile is not empty and its entry stays in the file
        // while the length varies.
        Json args = {{"id", kId}, {"perfil", {{"hud", ""}}}};
        // The null row is sent without the key, not with a null under it.
        if (!c.replay.is_null()) args["replay"] = c.replay;
        const Json v = Json::parse(llamar("perfil_juego_guardar", args).json);
        EXPECT_EQ(replay->escrituras, c.escrituras);
        EXPECT_EQ(v["replay"], c.despues ? Json(*c.despues) : Json(nullptr));
        EXPECT_EQ(v["perfil"].dump(), R"({"hud":"","mirilla":null,"potato":"","graficos":""})");
    }
    // An empty profile removes the game's entry.
    const Json v = Json::parse(llamar("perfil_juego_guardar", {{"id", kId}, {"perfil", Json::object()}}).json);
    EXPECT_EQ(v["perfil"].dump(), R"({"hud":null,"mirilla":null,"potato":"","graficos":""})");
    // Choosing nothing is the same as having no profile, so the entry is removed instead of being
    // stored empty.
    EXPECT_FALSE(perfiles_juego::leer_perfiles_juego().juegos.contains(kId));
    EXPECT_EQ(apoyo::leer(datos / "perfiles_juego.json"), R"({"activo":true,"juegos":{},"graficos_puestos":{}})");
}

TEST_F(PerfilesSesion, rechazos_de_guardar) {
    replay->por_juego[kId] = 60;
    // A game the library does not have: nothing is read or written, even with a length.
    EXPECT_EQ(error("perfil_juego_guardar", {{"id", "steam:99"}, {"perfil", {{"hud", ""}}}, {"replay", 30}}),
              "No se encuentra el juego steam:99");
    // The library check comes before any write, so a refused save does not even create the file.
    EXPECT_FALSE(fs::exists(datos / "perfiles_juego.json"));
    EXPECT_EQ(replay->por_juego.at(kId), 60u);

    // The recorder refuses the length: its sentence, and the profile stays saved.
    replay->falla = true;
    EXPECT_EQ(error("perfil_juego_guardar", {{"id", kId}, {"perfil", {{"potato", "no"}}}, {"replay", 30}}),
              "no se pudo guardar");
    // The profile is written before the length is handed to the recorder, and it is not undone
    // when the recorder fails.
    EXPECT_EQ(perfiles_juego::leer_perfiles_juego().juegos.at(kId).potato, "no");
    replay->falla = false;

    // The profile file cannot be replaced: the old content stays and the length is not touched.
    const std::string antes = apoyo::leer(datos / "perfiles_juego.json");
    {
        // The cap is the present size, and both saves need more: "plus" is two bytes longer than
        // "no", and false is one longer than true.
        apoyo::LimiteEscritura limite(antes.size());
        EXPECT_EQ(error("perfil_juego_guardar", {{"id", kId}, {"perfil", {{"potato", "plus"}}}, {"replay", 30}}),
                  "No se pudo guardar el perfil del juego");
        EXPECT_EQ(error("perfiles_juego_activar", {{"activo", false}}), "No se pudo guardar el perfil del juego");
    }
    // The length follows a successful profile write, so here it is not tried and the earlier 60
    // stays. The earlier refusal had left it unchanged as well.
    EXPECT_EQ(replay->por_juego.at(kId), 60u);
    EXPECT_EQ(apoyo::leer(datos / "perfiles_juego.json"), antes);
}

}  // namespace prueba_perfiles_sesion
