// What a stress test's options amount to: the options' JSON copy, the curve thinning, the core
// table, the worker counts, the memory size, the graphics children's command lines and the
// processor plan's load; then whole runs on the fake clock with scripted children.
#include "bench/estres_pasar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

#include "apoyo/servicio_sensores_en_hilo.hpp"
#include "apoyo/servicio_sensores_falso.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "bench/estres_guionado.hpp"
#include "bench/estres_csv.hpp"
#include "hw/hw.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/hijos_falsos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_estres_pasar {

namespace be = bench::estres;
using bench::lab::NucleoFisico;

// Sample i carries second i + 1, so after thinning a point's s tells which original sample it was:
// index 0 is second 1 and index n - 1 is second n.
std::vector<bench::Punto> muestras(std::size_t n) {
    std::vector<bench::Punto> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i].s = i + 1;
    return v;
}

// The sizes fit a step of n / 720 rounded up, with the last sample added when the step misses it.
// For 721 the step is 2: indices 0, 2, ... 720 give 361 points and already include the last. For
// 1000 the step is also 2, giving 500 points, and second 1000 makes 501. For 86400 the step is
// 120, giving 720 points plus the last.
TEST(ReducirCurva, tamanos) {
    struct Caso {
        std::size_t n, puntos;
    };
    for (const auto& c : {Caso{0, 0}, Caso{1, 1}, Caso{720, 720}, Caso{721, 361}, Caso{1000, 501}, Caso{1440, 721},
                          Caso{86400, 721}}) {
        const auto r = be::reducir_curva(muestras(c.n));
        ASSERT_EQ(r.size(), c.puntos) << c.n;
        // front() and back() on an empty vector are undefined, so the empty case stops after its
        // size check.
        if (c.n == 0) continue;
        EXPECT_EQ(r.front().s, 1u) << c.n;
        EXPECT_EQ(r.back().s, c.n) << c.n;  // the last sample always ends the curve
    }
    const auto r = be::reducir_curva(muestras(1000));
    // With a step of 2, index 1 is second 3 and index 499 is second 999. The appended last sample,
    // second 1000, then sits at index 500, only one second after its neighbour.
    EXPECT_EQ(r[1].s, 3u);
    EXPECT_EQ(r[499].s, 999u);
}

// The copy is what a saved result keeps of the options, so the test goes both ways: record to
// JSON, then JSON back to a record.
TEST(Opciones, copia_json_en_orden_y_topes_no_finitos_como_nulo) {
    be::Opciones o;
    o.cpu = true;
    o.ventiladores = 80;
    o.gpu_tipos = {"vram", "escena"};
    // JSON has no number for infinity, so the limit must leave as null. It comes back as an absent
    // limit, which means infinity and "not set" are the same after a round trip.
    o.tope_w_cpu = std::numeric_limits<float>::infinity();
    // 300.5 is exact in binary, so the float and the double read from JSON can be compared with
    // plain equality.
    o.tope_w_gpu = 300.5f;
    const Json j = o;
    // Iterating gives the keys in insertion order, which is what the checks on the first, ninth
    // and last key rely on. A new option changes the count of 37, and one placed before the fan
    // duty moves it from index 8.
    std::vector<std::string> claves;
    for (auto it = j.begin(); it != j.end(); ++it) claves.push_back(it.key());
    ASSERT_EQ(claves.size(), 37u);
    EXPECT_EQ(claves.front(), "cpu");
    EXPECT_EQ(claves[8], "ventiladores");
    EXPECT_EQ(claves.back(), "aviso");
    EXPECT_TRUE(j.at("tope_w_cpu").is_null());
    EXPECT_EQ(j.at("tope_w_gpu"), 300.5);
    EXPECT_EQ(j.at("ventiladores"), 80);
    const auto leidas = nucleo::json::a_registro<be::Opciones>(j);
    ASSERT_TRUE(leidas);
    EXPECT_EQ(leidas->gpu_tipos, o.gpu_tipos);
    EXPECT_FALSE(leidas->tope_w_cpu);
    EXPECT_EQ(leidas->tope_w_gpu, 300.5f);
    // Absent keys keep their defaults; a wrong type or a fan duty past 255 is refused.
    EXPECT_TRUE(nucleo::json::a_registro<be::Opciones>(Json::object()));
    // The number 1 is not taken as true: flags must be JSON booleans, or the whole record is
    // refused.
    EXPECT_FALSE(nucleo::json::a_registro<be::Opciones>(Json::parse(R"({"cpu":1})")));
    EXPECT_FALSE(nucleo::json::a_registro<be::Opciones>(Json::parse(R"({"ventiladores":300})")));
}

