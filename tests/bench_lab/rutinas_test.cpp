// The lab's routines: result values from raw measurements, the pinning steps and the per-group and
// core-to-core measurements on this machine's processors, and the summaries of the sampler's list.
#include "bench/lab/rutinas.hpp"

#include <gtest/gtest.h>
#include <immintrin.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <thread>

#include "bench/estado.hpp"
#include "bench/ram.hpp"
#include "bench/topologia.hpp"
#include "apoyo/hijo.hpp"
#include "apoyo/temporal.hpp"
#include "plataforma/hilo.hpp"

namespace {

using bench::Dato;
using namespace bench::lab;
using namespace std::chrono_literals;

// The set of processors the calling thread may run on.
std::vector<int> procesadores_permitidos() {
    cpu_set_t s;
    CPU_ZERO(&s);
    sched_getaffinity(0, sizeof s, &s);
    std::vector<int> r;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &s)) r.push_back(i);
    return r;
}

// Runs `f` on a thread of its own, so a pinning never sticks to the test's thread; the answer, or
// nothing when it did not end within a minute (a hang).
template <class F>
auto en_otro_hilo(F f) -> std::optional<decltype(f())> {
    auto futuro = std::async(std::launch::async, std::move(f));
    if (futuro.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "did not end";
        futuro.wait();
        return std::nullopt;
    }
    return futuro.get();
}

TEST(Rutinas, dato_mediana_y_ruido) {
    struct Caso {
        std::vector<double> medidas;
        double valor;
        float ruido;
    };
    const std::vector<Caso> casos = {
        {{9, 10, 11}, 10, 20.0f},
        {{11, 9, 10}, 10, 20.0f},
        {{7.3456}, 7.35, 0},
        {{}, 0, 0},
        {{-2, -1}, -1.5, 0},  // a median at or below 0 has no spread
        {{1, 2, 3, 4}, 2.5, 120.0f},
        {{100, 100.5}, 100.25, 0.5f},  // 0.4988 % to one decimal
    };
    for (const auto& c : casos) {
        const Dato d = dato("cpu.comprimir.1t", c.medidas, "MB/s", true);
        EXPECT_DOUBLE_EQ(d.valor, c.valor) << ::testing::PrintToString(c.medidas);
        EXPECT_FLOAT_EQ(d.ruido, c.ruido) << ::testing::PrintToString(c.medidas);
        EXPECT_EQ(d.id, "cpu.comprimir.1t");
        EXPECT_EQ(d.unidad, "MB/s");
        EXPECT_TRUE(d.menos_mejor);
    }
    EXPECT_EQ(aviso("ram_lenta"), (bench::Aviso{"ram_lenta", std::nullopt, std::nullopt, std::nullopt}));
}

TEST(Rutinas, buscar_valores_y_medias) {
    const std::vector<bench::Dato> datos = {{"cpu.comprimir.1t", 410.5, 0, "MB/s", false},
                                            {"cpu.juego.1t", 0, 0, "", false},
                                            {"cpu.fisica.1t", 120, 0, "", false}};
    EXPECT_EQ(buscar_dato(datos, "cpu.comprimir.1t"), (std::pair{true, 410.5}));
    EXPECT_EQ(buscar_dato(datos, "cpu.juego.1t"), (std::pair{false, 0.0})) << "a value of 0 is not found";
    EXPECT_FALSE(buscar_dato(datos, "cpu.comprimir").first) << "the id must match exactly";
    EXPECT_EQ(valores_por_carga({0, 4, 2, 9}, "1t", datos),
              (std::vector<std::pair<bool, double>>{{true, 410.5}, {false, 0}, {true, 120}, {false, 0}}));

    const std::vector<std::vector<double>> filas = {{2, 8}, {8, 0}, {5, 5}};
    struct Media {
        std::vector<std::vector<double>> filas;
        std::size_t n, primera, fin;
        std::vector<double> medias;
    };
    for (const auto& c : std::vector<Media>{{filas, 2, 0, 2, {4, 0}},
                                            {filas, 0, 0, 2, {0, 0}},  // no rows
                                            {filas, 1, 1, 2, {8}},
                                            {filas, 3, 0, 1, {std::cbrt(80.0)}},
                                            {{{2, 8}, {8}}, 2, 0, 2, {4, 0}}}) {  // a short row counts as 0
        const auto r = media_geometrica(c.filas, c.n, c.primera, c.fin);
        ASSERT_EQ(r.size(), c.medias.size());
        for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], c.medias[i], 1e-12) << c.n << " rows, column " << i;
    }

    EXPECT_EQ(lista_completa<int>({1, 2, 3}), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(lista_completa<int>({1, std::nullopt, 3}));
    EXPECT_EQ(lista_completa<int>({}), std::vector<int>{});
}

