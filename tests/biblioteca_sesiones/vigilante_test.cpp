// The game-session watcher driven pass by pass on a fake clock and a fake process table: session
// lengths, time away, service programs, the executables list, en_curso.json after a crash,
// recycled pids, the waits, and a thread that could not be created.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "supabase/informe/datos/datos.hpp"
#include "biblioteca/sesiones/vigilante.hpp"
#include "vecindad_falsa.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/prefijos.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace prueba = plataforma::prueba;

// Member order matters: m is built first, so the fake machine stands before the data folder is
// asked for, and w comes last, so the watcher is destroyed while its neighbours still live.
struct Vigilancia : ::testing::Test {
    prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    std::shared_ptr<biblioteca::Biblioteca> biblioteca = std::make_shared<biblioteca::Biblioteca>();
    std::shared_ptr<horas::Horas> horas = std::make_shared<horas::Horas>();
    std::shared_ptr<sesiones::Estado> estado = std::make_shared<sesiones::Estado>();
    std::shared_ptr<sesiones::prueba::Vecindad> f = std::make_shared<sesiones::prueba::Vecindad>();
    // An alias of the vector inside f, bound once at construction: f has to be declared earlier
    // and must not be pointed at another Vecindad later.
    std::vector<sesiones::Cambio>& cambios = f->cambios;
    std::unique_ptr<sesiones::Vigilante> w;

    Vigilancia() {
        fs::create_directories(datos);
        horas->ruta = datos / horas::kArchivo;
        biblioteca->reemplazar({juego("steam:1", "Foo", "C:\\Juegos\\Foo"), juego("steam:2", "Bar", "C:\\Juegos\\Bar")});
    }

    biblioteca::Juego juego(std::string id, std::string nombre, const char* carpeta) {
        biblioteca::Juego j;
        j.id = std::move(id);
        j.nombre = std::move(nombre);
        j.carpeta = m.ruta(carpeta).string();
        return j;
    }

    sesiones::Vecinos vecinos() {
        return sesiones::prueba::vigilante(f, biblioteca, horas, estado, plataforma::procesos(), datos);
    }
    // Counts requests, not threads: a start that arrancar refused is in here as well.
    long arranques_prioridad() const { return std::count(f->hecho.begin(), f->hecho.end(), "hilo prioridad"); }

    // Calling it again replaces the watcher but keeps the library, the hours, the state and the
    // files, much as a restart would. iniciar already looks at en_curso.json, so a test must write
    // that file before this call.
    void empezar() {
        w = std::make_unique<sesiones::Vigilante>(vecinos());
        w->iniciar();
    }

    // inicio tells apart two processes that get the same pid one after the other; leave the
    // default where no pid comes back.
    void proceso(plataforma::Pid pid, const char* ruta, std::uint64_t inicio = 1) {
        auto p = m.proceso(pid, fs::path(ruta).filename().string(), ruta);
        p.inicio = inicio;
        m.procesos().agregar(p);
    }

    // Moves the clock without a pass. One long jump between two passes is taken as the machine
    // sleeping, so long play goes through jugar instead.
    void pasar(std::chrono::seconds s) { m.reloj().avanzar(s); }
    // Play goes on with the watcher passing at least once a minute, as it does.
    void jugar(std::chrono::seconds s) {
        // The last stretch, of up to 60 s, gets no pass, so that the test can end a process first
        // and make the closing pass itself. 90 s gives one pass at 60 and then 30 s more; 60 s
        // gives no pass at all.
        while (s > 60s) {
            pasar(60s);
            w->pasada();
            s -= 60s;
        }
        pasar(s);
    }

    // Returns a copy made under the lock. For an unknown id operator[] inserts an empty record,
    // which reads as zeros but also means the map is no longer empty afterwards.
    horas::Registro registro(const std::string& id) {
        auto g = horas->mapa.bloquear();
        return (*g)[id];
    }
    std::vector<informe::Jugada> jugadas() { return informe::leer_datos(datos / informe::kArchivo).jugadas; }
    std::uint64_t ahora() { return static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()); }
};