// Power mode overrides the ticked parts: it turns processor and graphics on and memory off,
// whatever the options say. With power off the same options give back just the memory. The core
// visit follows cpu_hilos even when the processor part is off, and power mode cancels it.
TEST(Opciones, partes_efectivas_y_modo_potencia) {
    be::Opciones o;
    o.ram = true;
    o.potencia = true;
    o.cpu_hilos = "nucleo";
    auto e = be::efectivas(o);
    EXPECT_TRUE(e.cpu && e.gpu && !e.ram && !e.recorrido);
    o.potencia = false;
    e = be::efectivas(o);
    EXPECT_TRUE(!e.cpu && !e.gpu && e.ram && e.recorrido);
    // Minutes are held between 1 and 1440, so 0 still runs for one minute and 5000 becomes a full
    // day.
    EXPECT_EQ(be::minutos_efectivos(0), 1u);
    EXPECT_EQ(be::minutos_efectivos(5000), 1440u);
}

TEST(TablaNucleos, clases_y_procesadores) {
    // Each core is its mask of logical processors, its group and its class. The first two have
    // class 1 and two processors each; the last two have class 0 and one each, so "p" must pick
    // the higher class.
    const std::vector<NucleoFisico> hibrido = {{0b11, 0, 1}, {0b1100, 0, 1}, {0b10000, 0, 0}, {0b100000, 0, 0}};
    EXPECT_EQ(be::tabla_nucleos(hibrido, "p", "todos").size(), 2u);
    EXPECT_EQ(be::tabla_nucleos(hibrido, "e", "todos").front().mascara, 0b10000u);
    EXPECT_EQ(be::tabla_nucleos(hibrido, "todos", "todos").size(), 4u);
    // "hilo" splits each core into one entry per set bit, in rising order: 0b11 gives 0b1 and
    // 0b10, and 0b1100 gives 0b100 and 0b1000. Two cores therefore become four entries.
    const auto hilos = be::tabla_nucleos(hibrido, "p", "hilo");
    ASSERT_EQ(hilos.size(), 4u);
    EXPECT_EQ(hilos[0].mascara, 0b1u);
    EXPECT_EQ(hilos[1].mascara, 0b10u);
    EXPECT_EQ(hilos[3].mascara, 0b1000u);
    // One kind of core: "e" keeps them all.
    const std::vector<NucleoFisico> iguales = {{0b11, 0, 0}, {0b1100, 0, 0}};
    EXPECT_EQ(be::tabla_nucleos(iguales, "e", "todos").size(), 2u);
}

