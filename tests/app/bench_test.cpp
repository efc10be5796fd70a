// The benchmark area through the real start-up: the application's measurements stop on its own
// cancel flag, its in-progress flag is what the save engine, the disk measurement, the speed test
// and the updater wait for, and the stress page's capabilities come from the engines' detection.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/arranque.hpp"
#include "apoyo/disco_retenido.hpp"
#include "apoyo/equipos_linux.hpp"
#include "apoyo/servicio_sensores_falso.hpp"
#include "apoyo/bench_forzado.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "app/hilos_fondo.hpp"
#include "biblioteca/biblioteca.hpp"
#include "bench/estado.hpp"
#include "bench/lab/rutinas.hpp"
#include "bench/sinteticos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/revision.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stops at the first element equal to the name; an empty or null list gives false.
bool lista_con_bench(const Json& lista, const char* nombre) {
    for (const auto& e : lista)
        if (e == nombre) return true;
    return false;
}

// The measurements run first and the cancel comes after them, because the flag stays set: each
// later measurement on the same application gives 0.
TEST(BenchArranque, cada_medida_corre_y_para_con_la_bandera_de_la_aplicacion) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    bench::Estado& b = a->bench();
    EXPECT_FALSE(b.parar.load());
    EXPECT_FALSE(b.prueba_en_curso.load());

    // Runs kinds 0 to 4. The kind is a std::uint8_t, which a stream would print as a character, so
    // the messages convert it to int.
    for (std::uint8_t tipo = 0; tipo <= 4; ++tipo) {
        const auto m = b.medir_prueba(tipo, 2, 0.05, {});
        EXPECT_GT(m.tasa, 0.0) << int(tipo);
        EXPECT_EQ(m.fallos, 0u) << int(tipo);
    }
    EXPECT_GT(b.medir_carga(1, 2, 0.05, {}).tasa, 0.0);
    EXPECT_GT(b.medir_simd(2, 0.05, {}).tasa, 0.0);
    auto bufer = bench::ram::reservar_bufer(8);
    for (auto modo : {bench::ram::Modo::leer, bench::ram::Modo::escribir, bench::ram::Modo::copiar})
        EXPECT_GT(b.medir_ram(bufer, modo, 2, 0.05, {}), 0.0);
    // 1 << 20 is 1,048,576.
    const auto cadena = bench::ram::cadena_aleatoria(1 << 20);
    EXPECT_GT(b.cronometrar(cadena, 0.05), 0.0);
    // A plain bool read right after the call, so the callback has to have run by the time
    // medir_reloj returns.
    bool en_su_hilo = false;
    b.medir_reloj(5, [&] { en_su_hilo = true; });
    EXPECT_TRUE(en_su_hilo);

    // A cancel reaches every measurement run through the application.
    b.cancelar();
    // The long duration of 10.0 makes the point: a cancelled measurement gives exactly 0 instead
    // of a partial rate, and the flag is not cleared between one call and the next.
    EXPECT_EQ(b.medir_prueba(0, 2, 10.0, {}).tasa, 0.0);
    EXPECT_EQ(b.medir_simd(1, 10.0, {}).tasa, 0.0);
    EXPECT_EQ(b.medir_ram(bufer, bench::ram::Modo::leer, 1, 10.0, {}), 0.0);

    // Two applications keep their own flags.
    apoyo::AplicacionPrueba otra;
    // Built while the first application is still cancelled, so a flag shared between them would
    // show up as true here.
    EXPECT_FALSE(otra->bench().parar.load());
}

// Each pair is an area that asks and the name it asks by; `fps` calls the same question
// red_prueba. The six must be answered by `bench` with a real provider.
TEST(BenchArranque, quien_responde_si_hay_una_prueba_en_curso) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    auto por_nombre = apoyo::conexiones_por_nombre(*a);
    for (auto [area, capacidad] : std::vector<std::pair<std::string, std::string>>{
             {"savevyr", "prueba_en_curso"}, {"savevyr/bd", "prueba_en_curso"}, {"tiendas", "prueba_en_curso"},
             {"fps", "red_prueba"}, {"app", "prueba_en_curso"}, {"biblioteca", "prueba_en_curso"}}) {
        // Checked before indexing, because operator[] on a map adds an empty entry for a missing
        // key and the lines below would then examine that entry.
        ASSERT_TRUE(por_nombre.count({area, capacidad})) << area << " " << capacidad;
        const auto& c = por_nombre[{area, capacidad}];
        EXPECT_EQ(c.proveedor, "bench") << area;
        EXPECT_FALSE(c.sin_construir) << area << ": answered by the benchmark state, not a stand-in";
    }
}