// The limit is inclusive: 59 s adds nothing and is reported in `corta`, while 60 s is a full
// session. The 3600 s case also shows that the 59 passes made by jugar publish no change, since
// there are still just two at the end.
TEST_F(Vigilancia, una_sesion_cuenta_desde_un_minuto) {
    struct Caso {
        std::chrono::seconds duracion;
        bool cuenta;
    } casos[] = {{59s, false}, {60s, true}, {3600s, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.duracion.count());
        // The three cases share one fixture; without this clean-up the 3600 s case would find the
        // session and the 60 s left by the one before.
        horas->mapa.bloquear()->clear();
        fs::remove(datos / informe::kArchivo);
        cambios.clear();
        empezar();
        proceso(100, "C:\\Juegos\\Foo\\bin\\Foo.exe");
        w->pasada();
        ASSERT_EQ(cambios.size(), 1u);
        EXPECT_EQ(cambios[0].ahora, std::vector<std::string>{"steam:1"});
        jugar(c.duracion);
        m.procesos().finalizar(100);
        w->pasada();
        ASSERT_EQ(cambios.size(), 2u);
        EXPECT_TRUE(cambios[1].ahora.empty());
        EXPECT_EQ(cambios[1].antes, std::vector<std::string>{"steam:1"});
        auto r = registro("steam:1");
        // Executables are kept relative to the game's folder, in lower case and with forward
        // slashes, and even a session too short to count leaves its entry.
        EXPECT_EQ(r.exes, std::vector<std::string>{"bin/foo.exe"}) << "recorded when first seen";
        if (c.cuenta) {
            EXPECT_EQ(r.segundos, static_cast<std::uint64_t>(c.duracion.count()));
            EXPECT_EQ(r.sesiones, 1u);
            ASSERT_TRUE(cambios[1].ultima);
            EXPECT_EQ(cambios[1].ultima->second, static_cast<std::uint64_t>(c.duracion.count()));
            EXPECT_FALSE(cambios[1].corta);
            ASSERT_EQ(jugadas().size(), 1u);
            EXPECT_EQ(jugadas()[0].nombre, "Foo");
            EXPECT_EQ(jugadas()[0].fin, ahora());
        } else {
            EXPECT_EQ(r.segundos, 0u);
            EXPECT_EQ(r.sesiones, 0u);
            EXPECT_FALSE(cambios[1].ultima);
            EXPECT_EQ(cambios[1].corta, (sesiones::Terminada{"steam:1", 59})) << "the player is told why nothing counted";
            EXPECT_TRUE(jugadas().empty());
        }
        EXPECT_FALSE(fs::exists(datos / sesiones::kEnCurso)) << "deleted with the last session";
        // The play-time file holds what the map holds.
        EXPECT_EQ(horas::leer_horas(horas->ruta).at("steam:1").segundos, r.segundos);
    }
}

// The prefix a game's Wine process names is kept for it, also once it has closed; a later
// session on the host forgets it.
TEST_F(Vigilancia, el_prefijo_de_un_juego_es_el_que_nombra_su_proceso) {
    const fs::path prefijo = m.raiz() / "Prefijos" / "foo";
    fs::create_directories(prefijo / "drive_c");
    empezar();
    auto p = m.proceso(100, "Foo.exe", "C:\\Juegos\\Foo\\Foo.exe");
    // Only Foo's process names a prefix; Bar's is added without one, and so has nothing recorded
    // further down.
    p.prefijo = prefijo;
    m.procesos().agregar(p);
    proceso(101, "C:\\Juegos\\Bar\\Bar.exe");
    w->pasada();
    EXPECT_EQ(tiendas::prefijos::visto(datos, "steam:1"), prefijo);
    EXPECT_EQ(tiendas::prefijos::visto(datos, "steam:2"), std::nullopt);
    jugar(90s);
    m.procesos().finalizar(100);
    w->pasada();
    EXPECT_EQ(tiendas::prefijos::visto(datos, "steam:1"), prefijo) << "the copy on close looks where it played";

    // This process names no prefix. That alone does not drop the old one while the session is
    // open; the pass after its end does, although the session lasted 0 s and so was not long
    // enough to count.
    proceso(102, "C:\\Juegos\\Foo\\Foo.exe", 3);
    w->pasada();
    EXPECT_EQ(tiendas::prefijos::visto(datos, "steam:1"), prefijo) << "kept while it may still start its Wine";
    m.procesos().finalizar(102);
    w->pasada();
    EXPECT_EQ(tiendas::prefijos::visto(datos, "steam:1"), std::nullopt);
}