// With memory on, a quarter of the logical processors goes to memory and the rest to the
// processor: 16 splits into 12 and 4. Each side keeps at least one worker, so a single logical
// processor gets two. An explicit count is capped at the logical processors (64 becomes 16) but
// gives nothing up to memory (4 stays 4). Visiting cores one by one needs no fixed processor
// workers, hence 0.
TEST(RepartirHilos, procesador_y_memoria) {
    struct Caso {
        const char* nombre;
        std::uint64_t logicos;
        std::string hilos;
        std::uint64_t n;
        bool ram;
        std::size_t cpu, mem;
    };
    const Caso casos[] = {
        {"16 with memory", 16, "todos", 0, true, 12, 4}, {"2 with memory", 2, "todos", 0, true, 1, 1},
        {"1 with memory", 1, "todos", 0, true, 1, 1},    {"16 without memory", 16, "todos", 0, false, 16, 0},
        {"n 64 on 16", 16, "n", 64, false, 16, 0},        {"n 4 on 16 with memory", 16, "n", 4, true, 4, 4},
        {"visiting with memory", 16, "nucleo", 0, true, 0, 4},
    };
    for (const auto& c : casos) {
        be::Opciones o;
        o.cpu = true;
        o.ram = c.ram;
        o.cpu_hilos = c.hilos;
        o.cpu_n = c.n;
        o.cpu_tipo = "todos";
        const auto r = be::repartir_hilos(o, be::efectivas(o), {}, c.logicos);
        EXPECT_EQ(r.cpu, c.cpu) << c.nombre;
        EXPECT_EQ(r.ram, c.mem) << c.nombre;
        EXPECT_FALSE(r.afinidad) << c.nombre;
    }
    // Performance cores only: their group's union, and its processors as the base.
    be::Opciones o;
    o.cpu = true;
    o.cpu_tipo = "p";
    // Here the pairs are group first and mask second, the reverse of the core table above. The
    // union 0b11 | 0b1100 is 0b1111, four processors, so four workers start instead of sixteen.
    const auto r = be::repartir_hilos(o, be::efectivas(o), {{0, 0b11}, {0, 0b1100}}, 16);
    ASSERT_TRUE(r.afinidad);
    EXPECT_EQ(r.afinidad->mascara, 0b1111u);
    EXPECT_EQ(r.cpu, 4u);
    o.ram_hilos = 32;
    o.ram = true;
    // The memory count asked for, 32, is capped by the machine's 16 logical processors, not by the
    // two processors in the core list.
    EXPECT_EQ(be::repartir_hilos(o, be::efectivas(o), {{0, 0b11}}, 16).ram, 16u);
}

TEST(TamanoMemoria, reserva_parte_y_minimo) {
    // The size is cut to whole megabytes before the percentage is taken: 15.2 GB is 15564 MB, and
    // 85 % of that is 13229.4, so 13229. Taking 85 % of the uncut 15564.8 would give 13230.
    EXPECT_EQ(be::tamano_memoria(15.2f, true, 85), 13229u);
    EXPECT_EQ(be::tamano_memoria(15.2f, false, 50), 7782u);
    // 0.9 GB is 921 MB. Holding back the 768 MB that the 4 GB case below shows (4096 - 3328)
    // leaves 153, which the minimum raises to 256.
    EXPECT_EQ(be::tamano_memoria(0.9f, false, 85), 256u);
    EXPECT_EQ(be::tamano_memoria(-1.0f, true, 85), 256u);
    // NaN compares false with everything and has no defined conversion to an integer, so it must
    // end at the minimum like a negative size.
    EXPECT_EQ(be::tamano_memoria(std::nanf(""), true, 85), 256u);
    EXPECT_EQ(be::tamano_memoria(4.0f, false, 100), 3328u);  // at most 95 %, and the reserve kept
}

TEST(HijosGraficos, cargas_y_argumentos) {
    // The result follows a fixed order, not the caller's, and drops unknown names. When nothing
    // known is left the scene is used, so a graphics test always has at least one child.
    EXPECT_EQ(be::cargas_gpu({"vram", "escena", "x"}), (std::vector<std::string>{"escena", "vram"}));
    EXPECT_EQ(be::cargas_gpu({"x"}), std::vector<std::string>{"escena"});
    EXPECT_EQ(be::cargas_gpu({}), std::vector<std::string>{"escena"});

    be::Opciones o;
    o.gpu_res = "1440p";
    o.gpu_pct = 70;
    o.gpu_vram = 80;
    o.gpu_pantalla_completa = true;
    // The duration handed on is the clamped one: 5000 minutes become 1440, or 86400 s. The child
    // is given 86520 s, so it is still running when the test ends and stops it.
    const std::uint64_t total = 60ull * be::minutos_efectivos(5000);
    EXPECT_EQ(total, 86400u);
    EXPECT_EQ(be::argumentos_gpu("escena", o, false, total),
              (std::vector<std::string>{"--segundos=86520", "--carga=fija:70", "--bench-gpu", "--estres",
                                        "--res=2560x1440", "--pantalla-completa"}));
    // The third argument is power mode. It ignores the 70 % load, the 1440p size and the full
    // screen set above, and asks for 100 % at 3840x2160 in a window.
    EXPECT_EQ(be::argumentos_gpu("escena", o, true, 60),
              (std::vector<std::string>{"--segundos=180", "--carga=fija:100", "--bench-gpu", "--estres",
                                        "--res=3840x2160"}));
    o.gpu_carga = "variable";
    // The two ends are passed to the child as they stand, 90 then 20. The processor plan is
    // different: it puts its pair in order.
    o.gpu_min = 90;
    o.gpu_max = 20;
    o.gpu_res = "1080p";
    o.gpu_pantalla_completa = false;
    EXPECT_EQ(be::argumentos_gpu("escena", o, false, 60),
              (std::vector<std::string>{"--segundos=180", "--carga=variable:90:20", "--bench-gpu", "--estres",
                                        "--res=1920x1080"}));
    o.gpu_carga = "saltos";
    // The video memory child has its own mode and takes its share with --vram. It gets no --res,
    // even though a resolution is set.
    EXPECT_EQ(be::argumentos_gpu("vram", o, false, 300),
              (std::vector<std::string>{"--segundos=420", "--carga=saltos", "--bench-gpu-calculo", "--estres=vram",
                                        "--vram=80"}));
    o.gpu_res = "4k";
    EXPECT_EQ(be::argumentos_gpu("escena", o, false, 60)[4], "--res=3840x2160");
}

