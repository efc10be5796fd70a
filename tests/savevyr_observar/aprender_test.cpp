/*
 * Checks how written files turn into learned save folders. A session starts with vigilar_carpetas,
 * receives writes through the fake watcher and ends with aprender_ubicaciones, which stores the
 * result in a JSON file that the tests read back. The traced part skips the watcher: it feeds
 * hand-made sessions to anotar_sesion and runs rastrear_escrituras on a thread against a fake
 * client and clock. The last tests drive the background sampler through pasada_fondo, whose
 * harvests depend on the fake clock, and the dated noise list.
 */
#include "savevyr/bd/tablas.hpp"
#include "apoyo/emuladores_bd.hpp"
#include "apoyo/capacidades.hpp"
#include "savevyr/observar/aprender.hpp"
#include "vecindad_falsa.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/contexto.hpp"

namespace {

namespace fs = std::filesystem;
namespace o = savevyr::observar;
using namespace std::chrono_literals;

biblioteca::Juego juego_de(std::string id, std::optional<fs::path> carpeta = std::nullopt) {
    biblioteca::Juego j;
    j.id = std::move(id);
    if (carpeta) j.carpeta = carpeta->string();
    return j;
}

// Fixture that builds the learner a from fakes. potato and jugando are references into f, so a
// test that sets them changes what a sees without rebuilding it.
class Aprender : public ::testing::Test {
public:  // the case table's steps reach the fixture
    prueba::Maquina maquina;
    apoyo::CarpetaTemporal datos;
    std::shared_ptr<prueba::VigilanciaFalsa> vigilancia = std::make_shared<prueba::VigilanciaFalsa>();
    std::shared_ptr<savevyr::Estado> estado = std::make_shared<savevyr::Estado>(datos.ruta(), datos.ruta(), apoyo::vecinos_savevyr());
    std::shared_ptr<savevyr::bd::Contexto> contexto =
        std::make_shared<savevyr::bd::Contexto>(estado, std::make_shared<biblioteca::Biblioteca>(),
                                                std::make_shared<apoyo::EmuladoresFijos>());
    fs::path docs = maquina.raiz() / "C/Users/jugador/Documents";
    std::shared_ptr<o::prueba::Vecindad> f = std::make_shared<o::prueba::Vecindad>();
    bool& potato = f->potato;
    bool& jugando = f->jugando;
    std::unique_ptr<o::Aprendizaje> a;

    void SetUp() override {
        f->carpetas = {{docs, o::TipoRaiz::Usuario}};
        a = std::make_unique<o::Aprendizaje>(o::prueba::aprendizaje(f, contexto, vigilancia));
    }
    void TearDown() override { a.reset(); }