TEST(Rutinas, solo_alfanumericos) {
    EXPECT_EQ(solo_alfanumericos("NVIDIA GeForce RTX 4070 (Laptop GPU)"), "NVIDIAGeForceRTX4070LaptopGPU");
    EXPECT_EQ(solo_alfanumericos("AMD Radeon™ 780M Graphics"), "AMDRadeon780MGraphics");
    EXPECT_EQ(solo_alfanumericos("Intel(R) Arc(TM) A770 – 16 GB"), "IntelRArcTMA77016GB");
    EXPECT_EQ(solo_alfanumericos(""), "");
}

TEST(Rutinas, fijar_primer_logico_y_los_demas_pasos) {
    if (std::thread::hardware_concurrency() < 8) GTEST_SKIP() << "needs processors 6 and 7";
    EXPECT_EQ(en_otro_hilo([] {
                  fijar_primer_logico(0, 0xC0);
                  return std::pair{sched_getcpu(), procesadores_permitidos()};
              }),
              (std::pair{6, std::vector<int>{6}}));
    EXPECT_EQ(en_otro_hilo([] {
                  fijar_hilo(Afinidad{0, 0x30});
                  return procesadores_permitidos();
              }),
              (std::vector<int>{4, 5}));
    EXPECT_EQ(en_otro_hilo([] {
                  fijar_hilo_doble(std::nullopt, Afinidad{0, 0x8});
                  return procesadores_permitidos();
              }),
              (std::vector<int>{3}));
    EXPECT_EQ(en_otro_hilo([] {
                  fijar_hilo_en(0, 0x3);
                  return procesadores_permitidos();
              }),
              (std::vector<int>{0, 1}));
    const auto todos = procesadores_permitidos();
    EXPECT_EQ(en_otro_hilo([] {
                  fijar_hilo(std::nullopt);
                  fijar_hilo_doble(std::nullopt, std::nullopt);
                  fijar_primer_logico(0, 0);
                  return procesadores_permitidos();
              }),
              todos)
        << "nothing to pin to leaves the thread where it was";
}

TEST(Rutinas, memoria_por_grupo) {
    bench::Estado b;
    auto bufer = bench::ram::reservar_bufer(16);
    std::vector<int> donde;
    std::mutex m;
    const auto trios = medir_ram_por_grupo(b, bufer, 0x3, [&] {
        fijar_hilo_en(0, 0x3);
        std::lock_guard g(m);
        donde.push_back(sched_getcpu());
    }, 1);
    ASSERT_EQ(trios.size(), 1u);
    for (double v : trios[0]) EXPECT_GT(v, 0.0);
    EXPECT_EQ(donde.size(), 6u) << "two threads for a mask of two processors, three kinds";
    for (int cpu : donde) EXPECT_TRUE(cpu == 0 || cpu == 1) << cpu;
    const std::vector<TrioRam> dos = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(lecturas_ram(dos), (std::vector<double>{1, 4}));
    EXPECT_EQ(escrituras_ram(dos), (std::vector<double>{2, 5}));
    EXPECT_EQ(copias_ram(dos), (std::vector<double>{3, 6}));
}