TEST_F(Vigilancia, el_tiempo_dormido_no_cuenta) {
    empezar();
    proceso(100, "C:\\Juegos\\Foo\\Foo.exe");
    w->pasada();
    // A gap of 7200 s between two passes moves the start forward by 7195, which leaves 5 s of it
    // as play. The 600 s that follow are split into minutes, so they count in full: 605.
    pasar(2h);  // the machine slept
    w->pasada();
    jugar(600s);
    m.procesos().finalizar(100);
    w->pasada();
    EXPECT_EQ(registro("steam:1").segundos, 605u) << "the gap minus 5 s moved the start forward";
}

// The first two programs do run inside Foo's folder and are passed over for what they are. The
// third shows that a folder has to match up to a separator, not just as leading text.
TEST_F(Vigilancia, programas_de_servicio_y_carpetas_que_no_son_del_juego) {
    empezar();
    proceso(100, "C:\\Juegos\\Foo\\EasyAntiCheat\\EasyAntiCheat.exe");
    proceso(101, "C:\\Juegos\\Foo\\gameoverlayui64.exe");
    proceso(102, "C:\\Juegos\\Foobar\\x.exe");  // a folder that only starts like Foo's
    w->pasada();
    EXPECT_TRUE(cambios.empty());
    EXPECT_TRUE(w->sesiones().empty());
    // Locks the map directly, because registro() would insert the very entry whose absence is
    // checked.
    auto g = horas->mapa.bloquear();
    EXPECT_TRUE(g->empty());
}

// The limit is on the list, not on the processes: ten copies run, the list stops at eight, and
// together they are one session.
TEST_F(Vigilancia, hasta_ocho_ejecutables_por_juego) {
    empezar();
    for (int i = 0; i < 10; ++i) {
        auto ruta = "C:\\Juegos\\Foo\\copia" + std::to_string(i) + "\\Foo.exe";
        proceso(static_cast<plataforma::Pid>(200 + i), ruta.c_str());
    }
    w->pasada();
    auto r = registro("steam:1");
    ASSERT_EQ(r.exes.size(), 8u);
    EXPECT_EQ(r.exes.front(), "copia0/foo.exe");
    EXPECT_EQ(w->sesiones().size(), 1u);
}

TEST_F(Vigilancia, en_curso_se_escribe_y_se_renueva_cada_minuto) {
    empezar();
    proceso(100, "C:\\Juegos\\Foo\\Foo.exe");
    // The fake clock moves only when told to, so the start and the heartbeat written by the next
    // pass are both exactly this value.
    const auto inicio = ahora();
    w->pasada();
    auto leido = nucleo::json::analizar(apoyo::leer(datos / sesiones::kEnCurso));
    ASSERT_TRUE(leido.ok());
    // Parsed and written again before comparing, so the layout of the file on disk does not
    // matter.
    EXPECT_EQ(nucleo::json::escribir(*leido),
              fmt::format(R"({{"latido":{0},"juegos":{{"steam:1":{0}}}}})", inicio));
    pasar(30s);
    w->pasada();
    // The comma singles out the heartbeat: it is followed by "juegos", whereas the start, which
    // may be the same number, is the last value in its object.
    EXPECT_NE(apoyo::leer(datos / sesiones::kEnCurso).find(std::to_string(inicio) + ","), std::string::npos)
        << "not rewritten before a minute";
    // 30 + 31 = 61 s since the file was written, so this pass renews the heartbeat; the start of
    // the session is not what changes.
    pasar(31s);
    w->pasada();
    EXPECT_NE(apoyo::leer(datos / sesiones::kEnCurso).find(std::to_string(inicio + 61) + ","), std::string::npos);
}

