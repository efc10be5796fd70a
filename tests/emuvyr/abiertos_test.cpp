// Open emulator sessions: the start of an emulated game, its watcher, a second start that brings
// the emulator to the front, the sessions an earlier run left (running or ended, their game in
// the library or not), the play time and the save copy, and the month key.
#include "emuvyr/abiertos.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/zona_horaria.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "emuvyr/conectar.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/procesos.hpp"

namespace prueba_abiertos_emuvyr {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the emulator session code on a fake machine with a fake clock, while its watcher threads
// are real. The fixture plugs recording doubles for save copies, threads, windows and the step
// before a launch into one shared emuvyr::Vecinos, which the tests pass to emuvyr::lanzar,
// emuvyr::arrancar or emuvyr::cerrar_sesion. Open sessions are kept in emuvyr_abiertos.json and
// finished ones are added to horas.json, and both are read back from disk. A test waits until the
// watcher sleeps before it advances the clock, otherwise the step could be missed. The class here
// notes each copy request under a lock, since a watcher thread may make it.
class Copias final : public emuvyr::CopiaAlCerrar {
public:
    void copia_al_cerrar(const biblioteca::Juego& j, std::uint64_t segundos) override {
        std::lock_guard g(m);
        pedidas.emplace_back(j.id, segundos);
    }
    // Returns a copy made under the lock, so a test can compare it while a thread is still adding
    // requests.
    std::vector<std::pair<std::string, std::uint64_t>> lista() {
        std::lock_guard g(m);
        return pedidas;
    }
    std::mutex m;
    std::vector<std::pair<std::string, std::uint64_t>> pedidas;
};

// Holds the threads that the code under test asks for, so a test can wait for them or stop them.
// Names are kept apart from the threads and survive parar, which lets a test count how often a
// given thread was started.
class Hilos final : public emuvyr::Hilos {
public:
    ~Hilos() override { parar(); }
    bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) override {
        std::lock_guard g(m);
        nombres.push_back(nombre);
        hilos.emplace_back(nombre, std::move(cuerpo));
        return true;
    }
    // The list is moved out under the lock and stopped after the lock is released, so a body that
    // calls arrancar while it is being stopped can still take the mutex. TearDown and the
    // destructor both end up here; the second call finds an empty list.
    void parar() {
        std::vector<nucleo::Hilo> fin;
        {
            std::lock_guard g(m);
            fin = std::move(hilos);
        }
        for (auto& h : fin) h.parar();
    }
    // Waits (bounded) until every thread started so far has returned.
    bool terminados() {
        // 2000 looks with 5 ms between them give about ten seconds of real time. The fake clock
        // does not move here, so the caller must already have advanced it far enough for the
        // bodies to finish.
        for (int i = 0; i < 2000; ++i) {
            bool alguno = false;
            {
                std::lock_guard g(m);
                // The whole list is scanned again on each look, so a thread started by another
                // thread's body is waited for too. The lock is dropped before the sleep to let
                // such a start go through.
                for (const auto& h : hilos) alguno |= h.en_marcha();
            }
            if (!alguno) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    std::mutex m;
    std::vector<nucleo::Hilo> hilos;
    std::vector<std::string> nombres;
};

// Records each game the launcher prepared, with how many processes had started by then.
class Antes final : public emuvyr::AntesDeLanzar {
public:
    explicit Antes(plataforma::prueba::Maquina& m) : m_(m) {}
    void antes_de_lanzar(const biblioteca::Juego& j) override { vistos.emplace_back(j.id, m_.procesos().iniciados().size()); }
    std::vector<std::pair<std::string, std::size_t>> vistos;

private:
    plataforma::prueba::Maquina& m_;
};

// Answers with whatever windows the test put in lista. Restoring changes nothing in that list; it
// only notes the id and reports success, so a test can see which window was chosen.
class Ventanas final : public plataforma::ListaVentanas {
public:
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override {
        std::lock_guard g(m);
        return lista;
    }
    bool restaurar(std::uint32_t id) override {
        std::lock_guard g(m);
        restauradas.push_back(id);
        return true;
    }
    std::mutex m;
    std::vector<plataforma::VentanaSuperior> lista;
    std::vector<std::uint32_t> restauradas;
};

// Every test gets its own machine, doubles and game. The game is not put in the library by
// default: a test that needs it there calls poner_en_biblioteca.
class Sesiones : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(datos);
        app->biblioteca = std::make_shared<biblioteca::Biblioteca>();
        app->horas = std::make_shared<horas::Horas>();
        app->horas->ruta = datos / "horas.json";
        app->copia = copias;
        app->hilos = hilos;
        app->antes_de_lanzar = antes;
        plataforma::fijar_lista_ventanas(ventanas);
        // The file must exist, because lanzar refuses a game whose file is missing.
        apoyo::escribir(rom, "NES\x1a");
        juego.id = "emuvyr:nes:0123456789ab";
        juego.tienda = biblioteca::Tienda::emuvyr;
        // The path of the game's file serves as its store id, and it is also the last argument
        // given to the emulator below.
        juego.id_tienda = rom.string();
        juego.nombre = "Juego";
        juego.instalado = true;
        juego.lanzador = biblioteca::Ejecutable{emu, emu.parent_path(), {"-L", "nestopia", rom.string()}};
    }
    void TearDown() override {
        // Threads go first, so that no body is still asking for windows when the list is taken
        // away. The window list is set through a free function, outside the fixture's own objects,
        // and is cleared rather than left in place for the next test.
        hilos->parar();
        plataforma::fijar_lista_ventanas(nullptr);
    }
    std::uint64_t ahora() const { return static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()); }
    std::vector<emuvyr::Abierto> en_archivo() { return emuvyr::leer_abiertos(datos / "emuvyr_abiertos.json"); }
    void poner_en_biblioteca() { app->biblioteca->reemplazar({juego}); }
    // Reads the saved file rather than the map in app->horas, so it proves that the time reached
    // the disk. An id without a record gives a default Registro, which lets callers subtract or
    // compare without a special case.
    horas::Registro horas_de(const std::string& id) {
        auto mapa = horas::leer_horas(datos / "horas.json");
        auto it = mapa.find(id);
        return it == mapa.end() ? horas::Registro{} : it->second;
    }
    // A record an earlier run of the application left.
    emuvyr::Abierto de_otra_corrida(std::uint32_t pid, std::uint64_t inicio, std::uint64_t visto) {
        // The last two values are the process id and the start of the run that wrote the record.
        // One more than our own id can't match this process, so the record counts as left by
        // another run.
        return emuvyr::Abierto{juego.id, pid, emu.string(), inicio, visto, plataforma::pid_propio() + 1, 5};
    }
    void escribir_abiertos(const std::vector<emuvyr::Abierto>& r) {
        apoyo::escribir(datos / "emuvyr_abiertos.json", emuvyr::escribir_abiertos(r));
    }
    // Advances the fake clock once the watcher waits for exactly `paso`.
    void pasar(std::chrono::seconds paso) {
        // Without this wait the clock could advance before the watcher has gone to sleep, and the
        // step would not wake it. A failed ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(m.reloj().aguardar_esperas_de(paso));
        m.reloj().avanzar(paso);
    }

    // Declared first because the initialisers of emu, rom and antes use it, and because members
    // are destroyed in reverse order: Antes keeps a reference to the machine.
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path emu = m.raiz() / "usr/bin/retroarch";
    fs::path rom = m.raiz() / "Juegos/juego.nes";
    biblioteca::Juego juego;
    std::shared_ptr<Copias> copias = std::make_shared<Copias>();
    std::shared_ptr<Hilos> hilos = std::make_shared<Hilos>();
    std::shared_ptr<Ventanas> ventanas = std::make_shared<Ventanas>();
    std::shared_ptr<Antes> antes = std::make_shared<Antes>(m);
    std::shared_ptr<emuvyr::Vecinos> app = [] {
        auto v = std::make_shared<emuvyr::Vecinos>();
        v->estado = apoyo::estado_emuvyr_compartido();
        return v;
    }();
};

