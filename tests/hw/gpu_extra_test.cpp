/*
 * Runs the graphics card and sensor readers against made-up machines: a temporary folder laid out
 * like /sys and /proc, shared-memory images, a loopback web server, a fake sensor service and a
 * fake clock. Entorno ties these together and gives a test its own folder, mapping prefix and
 * memory of recent readings. The tests go from plain parsers through single sources to one
 * snapshot that merges them and records which source gave a value. The last group starts this same
 * binary again as a child, because the loader's search path has to be in place before a process
 * begins.
 */
#include "hw/gpu_extra.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "apoyo/servicio_sensores_falso.hpp"
#include "apoyo/servidor_http.hpp"
#include "imagen_hwinfo.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/graficas_sensores.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/servicios_falsos.hpp"

namespace {
namespace tarjetas_gpu {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace gs = plataforma::graficas_sensores;

// ---- fixture machines -----------------------------------------------------------------------

void poner(const fs::path& p, std::string_view t) { apoyo::escribir(p, t); }

// One DRM card with its PCI device folder; `hwmon` files go under its hwmon0.
fs::path tarjeta(const fs::path& raiz, int n, const std::string& pci, const std::string& driver,
                 std::uint64_t vram, std::initializer_list<std::pair<const char*, const char*>> hwmon = {},
                 std::initializer_list<std::pair<const char*, const char*>> dispositivo = {}) {
    const fs::path d = raiz / "sys/class/drm" / ("card" + std::to_string(n)) / "device";
    // PCI_SLOT_NAME is where the bus number comes from: "0000:0a:00.0" is bus 0x0a.
    poner(d / "uevent", "DRIVER=" + driver + "\nPCI_CLASS=30000\nPCI_SLOT_NAME=" + pci + "\n");
    poner(d / "vendor", driver == "amdgpu" ? "0x1002\n" : driver == "nvidia" ? "0x10de\n" : "0x8086\n");
    // A size of 0 leaves the file out altogether, so an integrated card has no memory total
    // instead of a total of 0.
    if (vram) poner(d / "mem_info_vram_total", std::to_string(vram) + "\n");
    // The folder carries the number 3, so a reader has to look for the hwmon folder and cannot
    // count on number 0.
    for (const auto& [k, v] : hwmon) poner(d / "hwmon/hwmon3" / k, v);
    for (const auto& [k, v] : dispositivo) poner(d / k, v);
    // A connector beside the card is not a card.
    fs::create_directories(raiz / "sys/class/drm" / ("card" + std::to_string(n) + "-DP-1"));
    return d;
}

// A complete AMD card in the kernel's units: temperatures in thousandths of a degree, voltage in
// millivolts, power in microwatts, so 210000000 is 210 W. The star marks the clock level in use.
// Tests take the returned device folder and overwrite single files to change one reading.
fs::path amd(const fs::path& raiz, const std::string& potencia_uw = "210000000\n") {
    return tarjeta(raiz, 0, "0000:03:00.0", "amdgpu", 16ull << 30,
                   {{"temp1_input", "61000\n"}, {"temp1_label", "edge\n"}, {"temp2_input", "78000\n"},
                    {"temp2_label", "junction\n"}, {"temp3_input", "84000\n"}, {"temp3_label", "mem\n"},
                    {"fan1_input", "1450\n"}, {"in0_input", "1050\n"}, {"power1_average", potencia_uw.c_str()},
                    {"power1_cap", "300000000\n"}},
                   {{"pp_dpm_sclk", "0: 500Mhz\n1: 2400Mhz *\n2: 2600Mhz\n"},
                    {"pp_dpm_mclk", "0: 96Mhz\n1: 1000Mhz *\n"},
                    {"current_link_speed", "16.0 GT/s PCIe\n"},
                    {"current_link_width", "16\n"},
                    {"gpu_busy_percent", "37\n"},
                    {"mem_info_vram_used", "4294967296\n"}});
}

// Declaration order matters here, since members are initialised in that order: reloj refers to
// what maquina hands out, and origen builds its path from tmp. Moving either one above what it
// uses would read an object that does not exist yet.
struct Entorno {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    nucleo::reloj::Falso& reloj = maquina.reloj();
    // The process id in the mapping prefix keeps test processes that run side by side from
    // publishing over each other's images.
    gpu_extra::Origen origen{tmp.ruta() / "maquina", 1, "kestrun-prueba-" + std::to_string(::getpid()) + "-"};
    // What the sources remember between calls, such as the service's last answer or the web
    // source's silence. A new Entorno starts without it, so no test inherits a wait from another.
    // It is shared because the snapshot's reader takes the pointer.
    std::shared_ptr<gpu_extra::Memoria> memoria = std::make_shared<gpu_extra::Memoria>();
};

// The web source's wait where a test needs its answer: the fake answers over loopback at once, but
// a loaded machine may not run it within the live reading's 400 ms. That bound has its own test.
constexpr auto kEsperaLhmPrueba = std::chrono::milliseconds(120'000);

// ---- the card -------------------------------------------------------------------------------

TEST(GpuTarjeta, luid_y_eleccion_por_memoria) {
    // The low half packs bus, device and function as PCI does: 0xc1 << 8, 0x1f << 3 and 7 together
    // make 0xc1ff. The first argument fills the high half.
    EXPECT_EQ(gpu_extra::luid_de(0, 3, 0, 0), "luid_0x00000000_0x00000300");
    EXPECT_EQ(gpu_extra::luid_de(1, 0xc1, 0x1f, 7), "luid_0x00000001_0x0000c1ff");

    Entorno e;
    const auto& r = e.origen.raiz;
    tarjeta(r, 0, "0000:00:02.0", "i915", 0);
    tarjeta(r, 1, "0000:03:00.0", "amdgpu", 8ull << 30);
    tarjeta(r, 2, "0000:0a:00.0", "amdgpu", 8ull << 30);
    auto a = gpu_extra::adaptador(e.origen);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->bus, 0x0au);  // equal memory: the later card
    EXPECT_EQ(a->luid, "luid_0x00000000_0x00000a00");
    EXPECT_FLOAT_EQ(a->vram_gb, 8.0f);
}

TEST(GpuTarjeta, integrada_sola_sin_memoria_no_se_elige) {
    Entorno e;
    tarjeta(e.origen.raiz, 0, "0000:00:02.0", "i915", 0);
    EXPECT_FALSE(gpu_extra::adaptador(e.origen));
    // Nothing chosen, so no bus: the Intel card is still read for its energy.
    tarjeta(e.origen.raiz, 0, "0000:00:02.0", "i915", 0, {{"energy1_input", "1000000\n"}});
    // One energy reading gives no power yet, but the card still counts as answering, so a result
    // comes back.
    EXPECT_TRUE(gpu_extra::leer_librerias_gpu(e.origen));
    // The call takes no argument: it tells which maker's library the reading above has loaded, so
    // it has to come after that reading.
    EXPECT_EQ(gpu_extra::fabricante_cargado(), gpu_extra::Fabricante::intel);
}

// ---- the maker's readings -------------------------------------------------------------------

TEST(GpuLecturas, niveles_dpm_y_enlace_pcie) {
    struct Dpm {
        const char* texto;
        std::optional<std::uint32_t> mhz;
    };
    // Only the starred line counts, whatever its position. Its unit has to be there, as Mhz or
    // MHz, and a negative clock is refused. Without a star the result is empty; neither the first
    // nor the highest level stands in for it.
    for (const auto& c : std::vector<Dpm>{{"0: 500Mhz\n1: 2400Mhz *\n", 2400},
                                          {"0: 96Mhz *\n1: 1000Mhz\n", 96},
                                          {"0: 500Mhz\n1: 800Mhz\n", std::nullopt},
                                          {"S: 19Mhz *\n", 19},  // the deep-sleep level is a level too
                                          {"0: 800MHz *", 800},
                                          {"1: 800 *\n", std::nullopt},
                                          {"1: -5Mhz *\n", std::nullopt},
                                          {"", std::nullopt}})
        EXPECT_EQ(gpu_extra::nivel_actual_dpm(c.texto), c.mhz) << c.texto;

    struct Pcie {
        std::int64_t velocidad;
        std::optional<std::uint32_t> gen;
    };
    // The number can come on three scales, and its size tells them apart: 0 to 5 is the generation
    // less one (3 gives 4), 25 and 80 are tenths of a GT/s, and 2500 to 64000 are MT/s. A value
    // that fits none of them, such as 6 or 100, gives nothing instead of the nearest generation.
    for (const auto& c : std::vector<Pcie>{{16000, 4}, {3, 4}, {0, 1}, {5, 6}, {2500, 1}, {25, 1}, {80, 3}, {32000, 5},
                                           {64000, 6}, {100, std::nullopt}, {-1, std::nullopt}, {6, std::nullopt}})
        EXPECT_EQ(gpu_extra::generacion_pcie(c.velocidad), c.gen) << c.velocidad;
    // The text is in GT/s and the result in MT/s, the scale generacion_pcie accepts: "16.0 GT/s
    // PCIe" gives 16000, which is generation 4. Zero is refused just like a text without a number.
    struct Enlace {
        const char* texto;
        std::optional<std::int64_t> mts;
    };
    // A speed no link has is refused, not rounded into a number beyond the integer's range.
    for (const auto& c : std::vector<Enlace>{{"16.0 GT/s PCIe", 16000},
                                             {"2.5 GT/s PCIe", 2500},
                                             {"64 GT/s", 64000},
                                             {"Unknown", std::nullopt},
                                             {"0 GT/s", std::nullopt},
                                             {"1e48 GT/s", std::nullopt},
                                             {"1666666666666666666666666666666666666668666666666 GT/s", std::nullopt}})
        EXPECT_EQ(gpu_extra::velocidad_enlace(c.texto), c.mts) << c.texto;
}

// valor gives the median of the samples from the last 3 s, so one spike does not show: 200, 210
// and 400 give 210, where a mean would give 270.
TEST(GpuLecturas, potencia_mediana_de_tres_segundos) {
    gpu_extra::MuestrasPotencia m;
    const auto t0 = nucleo::reloj::Mono::time_point{} + 100s;
    m.anadir(t0, 200);
    m.anadir(t0 + 1s, 210);
    m.anadir(t0 + 2s, 400);
    EXPECT_FLOAT_EQ(*m.valor(t0 + 2s), 210);
    // All four samples are still inside the window; sorted they are 100, 200, 210 and 400, and the
    // middle of 200 and 210 is 205.
    m.anadir(t0 + 2500ms, 100);
    EXPECT_FLOAT_EQ(*m.valor(t0 + 2500ms), 205);  // even count: the two middle ones
    // Only the last stays once the others age out, however old it is.
    EXPECT_FLOAT_EQ(*m.valor(t0 + 60s), 100);
    // Asking for the value is what drops the aged samples. The newest stays although it is 57.5 s
    // old, so a card that was sampled once keeps a value.
    EXPECT_EQ(m.cola.size(), 1u);
}

TEST(GpuLecturas, amdgpu_de_un_arbol_con_reuso_de_300_ms) {
    Entorno e;
    const fs::path d = amd(e.origen.raiz);
    auto l = gpu_extra::leer_librerias_gpu(e.origen);
    ASSERT_TRUE(l);
    EXPECT_EQ(gpu_extra::fabricante_cargado(), gpu_extra::Fabricante::amd);
    EXPECT_EQ(l->temp, 61.0f);
    EXPECT_EQ(l->hotspot, 78.0f);
    EXPECT_EQ(l->vram_temp, 84.0f);
    EXPECT_EQ(l->ventilador, 1450u);
    EXPECT_FLOAT_EQ(*l->voltaje, 1.05f);
    EXPECT_EQ(l->consumo_w, 210.0f);
    EXPECT_EQ(l->mhz, 2400.0f);
    EXPECT_EQ(l->mem_mhz, 1000.0f);
    EXPECT_EQ(l->pcie, (std::pair<std::uint32_t, std::uint32_t>{4, 16}));
    EXPECT_TRUE(l->frenos.empty());

    // The file changes at once, but a reading younger than 300 ms is handed out again: at 100 ms
    // the result is still 61. At exactly 300 ms the card is read anew and gives 70.
    poner(d / "hwmon/hwmon3/temp1_input", "70000\n");
    e.reloj.avanzar(100ms);
    EXPECT_EQ(gpu_extra::leer_librerias_gpu(e.origen)->temp, 61.0f);
    e.reloj.avanzar(200ms);
    EXPECT_EQ(gpu_extra::leer_librerias_gpu(e.origen)->temp, 70.0f);

    // Power samples of the last 3 s: 210, 200 and 400 give 210.
    poner(d / "hwmon/hwmon3/power1_average", "200000000\n");
    e.reloj.avanzar(1s);
    // The result is not needed; the call is made so that the 200 W sample enters the window.
    // Samples are taken only when somebody reads.
    gpu_extra::leer_librerias_gpu(e.origen);
    poner(d / "hwmon/hwmon3/power1_average", "400000000\n");
    e.reloj.avanzar(1s);
    EXPECT_EQ(gpu_extra::leer_librerias_gpu(e.origen)->consumo_w, 210.0f);
}

TEST(GpuLecturas, fuera_de_rango_queda_ausente) {
    Entorno e;
    const fs::path d = amd(e.origen.raiz, "500000\n");  // half a watt: not a sample
    poner(d / "hwmon/hwmon3/temp2_input", "150000\n");
    poner(d / "pp_dpm_sclk", "0: 10000Mhz *\n");
    // The width file still says 16, but a link speed that matches no generation takes the whole
    // pair away, since half of it would say nothing useful. The other bad files cost just their
    // own field, and the temperature stays.
    poner(d / "current_link_speed", "100.0 GT/s PCIe\n");
    auto l = gpu_extra::leer_librerias_gpu(e.origen);
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->consumo_w);
    EXPECT_FALSE(l->hotspot);
    EXPECT_FALSE(l->mhz);
    EXPECT_FALSE(l->pcie);
    EXPECT_EQ(l->temp, 61.0f);
}

// A search that finds no card is remembered, so a card that appears later is not seen until 180 s
// have gone by. The call at 179 s must not start that wait again, or the one a second later would
// still find nothing.
TEST(GpuLecturas, sin_tarjeta_se_busca_otra_vez_tras_180_s) {
    Entorno e;
    EXPECT_FALSE(gpu_extra::leer_librerias_gpu(e.origen));
    amd(e.origen.raiz);
    e.reloj.avanzar(179s);
    EXPECT_FALSE(gpu_extra::leer_librerias_gpu(e.origen));
    EXPECT_EQ(gpu_extra::fabricante_cargado(), gpu_extra::Fabricante::ninguno);
    e.reloj.avanzar(1s);
    EXPECT_TRUE(gpu_extra::leer_librerias_gpu(e.origen));
    // Once loaded it is kept, even when the card stops answering.
    fs::remove(e.origen.raiz / "sys/class/drm/card0/device/hwmon/hwmon3/temp1_input");
    // One second is past the 300 ms reuse, so the empty result below comes from the card itself.
    // With its first temperature gone this card gives no reading at all, although the fan and
    // power files are still there.
    e.reloj.avanzar(1s);
    EXPECT_FALSE(gpu_extra::leer_librerias_gpu(e.origen));
    EXPECT_EQ(gpu_extra::fabricante_cargado(), gpu_extra::Fabricante::amd);
}

TEST(GpuLecturas, energia_intel_por_diferencias) {
    struct Paso {
        double julios, segundos;
        std::optional<float> potencia;
    };
    // Each step also moves the reference, even when the power is left as it was. The fourth step
    // shows it: 145 - 131 is 14 J in 0.07 s, so 200 W, while counting from the second step would
    // give 150 W. After the counter goes back to 10, the next difference is 10990 J in 0.5 s, the
    // 21980 W that is refused, and from there 50 J in 0.1 s gives 500 W.
    const std::vector<Paso> pasos{{100, 10.0, std::nullopt},  // no reference yet
                                  {130, 10.1, 300.0f},        // 30 J in 0.1 s
                                  {131, 10.13, 300.0f},       // within 50 ms: kept, but becomes the reference
                                  {145, 10.2, 200.0f},        // 14 J in 0.07 s
                                  {10, 10.4, 200.0f},         // the counter went back: not updated
                                  {11000, 10.9, 200.0f},      // 21980 W: implausible
                                  {11050, 11.0, 500.0f}};
    gpu_extra::PotenciaPorEnergia p;
    for (const auto& s : pasos) {
        p.anadir(s.julios, s.segundos);
        EXPECT_EQ(p.ultima, s.potencia) << s.segundos;
    }

    Entorno e;
    const fs::path d = tarjeta(e.origen.raiz, 0, "0000:00:02.0", "i915", 0, {{"energy1_input", "5000000\n"}});
    // The arrow relies on a reading being there; only its power is missing, because a single
    // counter value has nothing to be compared with.
    EXPECT_FALSE(gpu_extra::leer_librerias_gpu(e.origen)->consumo_w);
    poner(d / "hwmon/hwmon3/energy1_input", "9500000\n");  // 4.5 J in 0.5 s
    // Half a second is past the 300 ms reuse, so the counter file is read again. It counts
    // microjoules: 9500000 - 5000000 is 4.5 J, and over 0.5 s that is 9 W.
    e.reloj.avanzar(500ms);
    EXPECT_EQ(gpu_extra::leer_librerias_gpu(e.origen)->consumo_w, 9.0f);
}

TEST(GpuLecturas, nvidia_frenos_y_temperaturas) {
    // Bit 0x4 gives "consumo", 0x20 and 0x40 both give "calor", and 0x80 gives "hardware". Bit 0x1
    // is no brake, so it alone leaves the list empty.
    EXPECT_EQ(gpu_extra::frenos_nvidia(0x44), (std::vector<std::string>{"consumo", "calor"}));
    EXPECT_EQ(gpu_extra::frenos_nvidia(0x80 | 0x20 | 0x4), (std::vector<std::string>{"consumo", "calor", "hardware"}));
    EXPECT_TRUE(gpu_extra::frenos_nvidia(0x1).empty());
    // The raw number counts 256ths of a degree: 17408 / 256 is 68, and 17472 / 256 is 68.25, which
    // is rounded to one decimal as 68.3. Zero, negative values and 150 degrees are taken as no
    // reading.
    EXPECT_EQ(gpu_extra::temp_256(17408), 68.0f);
    EXPECT_EQ(gpu_extra::temp_256(17472), 68.3f);
    EXPECT_FALSE(gpu_extra::temp_256(0));
    EXPECT_FALSE(gpu_extra::temp_256(150 * 256));
    EXPECT_FALSE(gpu_extra::temp_256(-256));
}

// ---- the sensor service's reading -----------------------------------------------------------

using Servicio = apoyo::ServicioSensoresFalso;

TEST(GpuSensores, una_peticion_cada_0_9_s_y_olvidar_tras_instalar) {
    Entorno e;
    const fs::path socket = e.tmp / "s.sock";
    e.maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    // The fake service answers from inside this process, so the pid that the service manager
    // reports is set to our own.
    e.maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    Servicio s(socket, R"({"version":17,"cpu":{"marca":"AMD","temp":55}})");
    ASSERT_TRUE(gpu_extra::datos_sensores(*e.memoria));
    e.reloj.avanzar(500ms);
    EXPECT_EQ(gpu_extra::datos_sensores(*e.memoria)->cpu->temp, 55.0f);
    EXPECT_EQ(s.cuantas.load(), 1);
    // 500 ms and 400 ms make exactly 0.9 s, the age at which the kept answer stops being used.
    // Until then calls are served from memoria and the service's count stays at 1.
    e.reloj.avanzar(400ms);
    gpu_extra::datos_sensores(*e.memoria);
    EXPECT_EQ(s.cuantas.load(), 2);
    // Dropping the kept answer makes the next call ask at once, without moving the clock.
    gpu_extra::olvidar_datos_sensores(*e.memoria);
    gpu_extra::datos_sensores(*e.memoria);
    EXPECT_EQ(s.cuantas.load(), 3);
}

TEST(GpuSensores, un_fallo_tambien_se_guarda_0_9_s) {
    Entorno e;
    e.maquina.variable("KESTRUN_SENSORES_SOCKET", (e.tmp / "nadie.sock").string());
    EXPECT_FALSE(gpu_extra::datos_sensores(*e.memoria));
    const fs::path socket = e.tmp / "nadie.sock";
    e.maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    // The service now listens on the very path that failed before. The first call had no service
    // to reach and that failure is kept, so at 800 ms nothing is even asked, which the count of 0
    // shows. At 900 ms the next call gets through.
    Servicio s(socket, R"({"version":17})");
    e.reloj.avanzar(800ms);
    EXPECT_FALSE(gpu_extra::datos_sensores(*e.memoria));
    EXPECT_EQ(s.cuantas.load(), 0);
    e.reloj.avanzar(100ms);
    EXPECT_TRUE(gpu_extra::datos_sensores(*e.memoria));
}

TEST(GpuSensores, registro_del_servicio) {
    // Fills a record with an empty processor and board, lets the case change it and converts it.
    // Both parts are created first because the cases write straight through d.cpu and d.placa,
    // which must hold a value by then.
    auto datos = [](auto f) {
        sensores::Datos d;
        d.cpu = sensores::Cpu{};
        d.placa = sensores::Placa{};
        f(d);
        return gpu_extra::fuente_sensores(d);
    };
    EXPECT_FALSE(datos([](sensores::Datos& d) {
        d.cpu->temp = 50;
        // A blocked service gives no record at all, even with a good temperature beside the mark.
        d.bloqueado = "anticheat";
    }));
    EXPECT_FALSE(datos([](sensores::Datos&) {}));  // nothing to give
    auto f = datos([](sensores::Datos& d) {
        d.cpu->temps = {55, 61};
        // The fastest believable core gives the clock: 8000 is refused as out of range and 0 as
        // missing, which leaves 4700.
        d.cpu->nucleos = {{{}, 8000, {}}, {{}, 4700, {}}, {{}, 0, {}}};
        // Limits turn into a percentage of their maximum: 88 of 142 is 61.97. The next one has a
        // maximum of 0, so it is left out instead of being divided by zero.
        d.cpu->ppt = sensores::Limite{88, 142};
        d.cpu->tdc = sensores::Limite{50, 0};
        d.cpu->vid = 1.2f;
        d.cpu->vrm_temp = 70;
        d.cpu->fclk = 0;
        d.ram_temps = {40, 44};
        d.placa->voltajes = {{"Vcore", 1.3f}};
        d.placa->ventiladores = {{"Sistema", 800}, {"CPU", 1200}, {"Bomba", 2400}, {"CPU", 1}};
        d.placa->temps = {{"Chipset", 51}, {"Sistema", 33}};
    });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->nombre, "vornelle-sensores");
    EXPECT_EQ(f->cpu_temp, 61.0f);
    EXPECT_EQ(f->cpu_mhz, 4700.0f);
    EXPECT_NEAR(*f->cpu_ppt, 61.97f, 0.01f);
    EXPECT_FALSE(f->cpu_tdc);
    EXPECT_EQ(f->cpu_vcore, 1.2f);  // the processor's VID before the board's Vcore
    EXPECT_EQ(f->placa_vrm, 70.0f);
    EXPECT_EQ(f->placa_chipset, 51.0f);
    EXPECT_EQ(f->placa_sistema, 33.0f);
    EXPECT_EQ(f->cpu_ventilador, 1200.0f);
    EXPECT_EQ(f->placa_bomba, 2400.0f);
    EXPECT_EQ(f->ram_temp, 44.0f);
    EXPECT_FALSE(f->cpu_fclk);
    EXPECT_FALSE(f->gpu_temp);
}