// A game found closed is credited up to the last heartbeat, not up to now: 1800 s, without the 300
// s that passed since. One that still runs gets nothing yet and goes on as an open session.
TEST_F(Vigilancia, tras_un_cierre_inesperado) {
    struct Caso {
        const char* nombre;
        bool sigue;               // the game still runs at the new start
        std::uint64_t antes;      // start, seconds before the heartbeat
        std::uint64_t esperado;   // seconds credited by the restore
    } casos[] = {
        {"cerrado: hasta el latido", false, 1800, 1800},
        {"cerrado: menos de un minuto", false, 59, 0},
        {"sigue: continua con su inicio", true, 1800, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        horas->mapa.bloquear()->clear();
        m.procesos().finalizar(100);
        cambios.clear();
        const std::uint64_t latido = ahora() - 300;
        apoyo::escribir(datos / sesiones::kEnCurso,
                        fmt::format(R"({{"latido":{},"juegos":{{"steam:1":{}}}}})", latido, latido - c.antes));
        // The process has a newer start of its own, yet the session keeps the one saved in the
        // file, as checked below.
        if (c.sigue) proceso(100, "C:\\Juegos\\Foo\\Foo.exe", ahora());
        empezar();
        w->pasada();
        auto r = registro("steam:1");
        EXPECT_EQ(r.segundos, c.esperado);
        if (c.esperado) {
            EXPECT_EQ(r.ultima_vez, latido);
            EXPECT_EQ(jugadas().back().fin, latido);
        }
        if (c.sigue) {
            EXPECT_EQ(w->sesiones().at("steam:1"), latido - c.antes);
            EXPECT_TRUE(fs::exists(datos / sesiones::kEnCurso));
        } else {
            EXPECT_FALSE(fs::exists(datos / sesiones::kEnCurso));
        }
    }
}

// An empty list of games is valid and credits nothing. A missing latido leaves no time to credit
// up to, so the file is moved away in iniciar, before any pass.
TEST_F(Vigilancia, en_curso_vacio_o_danado) {
    apoyo::escribir(datos / sesiones::kEnCurso, R"({"latido":5,"juegos":{}})");
    empezar();
    w->pasada();
    EXPECT_TRUE(horas->mapa.bloquear()->empty());

    apoyo::escribir(datos / sesiones::kEnCurso, R"({"juegos":{"steam:1":5}})");
    empezar();
    EXPECT_FALSE(fs::exists(datos / sesiones::kEnCurso));
    bool apartado = false;
    for (const auto& n : apoyo::entradas(datos)) apartado = apartado || n.starts_with("en_curso.json.dañado");
    EXPECT_TRUE(apartado) << "a file without latido is set aside as damaged";
}

// With an empty library there is no folder to tell whether steam:1 still runs, so the first 12
// passes leave both the hours and the file alone. The 13th stops waiting, though the library is
// still empty, and credits the 600 s from start to heartbeat.
TEST_F(Vigilancia, las_sesiones_restauradas_esperan_a_la_biblioteca) {
    biblioteca->reemplazar({});
    const std::uint64_t latido = ahora() - 100;
    apoyo::escribir(datos / sesiones::kEnCurso, fmt::format(R"({{"latido":{},"juegos":{{"steam:1":{}}}}})", latido, latido - 600));
    empezar();
    for (int i = 0; i < 12; ++i) w->pasada();
    EXPECT_EQ(registro("steam:1").segundos, 0u) << "kept while the library may still be loading";
    EXPECT_TRUE(fs::exists(datos / sesiones::kEnCurso));
    w->pasada();
    EXPECT_EQ(registro("steam:1").segundos, 600u) << "looked at on the 13th pass at the latest";
}

TEST_F(Vigilancia, un_pid_reutilizado_no_se_confunde) {
    empezar();
    proceso(100, "C:\\Juegos\\Foo\\Foo.exe", 1);
    w->pasada();
    m.procesos().finalizar(100);
    std::stop_source parada;
    // The ended process is what makes this wait return, as the clock does not move; true means
    // that the watcher should go on.
    EXPECT_TRUE(w->esperar(parada.get_token()));
    // The pid comes back at once for a new start of the same game.
    proceso(100, "C:\\Juegos\\Foo\\Foo.exe", 2);
    pasar(90s);
    w->pasada();
    EXPECT_EQ(w->sesiones().count("steam:1"), 1u) << "the new process is the game running again";
}

// Pids 1000 to 1063 are asked for. 1000 cannot be opened and 1064 does not take its place, so 63
// are waited on, from 1001.
TEST_F(Vigilancia, solo_se_esperan_los_primeros_64) {
    empezar();
    for (plataforma::Pid p = 0; p < 70; ++p) proceso(1000 + p, "C:\\Juegos\\Foo\\Foo.exe");
    m.procesos().no_esperable(1000);
    w->pasada();
    // One of the awaited processes has to be over already, or the next call would sit waiting on a
    // clock that no one moves.
    m.procesos().finalizar(1001);
    std::stop_source parada;
    w->esperar(parada.get_token());
    auto esperas = m.procesos().esperas();
    ASSERT_FALSE(esperas.empty());
    EXPECT_EQ(esperas[0].size(), 63u) << "64 asked, one could not be opened";
    EXPECT_EQ(esperas[0].front(), 1001u);
}

TEST_F(Vigilancia, sin_procesos_esperables_duerme_cinco_segundos) {
    empezar();
    w->pasada();
    std::stop_source parada;
    std::thread t([&] { w->esperar(parada.get_token()); });
    // Returns once the other thread is waiting, so the stop arrives in mid-wait. It is an EXPECT
    // on purpose of order: an ASSERT would leave the test before join, and destroying a joinable
    // std::thread ends the program.
    EXPECT_TRUE(m.reloj().aguardar_esperas_de(5s));
    parada.request_stop();
    t.join();
}

// While games run the wait is in short slices on the clock: the next pass comes when the clock
// reaches kEntrePasadas after the last pass began, and a stop ends it at once.
TEST_F(Vigilancia, con_juegos_la_espera_sigue_al_reloj) {
    empezar();
    proceso(100, "C:\\Juegos\\Foo\\Foo.exe");
    w->pasada();
    ASSERT_TRUE(w->con_juegos());
    std::stop_source parada;
    auto fin = std::async(std::launch::async, [&] { return w->esperar(parada.get_token()); });
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(250ms)) << "a slice waits on the clock";
    // 2 s and then 3 s make up the 5 s between passes; the check in between shows that the wait
    // does not end early.
    pasar(2s);
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(250ms)) << "two seconds in, the next slice waits";
    EXPECT_EQ(fin.wait_for(0s), std::future_status::timeout);
    pasar(3s);
    // These 60 s are real time, not the fake clock: a ceiling against hanging, not a delay that is
    // expected.
    ASSERT_EQ(fin.wait_for(60s), std::future_status::ready) << "five seconds after the pass began";
    EXPECT_TRUE(fin.get());
    EXPECT_EQ(m.procesos().esperas().front(), std::vector<plataforma::Pid>{100});

    // A pass whose time is already up waits for nothing.
    w->pasada();
    pasar(sesiones::kEntrePasadas);
    const auto antes = m.procesos().esperas().size();
    EXPECT_TRUE(w->esperar(parada.get_token()));
    EXPECT_EQ(m.procesos().esperas().size(), antes);

    // A new pass restarts the interval. Without it the time would still be up and esperar would
    // return true before the stop came.
    w->pasada();
    auto parado = std::async(std::launch::async, [&] { return w->esperar(parada.get_token()); });
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(250ms));
    parada.request_stop();
    ASSERT_EQ(parado.wait_for(60s), std::future_status::ready) << "a stop ends the slice under way";
    EXPECT_FALSE(parado.get());
}

