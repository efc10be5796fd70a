// The rules around a session: which game a path belongs to, months in local time, the report's
// 35 days, the priority thread, the cleaning of launch options and their commands.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "apoyo/despacho.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "biblioteca/sesiones/comandos.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "supabase/informe/datos/datos.hpp"
#include "biblioteca/sesiones/prioridad.hpp"
#include "vecindad_falsa.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/equipo_falso.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace prueba = plataforma::prueba;
using plataforma::Prioridad;

// Central European time with its summer time, written out so no zone database is needed.
struct ZonaFija {
    // Holds nothing when TZ was not set, so the destructor can tell an unset variable from an
    // empty one and leave the environment as it was.
    std::optional<std::string> antes;
    // In this notation the sign is reversed: CET-1 is one hour ahead of UTC. Summer time runs from
    // the last Sunday of March (M3.5.0) to the last Sunday of October at 3 (M10.5.0/3). `tzset`
    // makes the C library take up the new value.
    ZonaFija() {
        if (const char* tz = ::getenv("TZ")) antes = tz;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    // TZ belongs to the whole process, so without this the tests that run later would count their
    // months in this zone.
    ~ZonaFija() {
        if (antes) ::setenv("TZ", antes->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
};

TEST(Horas, juego_de_ruta) {
    // The first two folders lie one inside the other, and the last two become the same text,
    // c:/games/dos/, once normalised. The rows below show that the inner folder beats the one
    // around it and that the later of two equal folders answers.
    const horas::Carpetas carpetas = {
        {horas::normalizar_carpeta("C:\\Games\\"), "lanzador"},
        {horas::normalizar_carpeta("C:\\Games\\Foo"), "foo"},
        {horas::normalizar_carpeta("c:/games/dos"), "primero"},
        {horas::normalizar_carpeta("C:/Games/Dos/"), "segundo"},
    };
    struct Caso {
        // Folders are normalised with a closing slash, and that decides the second row:
        // c:/games/foo/ is not the beginning of c:/games/foobar/x.exe, so the path falls to the
        // launcher's folder, with foobar/x.exe left over. Lower case must reach beyond ASCII, as
        // the Ñ row shows.
        const char* ruta;
        std::optional<std::string> id;
        std::string resto;
    } casos[] = {
        {"C:\\Games\\Foo\\bin\\Foo.exe", "foo", "bin/foo.exe"},
        {"c:/games/foobar/x.exe", "lanzador", "foobar/x.exe"},
        {"C:\\Games\\Dos\\d.exe", "segundo", "d.exe"},
        {"D:\\Games\\Foo\\Foo.exe", std::nullopt, ""},
        {"C:\\GAMES\\ÑANDÚ\\Á.exe", "lanzador", "ñandú/á.exe"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ruta);
        auto r = horas::juego_de_ruta(c.ruta, carpetas);
        ASSERT_EQ(r.has_value(), c.id.has_value());
        if (!r) continue;
        EXPECT_EQ(r->id, *c.id);
        EXPECT_EQ(r->resto, c.resto);
        EXPECT_EQ(horas::id_de_ruta(c.ruta, carpetas), c.id);
    }
    EXPECT_EQ(horas::normalizar_carpeta("C:\\Games\\Foo"), "c:/games/foo/");
}

TEST(Horas, una_sesion_entre_dos_meses_se_reparte) {
    ZonaFija zona;
    const std::uint64_t inicio = 1743454800;  // 31 March 2025, 23:00 summer time
    struct Caso {
        const char* nombre;
        std::uint64_t fin, segundos;
        // The first row runs from 23:00 on 31 March to 01:00 on 1 April, so midnight cuts it into
        // 3600 and 3600; counted in UTC it would lie wholly in March. In the last row 100 - 500
        // would fall below zero, which an unsigned number can't hold, and the whole session goes
        // to 1970-01.
        std::map<std::string, std::uint64_t> meses;
    } casos[] = {
        {"cruza la medianoche del mes", inicio + 7200, 7200, {{"2025-03", 3600}, {"2025-04", 3600}}},
        {"dentro de un mes", inicio, 600, {{"2025-03", 600}}},
        {"más larga que el tiempo desde 1970", 100, 500, {{"1970-01", 500}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        horas::Mapa m;
        // The map starts empty for each row; the sum creates the game's entry, hence one session.
        // The end time, not the start, is what is stored as the last time played.
        horas::sumar_sesion(m, "steam:1", c.segundos, c.fin);
        EXPECT_EQ(m["steam:1"].segundos, c.segundos);
        EXPECT_EQ(m["steam:1"].ultima_vez, c.fin);
        EXPECT_EQ(m["steam:1"].sesiones, 1u);
        EXPECT_EQ(m["steam:1"].meses, c.meses);
    }
}

TEST(Informe, la_ventana_de_35_dias) {
    prueba::Maquina m;
    const auto ruta = *nucleo::carpeta_datos() / informe::kArchivo;
    fs::create_directories(ruta.parent_path());
    struct Caso {
        // Play "a" ended at 1000 and the new one ends at 1000 + `despues`. At a distance of
        // exactly `kVentana` both stay; one second more and "a" is dropped, so the edge belongs to
        // the window.
        std::uint64_t despues;
        std::size_t quedan;
    } casos[] = {{informe::kVentana, 2}, {informe::kVentana + 1, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.despues);
        // The file is written anew for each row, otherwise the "b" of the first row would be
        // counted in the second.
        apoyo::escribir(ruta, R"({"partida":true,"semanal":true,"ultimo_resumen":7,"jugadas":[{"id":"a","nombre":"A","fin":1000,"segundos":60}]})");
        informe::anotar_jugada(ruta, {"b", "", 1000 + c.despues, 90});
        auto d = informe::leer_datos(ruta);
        EXPECT_TRUE(d.partida && d.semanal) << "the switches are kept";
        EXPECT_EQ(d.ultimo_resumen, 7u);
        ASSERT_EQ(d.jugadas.size(), c.quedan);
        EXPECT_EQ(d.jugadas.back().id, "b");
        EXPECT_EQ(d.jugadas.back().nombre, "");
    }
}

// ---- the priority thread -------------------------------------------------------------------

struct Prioridades : ::testing::Test {
    prueba::Maquina m;
    std::shared_ptr<prueba::EquipoFalso> equipo = std::make_shared<prueba::EquipoFalso>();
    std::shared_ptr<biblioteca::Biblioteca> biblioteca = std::make_shared<biblioteca::Biblioteca>();
    std::shared_ptr<sesiones::Estado> estado = std::make_shared<sesiones::Estado>();
    std::shared_ptr<sesiones::prueba::Vecindad> f = std::make_shared<sesiones::prueba::Vecindad>();
    std::map<std::string, opciones_lanzar::Cpu>& cpu = f->cpu;
    sesiones::VecinosPrioridad v;

    Prioridades() {
        // The equipment is set for the whole process, so the destructor has to withdraw it before
        // another fixture runs.
        plataforma::fijar_equipo(equipo);
        biblioteca::Juego j;
        j.id = "steam:1";
        j.carpeta = m.ruta("C:\\Juegos\\Foo").string();
        biblioteca->reemplazar({j});
        v.biblioteca = biblioteca;
        v.estado = estado;
        v.procesos = plataforma::procesos();
        v.cpu = f;
        *estado->juegos_para_prioridad.bloquear() = {"steam:1"};
    }
    ~Prioridades() override { plataforma::fijar_equipo(nullptr); }

    // The process name is the same for all, so telling a game from a service program rests on the
    // path. The start time is a parameter because pid and start together identify a process.
    void proceso(plataforma::Pid pid, const char* ruta, std::uint64_t inicio = 1) {
        auto p = m.proceso(pid, "x.exe", ruta);
        p.inicio = inicio;
        m.procesos().agregar(p);
    }
    // The priority pass reads the processes from this shared snapshot, so a process added
    // afterwards is not seen until this is called again. The stamp comes from the clock's UTC
    // seconds, which lets a test age the snapshot by moving the clock. The local `v` hides the
    // fixture's.
    void instantanea() {
        auto v = std::make_shared<sesiones::Vistos>();
        v->procesos = m.procesos().listar_ejecutables();
        v->cuando = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
        *estado->procesos_vistos.bloquear() = v;
    }
};

TEST_F(Prioridades, se_aplica_una_vez_por_proceso) {
    cpu["steam:1"] = {"alta", {2, 3}};
    proceso(100, "C:\\Juegos\\Foo\\Foo.exe");
    proceso(101, "C:\\Juegos\\Foo\\EasyAntiCheat.exe");
    instantanea();
    sesiones::pasada_prioridad(v);
    EXPECT_EQ(m.procesos().prioridad(100), Prioridad::alta);
    // Each processor is one bit of the mask: processors 2 and 3 give 4 + 8 = 12, which is 0b1100.
    EXPECT_EQ(m.procesos().afinidad(100), 0b1100u);
    EXPECT_EQ(m.procesos().prioridad(101), std::nullopt) << "a service program is never adjusted";

    (void)m.procesos().fijar_prioridad(100, Prioridad::baja);
    // The low priority set by hand serves as a marker: a pass that adjusted the process again
    // would put it back to alta.
    sesiones::pasada_prioridad(v);
    EXPECT_EQ(m.procesos().prioridad(100), Prioridad::baja) << "adjusted once, not every pass";

    // The same pid given to a new start of the game is another process.
    proceso(100, "C:\\Juegos\\Foo\\Foo.exe", 2);
    // Without a new snapshot the pass would still see the start time 1, which it has already dealt
    // with.
    instantanea();
    sesiones::pasada_prioridad(v);
    EXPECT_EQ(m.procesos().prioridad(100), Prioridad::alta);
}

TEST_F(Prioridades, sin_ajustes_no_se_toca_y_una_instantanea_vieja_no_sirve) {
    // An empty level with no processors means no wish at all, so the process must keep having no
    // priority set.
    cpu["steam:1"] = {"", {}};
    proceso(100, "C:\\Juegos\\Foo\\Foo.exe");
    instantanea();
    sesiones::pasada_prioridad(v);
    EXPECT_EQ(m.procesos().prioridad(100), std::nullopt);

    cpu["steam:1"] = {"baja", {}};
    // The game now has a wish, so the age of the snapshot is the one reason left to skip it: 31
    // seconds against a limit of 30. No new snapshot is taken, on purpose.
    m.reloj().avanzar(31s);
    sesiones::pasada_prioridad(v);
    EXPECT_EQ(m.procesos().prioridad(100), std::nullopt) << "a snapshot older than 30 s is skipped";
}

TEST_F(Prioridades, restablecer_devuelve_normal_y_todos_los_procesadores) {
    // The mask has one bit per processor and 64 at most: 8 processors give 0xFF, and 96 give all
    // 64 bits, since a shift that wide is not defined in C++. An unknown count of 0 still gives
    // processor 0, so the mask is never empty.
    struct Caso {
        std::uint32_t hilos;
        std::uint64_t mascara;
    } casos[] = {{8, 0xFF}, {96, ~std::uint64_t{0}}, {0, 0b1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.hilos);
        equipo->hilos = c.hilos;
        proceso(100, "C:\\Juegos\\Foo\\Foo.exe");
        instantanea();
        // The process keeps its pid and start time from row to row, so the list of those already
        // adjusted is emptied to start each row alike.
        estado->procesos_ajustados.bloquear()->clear();
        *estado->juegos_a_restablecer.bloquear() = {"steam:1"};
        sesiones::pasada_prioridad(v);
        EXPECT_EQ(m.procesos().prioridad(100), Prioridad::normal);
        EXPECT_EQ(m.procesos().afinidad(100), c.mascara);
        // The request is used up by the pass that serves it. `cpu` has no entry for this game
        // here, so the next pass has no reason to touch the process, and the marker set by hand
        // survives.
        EXPECT_TRUE(estado->juegos_a_restablecer.bloquear()->empty());
        (void)m.procesos().fijar_prioridad(100, Prioridad::baja);
        sesiones::pasada_prioridad(v);
        EXPECT_EQ(m.procesos().prioridad(100), Prioridad::baja) << "afterwards it is not touched again";
    }
}

// ---- launch options ----------------------------------------------------------------------------

TEST(OpcionesLanzar, limpiar_opciones) {
    // One blank option and then -o0 to -o24. Dropping the blank one before cutting to 20 leaves
    // -o0 to -o19; cutting first would leave only 19. Odd numbers are inactive, so the last one
    // kept is too.
    std::vector<opciones_lanzar::Opcion> muchas;
    muchas.push_back({"   ", true});
    for (int i = 0; i < 25; ++i) muchas.push_back({"-o" + std::to_string(i), i % 2 == 0});
    auto r = opciones_lanzar::limpiar_opciones(muchas);
    ASSERT_EQ(r.size(), 20u) << "the blank one is dropped and does not count";
    EXPECT_EQ(r.front().texto, "-o0");
    EXPECT_TRUE(r.front().activa);
    EXPECT_EQ(r.back().texto, "-o19");
    EXPECT_FALSE(r.back().activa);

    // The outer spaces go first and are not counted. What stays is 199 letters and the ñ, 200
    // characters but 201 bytes in UTF-8, so a cut made by bytes would split the ñ.
    std::string largo = "  " + std::string(199, 'a') + "ñ" + std::string(50, 'b') + " ";
    auto l = opciones_lanzar::limpiar_opciones({{largo, true}});
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].texto, std::string(199, 'a') + "ñ") << "200 characters, the last one whole";
    EXPECT_TRUE(opciones_lanzar::limpiar_opciones({{" \t ", true}}).empty());
}

TEST(OpcionesLanzar, limpiar_hilos_y_prioridad) {
    // The list comes back sorted, without repeats and without numbers the machine lacks: for 8
    // processors the valid ones are 0 to 7, so {7, 3, 3, 9} becomes {3, 7}. Naming every processor
    // is no restriction and is stored as the empty list.
    struct Caso {
        std::vector<std::uint32_t> entrada;
        std::uint32_t procesadores;
        std::vector<std::uint32_t> esperado;
    } casos[] = {
        {{7, 3, 3, 9}, 8, {3, 7}},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 8, {}},
        {{63, 64, 100, 0}, 64, {0, 63}},
        {{}, 8, {}},
    };
    for (const auto& c : casos) EXPECT_EQ(opciones_lanzar::limpiar_hilos(c.entrada, c.procesadores), c.esperado);
    for (const char* bueno : {"alta", "sobre_normal", "normal", "bajo_normal", "baja"})
        EXPECT_EQ(opciones_lanzar::limpiar_prioridad(bueno), bueno);
    // Levels are compared exactly, with no change of case and no trimming; anything else becomes
    // the empty text, which means no level.
    for (const char* malo : {"Alta", "ALTA", "realtime", " alta"}) EXPECT_EQ(opciones_lanzar::limpiar_prioridad(malo), "");
}

// Registers the session commands on the dispatcher inherited from `apoyo::Despacho` and calls them
// by name, as a page would. The commands share `v` with the tests, so a test can prepare or
// inspect `v->estado` directly. One game starts through a Steam link and the other through a
// program, the two kinds that accept launch options.
struct Comandos : apoyo::Despacho, ::testing::Test {
    prueba::Maquina m;
    std::shared_ptr<prueba::EquipoFalso> equipo = std::make_shared<prueba::EquipoFalso>();
    std::shared_ptr<sesiones::VecinosComandos> v = std::make_shared<sesiones::VecinosComandos>();
    fs::path archivo = *nucleo::carpeta_datos() / opciones_lanzar::kArchivo;

    Comandos() {
        plataforma::fijar_equipo(equipo);
        v->biblioteca = std::make_shared<biblioteca::Biblioteca>();
        v->horas = std::make_shared<horas::Horas>();
        v->estado = std::make_shared<sesiones::Estado>();
        biblioteca::Juego a;
        a.id = "steam:1";
        a.lanzador = biblioteca::Enlace{"steam://rungameid/1"};
        biblioteca::Juego b;
        b.id = "x:2";
        b.lanzador = biblioteca::Ejecutable{"/juegos/x.exe", "/juegos", {}};
        v->biblioteca->reemplazar({a, b});
        sesiones::registrar_comandos(d, v);
    }
    ~Comandos() override { plataforma::fijar_equipo(nullptr); }
    Json json(const puente::Respuesta& r) { return *nucleo::json::analizar(r.json); }
};

TEST_F(Comandos, opciones_sin_archivo_y_juego_desconocido) {
    auto r = llamar("opciones_lanzar", {{"id", "steam:1"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, R"({"admite":true,"opciones":[],"cpu":{"prioridad":"","hilos":[]},"hilos_pc":8,"sube":true})");
    EXPECT_EQ(error("opciones_lanzar", {{"id", "gog:9"}}), "No se encuentra el juego gog:9");
    EXPECT_EQ(error("opciones_lanzar_cpu", {{"id", "gog:9"}, {"cpu", Json::object()}}), "No se encuentra el juego gog:9");
    // Reading the options, and asking about a game that does not exist, must leave no file behind.
    EXPECT_FALSE(fs::exists(archivo));
    equipo->hilos = 96;
    // The count given to the page stops at 64, the width of the processor mask, even on a machine
    // with 96.
    EXPECT_EQ(json(llamar("opciones_lanzar", {{"id", "x:2"}}))["hilos_pc"], 64);
}

TEST_F(Comandos, admite_segun_el_lanzador) {
    // A Steam link qualifies only when nothing but a number follows rungameid/; a trailing slash
    // or a missing number is enough to refuse it.
    struct Caso {
        biblioteca::Lanzador l;
        bool admite;
    } casos[] = {
        {biblioteca::Ejecutable{"/j/x.exe", "/j", {}}, true},
        {biblioteca::Enlace{"steam://rungameid/440"}, true},
        {biblioteca::Enlace{"steam://rungameid/440/"}, false},
        {biblioteca::Enlace{"steam://rungameid/"}, false},
        {biblioteca::Enlace{"com.epicgames.launcher://apps/x?action=launch"}, false},
    };
    for (const auto& c : casos) {
        biblioteca::Juego j;
        j.id = "t:1";
        j.lanzador = c.l;
        EXPECT_EQ(sesiones::respuesta_opciones(j, std::nullopt)["admite"], c.admite);
    }
}

TEST_F(Comandos, guardar_opciones_limpia_y_quita_la_clave_vacia) {
    auto r = llamar("opciones_lanzar_guardar",
                    {{"id", "x:2"}, {"opciones", {{{"texto", "  -dx11 "}, {"activa", true}}, {{"texto", " "}, {"activa", true}}}}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(json(r)["opciones"], Json::parse(R"([{"texto":"-dx11","activa":true}])"));
    EXPECT_EQ(apoyo::leer(archivo), R"({"juegos":{"x:2":[{"texto":"-dx11","activa":true}]},"cpu":{}})");
    // Only a blank option is sent, so cleaning leaves nothing, and the game's key is removed
    // instead of being kept with an empty list.
    ASSERT_TRUE(llamar("opciones_lanzar_guardar", {{"id", "x:2"}, {"opciones", {{{"texto", "  "}, {"activa", true}}}}}).exito);
    EXPECT_EQ(apoyo::leer(archivo), R"({"juegos":{},"cpu":{}})");
}

TEST_F(Comandos, cpu_guarda_limpio_y_pone_en_cola_lo_que_se_quita) {
    // The steps build on one another through the file. The third sends a level with the wrong case
    // and all 8 processors; both clean to nothing, so the entry disappears and the game is queued
    // to get its normal priority back. Changing one level for another queues nothing.
    struct Paso {
        const char* prioridad;
        std::vector<std::uint32_t> hilos;
        const char* archivo;
        bool a_restablecer;
    } pasos[] = {
        {"alta", {7, 3, 3, 9}, R"({"juegos":{},"cpu":{"x:2":{"prioridad":"alta","hilos":[3,7]}}})", false},
        {"baja", {3, 7}, R"({"juegos":{},"cpu":{"x:2":{"prioridad":"baja","hilos":[3,7]}}})", false},
        {"Baja", {0, 1, 2, 3, 4, 5, 6, 7}, R"({"juegos":{},"cpu":{}})", true},
    };
    for (const auto& p : pasos) {
        SCOPED_TRACE(p.prioridad);
        // Each entry pairs a game with a pid and a start time. Saving must drop those of x:2, or
        // the priority pass would take its processes as done and the new settings would not reach
        // them; the entry of steam:1 has to stay.
        v->estado->procesos_ajustados.bloquear()->push_back({"x:2", {100, 1}});
        v->estado->procesos_ajustados.bloquear()->push_back({"steam:1", {200, 1}});
        auto r = llamar("opciones_lanzar_cpu", {{"id", "x:2"}, {"cpu", {{"prioridad", p.prioridad}, {"hilos", p.hilos}}}});
        ASSERT_TRUE(r.exito) << r.error;
        EXPECT_EQ(apoyo::leer(archivo), p.archivo);
        auto ajustados = *v->estado->procesos_ajustados.bloquear();
        // Without this check the loop below would also pass if the command had emptied the whole
        // list.
        ASSERT_FALSE(ajustados.empty());
        for (const auto& a : ajustados) EXPECT_EQ(a.id, "steam:1") << "the game's pairs go, so its settings apply again";
        // Taking the queue and leaving it empty makes each step see only what it queued itself.
        auto cola = std::exchange(*v->estado->juegos_a_restablecer.bloquear(), {});
        EXPECT_EQ(!cola.empty(), p.a_restablecer);
    }
    // -1 does not fit an unsigned processor number. The game exists, so the answer must not be the
    // one for an unknown game.
    EXPECT_EQ(error("opciones_lanzar_cpu", {{"id", "x:2"}, {"cpu", {{"hilos", {-1}}}}}).find("No se encuentra"), std::string::npos);
}

TEST_F(Comandos, horas_jugadas) {
    {
        // The guard has a block of its own so that the lock is released before the command reads
        // the same map.
        auto g = v->horas->mapa.bloquear();
        (*g)["steam:1"] = {120, 50, 1, {"foo.exe"}, {}};
        (*g)["x:2"] = {60, 70, 2, {}, {{"2025-03", 60}}};
    }
    auto r = llamar("horas_jugadas");
    ASSERT_TRUE(r.exito);
    // An empty list of programs is still sent, as [], while the months are left out when there are
    // none.
    EXPECT_EQ(json(r), Json::parse(R"({"steam:1":{"segundos":120,"ultima_vez":50,"sesiones":1,"exes":["foo.exe"]},
        "x:2":{"segundos":60,"ultima_vez":70,"sesiones":2,"exes":[],"meses":{"2025-03":60}}})"));
}

// A session shorter than a minute is kept until a page takes it, then it is gone.
TEST_F(Comandos, la_sesion_corta_se_toma_una_vez) {
    EXPECT_EQ(json(llamar("sesion_corta")), Json(nullptr));
    *v->estado->corta_sin_decir.bloquear() = std::pair<std::string, std::uint64_t>{"steam:1", 42};
    // The call that hands over the session also clears it, so the next one answers null, the same
    // as when there never was one.
    EXPECT_EQ(json(llamar("sesion_corta")), Json::parse(R"(["steam:1",42])"));
    EXPECT_EQ(json(llamar("sesion_corta")), Json(nullptr));
}

}  // namespace