TEST_F(Sesiones, el_archivo_de_sesiones_y_sus_reglas) {
    const std::vector<emuvyr::Abierto> r = {{"emuvyr:nes:a", 7, "/e", 1, 2, 3, 4}};
    EXPECT_EQ(emuvyr::escribir_abiertos(r),
              R"([{"id":"emuvyr:nes:a","pid":7,"exe":"/e","inicio":1,"visto":2,"sesion":3,"arranque":4}])");
    // Files written before the run's start was kept still read.
    auto viejo = emuvyr::leer_abiertos_texto(R"([{"id":"x","pid":1,"exe":"e","inicio":1,"visto":2,"sesion":3}])");
    ASSERT_TRUE(viejo);
    // The missing arranque reads as 0; the other six fields keep their values from the text.
    EXPECT_EQ(viejo->at(0), (emuvyr::Abierto{"x", 1, "e", 1, 2, 3, 0}));
    // Unlike arranque, sesion is required. The other two texts fail for being an object instead of
    // a list and for a negative pid.
    for (const char* malo : {R"([{"id":"x","pid":1,"exe":"e","inicio":1,"visto":2}])", R"({})",
                             R"([{"id":"x","pid":-1,"exe":"e","inicio":1,"visto":2,"sesion":3}])"})
        EXPECT_FALSE(emuvyr::leer_abiertos_texto(malo)) << malo;
    // A damaged file reads as none and is set aside.
    apoyo::escribir(datos / "emuvyr_abiertos.json", "[1]");
    EXPECT_TRUE(en_archivo().empty());
    EXPECT_FALSE(fs::exists(datos / "emuvyr_abiertos.json"));

    std::vector<emuvyr::Abierto> varios = {{"a", 1, "", 0, 0, 0, 0}, {"b", 1, "", 0, 0, 0, 0}, {"a", 2, "", 0, 0, 0, 0}};
    // Both the pid and the id must match: {a, 1} goes, while {b, 1} shares only the pid and {a, 2}
    // only the id.
    emuvyr::quitar_abierto(varios, 1, "a");
    ASSERT_EQ(varios.size(), 2u);
    EXPECT_EQ(varios[0].id, "b");
}