TEST(PedidoPlan, carga_tanda_y_potencia) {
    be::Opciones o;
    o.cpu_carga = "variable";
    o.cpu_min = 90;
    o.cpu_max = 20;
    o.cpu_tanda = 1;
    // The reversed pair 90 and 20 is put in order as 20 and 90, and a batch of 1 is raised to the
    // minimum of 5.
    auto p = be::pedido_plan(o, false, {"avx2", "sse2"});
    EXPECT_EQ(p.modo_carga, 1);
    EXPECT_EQ(p.carga_min, 20);
    EXPECT_EQ(p.carga_max, 90);
    EXPECT_EQ(p.tanda, 5u);
    o.cpu_carga = "fija";
    o.cpu_pct = 0;
    // A fixed load travels in carga_min, with a floor of 5, and carga_max stays 0. A percentage of
    // 0 therefore asks for 5.
    p = be::pedido_plan(o, false, {"sse2"});
    EXPECT_EQ(p.modo_carga, 0);
    EXPECT_EQ(p.carga_min, 5);
    EXPECT_EQ(p.carga_max, 0);
    o.cpu_carga = "saltos";
    o.cpu_pct = 60;
    // Jumps go between 0 and the chosen percentage, so here the percentage lands in carga_max
    // instead of carga_min.
    p = be::pedido_plan(o, false, {"sse2"});
    EXPECT_EQ(p.modo_carga, 2);
    EXPECT_EQ(p.carga_min, 0);
    EXPECT_EQ(p.carga_max, 60);
    o.cpu_pruebas = {"primos"};
    o.cpu_grandes = true;
    // Power mode sets aside the chosen test, the large size, the batch and the jumps still set
    // above. It runs the first listed instruction set, avx2, at a fixed 100 with a batch of 20.
    p = be::pedido_plan(o, true, {"avx2", "sse2"});
    EXPECT_EQ(p.nombres, std::vector<std::string>{"avx2"});
    EXPECT_FALSE(p.grande);
    EXPECT_EQ(p.tanda, 20u);
    EXPECT_EQ(p.carga_min, 100);
    EXPECT_EQ(p.carga_max, 0);
}

// ---- whole runs ------------------------------------------------------------------------------

using namespace std::chrono_literals;
namespace pp = plataforma::prueba;

constexpr const char* kFansOk = R"({"ok":true,"error":null,"porcentaje":70,"canales":["pwm1"]})";
constexpr const char* kEstresLinea = R"({"estres":{"seg":1,"fps":59.5,"errores":0}})";

// Runs be::pasar whole, with the clock, the child processes and the service manager replaced. Each
// test scripts the children, fills the options and calls correr; what remains in hijos_ and on
// disk is then checked.
class PasarEstres : public testing::Test {
protected:
    void SetUp() override {
        // The children's launcher is a process-wide setting, so TearDown must clear it or the next
        // test would inherit this one's script.
        plataforma::fijar_hijos(hijos_);
        // Nothing listens on this path until a test starts a service there. Without one, a run has
        // no fan control to use.
        maquina_.variable("KESTRUN_SENSORES_SOCKET", (maquina_.raiz() / "s.sock").string());
        // The test services answer from a thread of this process, so the fake manager has to name
        // this process as the service's.
        maquina_.gestor().pid = static_cast<plataforma::Pid>(::getpid());
        hw_.cpu_modelo = "Procesador de prueba";
        hw_.gpu_modelo = "Gráfica de prueba";
    }
    void TearDown() override { plataforma::fijar_hijos(nullptr); }