    fs::path archivo() const { return datos / savevyr::bd::kArchivoAprendido; }
    Json leido() const { return Json::parse(apoyo::leer(archivo())); }
};

TEST_F(Aprender, un_archivo_de_partida_ensena_la_carpeta_del_juego) {
    a->vigilar_carpetas(juego_de("farol"));
    vigilancia->escribir({docs / "My Games/Farol/Saves/1.sav"});
    a->aprender_ubicaciones(juego_de("farol"));

    // The learned folder is the one below My Games, not Saves where the file landed and not My
    // Games, which other games share.
    const std::string carpeta = (docs / "My Games/Farol").string();
    auto j = leido()["juegos"]["farol"];
    EXPECT_EQ(j["sesiones"], 1);
    EXPECT_EQ(j["carpetas"][carpeta], 1);
    EXPECT_EQ(j["con_partida"], Json::array({carpeta}));
    EXPECT_EQ(j["por_proceso"], Json::array());
    // Owners are keyed by the lower-case path, while carpetas above keeps the case as written.
    EXPECT_EQ(leido()["duenos"][nucleo::texto::minusculas(carpeta)], Json::array({"farol"}));
    EXPECT_FALSE(a->hay_sesion());
    EXPECT_EQ(vigilancia->vivos(), 0u);

    // Without a publisher folder the game's own folder is the save folder.
    a->vigilar_carpetas(juego_de("farol"));
    vigilancia->escribir({docs / "Farol/Saves/1.sav"});
    a->aprender_ubicaciones(juego_de("farol"));
    j = leido()["juegos"]["farol"];
    // The counts are per session: the game reaches 2 sessions, but both folders stay at 1 because
    // one session wrote to each.
    EXPECT_EQ(j["sesiones"], 2);
    EXPECT_EQ(j["carpetas"][(docs / "Farol").string()], 1);
    EXPECT_EQ(j["carpetas"][carpeta], 1);
}

TEST_F(Aprender, la_carpeta_de_instalacion_se_vigila_como_raiz_propia) {
    apoyo::CarpetaTemporal instalado;
    a->vigilar_carpetas(juego_de("farol", instalado.ruta()));
    auto vigiladas = vigilancia->vigiladas();
    EXPECT_EQ(vigiladas, (std::vector<fs::path>{docs, instalado.ruta()}));
    // Under an install root a folder needs "save" in its name to count, so SaveData is learned and
    // the config.ini written straight into Binaries adds nothing.
    vigilancia->escribir({instalado / "Binaries/SaveData/slot.bin", instalado / "Binaries/config.ini"});
    a->aprender_ubicaciones(juego_de("farol", instalado.ruta()));
    auto carpetas = leido()["juegos"]["farol"]["carpetas"];
    EXPECT_EQ(carpetas, (Json{{(instalado / "Binaries/SaveData").string(), 1}}));
}

TEST_F(Aprender, sesiones_que_no_se_aprenden) {
    struct Caso {
        const char* que;
        std::function<void(Aprender&)> preparar;
        std::optional<std::string> fin;
    };
    const Caso casos[] = {
        {"dos juegos en la sesión",
         [](Aprender& t) {
             t.a->vigilar_carpetas(juego_de("farol"));
             t.a->vigilar_carpetas(juego_de("cueva"));
         },
         "farol"},
        {"sin juego al terminar", [](Aprender& t) { t.a->vigilar_carpetas(juego_de("farol")); }, std::nullopt},
        {"otro juego al terminar", [](Aprender& t) { t.a->vigilar_carpetas(juego_de("farol")); }, "cueva"},
        {"modo potato", [](Aprender& t) {
             t.potato = true;
             t.a->vigilar_carpetas(juego_de("farol"));
         }, "farol"},
        {"sin vigilante", [](Aprender& t) {
             t.vigilancia->fallar_al_crear = true;
             t.a->vigilar_carpetas(juego_de("farol"));
         }, "farol"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // The cases share one fixture, so a flag left set by one would make the next pass for the
        // wrong reason.
        potato = false;
        vigilancia->fallar_al_crear = false;
        c.preparar(*this);
        // The same write teaches a folder in the first test, so a missing file here comes from the
        // case itself.
        vigilancia->escribir({docs / "My Games/Farol/Saves/1.sav"});
        std::optional<biblioteca::Juego> fin;
        if (c.fin) fin = juego_de(*c.fin);
        a->aprender_ubicaciones(fin);
        EXPECT_FALSE(fs::exists(archivo()));
        EXPECT_FALSE(a->hay_sesion());
        // The session is over for every game of it.
        a->aprender_ubicaciones(juego_de("cueva"));
        EXPECT_FALSE(fs::exists(archivo()));
    }
}

TEST_F(Aprender, una_sesion_guarda_como_mucho_50000_rutas) {
    a->vigilar_carpetas(juego_de("farol"));
    std::vector<fs::path> rutas;
    // Fills the session exactly to kMaximoEscritos, so the Tarde path pushed next is the one that
    // no longer fits. All of these files still add just 1 to Relleno, since a folder counts once
    // per session.
    for (std::size_t i = 0; i < o::kMaximoEscritos; ++i) rutas.push_back(docs / "Relleno/Saves" / (std::to_string(i) + ".sav"));
    rutas.push_back(docs / "Tarde/Saves/a.sav");
    vigilancia->escribir(rutas);
    a->aprender_ubicaciones(juego_de("farol"));
    EXPECT_EQ(leido()["juegos"]["farol"]["carpetas"], (Json{{(docs / "Relleno").string(), 1}}));
}

// ---- what a traced session adds -----------------------------------------------------------

o::SesionAprendida rastreada(const fs::path& docs, std::vector<std::string> archivos) {
    o::SesionAprendida s;
    s.rastreada = true;
    s.raices = {{docs, o::TipoRaiz::Usuario}};
    s.carpetas_rastreadas = {(docs / "Farol/Saves").string()};
    for (auto& f : archivos) s.archivos_rastreados.push_back((docs / "Farol/Saves" / f).string());
    std::sort(s.archivos_rastreados.begin(), s.archivos_rastreados.end());
    return s;
}

TEST(AprenderRastreo, una_carpeta_solo_de_configuracion_se_marca_y_una_partida_la_desmarca) {
    const fs::path docs = "/m/Documents";
    const std::string p = (docs / "Farol").string();
    savevyr::bd::Aprendido a;
    const savevyr::bd_vornelle::Tablas sin_reglas;
    // settings.ini is the only write, so Farol is marked solo_config and the file path is kept in
    // archivos_config.
    o::anotar_sesion(sin_reglas, a, "farol", rastreada(docs, {"settings.ini"}));
    auto& d = a.juegos["farol"];
    EXPECT_TRUE(d.solo_config.count(p));
    EXPECT_TRUE(d.por_proceso.count(p));
    EXPECT_EQ(d.archivos_config, (savevyr::bd::ConjuntoTextos{(docs / "Farol/Saves/settings.ini").string()}));

    // One save file among the writes is enough to clear solo_config and set con_partida. d still
    // refers to the same entry and now shows a folder count of 2 in 2 sessions.
    o::anotar_sesion(sin_reglas, a, "farol", rastreada(docs, {"settings.ini", "partida1.sav"}));
    EXPECT_TRUE(d.con_partida.count(p));
    EXPECT_FALSE(d.solo_config.count(p));
    EXPECT_EQ(d.carpetas[p], 2u);
    EXPECT_EQ(d.sesiones, 2u);
}

TEST(AprenderRastreo, el_archivo_de_configuracion_41_no_se_guarda) {
    const fs::path docs = "/m/Documents";
    savevyr::bd::Aprendido a;
    const savevyr::bd_vornelle::Tablas sin_reglas;
    std::vector<std::string> archivos;
    // The padded names c00 to c40 sort in numeric order, so with a limit of 40 the one left out is
    // c40 and c39 is the last kept.
    for (int i = 0; i < 41; ++i) archivos.push_back(fmt::format("c{:02}.ini", i));
    o::anotar_sesion(sin_reglas, a, "farol", rastreada(docs, archivos));
    auto& d = a.juegos["farol"];
    EXPECT_EQ(d.archivos_config.size(), savevyr::bd::kMaximoArchivosConfig);
    EXPECT_FALSE(d.archivos_config.count((docs / "Farol/Saves/c40.ini").string()));
    EXPECT_TRUE(d.archivos_config.count((docs / "Farol/Saves/c39.ini").string()));
}

// Client that records the process list of each start and answers every stop with whatever the test
// put in al_terminar.
class ClienteFalso final : public o::ClienteEscrituras {
public:
    std::vector<std::vector<plataforma::Pid>> empezados;
    o::Escrituras al_terminar;
    nucleo::Resultado<o::Escrituras> empezar(const std::vector<plataforma::Pid>& p) override {
        empezados.push_back(p);
        o::Escrituras e;
        e.ok = true;
        return e;
    }
    nucleo::Resultado<o::Escrituras> terminar() override { return al_terminar; }
};

TEST(AprenderRastreo, el_rastreo_sigue_los_procesos_de_la_carpeta_del_juego) {
    prueba::Maquina m;
    m.procesos().agregar(m.proceso(10, "farol.exe", "D:\\Juegos\\Farol\\farol.exe"));
    // This one lives in the game's folder too, yet it is expected to be left out; 12 is left out
    // for its folder.
    m.procesos().agregar(m.proceso(11, "EasyAntiCheat.exe", "D:\\Juegos\\Farol\\EasyAntiCheat.exe"));
    m.procesos().agregar(m.proceso(12, "otro.exe", "D:\\Juegos\\Otro\\otro.exe"));
    auto cliente = std::make_shared<ClienteFalso>();
    cliente->al_terminar.ok = true;
    cliente->al_terminar.archivos = {"x"};
    auto r = std::make_shared<o::Rastreo>();
    {
        nucleo::Hilo h("rastreo_prueba", [&](std::stop_token parada) {
            o::rastrear_escrituras(parada, (m.unidad('D') / "Juegos/Farol/").string(), r, cliente, nullptr);
        });
        // Waits until the thread sleeps on the fake clock, which means the first start with {10}
        // is already done. Adding process 13 earlier could put it into that first list.
        ASSERT_TRUE(m.reloj().aguardar_esperas_de(10s));
        // A new process of the game restarts the tracing with both.
        m.procesos().agregar(m.proceso(13, "farol2.exe", "D:\\Juegos\\Farol\\bin\\farol2.exe"));
        m.reloj().avanzar(10s);
        // After 10 s the thread looks again, and this second wait makes sure the restart happened
        // before parar is set.
        ASSERT_TRUE(m.reloj().aguardar_esperas_de(10s));
        // g is declared after h, so it unlocks before h is destroyed and the thread isn't left
        // waiting for r->m.
        std::lock_guard g(r->m);
        r->parar = true;
    }
    EXPECT_EQ(cliente->empezados, (std::vector<std::vector<plataforma::Pid>>{{10}, {10, 13}}));
    EXPECT_TRUE(r->activo);
    EXPECT_EQ(r->archivos, (std::set<std::string>{"x"}));
}

// ---- the background sampler --------------------------------------------------------------

TEST_F(Aprender, el_fondo_anota_una_ventana_en_la_cosecha_siguiente) {
    a->pasada_fondo();
    ASSERT_TRUE(a->hay_fondo());
    vigilancia->escribir({docs / "Ruidoso/Datos/a.dat"});
    // The window lasts 300 s: at 299 s the pass harvests nothing, at 300 s it holds the window
    // back and at 600 s it writes it.
    maquina.reloj().avanzar(299s);
    a->pasada_fondo();
    maquina.reloj().avanzar(1s);
    a->pasada_fondo();  // first harvest: held back
    EXPECT_FALSE(fs::exists(archivo()));
    maquina.reloj().avanzar(300s);
    a->pasada_fondo();  // second harvest: recorded
    const auto hoy = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d");
    auto ruido = leido()["ruido"];
    EXPECT_EQ(ruido, (Json{{nucleo::texto::minusculas((docs / "Ruidoso").string()), Json::array({hoy})}}));
}

TEST_F(Aprender, el_fondo_calla_con_juego_potato_o_sesion_reciente) {
    jugando = true;
    a->pasada_fondo();
    EXPECT_FALSE(a->hay_fondo());
    jugando = false;
    potato = true;
    a->pasada_fondo();
    EXPECT_FALSE(a->hay_fondo());
    potato = false;

    a->pasada_fondo();
    ASSERT_TRUE(a->hay_fondo());
    // A session stops it, and its window is lost.
    a->vigilar_carpetas(juego_de("farol"));
    EXPECT_FALSE(a->hay_fondo());
    // Ends the session without teaching anything. The sampler stays off until 180 s have gone by:
    // 179 s is too soon, one more second is enough.
    a->aprender_ubicaciones(std::nullopt);
    maquina.reloj().avanzar(179s);
    a->pasada_fondo();
    EXPECT_FALSE(a->hay_fondo());
    maquina.reloj().avanzar(1s);
    a->pasada_fondo();
    EXPECT_TRUE(a->hay_fondo());
}

TEST(AprenderRuido, una_fecha_repetida_no_se_anota_y_la_cuarta_quita_la_mas_vieja) {
    savevyr::bd::Aprendido a;
    const std::vector<fs::path> c = {"/m/Ruido"};
    // The result tells whether the list changed; the repeated date returns false and isn't stored
    // twice.
    EXPECT_TRUE(o::anotar_ruido(a, c, "2025-01-01"));
    EXPECT_FALSE(o::anotar_ruido(a, c, "2025-01-01"));
    EXPECT_TRUE(o::anotar_ruido(a, c, "2025-01-02"));
    EXPECT_TRUE(o::anotar_ruido(a, c, "2025-01-03"));
    EXPECT_TRUE(o::anotar_ruido(a, c, "2025-01-04"));
    // At most three dates stay per folder, under its lower-case path.
    EXPECT_EQ(a.ruido["/m/ruido"], (std::vector<std::string>{"2025-01-02", "2025-01-03", "2025-01-04"}));
}

}  // namespace