// ---- the hardware monitor's web source ------------------------------------------------------

TEST(GpuLhm, textos_de_valor) {
    struct Caso {
        const char* texto;
        std::optional<float> valor;
    };
    // When both separators appear, the last is the decimal one and the other groups thousands, so
    // "1.234,5" and "1,234.5" both give 1234.5. A lone comma is decimal too. The number must begin
    // at the first character and be a whole one: a leading space or "1-2" gives nothing.
    for (const auto& c : std::vector<Caso>{{"1.234,5 W", 1234.5f},
                                           {"1,234.5 W", 1234.5f},
                                           {"45,0 °C", 45.0f},
                                           {"45", 45.0f},
                                           {"-3.5 V", -3.5f},
                                           {" 45 °C", std::nullopt},
                                           {"", std::nullopt},
                                           {"°C", std::nullopt},
                                           {"1-2", std::nullopt}})
        EXPECT_EQ(gpu_extra::valor_lhm(c.texto), c.valor) << c.texto;
}

// One sensor node as the web source serves it. An empty crudo leaves RawValue out, which makes the
// reader fall back on the text in Value. Nothing is escaped, so arguments must not contain quotes
// or backslashes.
std::string nodo(const std::string& id, const std::string& tipo, const std::string& texto, const std::string& valor,
                 const std::string& crudo = "") {
    std::string r = R"({"SensorId":")" + id + R"(","Type":")" + tipo + R"(","Text":")" + texto + R"(","Value":")" +
                    valor + "\"";
    if (!crudo.empty()) r += R"(,"RawValue":")" + crudo + "\"";
    return r + R"(,"Children":[]})";
}

