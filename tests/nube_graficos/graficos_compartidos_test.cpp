// Other PCs' graphics values put into this PC's games, and this PC's values recorded: decided on
// the two files' contents with the games seen through a small stand-in, then both passes over a
// real library and real settings files.
#include "nube/graficos/graficos_compartidos.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "apoyo/maquina_graficos.hpp"
#include "biblioteca/biblioteca.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"

namespace {

using nube::graficos::Escribir;
using nube::graficos::Valores;

// Passed to poner_pendientes as the current time, so ages in the first half are exact to the
// second and no test there depends on the real clock.
constexpr std::int64_t kAhora = 1'800'000'000;
// 30 × 86,400 seconds. The limit itself still counts as in time: an entry aged 2,592,000 seconds
// waits, one aged 2,592,001 is dropped.
constexpr std::int64_t kTreintaDias = 2'592'000;

// Filled by position in the tables below, so the order of the fields matters: `JuegoFalso{kAqui,
// false, true}` is a closed game whose write fails. `JuegoFalso{std::nullopt}` is a game that is
// present but has no readable settings.
struct JuegoFalso {
    std::optional<Valores> valores;
    bool abierto = false;
    bool falla = false;
};

// Keeps the games in memory and notes what is written to them. A write does not change the stored
// values, so a later read of the same game still gives the values it started with.
class Aqui final : public nube::graficos::JuegosDeEstePc {
public:
    // An id with no entry here stands for a game that is not installed.
    std::map<std::string, JuegoFalso> juegos;
    // Successful writes in call order. A refused write leaves no trace here.
    std::vector<std::pair<std::string, Valores>> puestos;

