/*
 * Follows library games on their way to a contribution server: folders and cloud rules become path
 * templates, registro_juego or registro_emulado builds a record with a key, es_novedad decides
 * whether it is worth sending, and sobre wraps a slice of records for one request. The first tests
 * call these steps directly. The Pasada tests run the chain through Catalogo, on a fake clock and
 * against a local HTTP server. What passes from one run to the next is the state file in the data
 * folder, with the keys already sent, the time of the last run and a format number.
 */
#include "biblioteca/juegos/catalogo.hpp"
#include "tiendas/steam.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/generador_steam.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using biblioteca::Juego;
using biblioteca::Tienda;
using generador::sec;
using generador::txt;

// The id is derived from the store and its own id, for example gog and 99 give gog:99, which is
// also the key its record carries. The game counts as not installed unless the test changes it.
Juego juego(Tienda t, std::string id_tienda, std::string nombre) {
    Juego j;
    j.tienda = t;
    j.id_tienda = std::move(id_tienda);
    j.id = std::string(biblioteca::nombre_tienda(t)) + ":" + j.id_tienda;
    j.nombre = std::move(nombre);
    return j;
}

// ---- templates -------------------------------------------------------------------------------

TEST(Catalogo, limpiar_plantilla) {
    // A template must start with a known placeholder, in upper or lower case, and name something
    // below it. Backslashes become slashes, and empty or single-dot segments vanish. A step up is
    // resolved where the placeholder has a known parent: winAppData plus one step up gives
    // <home>/AppData. From <base> the parent is unknown, so the template is refused.
    struct Caso {
        const char* entrada;
        std::optional<std::string> esperado;
    } casos[] = {
        {"<winAppData>\\..\\LocalLow\\Studio\\Game", "<home>/AppData/LocalLow/Studio/Game"},
        {"<WINLOCALAPPDATA>/../Local/X", "<home>/AppData/Local/X"},
        {"<base>/./saves//", "<base>/saves"},
        {"<base>/../x", std::nullopt},
        {"C:/Games/x", std::nullopt},
        {"<base>", std::nullopt},
        {"<BASE>/*", std::nullopt},
        {"<home>", std::nullopt},
        {"", std::nullopt},
        // Segments that Windows resolves upward, or that hold a step up.
        {"<base>/.../x", std::nullopt},
        {"<base>/..../x", std::nullopt},
        {"<base>/. ./x", std::nullopt},
        {"<base>/.. /x", std::nullopt},
        {"<base>/ ../x", std::nullopt},
        {"<base>/..x/y", std::nullopt},
        {"<base>/x../y", std::nullopt},
        {"<base>/a..b", std::nullopt},
        {"<home>/x/..", std::nullopt},
        // Single dots and spaces inside a name are ordinary.
        {"<base>/.hidden/x.y", "<base>/.hidden/x.y"},
        {"<base>/My Game/v1.2", "<base>/My Game/v1.2"},
        {"<base>/ /x", "<base>/ /x"},
    };
    for (const auto& c : casos) EXPECT_EQ(catalogo::limpiar_plantilla(c.entrada), c.esperado) << c.entrada;
}