// Puts the nodes two levels down, under parents without a sensor of their own, so a reader has to
// walk the Children to find them.
std::string arbol(const std::vector<std::string>& nodos) {
    std::string hijos;
    for (const auto& n : nodos) hijos += (hijos.empty() ? "" : ",") + n;
    return R"({"Text":"Sensor","Children":[{"Text":"PC","Children":[)" + hijos + "]}]}";
}

TEST(GpuLhm, arbol_servido_por_bucle_local) {
    Entorno e;
    apoyo::ServidorHttp s;
    e.origen.puerto_lhm = s.puerto();
    e.origen.espera_lhm = kEsperaLhmPrueba;
    s.responder("GET", "/data.json", 200,
                arbol({nodo("/amdcpu/0/temperature/2", "Temperature", "Core (Tctl/Tdie)", "71,0 °C", "72.5"),
                       nodo("/amdcpu/0/power/0", "Power", "Package", "1.234,5 W"),
                       nodo("/gpu-nvidia/0/smalldata/2", "SmallData", "GPU Memory Total", "8192 MB"),
                       nodo("/gpu-nvidia/0/temperature/0", "Temperature", "GPU Core", "60 °C"),
                       nodo("/gpu-amd/1/smalldata/2", "SmallData", "GPU Memory Total", "16384 MB"),
                       nodo("/gpu-amd/1/temperature/0", "Temperature", "gpu core", "65 °C"),
                       nodo("/gpu-amd/1/fan/0", "Fan", "GPU Fan", "1500 RPM"),
                       nodo("/gpu-amd/1/clock/0", "Clock", "GPU Core", "2400 MHz"),
                       nodo("/memory/dimm/0/temperature/0", "Temperature", "DIMM", "41 °C"),
                       nodo("/memory/dimm/1/temperature/0", "Temperature", "DIMM", "43 °C"),
                       nodo("/memory/dimm/1/temperature/1", "Temperature", "DIMM", "90 °C")}));
    auto f = gpu_extra::leer_lhm(*e.memoria, e.origen);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->nombre, "LibreHardwareMonitor");
    EXPECT_EQ(f->cpu_temp, 72.5f);  // RawValue over Value
    EXPECT_EQ(f->cpu_consumo_w, 1234.5f);
    // The memory total picks the card, 16384 MB against 8192, and the temperature, fan and clock
    // then come from that one. Its label "gpu core" is in lower case and still matches.
    EXPECT_EQ(f->gpu_temp, 65.0f);  // the card with more memory
    EXPECT_EQ(f->gpu_ventilador, 1500.0f);
    EXPECT_EQ(f->gpu_mhz, 2400.0f);
    // The warmer of the two modules, 41 and 43. The 90 is the second temperature of a module and
    // is left out.
    EXPECT_EQ(f->ram_temp, 43.0f);
    EXPECT_EQ(s.peticiones().front().objetivo, "/data.json");

    s.responder("GET", "/data.json", 200, arbol({nodo("/intelcpu/0/temperature/0", "Temperature", "CPU Package", "50")}));
    // The clock has not moved since the last call, yet the new answer arrives: a good answer is
    // not reused here, unlike the sensor service's.
    f = gpu_extra::leer_lhm(*e.memoria, e.origen);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->cpu_temp, 50.0f);
    EXPECT_FALSE(f->gpu_temp);

    // No usable sensor: no record, and no silence either.
    s.responder("GET", "/data.json", 200, R"({"Children":[{"SensorId":"/x","Type":"Load","Value":"n/a"}]})");
    EXPECT_FALSE(gpu_extra::leer_lhm(*e.memoria, e.origen));
    s.responder("GET", "/data.json", 200, arbol({nodo("/intelcpu/0/power/0", "Power", "Package", "20 W")}));
    EXPECT_TRUE(gpu_extra::leer_lhm(*e.memoria, e.origen));
}