    // The run on a thread of its own, the fake clock moved a quarter second at a time.
    nucleo::Resultado<bench::Estres> correr(const be::Opciones& o, const estres_guionado::Paso& paso = nullptr) {
        std::chrono::milliseconds pasado{0};
        return estres_guionado::correr(maquina_.reloj(), *hijos_, estado_.parar,
                                       [&] { return be::pasar(estado_, hw_, o); }, paso, pasado);
    }

    // Members are destroyed in reverse order, so the fake machine and its clock outlive the
    // children and the shared state.
    pp::Maquina maquina_;
    std::shared_ptr<pp::HijosFalsos> hijos_ = std::make_shared<pp::HijosFalsos>();
    bench::Estado estado_;
    hw::Hw hw_;
};

TEST_F(PasarEstres, una_prueba_de_la_grafica_de_principio_a_fin) {
    // The script ends in a hang, so a child never leaves by itself: only the run stopping it can
    // bring vivos() to 0.
    hijos_->guion({pp::linea(kEstresLinea), pp::pausa(30s), pp::linea(kEstresLinea), pp::colgar()});
    be::Opciones o;
    o.gpu = true;
    // Zero minutes is raised to one, which is where the 60 s below come from. The zero percentages
    // are passed to the children unchanged, with no floor.
    o.minutos = 0;
    o.gpu_pct = 0;
    o.gpu_vram = 0;
    o.etiqueta = "  mi prueba  ";
    o.gpu_tipos = {"vram", "escena", "x"};
    const auto r = correr(o);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->fin, "completa");
    EXPECT_EQ(r->segundos, 60u);
    EXPECT_EQ(r->minutos, 1u);
    EXPECT_EQ(r->os, "linux");
    EXPECT_EQ(r->etiqueta, "mi prueba");
    EXPECT_EQ(r->ventiladores, "auto");
    EXPECT_EQ(r->cpu_modelo, "Procesador de prueba");
    EXPECT_FALSE(r->cpu || r->ram);
    ASSERT_TRUE(r->gpu);
    EXPECT_EQ(r->gpu->hecho, 60u);
    // The second that completes the test adds no sample, so 60 s leave 59 points, well under the
    // size at which the curve is thinned.
    EXPECT_EQ(r->curva.size(), 59u);
    EXPECT_EQ(r->gpu_fps_media, 59.5f);
    ASSERT_TRUE(r->opciones);
    // The options copy keeps the label as typed, spaces included, while the result's own label is
    // trimmed.
    EXPECT_EQ(r->opciones->at("etiqueta"), "  mi prueba  ");
    // Two children, the scene first, each given 120 s more than the test; both stopped.
    const auto args = hijos_->argumentos();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], (std::vector<std::string>{"--segundos=180", "--carga=fija:0", "--bench-gpu", "--estres",
                                                 "--res=2560x1440"}));
    EXPECT_EQ(args[1], (std::vector<std::string>{"--segundos=180", "--carga=fija:0", "--bench-gpu-calculo",
                                                 "--estres=vram", "--vram=0"}));
    EXPECT_EQ(hijos_->vivos(), 0);
    // The sample file: its header, a line per sample, then the sensor block.
    const auto csv = be::ruta_csv(r->fecha);
    ASSERT_TRUE(csv);
    const std::string texto = apoyo::leer(*csv);
    EXPECT_TRUE(texto.starts_with(be::kCabeceraCsv));
    // Cuts just after the last sample's newline, so the blank line belongs to the sensor block.
    // The newlines counted are 1 for the header and 59 for the samples.
    const std::string muestras = texto.substr(0, texto.find("\n\n") + 1);
    EXPECT_EQ(std::count(muestras.begin(), muestras.end(), '\n'), 60);
    EXPECT_EQ(texto.substr(muestras.size()), be::csv_sensores(r->sensores));
}