TEST_F(Sesiones, cincuenta_y_nueve_segundos_no_cuentan_y_sesenta_si) {
    struct Caso {
        std::uint64_t segundos;
        bool cuenta;
    } casos[] = {{0, false}, {59, false}, {60, true}, {3600, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.segundos);
        // Hours and copies add up over the cases, so each case is judged by the difference from
        // what was there before it.
        const auto antes = horas_de(juego.id);
        const auto copias_antes = copias->lista().size();
        const std::uint64_t fin = ahora();
        // The record is put in the file first, to show that closing removes it even when the
        // session is too short to count.
        escribir_abiertos({{juego.id, 99, emu.string(), fin - c.segundos, fin, 1, 1}});
        emuvyr::cerrar_sesion(app, juego, 99, fin - c.segundos, fin, false);
        EXPECT_TRUE(en_archivo().empty());
        EXPECT_EQ(horas_de(juego.id).segundos - antes.segundos, c.cuenta ? c.segundos : 0);
        EXPECT_EQ(copias->lista().size() - copias_antes, c.cuenta ? 1u : 0u);
    }
    EXPECT_EQ(copias->lista().back(), (std::pair<std::string, std::uint64_t>{juego.id, 3600}));
    // Only the cases of 60 and 3600 seconds were counted as sessions.
    EXPECT_EQ(horas_de(juego.id).sesiones, 2u);
    // An end before the start is a session of no length.
    emuvyr::cerrar_sesion(app, juego, 99, ahora() + 100, ahora(), false);
    // The times are unsigned, so a plain end minus start would wrap round to a huge length and be
    // credited as a third session. The count stays at 2.
    EXPECT_EQ(horas_de(juego.id).sesiones, 2u);
}