TEST(GpuLhm, fallos_callan_la_fuente_15_s) {
    struct Caso {
        const char* que;
        apoyo::RespuestaFalsa respuesta;
    };
    // Each case must fail for its own reason. The long body is valid JSON, an empty array padded
    // with kMaximoLhm spaces and so two bytes over the limit; its size is the only ground for
    // refusing it.
    const std::vector<Caso> casos{
        {"slower than 400 ms", {200, {}, arbol({nodo("/amdcpu/0/power/0", "Power", "Package", "20 W")}), 600ms}},
        {"not JSON", {200, {}, "<html>"}},
        {"over 4 MiB", {200, {}, "[" + std::string(gpu_extra::kMaximoLhm, ' ') + "]"}},
        {"an error status", {500, {}, "{}"}},
    };
    for (const auto& c : casos) {
        // Made anew for each case, because the silence after a failure is kept in memoria and
        // would spill over into the next one.
        Entorno e;
        apoyo::ServidorHttp s;
        e.origen.puerto_lhm = s.puerto();
        // The slow answer meets the live reading's own bound; the others fail however long it is.
        if (c.respuesta.demora == 0ms) e.origen.espera_lhm = kEsperaLhmPrueba;
        s.ruta("GET", "/data.json", [&](const apoyo::PeticionRecibida&) { return c.respuesta; });
        EXPECT_FALSE(gpu_extra::leer_lhm(*e.memoria, e.origen)) << c.que;
        // From here on the server is healthy, so the refusal at 14 s can only come from the
        // silence. The unchanged request count confirms that the server was not asked.
        s.responder("GET", "/data.json", 200, arbol({nodo("/amdcpu/0/power/0", "Power", "Package", "20 W")}));
        const auto antes = s.cuantas();
        e.reloj.avanzar(14s);
        EXPECT_FALSE(gpu_extra::leer_lhm(*e.memoria, e.origen)) << c.que;
        EXPECT_EQ(s.cuantas(), antes) << c.que;
        e.reloj.avanzar(1s);
        // The slow case still has the short bound at this point; it is widened so that a loaded
        // machine cannot spoil the good answer.
        e.origen.espera_lhm = kEsperaLhmPrueba;
        EXPECT_TRUE(gpu_extra::leer_lhm(*e.memoria, e.origen)) << c.que;
    }
}