TEST_F(PasarEstres, los_ventiladores_se_sujetan_durante_la_prueba_y_se_devuelven) {
    // The real service over a board whose one fan the board drives itself (mode 5).
    const auto chip = maquina_.raiz() / "arbol/sys/class/hwmon/hwmon0";
    apoyo::escribir(chip / "name", "nct6798\n");
    apoyo::escribir(chip / "fan1_input", "900\n");
    apoyo::escribir(chip / "pwm1", "200\n");
    apoyo::escribir(chip / "pwm1_enable", "5\n");
    apoyo::ServicioSensoresEnHilo servicio(maquina_.raiz() / "s.sock", maquina_.raiz() / "arbol");
    ASSERT_TRUE(servicio.escuchando());
    hijos_->guion({pp::linea(kEstresLinea), pp::colgar()});
    be::Opciones o;
    o.gpu = true;
    o.ventiladores = 50;  // below the run's floor of 70
    std::string modo_durante;
    const auto r = correr(o, [&](std::chrono::milliseconds t) {
        // The clock moves in steps of 250 ms, so exactly 2 s is reached, on the eighth step. The
        // mode has to be read before the stop is requested, because stopping gives the fan back.
        if (t == 2s) {
            modo_durante = apoyo::leer(chip / "pwm1_enable");
            estado_.parar.store(true);
        }
    });
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->fin, "cancelada");
    EXPECT_EQ(r->ventiladores, "70 %");
    EXPECT_EQ(modo_durante, "1\n") << "held by hand";
    // A duty of 70 % would be about 178 on the 0 to 255 scale, so 200 can only be the earlier
    // value written back.
    EXPECT_EQ(apoyo::leer(chip / "pwm1"), "200\n") << "given back as it was";
    EXPECT_EQ(apoyo::leer(chip / "pwm1_enable"), "5\n");
}

TEST_F(PasarEstres, los_ventiladores_y_los_hijos_que_no_arrancan_no_dejan_nada_en_marcha) {
    apoyo::ServicioSensoresFalso servicio(maquina_.raiz() / "s.sock", R"({"ok":false,"error":"sin chip","canales":[]})");
    be::Opciones o;
    o.gpu = true;
    o.ventiladores = 100;
    auto r = correr(o);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Tu placa no deja mover sus ventiladores desde Kestrun");
    // The fans are asked for before any child starts, so a refusal ends the run with nothing to
    // stop.
    EXPECT_EQ(hijos_->arrancados(), 0);
    const auto pedidas = servicio.peticiones();
    EXPECT_NE(std::find(pedidas.begin(), pedidas.end(), "ventiladores poner 100"), pedidas.end());

    // Fans held, then the child cannot start: the fans are given back.
    servicio.responder(kFansOk);
    hijos_->fallar_arranque("No such file or directory");
    r = correr(o);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No such file or directory");
    EXPECT_EQ(servicio.peticiones().back(), "ventiladores volver");
    // Neither failed run may leave a results folder. The data folder is optional, so it is tested
    // before being dereferenced.
    EXPECT_FALSE(nucleo::carpeta_datos() && std::filesystem::exists(*nucleo::carpeta_datos() / "estres"));
}

TEST_F(PasarEstres, potencia_con_memoria_prueba_procesador_y_grafica) {
    hijos_->guion({pp::linea(kEstresLinea), pp::colgar()});
    be::Opciones o;
    o.potencia = true;
    o.ram = true;
    o.minutos = 1;
    const auto r = correr(o, [&](std::chrono::milliseconds t) {
        // 3 s is a whole number of 250 ms steps, so the equality is met once. The child's 180 s
        // still come from the planned minute, not from the early stop.
        if (t == 3s) estado_.parar.store(true);
    });
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->fin, "cancelada");
    EXPECT_TRUE(r->cpu && r->gpu);
    EXPECT_FALSE(r->ram);
    EXPECT_EQ(r->ventiladores, "auto");
    ASSERT_EQ(hijos_->argumentos().size(), 1u);
    EXPECT_EQ(hijos_->argumentos()[0], (std::vector<std::string>{"--segundos=180", "--carga=fija:100", "--bench-gpu",
                                                                 "--estres", "--res=3840x2160"}));
}

}  // namespace prueba_estres_pasar