TEST(Rutinas, minimo_por_grupo) {
    bench::Estado b;
    const auto cadena = bench::ram::cadena_aleatoria(1 << 20);
    const auto antes = procesadores_permitidos();
    const double una = minimo_por_grupo(b, {std::nullopt}, cadena, 0.05);
    EXPECT_GT(una, 0.0);
    EXPECT_LT(una, 10000.0) << "ns per load";
    EXPECT_GT(minimo_por_grupo(b, {Afinidad{0, 0x1}, Afinidad{0, 0x2}}, cadena, 0.05), 0.0);
    EXPECT_EQ(procesadores_permitidos(), antes) << "each group runs on a thread of its own";
    EXPECT_EQ(minimo_por_grupo(b, {}, cadena, 0.05), std::numeric_limits<double>::max());
    EXPECT_THROW(minimo_por_grupo(b, {std::nullopt}, cadena, -1.0), std::invalid_argument)
        << "a fault in the measuring thread is the caller's";
}

TEST(Rutinas, latencia_entre_los_procesadores_0_y_1) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "needs two processors";
    bench::Estado b;
    // Other programs on these processors (other test programs run beside this one) can preempt
    // either side for whole time slices; the best of runs spread over a few seconds is the
    // machine's own figure, as the lab's best batch is on a quiet machine.
    double mejor = std::numeric_limits<double>::max();
    for (int vez = 0; vez < 40 && !(mejor < 10000.0); ++vez) {
        if (vez > 0) std::this_thread::sleep_for(250ms);
        const auto ns = en_otro_hilo([&] { return latencia_entre_nucleos(b, {0, 0x1}, {0, 0x2}); });
        ASSERT_TRUE(ns);
        EXPECT_GT(*ns, 0.0);
        mejor = std::min(mejor, *ns);
    }
    EXPECT_LT(mejor, 10000.0);
}

TEST(Rutinas, latencia_cancelada_da_0) {
    bench::Estado b;
    b.cancelar();
    EXPECT_EQ(en_otro_hilo([&] { return latencia_entre_nucleos(b, {0, 0x1}, {0, 0x2}); }), 0.0);
}

// Pinning the caller would leave the rest of the run on one core: the memory tests' threads and a
// tool run beside the lab inherit the caller's set.
TEST(Rutinas, la_latencia_entre_nucleos_deja_al_llamador_donde_estaba) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "needs two processors";
    bench::Estado b;
    b.cancelar();
    const auto despues = en_otro_hilo([&] {
        const auto antes = procesadores_permitidos();
        latencia_entre_nucleos(b, {0, 0x1}, {0, 0x2});
        return procesadores_permitidos() == antes;
    });
    ASSERT_TRUE(despues);
    EXPECT_TRUE(*despues);
}