// ---- shared-memory images -------------------------------------------------------------------

struct EntradaMahm {
    const char* nombre;
    const char* unidades;
    float valor;
    std::uint32_t gpu;
};
// Builds an image byte by byte: a 32-byte header with the signature, then at 8, 12 and 16 the
// offset of the first entry, the number of entries and the size of one. Entry i starts at 32 + i *
// paso, so with the default size the second is at 1356. Inside an entry the name is at 0, the
// units at 260 and the value at 1300.
std::string mahm(const std::vector<EntradaMahm>& entradas, std::uint32_t paso = 1324) {
    std::string b(32, '\0');
    texto_en(b, 0, "MAHM");
    en<std::uint32_t>(b, 8, 32);
    en<std::uint32_t>(b, 12, static_cast<std::uint32_t>(entradas.size()));
    en<std::uint32_t>(b, 16, paso);
    b.resize(32 + entradas.size() * paso);
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        const std::size_t base = 32 + i * paso;
        texto_en(b, base, entradas[i].nombre);
        texto_en(b, base + 260, entradas[i].unidades);
        en<float>(b, base + 1300, entradas[i].valor);
        // The card index takes the four bytes from 1316 on, so only entries of at least 1320 bytes
        // have room for it. Written into a shorter one it would land in the next entry or past the
        // end of the string.
        if (paso >= 1320) en<std::uint32_t>(b, base + 1316, entradas[i].gpu);
    }
    return b;
}

TEST(GpuMapeos, afterburner_publicado) {
    Entorno e;
    Publicado p(e.origen.prefijo_mapeos + "MAHMSharedMemory",
                mahm({{"CPU temperature", "\xB0" "C", 66, 0},
                      {"GPU temperature", "\xB0" "C", 3.4e38f, 0},
                      {"GPU temperature", "\xB0" "C", 58, 1},
                      {"GPU temperature", "\xB0" "C", 57, 0},
                      {"power", "W", 99, 0},
                      {"Power", "%", 40, 0},
                      {"Power", "W", 180, 0},
                      {"Core clock", "MHz", 1900, 0},
                      {"Framerate", "FPS", 0, 0},
                      {"Framerate", "FPS", 144, 0},
                      {"Frametime", "ms", 6.9f, 0}}));
    auto f = gpu_extra::leer_afterburner(e.origen);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->nombre, "MSI Afterburner");
    EXPECT_EQ(f->cpu_temp, 66.0f);
    EXPECT_EQ(f->gpu_temp, 57.0f);  // card 0's real value; the missing mark is skipped
    // The name is compared with its capitals and the unit must be watts, so neither "power" at 99
    // nor the 40 % entry is taken.
    EXPECT_EQ(f->gpu_consumo_w, 180.0f);
    EXPECT_EQ(f->gpu_mhz, 1900.0f);
    EXPECT_FALSE(f->fps);  // only the first "Framerate" counts, and it is 0
    EXPECT_FLOAT_EQ(*f->frametime_ms, 6.9f);
}

TEST(GpuMapeos, afterburner_cabeceras_que_no_valen) {
    // Starts from an image that is valid, applies one change and parses the bytes, so a refusal
    // can be put down to that change.
    auto con = [](auto cambiar) {
        std::string b = mahm({{"GPU temperature", "C", 50, 0}});
        cambiar(b);
        return gpu_extra::afterburner_de({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()});
    };
    // The untouched image has to parse, or the refusals below would prove nothing.
    EXPECT_TRUE(con([](std::string&) {}));
    EXPECT_TRUE(con([](std::string& b) {
        // An entry size without the card index: card 0 for all.
        b = mahm({{"GPU temperature", "C", 50, 3}}, 1316);
    }));
    EXPECT_FALSE(con([](std::string& b) { b[0] = 'X'; }));
    // The header field at 16 ends at byte 20, so 19 bytes are one too few to read it.
    EXPECT_FALSE(con([](std::string& b) { b.resize(19); }));
    EXPECT_FALSE(con([](std::string& b) { en<std::uint32_t>(b, 12, 2); }));        // past the end
    // The sum has to be made in more than 32 bits: 0xFFFFFFF0 + 1324 would wrap round to 1308,
    // which is inside the 1356 bytes of this image and would pass the check.
    EXPECT_FALSE(con([](std::string& b) { en<std::uint32_t>(b, 8, 0xFFFFFFF0u); }));  // offset past the end
    EXPECT_FALSE(con([](std::string& b) { en<std::uint32_t>(b, 12, 2001); }));
    // One byte less than the 1316 accepted above, so this pins the smallest entry size.
    EXPECT_FALSE(con([](std::string& b) { en<std::uint32_t>(b, 16, 1315); }));
    Entorno e;
    EXPECT_FALSE(gpu_extra::leer_afterburner(e.origen));  // nothing published
}