    // Gives nullopt both for an id that is absent and for a game whose settings cannot be read, so
    // the code under test cannot tell the two apart by this call.
    std::optional<Valores> valores(const std::string& id) override {
        auto it = juegos.find(id);
        return it == juegos.end() ? std::nullopt : it->second.valores;
    }
    // An unknown id counts as closed, not as an error.
    bool abierto(const std::string& id) override {
        auto it = juegos.find(id);
        return it != juegos.end() && it->second.abierto;
    }
    // `at` throws for an id that is not in `juegos`, so a write into a game that is not installed
    // fails the test instead of passing unseen. The refusal comes before the write is noted, which
    // keeps `puestos` to what really went in.
    nucleo::Resultado<void> poner(const std::string& id, const Valores& cambios) override {
        if (juegos.at(id).falla) return nucleo::fallo("El archivo de ajustes es de solo lectura");
        puestos.emplace_back(id, cambios);
        return {};
    }
};

// `@calidad` is present with an empty text, which is a value to be compared and recorded like the
// others, not a missing key.
const Valores kAqui = {{"@resolucion", "1920x1080"}, {"@calidad", ""}, {"sg.Shadow", "1"}, {"sg.Texture", "0"}};
// The same four values in the form they take as `visto` and in the record, with the keys in
// ascending order.
const Json kAquiJson = {{"@calidad", ""}, {"@resolucion", "1920x1080"}, {"sg.Shadow", "1"}, {"sg.Texture", "0"}};

// `visto` null: the entry has none.
Json pendiente(Json valores, std::optional<std::int64_t> traido, Json visto = nullptr) {
    // The optional parts are left out altogether when not given, not written as null, because an
    // entry without `traido` or without `visto` is a case of its own in the table below.
    Json e = Json::object();
    e["gpu"] = "RTX 4070";
    e["valores"] = std::move(valores);
    if (traido) e["traido"] = static_cast<std::uint64_t>(*traido);
    if (!visto.is_null()) e["visto"] = std::move(visto);
    return e;
}

// `std::in_place` hands the value straight to the constructor of the contained Json, so the
// wrapping does not depend on which conversions Json offers.
std::optional<Json> o(Json j) { return std::optional<Json>(std::in_place, std::move(j)); }

TEST(PonerPendientes, cada_entrada_segun_su_juego) {
    const Json otros = {{"sg.Shadow", "3"}, {"sg.Texture", "2"}};
    // Rows are filled by position. A none in `queda`, `registro` or `puesto` is itself an
    // expectation: the entry is gone, no record was made, nothing was written.
    struct Caso {
        const char* que;
        Json entrada;
        std::optional<JuegoFalso> juego;  // none: not installed here
        Escribir escribe;
        std::optional<Json> queda;        // the pending entry afterwards; none when it left
        std::optional<Json> registro;     // graficos_juegos.json's entry afterwards
        std::optional<Valores> puesto;    // what went into the game
    };
    // Ten seconds old and without `visto`: far from expiry and not yet seen beside a running game.
    const Json reciente = pendiente(otros, kAhora - 10);
    // Age is decided before whether the game runs, hence the expired entry dropped during play.
    // `visto` holds this PC's values from when the game was first seen running; once it closes, a
    // difference means they changed meanwhile and the pending ones lose: `visto` has sg.Shadow 0,
    // the game has 1, so the entry goes. Dropping an object entry expects `ambos` even where no
    // record is made, while removing a plain 5 expects `pendientes`. The record takes `valores` as
    // they came, including the number 3 that was not written into the game.
    const Caso casos[] = {
        {"not installed: waits", reciente, std::nullopt, Escribir::nada, o(reciente), std::nullopt, std::nullopt},
        {"not installed, exactly 30 days: still waits", pendiente(otros, kAhora - kTreintaDias), std::nullopt,
         Escribir::nada, o(pendiente(otros, kAhora - kTreintaDias)), std::nullopt, std::nullopt},
        {"not installed, 30 days and a second: dropped", pendiente(otros, kAhora - kTreintaDias - 1), std::nullopt,
         Escribir::ambos, std::nullopt, std::nullopt, std::nullopt},
        {"expired while the game runs: dropped", pendiente(otros, kAhora - kTreintaDias - 1), JuegoFalso{kAqui, true},
         Escribir::ambos, std::nullopt, std::nullopt, std::nullopt},
        {"settings unreadable here: waits", reciente, JuegoFalso{std::nullopt}, Escribir::nada, o(reciente), std::nullopt,
         std::nullopt},
        {"running, first seen: visto taken", reciente, JuegoFalso{kAqui, true}, Escribir::pendientes,
         o(pendiente(otros, kAhora - 10, kAquiJson)), std::nullopt, std::nullopt},
        {"running, already seen: nothing", pendiente(otros, kAhora - 10, Json{{"sg.Shadow", "0"}}), JuegoFalso{kAqui, true},
         Escribir::nada, o(pendiente(otros, kAhora - 10, Json{{"sg.Shadow", "0"}})), std::nullopt, std::nullopt},
        {"closed with the settings seen: put in", pendiente(otros, kAhora - 10, kAquiJson), JuegoFalso{kAqui},
         Escribir::ambos, std::nullopt, Json{{"gpu", "RTX 4070"}, {"valores", otros}},
         Valores{{"sg.Shadow", "3"}, {"sg.Texture", "2"}}},
        {"closed with other settings: dropped, this PC's stay", pendiente(otros, kAhora - 10, Json{{"sg.Shadow", "0"}}),
         JuegoFalso{kAqui}, Escribir::ambos, std::nullopt, std::nullopt, std::nullopt},
        {"not running, never seen: put in", reciente, JuegoFalso{kAqui}, Escribir::ambos, std::nullopt,
         Json{{"gpu", "RTX 4070"}, {"valores", otros}}, Valores{{"sg.Shadow", "3"}, {"sg.Texture", "2"}}},
        {"values already here: nothing written, still recorded", pendiente(Json{{"sg.Shadow", "1"}}, kAhora - 10),
         JuegoFalso{kAqui}, Escribir::ambos, std::nullopt, Json{{"gpu", "RTX 4070"}, {"valores", {{"sg.Shadow", "1"}}}},
         std::nullopt},
        {"unknown keys and values that are not text: ignored",
         pendiente(Json{{"Ajena", "1"}, {"sg.Shadow", 3}, {"sg.Texture", "2"}, {"@resolucion", nullptr}}, kAhora - 10),
         JuegoFalso{kAqui}, Escribir::ambos, std::nullopt,
         Json{{"gpu", "RTX 4070"}, {"valores", {{"Ajena", "1"}, {"sg.Shadow", 3}, {"sg.Texture", "2"}, {"@resolucion", nullptr}}}},
         Valores{{"sg.Texture", "2"}}},
        {"a failed write waits for a later pass, nothing recorded", reciente, JuegoFalso{kAqui, false, true},
         Escribir::nada, o(reciente), std::nullopt, std::nullopt},
        {"without traido: it gets one and waits", pendiente(otros, std::nullopt), std::nullopt, Escribir::pendientes,
         o(pendiente(otros, kAhora)), std::nullopt, std::nullopt},
        {"null: becomes traido alone", Json(nullptr), std::nullopt, Escribir::pendientes,
         Json{{"traido", static_cast<std::uint64_t>(kAhora)}}, std::nullopt, std::nullopt},
        {"neither object nor null: removed", Json(5), JuegoFalso{kAqui}, Escribir::pendientes, std::nullopt,
         std::nullopt, std::nullopt},
        {"without gpu or valores: recorded as nulls", Json{{"traido", kAhora}}, JuegoFalso{kAqui}, Escribir::ambos,
         std::nullopt, Json{{"gpu", nullptr}, {"valores", nullptr}}, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Aqui aqui;
        if (c.juego) aqui.juegos["steam:10"] = *c.juego;
        Json pendientes = {{"steam:10", c.entrada}};
        // A record of an unrelated game, there to show that handling steam:10 leaves its
        // neighbours alone.
        const Json antes_juegos = {{"steam:99", {{"gpu", "otra"}, {"valores", {{"x", "1"}}}}}};
        Json juegos = antes_juegos;
        EXPECT_EQ(nube::graficos::poner_pendientes(pendientes, juegos, kAhora, aqui), c.escribe);
        // When the last entry leaves, an empty object must remain, not null.
        if (c.queda) EXPECT_EQ(pendientes, (Json{{"steam:10", *c.queda}}));
        else EXPECT_EQ(pendientes, Json::object());
        // The expected file is the earlier one plus at most one entry, so a record made where the
        // row expects none shows up as a difference.
        Json esperado_juegos = antes_juegos;
        if (c.registro) esperado_juegos["steam:10"] = *c.registro;
        EXPECT_EQ(juegos, esperado_juegos);
        if (c.puesto) {
            // Stops the test here if nothing was written, since the next line reads the first
            // element.
            ASSERT_EQ(aqui.puestos.size(), 1u);
            EXPECT_EQ(aqui.puestos[0].second, *c.puesto);
        } else {
            EXPECT_TRUE(aqui.puestos.empty());
        }
    }
}

// Game a refuses its write and game b accepts, both in the same pass. The result must still be
// `ambos`, with a kept as pending and b moved to the record.
TEST(PonerPendientes, un_fallo_no_detiene_las_demas_y_el_registro_se_reemplaza) {
    Aqui aqui;
    aqui.juegos["a"] = JuegoFalso{kAqui, false, true};
    aqui.juegos["b"] = JuegoFalso{kAqui};
    Json pendientes = {{"a", pendiente(Json{{"sg.Shadow", "3"}}, kAhora)}, {"b", pendiente(Json{{"sg.Shadow", "3"}}, kAhora)}};
    // The old record of b has a key, `extra`, that the new one lacks. It must be gone afterwards:
    // a record is replaced whole, not merged.
    Json juegos = {{"b", {{"gpu", "vieja"}, {"valores", {{"sg.Shadow", "1"}}}, {"extra", true}}}};
    EXPECT_EQ(nube::graficos::poner_pendientes(pendientes, juegos, kAhora, aqui), Escribir::ambos);
    EXPECT_TRUE(pendientes.contains("a"));
    EXPECT_FALSE(pendientes.contains("b"));
    EXPECT_EQ(juegos, (Json{{"b", {{"gpu", "RTX 4070"}, {"valores", {{"sg.Shadow", "3"}}}}}}));
    // The failed game's entry is tried again at the next pass, and goes in once it can.
    aqui.juegos["a"].falla = false;
    // Two minutes later a is well within the 30 days, so it is still waiting. It now leaves the
    // pending file and joins b in the record.
    EXPECT_EQ(nube::graficos::poner_pendientes(pendientes, juegos, kAhora + 120, aqui), Escribir::ambos);
    EXPECT_EQ(pendientes, Json::object());
    EXPECT_TRUE(juegos.contains("a"));
}

// A pending document that is null or an array is treated like an empty object: nothing to do and
// nothing to write.
TEST(PonerPendientes, sin_entradas_no_hace_nada) {
    Aqui aqui;
    // Each value is copied into `p` because the elements of the braced list are const and the call
    // takes a document it may change.
    for (Json p : {Json::object(), Json(nullptr), Json::array()}) {
        Json juegos = Json::object();
        EXPECT_EQ(nube::graficos::poner_pendientes(p, juegos, kAhora, aqui), Escribir::nada);
    }
}

// Recording compares values, not cards: a record under another `gpu` with equal values is left as
// it was. A pending entry, a running game, unreadable settings and an absent game each prevent
// recording on their own.
TEST(Anotar, solo_lo_que_cambio_y_nada_con_pendiente_o_en_marcha) {
    struct Caso {
        const char* que;
        std::optional<JuegoFalso> juego;
        bool con_pendiente;
        Json registro;  // graficos_juegos.json's entry before; null for none
        bool cambia;
    };
    // Every value equals the one in kAqui; the key order and the card differ. A comparison that
    // depended on order would rewrite this record.
    const Json igual_en_otro_orden = {{"gpu", "otra"}, {"valores", {{"sg.Texture", "0"}, {"sg.Shadow", "1"}, {"@resolucion", "1920x1080"}, {"@calidad", ""}}}};
    const Caso casos[] = {
        {"new game: recorded", JuegoFalso{kAqui}, false, nullptr, true},
        {"same values in another order: left", JuegoFalso{kAqui}, false, igual_en_otro_orden, false},
        {"changed here: recorded", JuegoFalso{kAqui}, false, Json{{"gpu", "x"}, {"valores", {{"sg.Shadow", "3"}}}}, true},
        {"pending entry: left until it is gone", JuegoFalso{kAqui}, true, nullptr, false},
        {"running: left", JuegoFalso{kAqui, true}, false, nullptr, false},
        {"no settings: left", JuegoFalso{std::nullopt}, false, nullptr, false},
        {"not installed: left", std::nullopt, false, nullptr, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Aqui aqui;
        if (c.juego) aqui.juegos["g"] = *c.juego;
        Json juegos = Json::object();
        if (!c.registro.is_null()) juegos["g"] = c.registro;
        const Json antes = juegos;
        // The pending entry is an empty object, so its presence alone must hold back the
        // recording, whatever it contains.
        const Json pendientes = c.con_pendiente ? Json{{"g", Json::object()}} : Json::object();
        EXPECT_EQ(nube::graficos::anotar(juegos, pendientes, "RTX 3060", {"g"}, aqui), c.cambia);
        // The whole entry is replaced: for the row that held only sg.Shadow 3 under card x, the
        // result has all four values and the card passed to the call.
        if (c.cambia) EXPECT_EQ(juegos["g"], (Json{{"gpu", "RTX 3060"}, {"valores", kAquiJson}}));
        else EXPECT_EQ(juegos, antes);
    }
}

}  // namespace

// ---- the passes over a real library and real settings files -------------------------------------

namespace {

namespace fs = std::filesystem;

// Answers with a learned settings file and nothing else. With no extra folders or registry keys, a
// game absent from the map can only be found by other means, such as its name and folder.
class LugaresAprendidos final : public graficos::LugaresJuego {
public:
    std::map<std::string, fs::path> archivos;
    std::vector<fs::path> ubicaciones(const biblioteca::Juego&) override { return {}; }
    std::vector<fs::path> archivos_config(const biblioteca::Juego& j) override {
        // The path is returned without looking at the disk, so a learned file that is missing or
        // is a folder reaches the code under test as it is.
        auto it = archivos.find(j.id);
        if (it == archivos.end()) return {};
        return {it->second};
    }
    std::vector<std::string> claves_registro(const biblioteca::Juego&) override { return {}; }
};

class EquipoFijo final : public graficos::Equipo {
public:
    // Differs from the shorter name that GraficaFija gives. The records below expect the shorter
    // one, so taking the card from here would fail them.
    std::optional<std::string> modelo_gpu() override { return "NVIDIA GeForce RTX 3060"; }
    std::uint64_t monitores() override { return 1; }
};

// Ids in neither set are closed. Tests change the sets and the hook between passes, and the rounds
// see the change because they ask this object each time.
class Abiertos final : public graficos::EnEjecucion {
public:
    std::set<std::string> ids;
    // `sin_saber` comes first, so an id placed in both sets gives a failure, not "running".
    nucleo::Resultado<bool> juego_en_ejecucion(const std::string& id) override {
        if (sin_saber.count(id)) return nucleo::fallo("no se sabe");
        return ids.count(id) > 0;
    }
    // The round keeps a plain pointer to this object, which must outlive it. The fixture's shared
    // pointer sees to that for the length of a test.
    std::unique_ptr<graficos::RondaEnEjecucion> ronda() override {
        struct Ronda final : graficos::RondaEnEjecucion {
            Abiertos* a;
            explicit Ronda(Abiertos* x) : a(x) {}
            nucleo::Resultado<bool> juego_en_ejecucion(const std::string& id) override {
                // The hook runs before the answer and only for questions asked through a round.
                // The check is needed because calling an empty std::function throws.
                if (a->al_preguntar) a->al_preguntar();
                return a->juego_en_ejecucion(id);
            }
        };
        return std::make_unique<Ronda>(this);
    }
    std::set<std::string> sin_saber;  // ids whose check cannot complete
    std::function<void()> al_preguntar;  // runs inside a pass, at each question
};

class GraficaFija final : public configuracion::GraficaDelEquipo {
public:
    // The text expected as `gpu` in the records made from this PC's own files.
    std::string grafica_de_este_pc() override { return "RTX 3060"; }
};

// Tests search and compare this text byte by byte, so its spelling matters. In the record,
// 75.000000 becomes 75, False becomes 0, and the two ResolutionSize lines join as `@resolucion`
// 2560x1440.
const std::string kUnreal =
    "[ScalabilityGroups]\n"
    "sg.ResolutionQuality=75.000000\n"
    "sg.ShadowQuality=3\n"
    "sg.TextureQuality=2\n"
    "\n"
    "[/Script/Engine.GameUserSettings]\n"
    "bUseVSync=False\n"
    "bUseDynamicResolution=True\n"
    "ResolutionSizeX=2560\n"
    "ResolutionSizeY=1440\n"
    "FullscreenMode=1\n"
    "FrameRateLimit=144.000000\n";

// What kUnreal records, keys in ascending order.
const Json kValoresUnreal = {{"@calidad", ""},
                             {"@resolucion", "2560x1440"},
                             {"FrameRateLimit", "144"},
                             {"FullscreenMode", "1"},
                             {"bUseDynamicResolution", "1"},
                             {"bUseVSync", "0"},
                             {"sg.ResolutionQuality", "75"},
                             {"sg.ShadowQuality", "3"},
                             {"sg.TextureQuality", "2"}};

// Contradicts the settings file on purpose: sg.ShadowQuality is 0 here and 3 there. If these lines
// were mixed into the values, the record would show 0 or extra r. keys.
const std::string kEngineIni =
    "[SystemSettings]\n"
    "r.NGX.DLSS.Enable=1\n"
    "r.NGX.DLSS.Quality=2\n"
    "r.ScreenPercentage=67\n"
    "sg.ShadowQuality=0\n";

// A second format, with quoted names and no sections. The two resolution lines must come out
// joined as 1920x1080, and setting.fullscreen 1 as `@pantalla` completa.
const std::string kVideoTxt =
    "\"video.cfg\"\n"
    "{\n"
    "\t\"setting.defaultres\"\t\t\"1920\"\n"
    "\t\"setting.defaultresheight\"\t\t\"1080\"\n"
    "\t\"setting.fullscreen\"\t\t\"1\"\n"
    "\t\"setting.mat_vsync\"\t\t\"1\"\n"
    "}\n";

Json leer_json(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto j = nucleo::json::analizar(t);
    // Text that does not parse comes back as a JSON string holding it, so the assertion that
    // follows fails and prints what was in the file.
    return j ? *j : Json("unreadable: " + t);
}

// Binary mode keeps line endings as they are on disk, which the "not rewritten" checks rely on. A
// missing file reads as empty text.
std::string bytes_de(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Connects the passes to real files while the library, the learned paths and the running games
// stay under the test's control through shared pointers.
class PasadaReal : public ::testing::Test {
protected:
    apoyo::MaquinaGraficos m;
    // The member has the same name as the namespace. Names before `::` are looked up among
    // namespaces and types, so later uses such as `biblioteca::Juego` still work.
    std::shared_ptr<biblioteca::Biblioteca> biblioteca = std::make_shared<biblioteca::Biblioteca>();
    std::shared_ptr<LugaresAprendidos> lugares = std::make_shared<LugaresAprendidos>();
    std::shared_ptr<Abiertos> abiertos = std::make_shared<Abiertos>();
    // Must stay below the three pointers it copies, since members are initialised in the order
    // they are declared. It shares the same objects, so what a test changes later is what the pass
    // sees.
    nube::graficos::Vecinos v{biblioteca, lugares, std::make_shared<EquipoFijo>(), abiertos,
                              std::make_shared<GraficaFija>(), std::make_shared<::graficos::Estado>()};
    fs::path datos;

    void SetUp() override {
        // Asked here, after the fixture's members have been built, and not in an initialiser.
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
    }

    static biblioteca::Juego juego(const std::string& id, bool instalado = true) {
        biblioteca::Juego j;
        j.tienda = biblioteca::Tienda::steam;
        // "steam:101" gives "101". An id without a colon is kept whole, because npos + 1 wraps to
        // 0.
        j.id_tienda = id.substr(id.find(':') + 1);
        j.id = id;
        j.nombre = "Juego " + j.id_tienda;
        j.instalado = instalado;
        return j;
    }
    // The game's learned settings file, written with `bytes` (nothing: left missing).
    fs::path archivo(const std::string& id, const std::string& nombre, const std::optional<std::string>& bytes) {
        // For "steam:101" the file goes under a folder named 101, so no two games of a test share
        // a folder and an Engine.ini beside one does not reach another.
        const fs::path ruta = m.local() / id.substr(id.find(':') + 1) / "Saved" / "Config" / "Windows" / nombre;
        if (bytes) apoyo::MaquinaGraficos::escribir(ruta, *bytes);
        // Registered even when nothing was written, which is how a learned path to a missing file
        // is made.
        lugares->archivos[id] = ruta;
        return ruta;
    }
};

// All rows go into one library and one pass, so a game that cannot be read must not stop those
// after it. The rows are then checked one by one against the single file written.
TEST_F(PasadaReal, anotar_valores_registra_lo_que_cada_juego_tiene_en_sus_archivos) {
    struct Caso {
        const char* que;
        std::string id;
        std::string nombre;                // the learned file's name
        std::optional<std::string> bytes;  // none: the file is missing
        std::optional<std::string> engine;  // Engine.ini beside it
        bool instalado;
        bool abierto;
        Json valores;  // null: nothing recorded
        bool sin_saber = false;  // whether it runs cannot be told
    };
    // Starts as plain ASCII and gains two bytes above 0x7F, which makes the text invalid as UTF-8.
    std::string latin1 = kUnreal;
    latin1.insert(0, "; Configuraci\xF3n del juego\n");
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the a and d of "adido" would become part of it.
    latin1 += "bA\xF1" "adido=True\n";
    // Recorded keys go in ascending byte order.
    std::map<std::string, std::string> con_latin1 = kValoresUnreal.get<std::map<std::string, std::string>>();
    // The single byte F1 is expected as the two bytes C3 B1, its UTF-8 form, and True as 1.
    con_latin1["bA\xC3\xB1" "adido"] = "1";
    Json valores_latin1 = Json::object();
    for (const auto& [k, x] : con_latin1) valores_latin1[k] = x;
    // Strings with zero bytes carry an explicit length, as the literal would otherwise be cut at
    // the first zero. The missing and empty rows have an Engine.ini beside them to show that it
    // does not produce a record by itself.
    const Caso casos[] = {
        {"unreal alone", "steam:101", "GameUserSettings.ini", kUnreal, std::nullopt, true, false, kValoresUnreal},
        {"unreal with Engine.ini: the same values", "steam:102", "GameUserSettings.ini", kUnreal, kEngineIni, true,
         false, kValoresUnreal},
        {"Engine.ini that is not text", "steam:103", "GameUserSettings.ini", kUnreal, std::string("\xFF\xFE\x00", 3),
         true, false, kValoresUnreal},
        {"settings with a BOM and CRLF", "steam:104", "GameUserSettings.ini",
         apoyo::codificar(kUnreal, apoyo::Codificacion::utf8_bom_crlf), std::nullopt, true, false, kValoresUnreal},
        {"settings in UTF-16", "steam:105", "GameUserSettings.ini",
         apoyo::codificar(kUnreal, apoyo::Codificacion::utf16le), std::nullopt, true, false, kValoresUnreal},
        {"Latin-1 bytes: decoded one per byte", "steam:106", "GameUserSettings.ini", latin1, std::nullopt, true, false,
         valores_latin1},
        {"missing file", "steam:107", "GameUserSettings.ini", std::nullopt, kEngineIni, true, false, nullptr},
        {"damaged file with no settings", "steam:108", "GameUserSettings.ini", std::string("\x00\x01garbage\x02", 10),
         std::nullopt, true, false, nullptr},
        {"empty file", "steam:109", "GameUserSettings.ini", std::string(), kEngineIni, true, false, nullptr},
        {"not installed", "steam:110", "GameUserSettings.ini", kUnreal, std::nullopt, false, false, nullptr},
        {"running", "steam:111", "GameUserSettings.ini", kUnreal, std::nullopt, true, true, nullptr},
        {"whether it runs cannot be told", "steam:115", "GameUserSettings.ini", kUnreal, std::nullopt, true, false, nullptr, true},
        {"another engine", "steam:112", "video.txt", kVideoTxt, std::nullopt, true, false,
         Json{{"@pantalla", "completa"}, {"@resolucion", "1920x1080"}, {"setting.mat_vsync", "1"}}},
    };
    std::vector<biblioteca::Juego> juegos;
    for (const auto& c : casos) {
        const fs::path ruta = archivo(c.id, c.nombre, c.bytes);
        // Written beside the learned path even when the settings file itself does not exist.
        if (c.engine) apoyo::MaquinaGraficos::escribir(ruta.parent_path() / "Engine.ini", *c.engine);
        if (c.abierto) abiertos->ids.insert(c.id);
        if (c.sin_saber) abiertos->sin_saber.insert(c.id);
        juegos.push_back(juego(c.id, c.instalado));
    }
    // A game whose settings path is a folder.
    fs::create_directories(archivo("steam:113", "GameUserSettings.ini", std::nullopt));
    juegos.push_back(juego("steam:113"));
    // A game the library lists with no learned file and nothing to find by name.
    juegos.push_back(juego("steam:114"));
    biblioteca->reemplazar(juegos);

    nube::graficos::anotar_valores(v);

    const Json anotado = leer_json(datos / "graficos_juegos.json");
    // An unreadable file would arrive as a string here; the test stops and prints it before
    // looking up ids.
    ASSERT_TRUE(anotado.is_object()) << anotado.dump();
    std::vector<std::string> orden;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        if (c.valores.is_null()) {
            EXPECT_FALSE(anotado.contains(c.id));
            continue;
        }
        orden.push_back(c.id);
        // Ends the test if the id is absent, because the lookups below index a const document and
        // need the key to be there.
        ASSERT_TRUE(anotado.contains(c.id));
        EXPECT_EQ(anotado[c.id], (Json{{"gpu", "RTX 3060"}, {"valores", c.valores}}));
        // Keys are written in ascending order.
        std::vector<std::string> claves;
        for (auto it = anotado[c.id]["valores"].begin(); it != anotado[c.id]["valores"].end(); ++it) claves.push_back(it.key());
        EXPECT_TRUE(std::is_sorted(claves.begin(), claves.end()));
    }
    std::vector<std::string> escritos;
    for (auto it = anotado.begin(); it != anotado.end(); ++it) escritos.push_back(it.key());
    // Comparing the whole list also proves there are no entries beyond those in the table.
    EXPECT_EQ(escritos, orden) << "new games go in library order";
    EXPECT_FALSE(anotado.contains("steam:113"));
    EXPECT_FALSE(anotado.contains("steam:114"));
    // Recording reads the pending file if there is one but must not create it.
    EXPECT_FALSE(fs::exists(datos / "graficos_pendientes.json"));

    // A second pass with nothing changed leaves the file as it is.
    const std::string antes = bytes_de(datos / "graficos_juegos.json");
    nube::graficos::anotar_valores(v);
    // Compared as bytes, so a rewrite that changed only the spacing or the order would be noticed.
    EXPECT_EQ(bytes_de(datos / "graficos_juegos.json"), antes);
}

// Both passes must give the same record, first without an Engine.ini and then with one beside the
// settings.
TEST_F(PasadaReal, anotar_valores_de_un_juego_hallado_por_su_motor_no_depende_de_engine_ini) {
    // No learned file: the settings are found by the game's name and folder.
    const fs::path carpeta = m.maquina.unidad('D') / "Juegos" / "Cumbre";
    apoyo::MaquinaGraficos::juego_unreal(carpeta, "Cumbre");
    const fs::path ini = apoyo::MaquinaGraficos::gameusersettings(m.local() / "Cumbre", kUnreal);
    auto j = juego("steam:601");
    // Replaces the default "Juego 601": the name has to match the settings folder, since no
    // learned path leads there.
    j.nombre = "Cumbre";
    j.carpeta = carpeta.string();
    biblioteca->reemplazar({j});
    const Json esperado = {{"steam:601", {{"gpu", "RTX 3060"}, {"valores", kValoresUnreal}}}};
    nube::graficos::anotar_valores(v);
    EXPECT_EQ(leer_json(datos / "graficos_juegos.json"), esperado);
    // Without this the second pass would find equal values on record and leave them, and the check
    // would pass without proving anything.
    fs::remove(datos / "graficos_juegos.json");
    apoyo::MaquinaGraficos::escribir(ini.parent_path() / "Engine.ini", kEngineIni);
    nube::graficos::anotar_valores(v);
    EXPECT_EQ(leer_json(datos / "graficos_juegos.json"), esperado);
}

// The games are read while the settings' cloud lock is free (a choice the user makes meanwhile
// does not wait for a whole library), and the record is written under it.
TEST_F(PasadaReal, anotar_valores_lee_los_juegos_sin_el_cerrojo_del_registro) {
    archivo("steam:301", "GameUserSettings.ini", kUnreal);
    // steam:302 has no settings file, so it has no values and the pass has no reason to ask
    // whether it runs. This is why one question is expected.
    biblioteca->reemplazar({juego("steam:301"), juego("steam:302")});
    std::mutex registro;
    int preguntas = 0;
    bool libre = true;
    abiertos->al_preguntar = [&] {
        ++preguntas;
        // From another thread, as the command that makes a choice would take it.
        std::thread([&] {
            // Released straight away, because the pass itself needs the lock later to write the
            // record.
            if (registro.try_lock()) registro.unlock();
            else libre = false;
        }).join();
    };
    nube::graficos::Memoria memoria;
    nube::graficos::anotar_valores(v, memoria, registro);
    EXPECT_EQ(preguntas, 1) << "only the game with values is asked about";
    EXPECT_TRUE(libre);
    EXPECT_TRUE(leer_json(datos / "graficos_juegos.json").contains("steam:301"));
}

TEST_F(PasadaReal, anotar_valores_respeta_lo_registrado_y_lo_pendiente) {
    for (const char* id : {"steam:201", "steam:202", "steam:203", "steam:204"}) archivo(id, "GameUserSettings.ini", kUnreal);
    biblioteca->reemplazar({juego("steam:201"), juego("steam:202"), juego("steam:203"), juego("steam:204")});
    Json mismos = kValoresUnreal;
    // steam:201: the same values, recorded under another card, in another order: left alone.
    // steam:202: other values: replaced in place. steam:203: pending: left out. steam:204: new.
    // steam:999: a game this PC no longer has: kept.
    const std::string previo =
        R"({"steam:999":{"gpu":"vieja","valores":{"x":"1"}},"steam:202":{"gpu":"otra","valores":{"sg.ShadowQuality":"0"}},)"
        R"("steam:201":{"gpu":"otra","valores":{"sg.TextureQuality":"2","sg.ShadowQuality":"3","sg.ResolutionQuality":"75",)"
        R"("bUseVSync":"0","bUseDynamicResolution":"1","FullscreenMode":"1","FrameRateLimit":"144","@resolucion":"2560x1440",)"
        R"("@calidad":""}}})";
    apoyo::MaquinaGraficos::escribir(datos / "graficos_juegos.json", previo);
    // `traido` 1 is far older than 30 days, yet the entry stays and still keeps steam:203 out of
    // the record: recording does not judge age.
    apoyo::MaquinaGraficos::escribir(datos / "graficos_pendientes.json",
                                     R"({"steam:203":{"gpu":"RTX 4070","valores":{"sg.ShadowQuality":"1"},"traido":1}})");
    const std::string pendientes_antes = bytes_de(datos / "graficos_pendientes.json");

    nube::graficos::anotar_valores(v);

    const Json anotado = leer_json(datos / "graficos_juegos.json");
    // Starts from the earlier file, so steam:999 and steam:201 are expected exactly as they were,
    // old cards included.
    Json esperado = *nucleo::json::analizar(previo);
    esperado["steam:202"] = Json{{"gpu", "RTX 3060"}, {"valores", kValoresUnreal}};
    esperado["steam:204"] = Json{{"gpu", "RTX 3060"}, {"valores", kValoresUnreal}};
    EXPECT_EQ(anotado, esperado);
    std::vector<std::string> escritos;
    for (auto it = anotado.begin(); it != anotado.end(); ++it) escritos.push_back(it.key());
    // The order on disk is part of the contract: a replaced entry keeps its position and a new one
    // goes last, whatever the library order is.
    EXPECT_EQ(escritos, (std::vector<std::string>{"steam:999", "steam:202", "steam:201", "steam:204"}));
    EXPECT_EQ(bytes_de(datos / "graficos_pendientes.json"), pendientes_antes) << "recording never touches the pending file";
    for (const char* id : {"steam:201", "steam:202", "steam:203", "steam:204"})
        EXPECT_EQ(bytes_de(lugares->archivos[id]), kUnreal) << "recording never writes into a game";
}

TEST_F(PasadaReal, anotar_valores_sin_cambios_no_reescribe_el_archivo) {
    archivo("steam:301", "GameUserSettings.ini", kUnreal);
    biblioteca->reemplazar({juego("steam:301")});
    // Compact, as the pass never writes it: a rewrite would show.
    const std::string previo = nucleo::json::escribir(Json{{"steam:301", {{"gpu", "otra"}, {"valores", kValoresUnreal}}}});
    apoyo::MaquinaGraficos::escribir(datos / "graficos_juegos.json", previo);
    nube::graficos::anotar_valores(v);
    EXPECT_EQ(bytes_de(datos / "graficos_juegos.json"), previo);
}

// One Memoria lives through all the passes here. What it holds must give way to the file whenever
// that was replaced or removed by someone else.
TEST_F(PasadaReal, anotar_valores_con_memoria_ve_lo_que_otro_escribio_entre_pasadas) {
    archivo("steam:501", "GameUserSettings.ini", kUnreal);
    archivo("steam:502", "GameUserSettings.ini", kUnreal);
    biblioteca->reemplazar({juego("steam:501"), juego("steam:502")});
    nube::graficos::Memoria memoria;
    const fs::path ruta = datos / "graficos_juegos.json";
    nube::graficos::anotar_valores(v, memoria);
    const Json primero = leer_json(ruta);
    ASSERT_TRUE(primero.contains("steam:501") && primero.contains("steam:502")) << primero.dump();

    // Nothing changed: the file stays as it is.
    const std::string antes = bytes_de(ruta);
    nube::graficos::anotar_valores(v, memoria);
    EXPECT_EQ(bytes_de(ruta), antes);

    // A settings import replaces the file between two passes (as every writer does, in one step):
    // the next pass works from the new file, not from what it read before.
    const Json importado = {{"steam:777", {{"gpu", "otra"}, {"valores", {{"x", "1"}}}}},
                            {"steam:501", {{"gpu", "otra"}, {"valores", kValoresUnreal}}}};
    // The import has equal values for steam:501, an unknown steam:777 and no steam:502. The next
    // pass must leave the first two alone and add the third.
    ASSERT_TRUE(nucleo::escribir_atomico(ruta, nucleo::json::escribir(importado)).ok());
    nube::graficos::anotar_valores(v, memoria);
    Json esperado = importado;
    esperado["steam:502"] = Json{{"gpu", "RTX 3060"}, {"valores", kValoresUnreal}};
    EXPECT_EQ(leer_json(ruta), esperado);

    // A game changed here is recorded on the next pass, over the file this pass wrote.
    std::string cambiado = kUnreal;
    // 18 is the length of "sg.ShadowQuality=3", so one digit changes and the rest of the file
    // stays the same.
    cambiado.replace(cambiado.find("sg.ShadowQuality=3"), 18, "sg.ShadowQuality=0");
    apoyo::MaquinaGraficos::escribir(lugares->archivos["steam:501"], cambiado);
    nube::graficos::anotar_valores(v, memoria);
    const Json despues = leer_json(ruta);
    EXPECT_EQ(despues["steam:501"]["valores"]["sg.ShadowQuality"], "0") << despues.dump();
    // The imported record said "otra". Once the values change here, the entry is replaced whole
    // and carries this PC's card.
    EXPECT_EQ(despues["steam:501"]["gpu"], "RTX 3060");
    EXPECT_TRUE(despues.contains("steam:777"));

    // The file removed: the pass starts from nothing, as without memory.
    fs::remove(ruta);
    nube::graficos::anotar_valores(v, memoria);
    const Json de_nuevo = leer_json(ruta);
    // steam:777 existed only in the removed file. Finding it again would mean the pass wrote from
    // memory.
    EXPECT_FALSE(de_nuevo.contains("steam:777")) << de_nuevo.dump();
    EXPECT_TRUE(de_nuevo.contains("steam:501") && de_nuevo.contains("steam:502"));
}

TEST_F(PasadaReal, sincronizar_pone_lo_pendiente_en_el_juego_instalado_por_su_id) {
    const fs::path ini = archivo("steam:401", "GameUserSettings.ini", kUnreal);
    archivo("steam:402", "GameUserSettings.ini", kUnreal);
    // steam:402 comes before steam:401, so taking the first installed game instead of matching the
    // id would write into the wrong file.
    biblioteca->reemplazar({juego("steam:402"), juego("steam:401"), juego("steam:403", false)});
    // `sincronizar` is given no time, so the entries carry the real one and none of them is near
    // expiry.
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    Json pendientes = {
        {"steam:401", {{"gpu", "RTX 4070"}, {"valores", {{"sg.ShadowQuality", "1"}}}, {"traido", ahora}}},
        {"steam:403", {{"gpu", "RTX 4070"}, {"valores", {{"sg.ShadowQuality", "1"}}}, {"traido", ahora}}},
        {"steam:404", {{"gpu", "RTX 4070"}, {"valores", {{"sg.ShadowQuality", "1"}}}, {"traido", ahora}}},
    };
    apoyo::MaquinaGraficos::escribir(datos / "graficos_pendientes.json", nucleo::json::escribir(pendientes));

    nube::graficos::sincronizar(v);

    std::string esperado = kUnreal;
    esperado.replace(esperado.find("sg.ShadowQuality=3"), 18, "sg.ShadowQuality=1");
    // The whole file is compared: one digit changes from 3 to 1, and every other line, its order
    // and its line endings must survive.
    EXPECT_EQ(bytes_de(ini), esperado);
    EXPECT_EQ(bytes_de(lugares->archivos["steam:402"]), kUnreal);
    const Json quedan = leer_json(datos / "graficos_pendientes.json");
    EXPECT_FALSE(quedan.contains("steam:401"));
    EXPECT_TRUE(quedan.contains("steam:403")) << "a game not installed waits";
    EXPECT_TRUE(quedan.contains("steam:404")) << "a game the library does not have waits";
    // The record holds the other PC's card and just the one value that came with it, not the full
    // set read from this game. steam:402 is absent too, so this pass does not record games that
    // had nothing pending.
    EXPECT_EQ(leer_json(datos / "graficos_juegos.json"),
              (Json{{"steam:401", {{"gpu", "RTX 4070"}, {"valores", {{"sg.ShadowQuality", "1"}}}}}}));
}

}  // namespace