// The fault a latency measurement with this partner ends with ("no fault" when it returns), or
// nothing when it hangs.
std::optional<std::string> fallo_de_latencia(const bench::Estado& b, const Rebote& rebote) {
    return en_otro_hilo([&] {
        try {
            latencia_entre_nucleos(b, {0, 0x1}, {0, 0x2}, rebote);
            return std::string("no fault");
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    });
}

TEST(Rutinas, si_el_lado_que_mide_falla_el_otro_acaba) {
    bench::Estado b;
    // A partner that never answers: the measuring side gives up, and the partner, which waits for
    // the stop flag, must see it, or the join would never return.
    std::atomic<bool> el_otro_acabo{false};
    EXPECT_EQ(fallo_de_latencia(b, [&](std::atomic<std::uint64_t>&, const std::atomic<bool>& parar) {
                  while (!parar.load()) _mm_pause();
                  el_otro_acabo = true;
              }),
              "el otro núcleo no contesta");
    EXPECT_TRUE(el_otro_acabo.load());

    // A partner that fails is the caller's failure too, and the measuring side stops waiting.
    EXPECT_EQ(fallo_de_latencia(b, [](std::atomic<std::uint64_t>& contador, const std::atomic<bool>&) {
                  while (contador.load() != 1) _mm_pause();
                  throw std::logic_error("partner");
              }),
              "partner");
}

// A partner that is slow to answer (preempted by other programs, every exchange a time slice):
// the window still ends the measurement, which reports the slow exchanges it saw.
TEST(Rutinas, un_companero_lento_no_alarga_la_medida_mas_alla_de_su_ventana) {
    bench::Estado b;
    std::atomic<int> contestadas{0};
    const auto ns = en_otro_hilo([&] {
        return latencia_entre_nucleos(b, {0, 0x1}, {0, 0x2}, [&](std::atomic<std::uint64_t>& contador, const std::atomic<bool>& fin) {
            for (std::uint64_t visto = 0; !fin.load();) {
                const auto v = contador.load();
                if (v % 2 == 0 || v == visto) {
                    _mm_pause();
                    continue;
                }
                visto = v;
                std::this_thread::sleep_for(2ms);
                contador.store(v + 1);
                ++contestadas;
            }
        });
    });
    ASSERT_TRUE(ns);
    // A whole batch would be thousands of exchanges, seconds of them.
    EXPECT_LT(contestadas.load(), 100);
    EXPECT_GT(contestadas.load(), 0);
    EXPECT_GT(*ns, 1e6 * 0.5) << "half of a round trip of at least 2 ms";
}

TEST(Rutinas, avance_de_fase) {
    std::vector<std::pair<std::string, double>> avisos;
    const auto avance = avance_fase("lab_gpu", 0.6, 0.2, [&](const std::string& f, double a) { avisos.emplace_back(f, a); });
    avance(0);
    avance(0.5);
    avance(1);
    ASSERT_EQ(avisos.size(), 3u);
    EXPECT_EQ(avisos[0], (std::pair<std::string, double>{"lab_gpu", 0.6}));
    EXPECT_DOUBLE_EQ(avisos[1].second, 0.7);
    EXPECT_DOUBLE_EQ(avisos[2].second, 0.8);
}

TEST(Rutinas, resumenes_de_las_muestras) {
    auto muestra = [](std::uint8_t fase, std::optional<float> ppt, std::optional<float> edc, std::optional<float> ram) {
        MuestraLab m;
        m.fase = fase;
        m.lectura.ppt_pct = ppt;
        m.lectura.edc_pct = edc;
        m.lectura.ram_temp = ram;
        return m;
    };
    const std::vector<MuestraLab> lista = {muestra(1, 80, 50, 40), muestra(1, std::nullopt, 60, std::nullopt),
                                           muestra(3, 90, std::nullopt, 45), muestra(1, 85, std::nullopt, 41),
                                           muestra(3, std::nullopt, 70, 43)};
    EXPECT_EQ(muestras_fase(lista, 1, 0), (std::vector<float>{80, 85}));
    EXPECT_EQ(muestras_fase(lista, 1, 1), std::vector<float>{});
    EXPECT_EQ(muestras_fase(lista, 1, 2), (std::vector<float>{50, 60}));
    EXPECT_EQ(muestras_fase(lista, 3, 2), (std::vector<float>{70}));
    EXPECT_EQ(muestras_fase(lista, 1, 3), std::vector<float>{}) << "no such limit";
    const auto memoria = lecturas_de_fase(lista);
    ASSERT_EQ(memoria.size(), 2u);
    EXPECT_EQ(memoria[0], lista[2].lectura);
    EXPECT_EQ(ram_temp_max(memoria), 45.0f);
    EXPECT_FALSE(ram_temp_max({LecturaCpu{}}));
    EXPECT_FALSE(ram_temp_max({}));
}

TEST(Rutinas, latencias_de_la_matriz) {
    // Four cores, two level-3 domains (cores 0-1 and 2), core 3 in none.
    const std::vector<bench::lab::NucleoFisico> nucleos = {{0x1, 0, 0}, {0x2, 0, 0}, {0x4, 0, 0}, {0x1, 1, 0}};
    const std::vector<Afinidad> dominios = {{0, 0x3}, {0, 0xC}};
    const MatrizLatencias m = {{0, 20.5f, 70, 90}, {21, 0, -1, 80}, {70, 71, 0, 0}, {90, 80, 0, 0}};
    EXPECT_EQ(latencias_fila(m, 0), (std::vector<double>{20.5, 70, 90}));
    EXPECT_EQ(latencias_fila(m, 1), (std::vector<double>{21, 80}));
    EXPECT_TRUE(latencias_fila(m, 9).empty());
    EXPECT_EQ(latencias_mismo_grupo(m, 0, nucleos, dominios), (std::vector<double>{20.5}));
    EXPECT_EQ(latencias_mismo_grupo(m, 1, nucleos, dominios), (std::vector<double>{21}));
    EXPECT_TRUE(latencias_mismo_grupo(m, 2, nucleos, dominios).empty()) << "alone in its domain";
    EXPECT_TRUE(latencias_mismo_grupo(m, 3, nucleos, dominios).empty()) << "a core without a domain";
}

}  // namespace