TEST(GpuMapeos, hwinfo_publicado) {
    Entorno e;
    const std::int64_t ahora = nucleo::reloj::segundos_utc();
    Publicado p(e.origen.prefijo_mapeos + "HWiNFO_SENS_SM2",
                hwis(ahora - 2,
                     {{"CPU [#0]: AMD Ryzen 7", ""}, {"GPU [#0]: AMD Radeon", ""}, {"dGPU [#1]: NVIDIA", "Mi tarjeta"},
                      {"DIMM Temperature Sensor", ""}},
                     {{1, 0, "CPU Package", "", 62},
                      {1, 0, "CPU (Tctl/Tdie)", "", 70},
                      {5, 0, "CPU Package Power", "", NAN},
                      {5, 0, "CPU PPT", "", 88},
                      {1, 1, "GPU Temperature", "", 45},
                      {1, 2, "GPU Temperature", "N\xFA" "cleo", 67},
                      {5, 2, "GPU Power", "", 250},
                      {1, 3, "DIMM[0] Temperature", "", 39},
                      {1, 3, "DIMM[1] Temperature", "", 41},
                      {1, 9, "huérfana", "", 1}}));
    auto l = gpu_extra::leer_hwinfo(e.origen);
    ASSERT_TRUE(l);
    // Ten readings went in and ten come out: the one that points to sensor 9 of four is kept
    // without a sensor name instead of being dropped.
    ASSERT_EQ(l->size(), 10u);
    EXPECT_EQ((*l)[5].sensor, "Mi tarjeta");
    // The user's label wins over the default one, and its single byte 0xFA comes out as a UTF-8
    // "ú".
    EXPECT_EQ((*l)[5].etiqueta, "Núcleo");
    EXPECT_EQ((*l)[9].sensor, "");  // its sensor index is out of range
    auto f = gpu_extra::resumen_hwinfo(*l);
    EXPECT_EQ(f.nombre, "HWiNFO");
    EXPECT_EQ(f.gpu_temp, 45.0f);  // the user renamed the discrete card's sensor: only "GPU [" is left
    EXPECT_EQ(f.cpu_temp, 70.0f);
    EXPECT_EQ(f.cpu_consumo_w, 88.0f);  // a non-finite value is skipped
    // The warmest module, here 41 against 39.
    EXPECT_EQ(f.ram_temp, 41.0f);

    // With the default sensor names the discrete card wins, found through its default label.
    auto lecturas = *l;
    lecturas[4].sensor = "GPU [#0]: AMD Radeon";
    for (auto& x : lecturas)
        if (x.sensor == "Mi tarjeta") x.sensor = "dGPU [#1]: NVIDIA";
    f = gpu_extra::resumen_hwinfo(lecturas);
    // This reading's label was changed by the user, so it could not be found by what is shown; the
    // default label kept beside it still says "GPU Temperature".
    EXPECT_EQ(f.gpu_temp, 67.0f);
    EXPECT_EQ(f.gpu_consumo_w, 250.0f);
}

TEST(GpuMapeos, hwinfo_que_no_vale) {
    // A fixed time, handed to the parser as the present, makes the age of an image exact.
    const std::int64_t ahora = 1'750'000'000;
    auto con = [&](std::int64_t sondeo, auto cambiar) {
        std::string b = hwis(sondeo, {{"CPU [#0]", ""}}, {{1, 0, "CPU Package", "", 50}});
        cambiar(b);
        return gpu_extra::hwinfo_de({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()}, ahora);
    };
    auto nada = [](std::string&) {};
    EXPECT_TRUE(con(ahora - 30, nada));
    EXPECT_FALSE(con(ahora - 40, nada));  // stopped 40 s ago, memory still mapped
    // A poll time of 0 means no time was given, so the image is not judged by its age.
    EXPECT_TRUE(con(0, nada));
    // The last header field is read at 40 and ends at 44, so 43 bytes are one short.
    EXPECT_FALSE(con(ahora, [](std::string& b) { b.resize(43); }));
    EXPECT_FALSE(con(ahora, [](std::string& b) { b[3] = 's'; }));
    // The fields changed from here on are the size and count of the sensor entries at 24 and 28,
    // and the start, size and count of the readings at 32, 36 and 40. Each change either points
    // past the end, breaks a limit on the count, or makes an entry too small for what is read from
    // it.
    EXPECT_FALSE(con(ahora, [](std::string& b) { en<std::uint32_t>(b, 40, 2); }));
    EXPECT_FALSE(con(ahora, [](std::string& b) { en<std::uint32_t>(b, 32, 0xFFFFFF00u); }));
    EXPECT_FALSE(con(ahora, [](std::string& b) { en<std::uint32_t>(b, 24, 0x80000000u); }));
    EXPECT_FALSE(con(ahora, [](std::string& b) { en<std::uint32_t>(b, 36, 315); }));
    EXPECT_FALSE(con(ahora, [](std::string& b) { en<std::uint32_t>(b, 28, 1001); }));
    EXPECT_FALSE(con(ahora, [](std::string& b) { en<std::uint32_t>(b, 40, 20001); }));
    EXPECT_FALSE(con(ahora, [](std::string& b) { en<std::uint32_t>(b, 24, 263); }));
}

// ---- the live snapshot ----------------------------------------------------------------------

TEST(GpuInstantanea, poner_si_falta_y_reloj_del_procesador) {
    std::map<std::string, std::string> m;
    std::optional<float> f;
    // An absent value writes neither the field nor its source. The first real one fills both, and
    // later ones change nothing, so the order of the calls is the order of precedence.
    gpu_extra::poner_si_falta(f, std::nullopt, "gpu_temp", "A", m);
    EXPECT_FALSE(f);
    gpu_extra::poner_si_falta(f, 50.0f, "gpu_temp", "A", m);
    gpu_extra::poner_si_falta(f, 60.0f, "gpu_temp", "B", m);
    EXPECT_EQ(f, 50.0f);
    EXPECT_EQ(m["gpu_temp"], "A");
    std::optional<std::uint32_t> w;
    gpu_extra::poner_si_falta(w, -5.0f, "a", "A", m);
    // Out-of-range values are clamped to 0 and 4294967295 before the conversion, which C++ leaves
    // undefined for a float that does not fit. The fraction is rounded: 1499.5 gives 1500.
    EXPECT_EQ(w, 0u);
    w.reset();
    gpu_extra::poner_si_falta(w, 1e12f, "a", "A", m);
    EXPECT_EQ(w, 4294967295u);
    w.reset();
    gpu_extra::poner_si_falta(w, 1499.5f, "a", "A", m);
    EXPECT_EQ(w, 1500u);

    // The processor clock breaks the rule that the first value stays: the 3000 already there gives
    // way to the first source whose clock does not round to 0, here 4650.4. The temperature
    // follows the rule, so 60 stays and 70 is ignored. A source is listed among the programs even
    // if its clock was of no use.
    gpu_extra::LecturaHud h;
    h.cpu_mhz = 3000;  // from the counters
    gpu_extra::LecturaFuente cero, uno, dos;
    cero.nombre = "Cero";
    uno.nombre = "Uno";
    dos.nombre = "Dos";
    cero.cpu_mhz = 0.4f;  // rounds to 0: ignored
    uno.cpu_mhz = 4650.4f;
    dos.cpu_mhz = 5000;
    dos.cpu_temp = 70;
    uno.cpu_temp = 60;
    gpu_extra::fundir_fuentes(h, {cero, uno, dos});
    EXPECT_EQ(h.cpu_mhz, 4650u);
    EXPECT_EQ(h.fuentes["cpu_mhz"], "Uno");
    EXPECT_EQ(h.cpu_temp, 60.0f);
    EXPECT_EQ(h.programas, (std::vector<std::string>{"Cero", "Uno", "Dos"}));
}