TEST(Catalogo, raices_de_la_nube_de_steam) {
    struct Caso {
        tiendas::ReglaNube raiz;
        // When true, account 10 is passed. The 64-bit id is then 76561197960265728 + 10 =
        // 76561197960265738, and the short one is 10. Without an account, the 64-bit id becomes
        // "*", which matches whichever account's folder is there.
        bool con_cuenta;
        std::optional<std::string> esperado;
    } casos[] = {
        {{"WinAppDataLocal", "Studio\\{64BitSteamID}\\Saves", true}, false, "<winLocalAppData>/Studio/*/Saves"},
        {{"WinAppDataLocal", "Studio/{64BitSteamID}/{Steam3AccountID}", true}, true,
         "<winLocalAppData>/Studio/76561197960265738/10"},
        {{"gameinstall", "{64BitSteamID}", true}, false, std::nullopt},  // "*" first segment
        {{"WinMyDocuments", "My Games", true}, false, std::nullopt},
        {{"WinMyDocuments", "/My Games/X/", true}, false, "<winDocuments>/My Games/X"},
        {{"WinSavedGames", "X", false}, false, std::nullopt},  // not for Windows
        {{"MacHome", "X", true}, false, std::nullopt},
        {{"WinAppDataLocalLow", "A/{otro}", true}, false, std::nullopt},
        {{"winappdataroaming", "//", true}, false, std::nullopt},
        {{"WINSAVEDGAMES", "S", true}, false, "<home>/Saved Games/S"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(tiendas::steam::plantilla_regla_nube(c.raiz, c.con_cuenta ? std::optional<std::uint32_t>(10) : std::nullopt), c.esperado) << c.raiz.raiz << " " << c.raiz.ruta;
}

// ---- records ---------------------------------------------------------------------------------

// A Steam client on C: whose app cache knows app 730 (with a launch list and cloud roots).
struct SteamCatalogo {
    // Declared before steam, whose initializer calls m.ruta: members are built in the order of
    // declaration, so swapping the two would use the machine before it exists.
    prueba::Maquina m;
    fs::path steam = m.ruta("C:\\Program Files (x86)\\Steam");

    // The registry value and the folder on disk have to name the same place, since the client is
    // looked up through the registry.
    SteamCatalogo() {
        fs::create_directories(steam / "steamapps");
        m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Program Files (x86)\\Steam");
    }
    // Writes the whole appinfo.vdf from the list it is given, so a second call would replace the
    // apps of the first instead of adding to them.
    void appinfo(std::vector<std::pair<std::uint32_t, std::vector<generador::Kv>>> apps) {
        generador::AppInfo g(0x29);
        for (auto& [id, extra] : apps) {
            fs::create_directories(steam / "appcache" / "librarycache" / std::to_string(id));
            g.app(id, generador::app_comun("game", "App " + std::to_string(id), {}, extra));
        }
        apoyo::escribir(steam / "appcache" / "appinfo.vdf", g.bytes());
    }
};

// Builds the two sections that the catalogue reads from an app: config, with the install folder
// and the launch list, and ufs, with the cloud roots. List entries are keyed by their position,
// "0", "1" and so on, so the order of the arguments is the order in the file. Empty arguments
// still write their sections.
std::vector<generador::Kv> app_con(std::string installdir, std::vector<std::string> exes,
                                   std::vector<std::pair<std::string, std::string>> nube) {
    std::vector<generador::Kv> lanzar, guardados;
    for (std::size_t i = 0; i < exes.size(); ++i) lanzar.push_back(sec(std::to_string(i), {txt("executable", exes[i])}));
    for (std::size_t i = 0; i < nube.size(); ++i)
        guardados.push_back(sec(std::to_string(i), {txt("root", nube[i].first), txt("path", nube[i].second)}));
    return {sec("config", {txt("installdir", installdir), sec("launch", lanzar)}), sec("ufs", {sec("savefiles", guardados)})};
}

TEST(Catalogo, juegos_sin_registro_y_claves_repetidas) {
    prueba::Maquina m;
    tiendas::Estado tiendas;
    // One d serves the whole table and remembers the keys it has given out. The order of the rows
    // therefore matters: the second gog:7 is refused only because the first was accepted.
    auto d = catalogo::datos_tiendas(tiendas);
    struct Caso {
        Juego j;
        bool con_registro;
    } casos[] = {
        {juego(Tienda::gog, "1", "Counter-Strike 2 Dedicated Server"), false},
        {juego(Tienda::gog, "2", "Wallpaper Engine"), false},
        {juego(Tienda::gog, "3", "SDK Racing"), false},  // the word is searched inside the name
        {juego(Tienda::gog, "4", " --- "), false},
        {juego(Tienda::sinlauncher, "5", "Suelto"), false},
        {juego(Tienda::emuvyr, "6", "Emulado"), false},
        {juego(Tienda::gog, "", "Sin id"), false},
        {juego(Tienda::gog, std::string(121, '9'), "Id largo"), false},
        {juego(Tienda::gog, std::string(120, '9'), "Id justo"), true},
        {juego(Tienda::gog, "7", "Juego Siete"), true},
        {juego(Tienda::gog, "7", "Otra copia del siete"), false},  // one record per key and run
    };
    // The accepted rows mark the limits: a store id of 120 characters passes and one of 121 does
    // not. Emulated games are refused here because registro_emulado builds their records.
    for (const auto& c : casos) EXPECT_EQ(catalogo::registro_juego(c.j, d).has_value(), c.con_registro) << c.j.nombre;
}

TEST(Catalogo, un_juego_instalado_se_envia_con_plantillas_sin_el_nombre_del_usuario) {
    prueba::Maquina m;
    // The folder lies inside the user's profile, so the part that contains the user name is
    // replaced by <home> and only Games/Foo remains.
    const fs::path carpeta = m.ruta("C:\\Users\\jugador\\Games\\Foo");
    apoyo::escribir(carpeta / "Foo.exe", std::string(4096, 'x'));
    Juego j = juego(Tienda::gog, "99", "Foo");
    j.instalado = true;
    j.carpeta = carpeta.string();
    tiendas::Estado tiendas;
    auto d = catalogo::datos_tiendas(tiendas);
    auto r = catalogo::registro_juego(j, d);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->clave, "gog:99");
    // The whole object is compared, key order included. The executable is given relative to the
    // install folder and in lower case: Foo.exe becomes <base>/foo.exe.
    EXPECT_EQ(r->objeto.dump(),
              R"({"name":"Foo","store":"gog","store_id":"99","install_dir":"<home>/Games/Foo","main_exe":"<base>/foo.exe"})");
    EXPECT_EQ(r->objeto.dump().find("jugador"), std::string::npos);
}

TEST(Catalogo, un_juego_fuera_de_las_carpetas_conocidas_pasa_por_el_anonimizador) {
    prueba::Maquina m;
    // This folder is under none of the known roots, so no placeholder covers it, yet the user's
    // name appears in the path. Only the absence of that name is required, not a particular
    // replacement text.
    const fs::path carpeta = m.ruta("D:\\jugador\\Foo");
    fs::create_directories(carpeta);
    Juego j = juego(Tienda::gog, "98", "Foo");
    j.instalado = true;
    j.carpeta = carpeta.string();
    tiendas::Estado tiendas;
    auto d = catalogo::datos_tiendas(tiendas);
    auto r = catalogo::registro_juego(j, d);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->objeto.dump().find("jugador"), std::string::npos) << r->objeto.dump();
}