// The backups review thread, started from the application's own thread table, sees the benchmark
// state's flag: a copy due for its monthly test waits, a minute at a time, until the run is over.
TEST(BenchArranque, la_revision_de_las_copias_espera_a_que_acabe_la_prueba) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    const fs::path partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Juego");
    apoyo::escribir(partidas / "a.sav", "nivel 3");
    const fs::path raiz = savevyr::carpeta_copias(a->savevyr());
    // The copy is made by the real save engine, so the review finds a genuine archive in the place
    // where it looks for one.
    auto c = savevyr::copias::crear_copia(a->savevyr(), raiz, "Juego", "manual:a", {partidas.string()},
                                          savevyr::MotivoCopia::manual, std::nullopt);
    ASSERT_TRUE(c) << c.mensaje();
    const fs::path copia = raiz / "Juego" / c->archivo;
    // 40 * 86,400 is 3,456,000 seconds before now, multiplied by 1,000,000,000 because the write
    // time is given in nanoseconds.
    ASSERT_TRUE(plataforma::archivos::fijar_escritura(copia, (nucleo::reloj::segundos_utc() - 40 * 86'400) * 1'000'000'000).ok())
        << "written 40 days ago: due";
    // The review's records are looked up by the copy's path in lower case.
    const std::string clave = nucleo::texto::minusculas(copia.string());
    // Reads the records afresh at each call, so a test made by the review thread in the meantime
    // is seen.
    auto registros = [&] { return savevyr::revisar_copias(a->savevyr().carpeta_datos()); };

    // Keeps just the review's row of the thread table, so that no other background thread starts
    // and sleeps on the same clock.
    std::vector<app::hilos::Fila> filas;
    for (const auto& f : app::hilos::hilos_a_arrancar({}))
        if (f.clave == "revisar_copias") filas.push_back(f);
    ASSERT_EQ(filas.size(), 1u);
    // Set before the thread starts; set later, the first pass could test the copy before seeing
    // the flag.
    a->bench().prueba_en_curso = true;
    ASSERT_EQ(app::hilos::arrancar_paso(a->arrancadores(), filas[0].paso, filas),
              std::vector<std::string>{"revisar_copias"});

    auto& reloj = maquina.reloj();
    const std::chrono::seconds primera(savevyr::revision::kPrimeraEspera), ocupado(savevyr::revision::kEsperaOcupado),
        entre_pasadas(savevyr::revision::kEntrePasadas);
    // The clock moves only when the test moves it. Waiting until the thread is asleep for exactly
    // this time comes first: an advance made before the sleep began would not count towards it,
    // and the thread would stay asleep.
    ASSERT_TRUE(reloj.aguardar_esperas_de(primera));
    reloj.avanzar(primera);
    // Each round finds the thread in its busy wait, checks that no record exists and lets that
    // wait run out. After three rounds the thread must be back in a fourth wait, which shows that
    // it asks again each time.
    for (int minuto = 0; minuto < 3; ++minuto) {
        ASSERT_TRUE(reloj.aguardar_esperas_de(ocupado)) << "minute " << minuto << ": the pass waits at the due copy";
        EXPECT_TRUE(registros().empty()) << "nothing tested while a benchmark runs";
        reloj.avanzar(ocupado);
    }
    ASSERT_TRUE(reloj.aguardar_esperas_de(ocupado));
    EXPECT_TRUE(registros().empty());

    // Cleared while the thread sleeps in that fourth wait, so the next look at the flag, after the
    // advance, finds the run over.
    a->bench().prueba_en_curso = false;
    reloj.avanzar(ocupado);
    // The long wait between passes begins when a pass has ended, so by now the record has been
    // written and can be read without a race.
    ASSERT_TRUE(reloj.aguardar_esperas_de(entre_pasadas)) << "the run is over: the pass tests the copy and ends";
    const auto r = registros();
    ASSERT_TRUE(r.count(clave)) << r.size() << " records, none for the copy";
    EXPECT_FALSE(r.at(clave).danada);
}

// Both commands are asked twice, with the flag set and cleared, so the refusal is tied to the flag
// and not to the state of the test machine.
TEST(BenchArranque, con_una_prueba_en_curso_esperan_la_actualizacion_y_el_test_de_velocidad) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    app::ConfigVentana principal;
    principal.etiqueta = "main";
    ASSERT_TRUE(a->crear_ventana(principal));
    const std::string espera = "Espera a que acabe la prueba de Benchvyr antes de actualizar Kestrun";
    // The speed test gives this sentence about a game for a running benchmark too.
    const std::string velocidad = "Cierra el juego para medir la velocidad (así no le quita conexión)";

    a->bench().prueba_en_curso = true;
    EXPECT_EQ(a.error("actualizacion_instalar"), espera);
    EXPECT_EQ(a.error("red_medir"), velocidad);
    a->bench().prueba_en_curso = false;
    // With the flag down, the install may still fail for another reason on a test machine; what
    // matters is that it no longer asks to wait for the benchmark. The speed test below is held to
    // the same rule.
    EXPECT_NE(a.error("actualizacion_instalar"), espera);
    const auto r = a.llamar("red_medir");
    EXPECT_TRUE(r.exito || r.error != velocidad) << r.error;
}