TEST(GpuInstantanea, grupos_de_motores) {
    using Items = std::vector<std::pair<std::string, double>>;
    const std::string a = "luid_0x00000000_0x00000300", b = "luid_0x00000000_0x00000a00";
    // Use is added up per card and engine type, and the busiest sum wins. Card a has 30 + 25 = 55
    // for 3D and 70 for Copy, so 70. With both cards the 90 of card b wins; adding 3D across cards
    // would have passed 100.
    const Items items{{"pid_1_" + a + "_phys_0_eng_0_engtype_3D", 30},
                      {"pid_2_" + a + "_phys_0_eng_0_engtype_3D", 25},
                      {"pid_1_" + a + "_phys_0_eng_1_engtype_Copy", 70},
                      {"pid_1_" + b + "_phys_0_eng_0_engtype_3D", 90}};
    EXPECT_EQ(gpu_extra::filtrar_luid(items, a).size(), 3u);
    EXPECT_EQ(gpu_extra::uso_por_grupos(gpu_extra::filtrar_luid(items, a)), 70.0);
    EXPECT_EQ(gpu_extra::uso_por_grupos(items), 90.0);
    EXPECT_EQ(gpu_extra::uso_por_grupos(Items{{"x", 80}, {"y", 60}}), 80.0);  // no engine type: the whole name
    // The engine number does not split a group: 80 and 60 are one 3D sum of 140, held at 100.
    EXPECT_EQ(gpu_extra::uso_por_grupos(Items{{a + "_phys_0_eng_0_engtype_3D", 80}, {a + "_phys_0_eng_1_engtype_3D", 60}}),
              100.0);
    // No items give no value, which differs from a card at 0 %.
    EXPECT_FALSE(gpu_extra::uso_por_grupos({}));
    EXPECT_TRUE(gpu_extra::filtrar_luid(items, "luid_0x00000000_0x00000b00").empty());
}

TEST(GpuInstantanea, una_lectura_con_todas_las_fuentes) {
    Entorno e;
    const auto& r = e.origen.raiz;
    amd(r);
    poner(r / "proc/stat", "cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 1 2 3 4\n");
    // Memory in use is the total less MemAvailable: 33554432 - 25165824 is 8388608 kB, so 8 GB.
    // The tiny MemFree would show at once if it were used instead.
    poner(r / "proc/meminfo", "MemTotal:       33554432 kB\nMemFree:  1 kB\nMemAvailable:   25165824 kB\n");
    poner(r / "sys/devices/system/cpu/cpu0/cpufreq/base_frequency", "3600000\n");
    poner(r / "sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "4000000\n");
    poner(r / "sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "4400000\n");
    const std::int64_t ahora = nucleo::reloj::segundos_utc();
    Publicado hwinfo(e.origen.prefijo_mapeos + "HWiNFO_SENS_SM2",
                     hwis(ahora, {{"CPU [#0]: AMD", ""}, {"dGPU [#0]: AMD", ""}},
                          {{1, 0, "CPU (Tctl/Tdie)", "", 71}, {1, 1, "GPU Hot Spot Temperature", "", 80}}));
    apoyo::ServidorHttp s;
    e.origen.puerto_lhm = s.puerto();
    e.origen.espera_lhm = kEsperaLhmPrueba;
    s.responder("GET", "/data.json", 200,
                arbol({nodo("/amdcpu/0/temperature/0", "Temperature", "Core (Tctl/Tdie)", "99"),
                       nodo("/amdcpu/0/power/0", "Power", "Package", "95,5 W")}));
    Publicado ab(e.origen.prefijo_mapeos + "MAHMSharedMemory", mahm({{"Framerate", "FPS", 120, 0}}));
    // The sensor service gives no processor temperature here, so HWiNFO's still shows behind it.
    const fs::path socket = e.tmp / "s.sock";
    e.maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    e.maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    Servicio servicio(socket, R"({"version":17,"cpu":{"marca":"AMD","nucleos":[{"mhz":4700},{"mhz":4650}]},)"
                              R"("ram_temps":[41,44],"placa":{"chip":"nct6799","temps":[{"nombre":"VRM","valor":58}],)"
                              R"("voltajes":[],"ventiladores":[{"nombre":"CPU","valor":1200}]}})");

    // Opening the reader takes the first processor counters, and use is measured from there to the
    // next reading. The new counters must therefore be written between the two calls. The total
    // goes from 1000 to 1300, while the idle and waiting share goes from 800 to 900.
    auto l = gpu_extra::abrir_lector(e.memoria, e.origen);
    ASSERT_TRUE(l.adaptador);
    EXPECT_EQ(l.mhz_base, 3600.0f);
    poner(r / "proc/stat", "cpu  250 0 150 800 100 0 0 0 0 0\n");  // 200 busy of 300
    auto h = gpu_extra::leer_metricas(l);

    EXPECT_NEAR(*h.cpu_uso, 66.67f, 0.01f);
    EXPECT_EQ(h.cpu_mhz, 4700u);  // the service's fastest core beats the counters' estimate of 4200
    EXPECT_EQ(h.ram_temp, 44.0f);
    EXPECT_EQ(h.placa_vrm, 58.0f);
    EXPECT_EQ(h.cpu_ventilador, 1200u);
    EXPECT_EQ(h.gpu_uso, 37.0f);
    EXPECT_EQ(h.vram_gb, 4.0f);
    EXPECT_EQ(h.vram_total_gb, 16.0f);
    EXPECT_EQ(h.gpu_temp, 61.0f);
    EXPECT_EQ(h.gpu_ventilador, 1450u);
    EXPECT_EQ(h.gpu_consumo, 70.0f);  // 210 of 300 W
    EXPECT_EQ(h.gpu_mhz, 2400u);
    EXPECT_EQ(h.gpu_mem_mhz, 1000u);
    EXPECT_EQ(h.ram_total_gb, 32.0f);
    EXPECT_EQ(h.ram_gb, 8.0f);
    EXPECT_EQ(h.gpu_hotspot, 78.0f);  // the driver comes before HWiNFO
    EXPECT_EQ(h.cpu_temp, 71.0f);     // HWiNFO before the web source
    EXPECT_EQ(h.cpu_consumo_w, 95.5f);
    EXPECT_EQ(h.fps, 120.0f);
    // The list follows the order in which the sources are consulted, so it also shows their
    // precedence.
    EXPECT_EQ(h.programas, (std::vector<std::string>{"vornelle-sensores", "Driver AMD", "HWiNFO", "LibreHardwareMonitor",
                                                     "MSI Afterburner"}));
    // One snapshot asks the service once, however many fields it fills.
    EXPECT_EQ(servicio.cuantas.load(), 1);
    const std::map<std::string, std::string> fuentes{{"cpu_consumo_w", "LibreHardwareMonitor"},
                                                     {"cpu_mhz", "vornelle-sensores"},
                                                     {"cpu_temp", "HWiNFO"},
                                                     {"cpu_ventilador", "vornelle-sensores"},
                                                     {"fps", "MSI Afterburner"},
                                                     {"gpu_consumo_w", "Driver AMD"},
                                                     {"gpu_hotspot", "Driver AMD"},
                                                     {"gpu_mhz", "Windows"},
                                                     {"gpu_temp", "Windows"},
                                                     {"gpu_vram_temp", "Driver AMD"},
                                                     {"gpu_ventilador", "Windows"},
                                                     {"placa_vrm", "vornelle-sensores"},
                                                     {"ram_temp", "vornelle-sensores"}};
    // The whole map is compared, so a source that starts or stops giving a field fails here even
    // when the number stays the same.
    EXPECT_EQ(h.fuentes, fuentes);
}

TEST(GpuInstantanea, proceso_medido) {
    const auto ahora = nucleo::reloj::Mono::time_point{} + 1h;
    // The total time is ten milliseconds per frame, so an untouched entry gives 100 frames per
    // second and 10 ms. The frame count alone then decides nothing about the result.
    auto entrada = [&](std::uint32_t pid, const char* exe, std::uint32_t frames, std::chrono::milliseconds edad) {
        return gpu_extra::EntradaFps{pid, exe, ahora - edad, frames, frames * 10.0};
    };
    gpu_extra::TablaFps t;
    t.carpetas = {"C:\\Games\\Juego", "/home/j/.steam/common/Otro/"};
    // The first path matches its folder although the capitals differ, and it beats both the given
    // pid 20 and that process's 200 frames. The third is in a game folder too, but its last frame
    // is 1500 ms old, so it is not live.
    t.entradas = {entrada(10, "C:\\GAMES\\juego\\bin\\juego.exe", 30, 10ms), entrada(20, "/usr/bin/firefox", 200, 0ms),
                  entrada(30, "/home/j/.steam/common/Otro/otro", 90, 1500ms)};
    auto f = gpu_extra::elegir_fps(t, 20, ahora);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->first, 100.0f);  // the game's process, 30 frames of 10 ms
    EXPECT_EQ(f->second, 10.0f);
    t.entradas[0].ultimo = ahora - 1500ms;  // no longer live
    // No live process is left in a game folder, so the given pid is used.
    EXPECT_EQ(gpu_extra::elegir_fps(t, 20, ahora)->first, 100.0f);
    t.entradas[1].frames = 7;  // 7 frames in 2000 ms
    t.entradas[1].suma_ms = 2000;
    // 7 frames in 2 s are 3.5 per second, and 2000 / 7 is 285.71 ms, rounded to one decimal.
    EXPECT_EQ(*gpu_extra::elegir_fps(t, 20, ahora), (std::pair{3.5f, 285.7f}));
    t.entradas[1].suma_ms = 0;  // an empty window is not live
    EXPECT_FALSE(gpu_extra::elegir_fps(t, 20, ahora));
    t.entradas.push_back(entrada(40, "", 12, 0ms));
    t.entradas.push_back(entrada(50, "", 15, 0ms));
    // A process whose path is unknown can still be found by its pid.
    EXPECT_EQ(gpu_extra::elegir_fps(t, 40, ahora)->first, 100.0f);
    EXPECT_EQ(gpu_extra::elegir_fps(t, std::nullopt, ahora), (std::pair{100.0f, 10.0f}));
}

// Without a card, /proc files or publishers, opening and reading must still work. Fields stay
// absent instead of showing 0, and no program or source is named.
TEST(GpuInstantanea, maquina_vacia_no_da_nada) {
    Entorno e;
    auto l = gpu_extra::abrir_lector(e.memoria, e.origen);
    EXPECT_FALSE(l.adaptador);
    auto h = gpu_extra::leer_metricas(l);
    EXPECT_FALSE(h.cpu_uso);
    EXPECT_FALSE(h.gpu_temp);
    EXPECT_FALSE(h.ram_gb);
    EXPECT_TRUE(h.programas.empty());
    EXPECT_TRUE(h.fuentes.empty());
}

}  // namespace tarjetas_gpu
}  // namespace