TEST(Catalogo, steam_sin_instalar_toma_appinfo_y_las_raices_de_la_nube) {
    SteamCatalogo s;
    std::vector<std::pair<std::string, std::string>> nube = {
        {"WinAppDataLocal", "Studio\\{64BitSteamID}\\Saves"},
        {"WinAppDataLocal", "Studio/{64BitSteamID}/Saves"},  // the same template again: listed once
        {"gameinstall", "{64BitSteamID}"},
        {"WinMyDocuments", "My Games"},
    };
    // Sixteen rules in total. The repeated one, the bare account folder and the bare My Games drop
    // out, which leaves 1 + 12 = 13 valid templates for a list that stops at 10.
    for (int i = 0; i < 12; ++i) nube.emplace_back("gameinstall", "saves" + std::to_string(i));
    s.appinfo({{730, app_con("Counter", {"launcher.exe", "bin/cs2.exe"}, nube)}, {731, app_con("X", {}, {})}});
    tiendas::Estado tiendas;
    auto d = catalogo::datos_tiendas(tiendas);

    auto r = catalogo::registro_juego(juego(Tienda::steam, "730", "Counter"), d);
    ASSERT_TRUE(r);
    // The game is not installed, so the folder is the bare name from the app cache, not a path.
    EXPECT_EQ(r->objeto["install_dir"], "Counter");
    // launcher.exe comes first in the launch list but is passed over, and bin/ is cut off: only
    // the file name is sent.
    EXPECT_EQ(r->objeto["main_exe"], "cs2.exe");
    const Json& rutas = r->objeto["save_paths"];
    ASSERT_EQ(rutas.size(), 10u);
    EXPECT_EQ(rutas[0].dump(), R"({"template":"<winLocalAppData>/Studio/*/Saves","origin":"steam_cloud"})");
    // The refused rules leave no gap. After the one Studio template come saves0 to saves8, nine
    // entries that fill the list to ten.
    EXPECT_EQ(rutas[1]["template"], "<base>/saves0");
    EXPECT_EQ(rutas[9]["template"], "<base>/saves8");

    // "+730" is app 730 for the cloud roots, but not a key of the Steam map.
    d.vistos.clear();
    auto mas = catalogo::registro_juego(juego(Tienda::steam, "+730", "Counter"), d);
    ASSERT_TRUE(mas);
    EXPECT_EQ(mas->objeto["install_dir"], "");
    EXPECT_EQ(mas->objeto["save_paths"].size(), 10u);
    // One id has a letter after the digits and the other exceeds 4294967295, the largest 32-bit
    // number. Neither is taken as an app number, so the record is still made but has no save_paths
    // key.
    for (const char* id : {"730a", "99999999999"}) {
        auto r2 = catalogo::registro_juego(juego(Tienda::steam, id, "Counter"), d);
        ASSERT_TRUE(r2);
        EXPECT_FALSE(r2->objeto.contains("save_paths")) << id;
    }
}

TEST(Catalogo, registro_de_un_juego_emulado) {
    // The record takes only the fields it knows, so extra is dropped, while the missing serial and
    // official_name are written as null.
    Json c = Json::parse(R"({"juego":"Zelda","id_tienda":"NES-1","console":"nes","region":"EU","extra":1})");
    auto r = catalogo::registro_emulado(c);
    EXPECT_EQ(r.clave, "emuvyr:NES-1");
    EXPECT_EQ(r.objeto.dump(),
              R"({"name":"Zelda","store":"emuvyr","store_id":"NES-1","install_dir":"","main_exe":"","console":"nes","serial":null,"region":"EU","official_name":null})");
    // An id that is not text counts as missing: the key ends after the colon, and nothing is
    // thrown.
    EXPECT_EQ(catalogo::registro_emulado(Json::parse(R"({"id_tienda":5})")).clave, "emuvyr:");
}

TEST(Catalogo, es_novedad) {
    catalogo::Consultas c;
    // Store keys lead to a database id, and the two sets below hold those ids. steam:1 is g1,
    // which has both an executable and save paths, while g2 and g3 have neither.
    c.tiendas = {{"steam:1", "g1"}, {"steam:2", "g2"}, {"emuvyr:K", "g3"}};
    c.con_exe = {"g1"};
    c.con_rutas = {"g1"};
    // Only the presence of save_paths is varied, so its single element can be an empty object.
    auto reg = [](std::string clave, std::string exe, bool rutas) {
        catalogo::Registro r{std::move(clave), Json::object()};
        r.objeto["main_exe"] = exe;
        if (rutas) r.objeto["save_paths"] = Json::array({Json::object()});
        return r;
    };
    struct Caso {
        catalogo::Registro r;
        bool esperado;
    } casos[] = {
        {reg("steam:9", "", false), true},          // unknown to the database
        {reg("steam:8", "", false), false},         // already sent
        {reg("steam:1", "a.exe", true), false},     // known with a hint and save paths
        {reg("steam:2", "a.exe", false), true},     // known without a main-executable hint
        {reg("steam:2", "", false), false},
        {reg("steam:2", "", true), true},           // known without save paths
        {reg("emuvyr:K", "", false), false},
        {reg("emuvyr:L", "", false), true},
    };
    const std::unordered_set<std::string> enviados = {"steam:8"};
    // A known game is news only when it brings something the database lacks. steam:2 leads to g2,
    // which is in neither set, so an executable or save paths alone is enough; with neither, there
    // is nothing to add.
    for (const auto& x : casos) EXPECT_EQ(catalogo::es_novedad(x.r, enviados, c), x.esperado) << x.r.clave;
    EXPECT_TRUE(catalogo::es_novedad(reg("steam:1", "", false), {}, {})) << "an empty store map: everything is new";
}

TEST(Catalogo, sobre_de_un_lote) {
    nucleo::reloj::RelojFalso reloj;
    std::vector<catalogo::Registro> r = {{"a", Json::object({{"name", "A"}})}, {"b", Json::object({{"name", "B"}})}};
    // The slice starts at record 1 and its limit of 5 goes past the two records there are, so the
    // envelope holds B alone and does not read beyond the end.
    Json s = catalogo::sobre(r, 1, 5, "1.2.0-beta.1");
    // The keys are gathered by walking the object, which fixes their order and not just their
    // presence.
    std::vector<std::string> claves;
    for (auto it = s.begin(); it != s.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"format", "v", "id", "created_at", "installation", "machine", "catalog",
                                                "app", "games"}));
    EXPECT_EQ(s["created_at"], "2025-06-15T15:06:40Z");
    EXPECT_EQ(s["installation"].get<std::string>().size(), 32u);
    // The installation value has 32 characters but does not identify the sender across requests:
    // another envelope built from the same records gets a different one.
    EXPECT_NE(s["installation"], catalogo::sobre(r, 0, 1, "1")["installation"]);
    // The channel is taken from the version: the beta suffix in 1.2.0-beta.1 gives beta.
    EXPECT_EQ(s["app"].dump(), R"({"version":"1.2.0-beta.1","channel":"beta","os":"linux"})");
    EXPECT_EQ(s["games"].dump(), R"([{"name":"B"}])");
}

// ---- the run, against a loopback contribution service ------------------------------------------

// What the other areas answer the catalogue, one entry per question, and what it works on. An
// empty entry answers "yes" for the switches, "no" for a benchmark, nothing for the rest.
struct VecinosPrueba {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<biblioteca::Estado> estado;
    std::function<bool()> envio_activado;
    std::function<bool()> rutas;
    std::function<bool()> bench_en_curso;
    std::function<nucleo::Resultado<catalogo::Servidor>()> leer_servidor;
    std::function<void(nucleo::Hilo)> adoptar;
    std::string version;
};

// One object plays all eight neighbours, turning each question into a call to the matching
// function in v_. The methods that return a fixed answer keep their subject out of these tests:
// there are no emulated games and no further contributions.
class Vecindad final : public catalogo::Consentimiento,
                       public catalogo::RutasCompartidas,
                       public savevyr::PruebaEnCurso,
                       public catalogo::ServidorContribuciones,
                       public catalogo::Emulados,
                       public catalogo::Hilos,
                       public catalogo::Equipo,
                       public catalogo::Contribuciones {
public:
    // Keeps its own copy of the answers, so a test has to set them before it calls a_vecinos;
    // later changes to its VecinosPrueba do not arrive here.
    explicit Vecindad(VecinosPrueba v) : v_(std::move(v)) {}
    bool envio_activado() override { return !v_.envio_activado || v_.envio_activado(); }
    bool rutas() override { return !v_.rutas || v_.rutas(); }
    bool prueba_en_curso() override { return v_.bench_en_curso && v_.bench_en_curso(); }
    nucleo::Resultado<catalogo::Servidor> leer_servidor() override {
        if (!v_.leer_servidor) return nucleo::fallo("servidor no disponible");
        return v_.leer_servidor();
    }
    std::vector<Json> registros_emulados(const std::vector<biblioteca::Juego>&) override { return {}; }
    void adoptar(nucleo::Hilo h) override {
        // With no function set, the thread handle is destroyed when this call returns. Tests that
        // go through programar need the fixture's version, which keeps it.
        if (v_.adoptar) v_.adoptar(std::move(h));
    }
    void actualizar_hw() override {}
    std::optional<std::string> enviar_contribuciones(const std::vector<biblioteca::Juego>&) override {
        return std::nullopt;
    }

private:
    VecinosPrueba v_;
};

catalogo::Vecinos a_vecinos(const VecinosPrueba& v) {
    auto f = std::make_shared<Vecindad>(v);
    // The initializer is positional: the same object is passed eight times, once per interface,
    // between the shared data and the store state.
    return {v.biblioteca, v.estado, f, f, f, f, f, f, f, f, std::make_shared<tiendas::Estado>(), v.version};
}

class Pasada : public ::testing::Test {
public:
    prueba::Maquina maquina;
    nucleo::reloj::RelojFalso reloj;
    apoyo::ServidorHttp servidor;
    // Read after maquina has been built, because members are initialized in declaration order.
    // Moving it above maquina would ask for the data folder before the test machine exists.
    fs::path datos = *nucleo::carpeta_datos();
    std::shared_ptr<biblioteca::Biblioteca> biblio = std::make_shared<biblioteca::Biblioteca>();
    std::shared_ptr<biblioteca::Estado> estado = std::make_shared<biblioteca::Estado>();
    std::vector<nucleo::Hilo> hilos;
    // Guards both hilos and lineas: adopted threads and diagnostic lines can arrive from a run's
    // thread while the test reads them.
    std::mutex cerrojo_hilos;
    VecinosPrueba v;
    std::atomic<int> lotes{0};
    // Zero-based number of the request that is answered with an error; -1 matches none.
    int fallar_en = -1;
    std::vector<std::string> lineas;
    nucleo::CapturaDiag anterior;

    void SetUp() override {
        fs::create_directories(datos);
        anterior = nucleo::capturar_diag([this](const std::string& l) {
            std::lock_guard g(cerrojo_hilos);
            lineas.push_back(l);
        });
        servidor.ruta("POST", "/envio", [this](const apoyo::PeticionRecibida&) {
            // Counts requests received, including the one made to fail, so lotes is not the number
            // of lots accepted.
            const int n = lotes++;
            if (n == fallar_en) return apoyo::RespuestaFalsa{500, {}, R"({"error":"lleno"})"};
            return apoyo::RespuestaFalsa{200, {{"Content-Type", "application/json"}}, R"({"ok":true})"};
        });
        v.biblioteca = biblio;
        v.estado = estado;
        v.envio_activado = [] { return true; };
        v.leer_servidor = [this]() -> nucleo::Resultado<catalogo::Servidor> { return catalogo::Servidor{servidor.url("/envio")}; };
        v.adoptar = [this](nucleo::Hilo h) {
            std::lock_guard g(cerrojo_hilos);
            hilos.push_back(std::move(h));
        };
        v.version = "1.0.0";
    }
    void TearDown() override {
        // The threads come first, since their runs use the clock, the server and the lists that
        // belong to this fixture.
        for (auto& h : hilos) h.parar();
        nucleo::capturar_diag(anterior);
    }

    // Replaces the library with gog:0 to gog:n-1. Zero therefore empties it instead of leaving the
    // earlier games.
    void juegos(int n) {
        std::vector<Juego> js;
        for (int i = 0; i < n; ++i) js.push_back(juego(Tienda::gog, std::to_string(i), "Juego " + std::to_string(i)));
        biblio->reemplazar(js);
    }
    // Writes the state file directly, to give a run a past that no earlier run produced.
    void estado_archivo(const catalogo::Estado& e) { apoyo::escribir(datos / catalogo::kArchivoEstado, Json(e).dump()); }
    catalogo::Estado leer() { return catalogo::leer_estado(); }
    std::uint64_t ahora() { return static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()); }

    // One run on its own thread; every wait it makes passes at once on the fake clock.
    void pasada(const std::shared_ptr<catalogo::Catalogo>& c, bool forzar) {
        // Declared before the thread, whose destructor joins it: if the wait below fails and the
        // function returns early, the flag still outlives the run that sets it.
        std::atomic<bool> fin{false};
        std::jthread t(apoyo::en_este_contexto([&](std::stop_token p) {
            c->enviar(p, forzar);
            fin = true;
        }));
        // The clock moves only while a run is asleep on it, two hours a time, which covers the
        // delay before the first lot. The 60 seconds are real time and only limit a run that
        // hangs.
        ASSERT_TRUE(apoyo::esperar_hasta([&] {
            if (reloj->esperando() > 0) reloj->avanzar(7200s);
            return fin.load();
        }, 60s));
    }
};

// 2100 games exceed what one run may send: 8 lots of 250 are 2000, and only the keys of those are
// remembered.
TEST_F(Pasada, envia_en_lotes_de_250_como_mucho_8_y_recuerda_las_claves) {
    juegos(2100);
    auto c = std::make_shared<catalogo::Catalogo>(a_vecinos(v));
    pasada(c, false);
    EXPECT_EQ(lotes.load(), 8);
    auto e = leer();
    EXPECT_EQ(e.enviados.size(), 2000u);
    EXPECT_EQ(e.formato, 2u);
    const auto pedidas = servidor.peticiones();
    ASSERT_EQ(pedidas.size(), 8u);
    auto primero = Json::parse(pedidas[0].cuerpo);
    EXPECT_EQ(primero["games"].size(), 250u);
    EXPECT_EQ(primero["catalog"], true);
    EXPECT_EQ(pedidas[0].cabecera("content-type"), "application/json");
    EXPECT_NE(std::find(lineas.begin(), lineas.end(), "[catalogo] enviados 2000 juegos"), lineas.end());

    // The remaining 100 wait for a later run, forced past the five days.
    pasada(c, true);
    // The keys of the second run are added to the first 2000. Since those are skipped, the last
    // request holds only the 100 left over.
    EXPECT_EQ(leer().enviados.size(), 2100u);
    EXPECT_EQ(Json::parse(servidor.peticiones().back().cuerpo)["games"].size(), 100u);
}

TEST_F(Pasada, un_lote_fallido_guarda_los_anteriores_y_adelanta_el_reintento) {
    juegos(1000);
    // The third of four lots fails. The two before it hold 2 * 250 = 500 games, whose keys are
    // saved, so a retry does not send them again.
    fallar_en = 2;
    auto c = std::make_shared<catalogo::Catalogo>(a_vecinos(v));
    pasada(c, false);
    auto e = leer();
    EXPECT_EQ(e.enviados.size(), 500u);
    // The saved time is not that of the run but kTrasFallo earlier, so the waiting period ends
    // sooner than after a complete run.
    EXPECT_EQ(e.ultimo, ahora() - catalogo::kTrasFallo);
    // The text comes from the error field of the server's answer, not from the status code.
    EXPECT_NE(std::find(lineas.begin(), lineas.end(), "[catalogo] lleno"), lineas.end());
}

TEST_F(Pasada, formato_antiguo_vuelve_a_enviarlo_todo) {
    juegos(3);
    catalogo::Estado viejo;
    // An older format number overrides the rest of the file: the time is recent and the keys gog:0
    // to gog:2 are already listed, yet the three games are sent without forcing.
    viejo.formato = 1;
    viejo.ultimo = ahora();
    for (int i = 0; i < 500; ++i) viejo.enviados.push_back("gog:" + std::to_string(i));
    estado_archivo(viejo);
    pasada(std::make_shared<catalogo::Catalogo>(a_vecinos(v)), false);
    auto e = leer();
    EXPECT_EQ(e.formato, 2u);
    // The old list is dropped, not extended: of its 500 keys, only those sent again in this run
    // remain.
    EXPECT_EQ(e.enviados, (std::vector<std::string>{"gog:0", "gog:1", "gog:2"}));
}

TEST_F(Pasada, dentro_de_los_cinco_dias_solo_sigue_si_se_fuerza) {
    juegos(2);
    catalogo::Estado e;
    e.formato = 2;
    e.ultimo = ahora() + 7200 - 4 * 86400;  // four days before the run wakes up
    estado_archivo(e);
    const std::string antes = apoyo::leer(datos / catalogo::kArchivoEstado);
    auto c = std::make_shared<catalogo::Catalogo>(a_vecinos(v));
    pasada(c, false);
    // A skipped run must not rewrite the file. Were the time refreshed here, frequent starts could
    // push the next sending back for ever.
    EXPECT_EQ(apoyo::leer(datos / catalogo::kArchivoEstado), antes);
    EXPECT_EQ(lotes.load(), 0);
    pasada(c, true);
    EXPECT_EQ(lotes.load(), 1);
}

TEST_F(Pasada, nada_ocurre_sin_permiso_o_con_un_juego_abierto) {
    // Each case changes either its own copy of the neighbours or the shared library and state, so
    // preparar is given access to both.
    struct Caso {
        const char* nombre;
        std::function<void(VecinosPrueba&, biblioteca::Estado&, Pasada&)> preparar;
    } casos[] = {
        {"sin juegos", [](VecinosPrueba&, biblioteca::Estado&, Pasada& p) { p.juegos(0); }},
        {"envio apagado", [](VecinosPrueba& v, biblioteca::Estado&, Pasada&) { v.envio_activado = [] { return false; }; }},
        {"rutas apagadas", [](VecinosPrueba& v, biblioteca::Estado&, Pasada&) { v.rutas = [] { return false; }; }},
        {"bench", [](VecinosPrueba& v, biblioteca::Estado&, Pasada&) { v.bench_en_curso = [] { return true; }; }},
        {"juego abierto", [](VecinosPrueba&, biblioteca::Estado& e, Pasada&) { *e.juegos_abiertos.bloquear() = {"gog:0"}; }},
    };
    for (const auto& caso : casos) {
        // The library and the open games are shared between the cases and are set again for each
        // one. The switches need no reset, because they are changed in the copy w.
        juegos(2);
        *estado->juegos_abiertos.bloquear() = {};
        VecinosPrueba w = v;
        caso.preparar(w, *estado, *this);
        // Forced on purpose: forcing skips the waiting period, but it must not override a refused
        // permission, a benchmark or an open game.
        pasada(std::make_shared<catalogo::Catalogo>(a_vecinos(w)), true);
        EXPECT_FALSE(fs::exists(datos / catalogo::kArchivoEstado)) << caso.nombre;
        EXPECT_EQ(lotes.load(), 0) << caso.nombre;
    }
}

// With no server to send to, the run ends before it records a time, so this attempt does not start
// the five-day wait.
TEST_F(Pasada, sin_servidor_no_se_toca_el_estado) {
    juegos(2);
    v.leer_servidor = []() -> nucleo::Resultado<catalogo::Servidor> { return nucleo::fallo("servidor no disponible"); };
    pasada(std::make_shared<catalogo::Catalogo>(a_vecinos(v)), true);
    EXPECT_FALSE(fs::exists(datos / catalogo::kArchivoEstado));
}

TEST_F(Pasada, un_pedido_forzado_mientras_otro_espera_fuerza_al_que_espera) {
    juegos(2);
    catalogo::Estado e;
    e.formato = 2;
    // The last run is as recent as possible, so an unforced run would send nothing. The single lot
    // at the end proves that the forced request reached the run already waiting.
    e.ultimo = ahora();
    estado_archivo(e);
    auto c = std::make_shared<catalogo::Catalogo>(a_vecinos(v));
    c->programar(false);
    // Makes sure the first run is asleep on the clock before the second request, which would
    // otherwise not meet a waiting run.
    ASSERT_TRUE(reloj->aguardar_esperas(1));
    c->programar(true);  // no second thread: the waiting run becomes forced
    {
        std::lock_guard g(cerrojo_hilos);
        EXPECT_EQ(hilos.size(), 1u);
    }
    reloj->avanzar(7200s);
    // After the first delay the run may sleep again, so the clock is moved whenever something
    // waits on it, until the thread has ended. Only then are the lots and the state read.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        if (reloj->esperando() > 0) reloj->avanzar(2s);
        std::lock_guard g(cerrojo_hilos);
        return !hilos.front().en_marcha();
    }));
    EXPECT_EQ(lotes.load(), 1);
    EXPECT_EQ(leer().enviados.size(), 2u);
}

}  // namespace