namespace conjunto {

using namespace bench::lab;

constexpr const char* kVariable = "KESTRUN_PRUEBA_CONJUNTO";

// In the child: every core the lab would measure, pinned as the lab pins its per-core tests,
// lands inside the set the child was started with. Writes "cores allowed landed..." to the file.
TEST(ConjuntoDeProcesadores, hijo) {
    const char* salida = std::getenv(kVariable);
    if (!salida) GTEST_SKIP() << "run by conjunto_restringido";
    std::ofstream f(salida);
    const auto nucleos = nucleos_fisicos();
    f << nucleos.size() << " " << plataforma::hilo::procesadores_permitidos();
    for (const auto& n : nucleos) {
        const auto donde = en_otro_hilo([&] {
            fijar_primer_logico(n.grupo, n.mascara);
            return sched_getcpu();
        });
        f << " " << donde.value_or(-1);
    }
}

// A lab started under a processor set (taskset, a container) measures only those processors.
TEST(ConjuntoDeProcesadores, un_hijo_con_el_conjunto_restringido_mide_solo_el_suyo) {
    const auto todos = procesadores_permitidos();
    if (todos.size() < 3) GTEST_SKIP() << "needs three processors to leave one out";
    const std::vector<int> dos = {todos[todos.size() - 2], todos.back()};
    apoyo::CarpetaTemporal tmp;
    const std::string archivo = (tmp.ruta() / "salida").string();
    const std::string lista = std::to_string(dos[0]) + "," + std::to_string(dos[1]);
    // This program by its own path: taskset would read /proc/self/exe as itself.
    const std::string programa = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::vector<std::string> args = {"taskset", "-c", lista, programa,
                                           "--gtest_filter=ConjuntoDeProcesadores.hijo"};
    apoyo::Argv argv(args);
    apoyo::Entorno entorno({{kVariable, archivo}});
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "taskset", nullptr, nullptr, argv.get(), entorno.get()), 0);
    int estado = 0;
    ASSERT_EQ(waitpid(pid, &estado, 0), pid);
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    std::ifstream f(archivo);
    std::size_t nucleos = 0, permitidos = 0;
    ASSERT_TRUE(f >> nucleos >> permitidos);
    EXPECT_EQ(permitidos, 2u);
    // Two threads of one core, or two cores: never a core outside the set.
    EXPECT_GE(nucleos, 1u);
    EXPECT_LE(nucleos, 2u);
    for (int cpu; f >> cpu;) EXPECT_TRUE(cpu == dos[0] || cpu == dos[1]) << cpu;
}

}  // namespace conjunto