// ---- NVIDIA's library, loaded for real --------------------------------------------------------

namespace {
namespace nvml_gpu {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// These run only in a child started with the stand-in library's folder on the loader's path.
bool en_hijo() { return std::getenv("KESTRUN_NVML_HIJO") != nullptr; }

TEST(GpuNvmlHijo, sin_bus_conocido_la_primera_tarjeta) {
    // In a plain run the loader could find a real library or none, so the figures expected below
    // would not hold.
    if (!en_hijo()) GTEST_SKIP() << "run by GpuNvml in a child process";
    tarjetas_gpu::Entorno e;
    // No card folders were made, so there is no bus to look for and the library's first card is
    // taken.
    auto l = gpu_extra::leer_librerias_gpu(e.origen);
    ASSERT_TRUE(l);
    EXPECT_EQ(gpu_extra::fabricante_cargado(), gpu_extra::Fabricante::nvidia);
    EXPECT_EQ(l->temp, 65.0f);
    EXPECT_FLOAT_EQ(*l->consumo_w, 215.5f);
    EXPECT_EQ(l->pcie, (std::pair<std::uint32_t, std::uint32_t>{4, 16}));
    EXPECT_EQ(l->frenos, (std::vector<std::string>{"consumo", "calor"}));
    EXPECT_EQ(l->mhz, 1980.0f);
    EXPECT_EQ(l->mem_mhz, 10501.0f);
    // No thermal interface on this system: no hot spot, memory temperature or fan.
    EXPECT_FALSE(l->hotspot);
    EXPECT_FALSE(l->vram_temp);
    EXPECT_FALSE(l->ventilador);
    auto f = gpu_extra::fuente_driver(*l, gpu_extra::fabricante_cargado());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->nombre, "Driver NVIDIA");
}

TEST(GpuNvmlHijo, la_tarjeta_elegida_por_su_bus) {
    if (!en_hijo()) GTEST_SKIP() << "run by GpuNvml in a child process";
    tarjetas_gpu::Entorno e;
    tarjetas_gpu::tarjeta(e.origen.raiz, 0, "0000:01:00.0", "nvidia", 8ull << 30);
    tarjetas_gpu::tarjeta(e.origen.raiz, 1, "0000:0a:00.0", "nvidia", 12ull << 30);
    auto l = gpu_extra::leer_librerias_gpu(e.origen);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->temp, 71.0f);
    EXPECT_EQ(l->frenos, (std::vector<std::string>{"hardware"}));
}

TEST(GpuNvml, carga_por_el_cargador_del_sistema) {
    for (const char* variante : {"nueva", "antigua"}) {
        apoyo::CarpetaTemporal tmp;
        const fs::path salida = tmp / "salida.txt";
        const std::string carpeta = std::string(apoyo::carpeta_binarios()) + "/nvml_falsa/" + variante;
        ASSERT_TRUE(fs::exists(carpeta + "/libnvidia-ml.so.1")) << carpeta;
        std::vector<std::string> entorno;
        // Copies the environment without an existing LD_LIBRARY_PATH. With two entries of that
        // name it would not be certain which one the loader obeys.
        for (char** v = environ; *v; ++v)
            if (!std::string_view(*v).starts_with("LD_LIBRARY_PATH=")) entorno.emplace_back(*v);
        entorno.push_back("LD_LIBRARY_PATH=" + carpeta);
        entorno.push_back("KESTRUN_NVML_HIJO=1");
        // The pointers lead into the strings of entorno, so they are collected only after the last
        // one was added: a growing vector moves its strings. The list must end in a null pointer.
        std::vector<char*> envp;
        for (auto& s : entorno) envp.push_back(s.data());
        envp.push_back(nullptr);
        // The resolved path of this very test binary. Both are strings of their own because argv
        // wants writable characters.
        std::string exe = fs::read_symlink("/proc/self/exe").string(), filtro = "--gtest_filter=GpuNvmlHijo.*";
        char* argv[] = {exe.data(), filtro.data(), nullptr};
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        // Output goes to the file first and errors are then joined to it; the other way round,
        // errors would still go to the parent's output.
        posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&acciones, 1, 2);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &acciones, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&acciones);
        int estado = 0;
        ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << variante << ":\n" << apoyo::leer(salida);
        // An exit code of 0 is not enough, since skipped tests and a filter that matches nothing
        // also end that way. The text demands that both child tests ran and passed, so the number
        // has to change when one is added.
        EXPECT_NE(apoyo::leer(salida).find("[  PASSED  ] 2 tests"), std::string::npos) << apoyo::leer(salida);
    }
}

}  // namespace nvml_gpu
}  // namespace