TEST_F(Sesiones, lanzar_vigilar_traer_al_frente_y_cerrar) {
    poner_en_biblioteca();
    m.procesos().fijar_siguiente_pid(4242);
    const std::uint64_t inicio = ahora();
    ASSERT_TRUE(emuvyr::lanzar(app, juego));
    ASSERT_EQ(m.procesos().iniciados().size(), 1u);
    // The launcher's step before the emulator ran before it started.
    EXPECT_EQ(antes->vistos, (std::vector<std::pair<std::string, std::size_t>>{{juego.id, 0}}));
    const auto orden = m.procesos().iniciados()[0];
    EXPECT_EQ(orden.programa, emu);
    EXPECT_EQ(orden.argumentos, (std::vector<std::string>{"-L", "nestopia", rom.string()}));
    EXPECT_FALSE(orden.separado);
    EXPECT_EQ(emuvyr::sesiones_abiertas(apoyo::estado_emuvyr()), (std::vector<std::string>{juego.id}));
    ASSERT_EQ(en_archivo().size(), 1u);
    // At the start visto equals inicio, and the record carries this run's own process id and
    // start, which is how a later run tells it from its own.
    EXPECT_EQ(en_archivo()[0], (emuvyr::Abierto{juego.id, 4242, emu.string(), inicio, inicio, plataforma::pid_propio(),
                                               emuvyr::arranque_propio(apoyo::estado_emuvyr())}));

    // A second start brings the emulator's own window forward and records nothing.
    ventanas->lista = {{4242, false, u"oculta", std::nullopt, false, false, 1},
                       {4242, true, u"diálogo", std::nullopt, true, false, 2},
                       {7, true, u"otro", std::nullopt, false, false, 3},
                       {4242, false, u"RetroArch", std::nullopt, false, true, 4}};  // minimised: unmapped
    ASSERT_TRUE(emuvyr::lanzar(app, juego));
    // Window 1 is hidden without being minimised, 2 is a dialog of the emulator and 3 belongs to
    // process 7. Only 4 remains: it is unmapped as well, but because it is minimised.
    EXPECT_EQ(ventanas->restauradas, (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(m.procesos().iniciados().size(), 1u);
    EXPECT_EQ(en_archivo().size(), 1u);

    // Every fourth wake-up refreshes visto.
    for (int i = 0; i < 4; ++i) pasar(15s);
    // The watcher sleeping again means its fourth pass is over, so the file can be read without
    // racing its write.
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(15s));
    EXPECT_EQ(en_archivo().at(0).visto, inicio + 60);

    // The process ends while the watcher sleeps, so the end is noticed only at the next wake-up,
    // 15 seconds later by the fake clock.
    m.procesos().finalizar(4242);
    m.reloj().avanzar(15s);
    ASSERT_TRUE(hilos->terminados());
    EXPECT_TRUE(emuvyr::sesiones_abiertas(apoyo::estado_emuvyr()).empty());
    EXPECT_TRUE(en_archivo().empty());
    // Five steps of 15 seconds: the session runs to the moment the watcher sees the process gone,
    // not to the last saved visto, which would give 60.
    EXPECT_EQ(horas_de(juego.id).segundos, 75u);
    EXPECT_EQ(copias->lista(), (std::vector<std::pair<std::string, std::uint64_t>>{{juego.id, 75}}));
}

TEST_F(Sesiones, lanzar_sin_emulador_ni_archivo_falla_sin_dejar_nada) {
    auto sin = juego;
    // A link is no executable, so there is no emulator to run even though the game's file is still
    // there.
    sin.lanzador = biblioteca::Enlace{"x"};
    EXPECT_EQ(emuvyr::lanzar(app, sin).mensaje(), "No se encuentra el emulador de este juego");
    fs::remove(rom);
    EXPECT_EQ(emuvyr::lanzar(app, juego).mensaje(), "No se encuentra el archivo del juego");
    // With the file back, the launch gets past the two earlier checks and reaches the process
    // start, whose own message is handed on unchanged.
    apoyo::escribir(rom, "x");
    m.procesos().fallar_al_iniciar("no arranca");
    EXPECT_EQ(emuvyr::lanzar(app, juego).mensaje(), "no arranca");
    EXPECT_TRUE(emuvyr::sesiones_abiertas(apoyo::estado_emuvyr()).empty());
    // No attempt may leave a record, not even the last one, which failed only at the process
    // start. A leftover would be taken for a session by the next run.
    EXPECT_FALSE(fs::exists(datos / "emuvyr_abiertos.json"));
}

TEST_F(Sesiones, un_reinicio_con_el_emulador_abierto_lo_adopta_y_cuenta_todo) {
    poner_en_biblioteca();
    const std::uint64_t inicio = ahora() - 600;
    m.proceso(5000, "retroarch", emu.string());
    // The pid runs the same program as the record names, which is what makes it the same session.
    // It began 600 seconds ago and was last seen 60 seconds ago.
    escribir_abiertos({de_otra_corrida(5000, inicio, inicio + 540)});
    emuvyr::arrancar(app);
    pasar(15s);
    // Watching again before the emulator ends.
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(15s));
    EXPECT_EQ(emuvyr::sesiones_abiertas(apoyo::estado_emuvyr()), (std::vector<std::string>{juego.id}));
    m.procesos().finalizar(5000);
    m.reloj().avanzar(15s);
    ASSERT_TRUE(hilos->terminados());
    // 600 seconds before this run plus two steps of 15. The minute between visto and the restart
    // counts too, because the emulator was open all along.
    EXPECT_EQ(horas_de(juego.id).segundos, 630u);
    EXPECT_EQ(copias->lista().size(), 1u);
    EXPECT_TRUE(en_archivo().empty());
    EXPECT_TRUE(emuvyr::sesiones_abiertas(apoyo::estado_emuvyr()).empty());
    // The start-up runs once.
    emuvyr::arrancar(app);
    // The second call starts no new resume thread: the name is listed once, from the first call.
    EXPECT_EQ(std::count(hilos->nombres.begin(), hilos->nombres.end(), "emuvyr-retomar"), 1);
}