TEST(BenchArranque, la_medicion_del_disco_espera_a_que_acabe_la_prueba) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    app::ConfigVentana principal;
    principal.etiqueta = "main";
    ASSERT_TRUE(a->crear_ventana(principal));
    // The shared check receives the flag as a setter, so it can raise and lower it at the moments
    // it needs.
    apoyo::medicion_retenida(
        a, maquina, [&](bool si) { a->bench().prueba_en_curso = si; }, "nothing is measured while a benchmark runs");
}

// Asked first with this computer's real processor and then with a forced one. The second answer
// differs, so the capabilities follow the detection in force at each call.
TEST(BenchArranque, capacidades_de_estres_con_la_deteccion_de_los_motores) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    auto r = a.despachar("estres_capacidades");
    ASSERT_TRUE(r.exito) << r.error;
    Json v = Json::parse(r.json);
    // Compared with the engines' own list, so the test holds on whatever processor runs it. The
    // exact order, widest first, is checked below just where AVX-512 is present.
    EXPECT_EQ(v["instrucciones"], Json(bench::lab::niveles_simd()));
    if (lista_con_bench(v["instrucciones"], "avx512")) {
        EXPECT_EQ(v["instrucciones"], (Json{"avx512", "avx2", "sse2"}));
        EXPECT_EQ(v["pruebas_cpu"][0], "avx512");
    }

    // Stays in force until the end of the test. AVX2 without FMA does not count as the avx2 level,
    // so sse2 is what remains.
    apoyo::bench_forzado::CpuidForzado f(apoyo::bench_forzado::avx2_sin_fma());
    r = a.despachar("estres_capacidades");
    ASSERT_TRUE(r.exito) << r.error;
    v = Json::parse(r.json);
    EXPECT_EQ(v["instrucciones"], (Json{"sse2"}));
    EXPECT_FALSE(lista_con_bench(v["pruebas_cpu"], "avx2"));
    EXPECT_FALSE(lista_con_bench(v["pruebas_cpu"], "avx512"));
    EXPECT_TRUE(lista_con_bench(v["pruebas_cpu"], "sse2"));
}

}  // namespace

namespace {

// The counters, the plan and the settings are captured by reference, so both threads must be
// joined before this function ends.
TEST(BenchArranque, los_trabajadores_del_estres_corren_y_paran_con_la_bandera_de_la_aplicacion) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    bench::Estado& b = a->bench();
    const auto plan = bench::estres::preparar_plan({"comprimir", "enteros_vec"}, false);
    bench::estres::Contadores cpu;
    bench::estres::ContadoresMemoria ram;
    bench::estres::AjustesMemoria ajustes;
    ajustes.mib = 32;
    ajustes.hilos = 2;
    std::thread t1([&] { b.lanzar_cpu(2, plan, cpu, std::nullopt); });
    std::thread t2([&] { b.memoria(ajustes, ram); });
    // The result is kept and checked after the joins. An assertion that returned here would
    // destroy two running std::thread objects, which ends the whole program.
    const bool corren = apoyo::esperar_hasta([&] { return cpu.hechos.load() > 0 && ram.bloques.load() > 0; });
    // Cancelled whether or not the wait succeeded, because the joins below depend on the workers
    // stopping.
    b.cancelar();
    t1.join();
    t2.join();
    EXPECT_TRUE(corren);
    EXPECT_EQ(cpu.errores.load(), 0u);
    EXPECT_EQ(ram.errores.load(), 0u);
    // The amount of memory in use, as counted by the workers, equals the 32 asked for in the
    // settings.
    EXPECT_EQ(ram.mib.load(), 32u);
}

}  // namespace

namespace {

TEST(BenchArranque, capacidades_de_estres_con_los_nucleos_fisicos_de_la_topologia) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    auto r = a.despachar("estres_capacidades");
    ASSERT_TRUE(r.exito) << r.error;
    Json v = Json::parse(r.json);
    // The expected values come from the lab's own topology, so this half fits any computer; the
    // fixed numbers come with the laptop below.
    const auto nucleos = bench::lab::nucleos_fisicos();
    EXPECT_EQ(v["nucleos"], nucleos.size());
    EXPECT_EQ(v["hibrido"], bench::lab::es_hibrido(nucleos));