// Requests go 1, 2, 3 over the first three passes, the third being accepted; the fourth pass
// leaves the count at 3.
TEST_F(Vigilancia, un_hilo_que_no_arranca_se_reintenta) {
    f->crea_prioridad = false;
    empezar();
    proceso(100, "C:\\Juegos\\Foo\\Foo.exe");
    w->pasada();
    EXPECT_EQ(arranques_prioridad(), 1);
    w->pasada();
    EXPECT_EQ(arranques_prioridad(), 2) << "asked again on the next pass; the watcher goes on";
    f->crea_prioridad = true;
    w->pasada();
    w->pasada();
    EXPECT_EQ(arranques_prioridad(), 3) << "once started, never again";
}

TEST_F(Vigilancia, publica_los_juegos_y_los_ejecutables_del_cerrado) {
    empezar();
    proceso(100, "C:\\Juegos\\Foo\\Foo.exe");
    proceso(101, "C:\\Juegos\\Bar\\Bar.exe");
    w->pasada();
    EXPECT_EQ(estado->en_marcha(), (std::vector<std::string>{"steam:1", "steam:2"}));
    // The games found on the first pass. One that closes leaves the set, so by the end just
    // steam:2 remains in it.
    EXPECT_EQ(*estado->abiertos_al_arrancar.bloquear(), (std::set<std::string>{"steam:1", "steam:2"}));
    pasar(120s);
    m.procesos().finalizar(100);
    w->pasada();
    EXPECT_EQ(estado->en_marcha(), std::vector<std::string>{"steam:2"});
    // Published under the id of the closed game, with paths relative to its folder.
    EXPECT_EQ(estado->exes_de_cerrados.bloquear()->at("steam:1"), std::vector<std::string>{"foo.exe"});
    EXPECT_EQ(*estado->abiertos_al_arrancar.bloquear(), std::set<std::string>{"steam:2"});
    ASSERT_NE(estado->vistos_recientes(ahora(), 30), nullptr);
}

}  // namespace