TEST_F(Sesiones, un_reinicio_con_el_emulador_ya_cerrado_cuenta_hasta_visto) {
    struct Caso {
        const char* que;
        bool otro_programa;  // the pid now runs something else
    } casos[] = {{"process gone", false}, {"pid reused by another program", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // A fresh context and state let the resume step run again, as it runs once per state. The
        // hours are cleared from disk and memory so that each case starts from zero.
        apoyo::contexto_nuevo();
        app->estado = apoyo::estado_emuvyr_compartido();  // the new run's state
        fs::remove(datos / "horas.json");
        *app->horas->mapa.bloquear() = {};
        poner_en_biblioteca();
        // The pid is alive but its program differs from the one recorded, so it must not be
        // adopted.
        if (c.otro_programa) m.proceso(5001, "editor", "C:\\Otro\\editor.exe");
        const std::uint64_t inicio = ahora() - 1000;
        escribir_abiertos({de_otra_corrida(5001, inicio, inicio + 300)});
        emuvyr::arrancar(app);
        ASSERT_TRUE(hilos->terminados());
        // Credit stops at visto, 300 seconds after the start. The 700 seconds since then are not
        // counted, as nothing shows the game was still open.
        EXPECT_EQ(horas_de(juego.id).segundos, 300u);
        EXPECT_EQ(horas_de(juego.id).ultima_vez, inicio + 300);
        EXPECT_TRUE(en_archivo().empty());
        EXPECT_TRUE(emuvyr::sesiones_abiertas(apoyo::estado_emuvyr()).empty());
    }
    // The copies are not cleared between cases, so this is one for each.
    EXPECT_EQ(copias->lista().size(), 2u);
}

TEST_F(Sesiones, una_sesion_adoptada_cuyo_juego_ya_no_esta) {
    // The game is deliberately not put in the library here, so the record names an id that cannot
    // be found.
    const std::uint64_t inicio = ahora() - 1000;
    // Its emulator still runs: the record is left for the next run.
    m.proceso(5002, "retroarch", emu.string());
    escribir_abiertos({de_otra_corrida(5002, inicio, inicio + 120)});
    emuvyr::arrancar(app);
    // The resume thread waits 5 seconds at a time for the game to turn up. After 24 waits, two
    // minutes, it gives up and returns.
    for (int i = 0; i < 24; ++i) pasar(5s);
    ASSERT_TRUE(hilos->terminados());
    EXPECT_EQ(en_archivo().size(), 1u);
    EXPECT_EQ(horas_de(juego.id).segundos, 0u);

    // Once it has ended: the time up to visto is credited, without a copy, and the record goes.
    apoyo::contexto_nuevo();
    app->estado = apoyo::estado_emuvyr_compartido();  // the new run's state
    m.procesos().finalizar(5002);
    emuvyr::arrancar(app);
    for (int i = 0; i < 24; ++i) pasar(5s);
    ASSERT_TRUE(hilos->terminados());
    EXPECT_TRUE(en_archivo().empty());
    // This 120 is visto minus inicio from the record; that the waits above also add up to 120
    // seconds is a coincidence.
    EXPECT_EQ(horas_de(juego.id).segundos, 120u);
    EXPECT_TRUE(copias->lista().empty());
}

TEST_F(Sesiones, un_registro_es_de_esta_corrida_solo_si_coinciden_proceso_y_arranque) {
    poner_en_biblioteca();
    const std::uint64_t inicio = ahora() - 500;
    const auto propio = plataforma::pid_propio();
    // The same process id as an earlier run that started at another moment (after a reboot), and
    // one record of this very run.
    escribir_abiertos({{juego.id, 6000, emu.string(), inicio, inicio + 200, propio, emuvyr::arranque_propio(apoyo::estado_emuvyr()) - 3600},
                       {"emuvyr:nes:propio", 6001, emu.string(), inicio, inicio, propio, emuvyr::arranque_propio(apoyo::estado_emuvyr())}});
    emuvyr::arrancar(app);
    ASSERT_TRUE(hilos->terminados());
    // The first record has our process id but a start 3600 seconds earlier, so it is treated as
    // left by another run. Nothing runs as pid 6000, so it is closed at visto: 200 seconds.
    EXPECT_EQ(horas_de(juego.id).segundos, 200u);
    ASSERT_EQ(en_archivo().size(), 1u);
    // A record of this run is left alone, even though no process 6001 exists: closing it is not
    // the resume step's job.
    EXPECT_EQ(en_archivo()[0].id, "emuvyr:nes:propio");
    EXPECT_EQ(std::count(hilos->nombres.begin(), hilos->nombres.end(), "emuvyr-retomar"), 1);
}

using apoyo::ZonaHoraria;

TEST(MesDeSesion, la_clave_del_mes_y_una_sesion_entre_dos_meses) {
    {
        // In this notation the sign is reversed: CET-1 is one hour east of UTC. Time 0 is 01:00 on
        // 1 January 1970 there, still the same month.
        ZonaHoraria este("CET-1");
        EXPECT_EQ(horas::mes_local(0), "1970-01");
    }
    {
        ZonaHoraria utc("UTC0");
        EXPECT_EQ(horas::mes_local(0), "1970-01");
        // Thirty minutes before and after midnight of 31 January 2025.
        const std::uint64_t medianoche = 1738368000;  // 2025-02-01T00:00:00Z
        horas::Mapa mapa;
        // The last argument is the end of the session. It ends 1800 seconds after midnight and
        // lasts 3600, so it began 1800 before it and is split evenly between both months.
        horas::sumar_sesion(mapa, "g", 3600, medianoche + 1800);
        EXPECT_EQ(mapa["g"].meses, (std::map<std::string, std::uint64_t>{{"2025-01", 1800}, {"2025-02", 1800}}));
        EXPECT_EQ(horas::mes_local(std::uint64_t{1} << 60), "");  // past any calendar year
    }
    ZonaHoraria oeste("EST5");
    // Five hours west of UTC, time 0 is 19:00 on 31 December 1969, so the month and the year both
    // differ.
    EXPECT_EQ(horas::mes_local(0), "1969-12");
}

}  // namespace prueba_abiertos_emuvyr