    // A laptop with four performance and eight efficiency cores.
    apoyo::CarpetaTemporal tmp;
    apoyo::linux_equipo::Arbol arbol(tmp.ruta());
    // 12 cores and 16 threads: four performance cores with two threads each take CPUs 0 to 7, and
    // eight efficiency cores with one thread each take 8 to 15. So 4 + 8 = 12 and 8 + 8 = 16.
    arbol.cpus("13th Gen Intel(R) Core(TM) i7-1360P", "GenuineIntel", 12, 16);
    arbol.archivo("sys/devices/cpu_atom/cpus", "8-15\n");
    plataforma::fijar_equipo(plataforma::equipo_linux(tmp.ruta()));
    r = a.despachar("estres_capacidades");
    // Undone before the assertion, since a failed one returns at once and would leave the laptop
    // in place for the tests that follow.
    plataforma::fijar_equipo(nullptr);
    ASSERT_TRUE(r.exito) << r.error;
    v = Json::parse(r.json);
    EXPECT_EQ(v["nucleos"], 12);
    EXPECT_EQ(v["hibrido"], true);
    EXPECT_EQ(v["hilos"], 16);
}

TEST(BenchArranque, el_muestreo_del_lab_para_las_medidas_de_la_aplicacion_por_calor) {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    const fs::path socket = tmp.ruta() / "s.sock";
    // Set before the application is built, together with the service listening on that socket, so
    // the first reading already finds it.
    maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    // The processor's 96 degrees are just above the limit of 95 given to the sampler, so a single
    // reading is enough to stop the run.
    apoyo::ServicioSensoresFalso servicio(socket, R"({"version":17,"cpu":{"marca":"AMD","temp":96},"ram_temps":[47]})");
    apoyo::AplicacionPrueba a;
    bench::Estado& b = a->bench();
    std::atomic<bool> calor{false};
    std::atomic<std::uint8_t> fase{3};
    bench::lab::ListaMuestras lista;
    // The lab's sampler runs until the run stops; here the heat stop is that stop.
    std::thread hilo([&] { b.muestrear_frecuencia(b.parar, calor, lista, fase, 95.0f); });
    bool paro = false;
    // Each round waits for the sampler to sleep its 500 ms and moves the clock past it. Ten rounds
    // bound the wait, and the loop ends as soon as the stop flag is up.
    for (int i = 0; i < 10 && !paro; ++i) {
        maquina.reloj().aguardar_esperas_de(500ms, 1, 5s);
        maquina.reloj().avanzar(1s);
        paro = apoyo::esperar_hasta([&] { return b.parar.load(); }, 2s);
    }
    hilo.join();
    ASSERT_TRUE(paro);
    EXPECT_TRUE(calor.load());
    // Copies the samples while the lock is held; the lock is released at the end of this
    // statement.
    const auto muestras = *lista.bloquear();
    // The reading that sets off the heat stop is itself kept, and no other follows it.
    ASSERT_EQ(muestras.size(), 1u);
    EXPECT_EQ(muestras[0].lectura.temp, 96.0f);
    EXPECT_EQ(muestras[0].lectura.ram_temp, 47.0f);
    EXPECT_EQ(b.recuento.bloquear()->con_temp, 1u);
    // Every measurement run through the application now stops at once.
    EXPECT_EQ(b.medir_simd(1, 10.0, {}).tasa, 0.0);
}

TEST(BenchArranque, latencia_entre_nucleos_con_la_bandera_de_la_aplicacion) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    bench::Estado& b = a->bench();
    const auto nucleos = bench::lab::nucleos_fisicos();
    // The latency is measured between two different physical cores, so a computer with one has
    // nothing to measure.
    if (nucleos.size() < 2) GTEST_SKIP() << "needs two cores";
    const bench::lab::Afinidad uno{nucleos[0].grupo, nucleos[0].mascara}, dos{nucleos[1].grupo, nucleos[1].mascara};
    double ns = 0;
    // Runs on a thread of its own, joined at once, so an affinity set for the measurement ends
    // with that thread and `ns` is read after it has been written.
    std::thread([&] { ns = bench::lab::latencia_entre_nucleos(b, uno, dos); }).join();
    EXPECT_GT(ns, 0.0);
    // Infinity would pass the check above zero.
    EXPECT_TRUE(std::isfinite(ns));
    b.cancelar();
    std::thread([&] { ns = bench::lab::latencia_entre_nucleos(b, uno, dos); }).join();
    // `ns` still held the positive value of the first run, so this 0 was written by the cancelled
    // one.
    EXPECT_EQ(ns, 0.0);
}

}  // namespace
