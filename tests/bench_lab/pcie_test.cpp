/*
 * Checks the parent side of the scene benchmark: how a child's output lines are parsed, how a
 * finished run is reduced to figures, how the PCIe link is found and how a whole run ends. The
 * link tests build a small sysfs tree in a temporary folder and pass that folder as the root, so
 * the expected values do not depend on the host's hardware. The run tests write the same kind of
 * tree in SetUp, queue a script for the child and then call medir, while a step callback can
 * change the temperature or ask for a stop.
 */
#include "bench/lab/pcie.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>

#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "hijo_guionado.hpp"

namespace prueba_pcie {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace pp = plataforma::prueba;
namespace pcie = bench::pcie;
using bench::Enlace;
using hijo_guionado::HijoGuionado;

// ---- the message lines ---------------------------------------------------------------------

TEST(MensajeEscena, lineas_leidas_y_rechazadas) {
    struct Caso {
        const char* linea;
        bool legible;
    };
    // Objects and positional arrays are both read: in the fourth row fin is an array, in the fifth
    // the whole message is one, with null for absent fields. A repeated key, a string where a list
    // of numbers is due, a brace too many or plain text makes the whole line unreadable.
    const Caso casos[] = {
        {R"({"info":{"adaptador":"x","driver":"d","tipo":"dedicada","presentacion":"fifo","version":2,"api":"vulkan"}})",
         true},  // the keys the lab does not use are skipped
        {R"({"avance":0.25})", true},
        {R"({"fin":{"fps":[60.5,61],"p99_ms":20.1,"p999_ms":25,"fotogramas":900,"medida":"gpu","errores":0,"gemas":3}})", true},
        {R"({"fin":[[60],16.6,20,"reloj",2]})", true},
        {R"([null,0.5,null,null,true])", true},
        {R"({"avance":null,"cancelada":false})", true},
        {R"({"fin":{"fps":[1]},"fin":{"fps":[2]}})", false},
        {R"({"fin":{"fps":"60"}})", false},
        {R"({"avance":0.5}})", false},
        {"Mesa: aviso", false},
    };
    for (const auto& c : casos) EXPECT_EQ(pcie::leer_mensaje(c.linea).has_value(), c.legible) << c.linea;
}

// ---- the result of a finished run ----------------------------------------------------------

TEST(ResumenEscena, puntos_fps_y_variacion) {
    struct Caso {
        std::vector<double> fps;
        double p99, p999;
        std::uint32_t puntos;
        float fps_med, fps_1;
        std::optional<float> fps_01;
        float variacion;
    };
    // The score is 1000 at a median of 287.9 fps and scales with it: 110 / 287.9 × 1000 = 382.08,
    // so 382. The low rates are 1000 divided by the p99 and p999 times in ms, so 3 ms gives 333.3.
    // The spread is highest minus lowest over the median: (575.8 - 143.95) / 287.9 = 150 %.
    const Caso casos[] = {
        {{287.9}, 10, 12.5, 1000, 287.9f, 100.f, 80.f, 0.f},                      // one pass: no spread
        {{143.95, 287.9, 575.8}, 3, 7, 1000, 287.9f, 333.3f, 142.9f, 150.f},      // median of three
        {{100, 120}, 9, 0, 382, 110.f, 111.1f, std::nullopt, 18.2f},             // p999 0: absent
        {{}, 0, 0, 0, 0.f, 0.f, std::nullopt, 0.f},                              // nothing measured
        {{1e12}, 0.001, 1, 4294967295u, 1e12f, 1e6f, 1000.f, 0.f},               // held to 32 bits
    };
    for (const auto& c : casos) {
        const auto m = pcie::resumir(std::nullopt, {c.fps, c.p99, c.p999, "gpu", 2}, {}, std::nullopt);
        const auto caso = testing::PrintToString(c.fps);
        EXPECT_EQ(m.puntos, c.puntos) << caso;
        EXPECT_FLOAT_EQ(m.fps, c.fps_med) << caso;
        EXPECT_FLOAT_EQ(m.fps_1, c.fps_1) << caso;
        EXPECT_EQ(m.fps_01.has_value(), c.fps_01.has_value()) << caso;
        // A failed EXPECT_EQ above does not end the test, so both optionals are checked before
        // they are dereferenced.
        if (m.fps_01 && c.fps_01) EXPECT_FLOAT_EQ(*m.fps_01, *c.fps_01) << caso;
        EXPECT_FLOAT_EQ(m.variacion, c.variacion) << caso;
        EXPECT_EQ(m.fps_pasadas, c.fps) << caso;
        EXPECT_EQ(m.medida, "gpu");
        EXPECT_EQ(m.errores, 2u);
    }
}

TEST(ResumenEscena, medias_maximos_frenos_y_enlace) {
    // No figure is set in all four samples, so averages and maxima have to skip what is absent:
    // the clock is averaged over a and b, not over four. The NaN temperature in c must not spoil
    // the maximum either.
    bench::estres::MuestraGpu a, b, c, d;
    a.gpu_mhz = 2400;
    b.gpu_mhz = 2501;
    a.gpu_temp = 70.04f;
    b.gpu_temp = 71.06f;
    c.gpu_temp = std::nanf("");
    a.gpu_voltaje = 1.0504f;
    a.gpu_consumo_pct = 96.6f;
    a.gpu_consumo_w = 200;
    b.gpu_consumo_w = 203;
    a.gpu_ventilador = 1450;
    a.frenos = bench::estres::kFrenoConsumo;
    b.frenos = bench::estres::kFrenoCalor;
    a.pcie_gen = 4;
    a.pcie_ancho = 16;
    b.pcie_gen = 4;
    b.pcie_ancho = 8;
    const auto m = pcie::resumir(std::nullopt, {}, {a, b, c, d}, Enlace{3, 8, 4, 16});
    EXPECT_EQ(m.mhz, 2451u);  // 2450.5 away from zero
    EXPECT_FALSE(m.mhz_memoria);
    // Rounding differs by figure: 71.06 degrees keeps one decimal, while 96.6 % and the mean of
    // 200 and 203 W become whole numbers.
    EXPECT_FLOAT_EQ(*m.temp_max, 71.1f);
    EXPECT_FLOAT_EQ(*m.voltaje_max, 1.05f);
    EXPECT_FLOAT_EQ(*m.consumo_max, 97.f);
    EXPECT_FLOAT_EQ(*m.vatios, 202.f);  // 201.5
    EXPECT_EQ(m.ventilador_max, 1450u);
    EXPECT_FALSE(m.hotspot_max || m.vram_temp_max || m.uso);
    // One sample in four is enough; none is not.
    EXPECT_EQ(m.frenos, (std::vector<std::string>{"consumo", "calor"}));
    // The maker's link, widest first, with the probed maximum.
    EXPECT_EQ(m.pcie, (Enlace{4, 16, 4, 16}));

    // With no link in the samples the probed one passes through whole. With no probe the samples'
    // link is kept and its maximum stays 0 x0. With neither there is no link at all.
    EXPECT_EQ(pcie::resumir(std::nullopt, {}, {d}, Enlace{3, 8, 4, 16}).pcie, (Enlace{3, 8, 4, 16}));
    EXPECT_EQ(pcie::resumir(std::nullopt, {}, {a}, std::nullopt).pcie, (Enlace{4, 16, 0, 0}));
    EXPECT_FALSE(pcie::resumir(std::nullopt, {}, {}, std::nullopt).pcie);
    EXPECT_TRUE(pcie::resumir(std::nullopt, {}, {}, std::nullopt).frenos.empty());
}

// ---- the PCIe link -------------------------------------------------------------------------

// A machine's PCI devices: each display device and the ports above it, in the folders sysfs
// links them from, with the PCI id list that names them.
class ArbolPci {
public:
    explicit ArbolPci(const fs::path& raiz) : raiz_(raiz) {
        // The paths are relative on purpose: fs::path's / drops its left side when the right one
        // is absolute, which would write outside raiz. In pci.ids a vendor starts its line and its
        // devices follow, indented by one tab.
        apoyo::escribir(raiz_ / "usr/share/hwdata/pci.ids",
                        "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                        "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                        "\t164e  Raphael\n"
                        "8086  Intel Corporation\n"
                        "\t4680  AlderLake-S GT1 [UHD Graphics 770]\n");
    }
    // `cadena`: the folders from the host bridge down to the device ("pci0000:00/0000:00:01.0/0000:01:00.0").
    fs::path dispositivo(const std::string& cadena, const char* vendedor, const char* id, std::uint64_t clase = 0x030000) {
        const fs::path d = raiz_ / "sys/devices" / cadena;
        apoyo::escribir(d / "class", fmt::format("0x{:06x}\n", clase));
        apoyo::escribir(d / "vendor", std::string(vendedor) + "\n");
        apoyo::escribir(d / "device", std::string(id) + "\n");
        fs::create_directories(raiz_ / "sys/bus/pci/devices");
        fs::create_symlink(d, raiz_ / "sys/bus/pci/devices" / d.filename());
        return d;
    }
    // A null speed or a zero width leaves that file out. The ports are written this way, with a
    // maximum and no current link.
    static void enlace(const fs::path& d, const char* actual, int ancho, const char* maximo, int ancho_max) {
        if (actual) apoyo::escribir(d / "current_link_speed", std::string(actual) + "\n");
        if (ancho) apoyo::escribir(d / "current_link_width", std::to_string(ancho) + "\n");
        apoyo::escribir(d / "max_link_speed", std::string(maximo) + "\n");
        apoyo::escribir(d / "max_link_width", std::to_string(ancho_max) + "\n");
    }
    // The DRM card of a device, with its video memory: the one the readings follow is the largest.
    void tarjeta(int n, const fs::path& d, std::uint64_t vram) {
        fs::create_directories(raiz_ / "sys/class/drm" / ("card" + std::to_string(n)));
        fs::create_symlink(d, raiz_ / "sys/class/drm" / ("card" + std::to_string(n)) / "device");
        apoyo::escribir(d / "uevent", "DRIVER=amdgpu\nPCI_SLOT_NAME=" + d.filename().string() + "\n");
        apoyo::escribir(d / "mem_info_vram_total", std::to_string(vram) + "\n");
    }

private:
    fs::path raiz_;
};

TEST(EnlacePcie, lectura_del_arbol_de_dispositivos) {
    const char* kRx = "AMD Radeon RX 6800 (RADV NAVI21)";
    struct Caso {
        const char* nombre;
        std::function<void(ArbolPci&)> montar;
        const char* adaptador;
        std::optional<Enlace> esperado;
    };
    // Enlace lists the current generation and width, then the maximum ones. 2.5 GT/s reads as
    // generation 1, 8.0 as 3 and 16.0 as 4. The maximum is limited by both ends: a 32.0 GT/s card
    // under a 16.0 GT/s port gives 4.
    const Caso casos[] = {
        {"4.0 x8 under a x16 root port; the card allows 5.0",
         [](ArbolPci& a) {
             ArbolPci::enlace(a.dispositivo("pci0000:00/0000:00:01.1", "0x1022", "0x14db", 0x060400), nullptr, 0,
                              "16.0 GT/s PCIe", 16);
             ArbolPci::enlace(a.dispositivo("pci0000:00/0000:00:01.1/0000:03:00.0", "0x1002", "0x73bf"),
                              "16.0 GT/s PCIe", 8, "32.0 GT/s PCIe", 16);
         },
         kRx, Enlace{4, 8, 4, 16}},
        {"two matching cards: the first listed",
         [](ArbolPci& a) {
             // Both cards carry the same ids, so the name cannot separate them. The widths, 16 and
             // 4, show which one was read.
             for (auto [puerto, ancho] : {std::pair{"0000:00:01.1", 16}, std::pair{"0000:00:03.1", 4}}) {
                 ArbolPci::enlace(a.dispositivo(std::string("pci0000:00/") + puerto, "0x1022", "0x14db", 0x060400),
                                  nullptr, 0, "16.0 GT/s PCIe", 16);
                 const std::string bus = ancho == 16 ? "0000:03:00.0" : "0000:07:00.0";
                 ArbolPci::enlace(a.dispositivo(std::string("pci0000:00/") + puerto + "/" + bus, "0x1002", "0x73bf"),
                                  "8.0 GT/s PCIe", ancho, "16.0 GT/s PCIe", 16);
             }
         },
         kRx, Enlace{3, 16, 4, 16}},
        {"no name matches: the card the readings follow, not the integrated one listed first",
         [](ArbolPci& a) {
             // The integrated device has no link files, so choosing it would yield nothing. What
             // singles out the other card is its memory, 16 GiB against 512 MiB.
             const auto igpu = a.dispositivo("pci0000:00/0000:00:02.0", "0x8086", "0x4680");
             ArbolPci::enlace(a.dispositivo("pci0000:00/0000:00:01.0", "0x8086", "0xa70d", 0x060400), nullptr, 0,
                              "32.0 GT/s PCIe", 16);
             const auto dgpu = a.dispositivo("pci0000:00/0000:00:01.0/0000:01:00.0", "0x1002", "0x73bf");
             ArbolPci::enlace(dgpu, "16.0 GT/s PCIe", 16, "16.0 GT/s PCIe", 16);
             a.tarjeta(0, igpu, 512ull << 20);
             a.tarjeta(1, dgpu, 16ull << 30);
         },
         "llvmpipe (LLVM 15.0.6, 256 bits)", Enlace{4, 16, 4, 16}},
        {"no name matches and no card followed: the first listed",
         [](ArbolPci& a) {
             // Here the port is the lower end: its 8.0 GT/s holds the maximum at generation 3
             // although the card allows 4.
             ArbolPci::enlace(a.dispositivo("pci0000:00/0000:00:01.0", "0x8086", "0xa70d", 0x060400), nullptr, 0,
                              "8.0 GT/s PCIe", 16);
             ArbolPci::enlace(a.dispositivo("pci0000:00/0000:00:01.0/0000:01:00.0", "0x1002", "0x73bf"),
                              "2.5 GT/s PCIe", 1, "16.0 GT/s PCIe", 16);
         },
         "", Enlace{1, 1, 3, 16}},
        {"behind a switch: no link",
         [](ArbolPci& a) {
             // Two more folders stand between the root port and the card. The speed and width a
             // card reports there belong to its link with the switch, not with the root port, so
             // these readable values must not be returned.
             const auto d = a.dispositivo("pci0000:00/0000:00:01.1/0000:01:00.0/0000:02:00.0/0000:03:00.0", "0x1002",
                                          "0x73bf");
             ArbolPci::enlace(d, "16.0 GT/s PCIe", 16, "16.0 GT/s PCIe", 16);
         },
         kRx, std::nullopt},
        {"a current link that does not read",
         [](ArbolPci& a) {
             ArbolPci::enlace(a.dispositivo("pci0000:00/0000:00:01.1/0000:03:00.0", "0x1002", "0x73bf"),
                              "Unknown", 16, "16.0 GT/s PCIe", 16);
         },
         kRx, std::nullopt},
        {"no display device", [](ArbolPci&) {}, kRx, std::nullopt},
    };
    for (const auto& c : casos) {
        // Each case needs its own tree: devices left from an earlier one would be listed too, and
        // a reused address would make create_symlink throw.
        apoyo::CarpetaTemporal tmp;
        ArbolPci arbol(tmp.ruta());
        c.montar(arbol);
        EXPECT_EQ(pcie::sondear_enlace(tmp.ruta(), c.adaptador), c.esperado) << c.nombre;
    }
}

// ---- the run -------------------------------------------------------------------------------

const char* kInfo = R"({"info":{"adaptador":"AMD Radeon RX 6800","driver":"24.1","tipo":"dedicada","version":2}})";
// The raw string needs the delimiter j because the adapter's name ends in a parenthesis followed
// by a quote, which would close a plain R"( literal.
const char* kInfoSoftware = R"j({"info":{"adaptador":"llvmpipe (LLVM 15.0.6, 256 bits)","driver":"Mesa 22.3.6","tipo":"procesador","version":2}})j";
const char* kFin = R"({"fin":{"fps":[100,120,110],"p99_ms":12.5,"p999_ms":20,"fotogramas":900,"medida":"gpu","errores":1,"gemas":3}})";

class EscenaGuionada : public HijoGuionado {
protected:
    void SetUp() override {
        HijoGuionado::SetUp();
        // A card at 4.0 x8 whose edge temperature the test sets.
        ArbolPci a(tmp_.ruta());
        ArbolPci::enlace(a.dispositivo("pci0000:00/0000:00:01.1", "0x1022", "0x14db", 0x060400), nullptr, 0,
                         "16.0 GT/s PCIe", 16);
        const auto d = a.dispositivo("pci0000:00/0000:00:01.1/0000:03:00.0", "0x1002", "0x73bf");
        ArbolPci::enlace(d, "16.0 GT/s PCIe", 8, "16.0 GT/s PCIe", 16);
        a.tarjeta(0, d, 16ull << 30);
        apoyo::escribir(d / "hwmon/hwmon3/temp1_label", "edge\n");
        temperatura(60);
        tarjeta_ = d;
    }
    // hwmon files hold thousandths of a degree, so 60 is written as 60000. The path is spelled out
    // because SetUp calls this before it assigns tarjeta_.
    void temperatura(int grados) {
        apoyo::escribir(tmp_.ruta() / "sys/devices/pci0000:00/0000:00:01.1/0000:03:00.0/hwmon/hwmon3/temp1_input",
                        std::to_string(grados * 1000) + "\n");
    }
    pcie::Resultado medir(bool dx12 = false, std::function<void(std::chrono::milliseconds)> paso = nullptr) {
        return correr(
            [&] {
                return pcie::medir(estado_, 1920, 1080, 3, dx12,
                                   [this](float a) {
                                       // The lock covers progress that arrives on another thread.
                                       // The tests read avances_ once the run has returned.
                                       std::lock_guard l(m_);
                                       avances_.push_back(a);
                                   },
                                   {{tmp_.ruta(), 1, "kestrun-prueba-pcie-" + std::to_string(::getpid()) + "-"}});
            },
            std::move(paso));
    }
    // Flattens the nested variants into one string, so a table can compare a measurement, a
    // failure with its text, a heat stop with sensor and temperature, or a cancellation.
    static std::string que(const pcie::Resultado& r) {
        if (std::holds_alternative<pcie::Medicion>(r)) return "Medicion";
        const auto& p = std::get<pcie::Parada>(r);
        if (auto* f = std::get_if<pcie::Fallo>(&p)) return "Fallo " + f->texto;
        if (auto* c = std::get_if<pcie::Calor>(&p)) return fmt::format("Calor {} {}", c->sensor, c->temp);
        return "Cancelada";
    }

    apoyo::CarpetaTemporal tmp_;
    fs::path tarjeta_;
    bench::Estado estado_;
    std::mutex m_;
    std::vector<float> avances_;
};

TEST_F(EscenaGuionada, como_acaba_cada_ejecucion) {
    struct Caso {
        const char* nombre;
        pp::Guion guion;
        std::string resultado;
        int matados;
    };
    // When one line carries several keys, fin wins over error, and cancelada ends the run by being
    // present, even with the value false. A child that exits by itself is not killed; one that
    // hangs is killed once.
    const Caso casos[] = {
        {"only progress, then an exit", {pp::linea(kInfo), pp::linea(R"({"avance":0.4})")}, "Fallo cerrada", 0},
        {"progress and cancelada false in one line", {pp::linea(R"({"avance":0.5,"cancelada":false})"), pp::colgar()},
         "Cancelada", 1},
        {"the child's error", {pp::linea(kInfo), pp::linea(R"({"error":"gpu_colgada"})")}, "Fallo gpu_colgada", 0},
        {"fin and error in one line",
         {pp::linea(R"({"fin":{"fps":[50]},"error":"gpu_colgada"})")}, "Medicion", 0},
        {"a line repeating fin is ignored",
         {pp::linea(R"({"fin":{"fps":[1]},"fin":{"fps":[2]}})"), pp::linea(kFin)}, "Medicion", 0},
        {"60 s of silence", {pp::linea(kInfo), pp::linea("texto"), pp::colgar()}, "Fallo sin_respuesta", 1},
        // A card that draws with the processor is slow, not hung: a frame past the child's
        // watchdog or past the parent's limit on silence is too slow to measure.
        {"60 s of silence on a software card", {pp::linea(kInfoSoftware), pp::colgar()}, "Fallo demasiado_lenta", 1},
        {"a frame past the watchdog on a software card", {pp::linea(kInfoSoftware), pp::linea(R"({"error":"gpu_colgada"})")},
         "Fallo demasiado_lenta", 0},
        {"any other error of a software card", {pp::linea(kInfoSoftware), pp::linea(R"({"error":"sin_vram"})")},
         "Fallo sin_vram", 0},
    };
    for (const auto& c : casos) {
        hijos_->guion(c.guion);
        // The kill count runs on across the cases, so each one is judged by the difference.
        const int matados = hijos_->matados();
        EXPECT_EQ(que(medir()), c.resultado) << c.nombre;
        EXPECT_EQ(hijos_->matados() - matados, c.matados) << c.nombre;
        EXPECT_EQ(hijos_->vivos(), 0) << c.nombre;
    }
    // front() holds the arguments of the first launch above. No --api is passed unless dx12 is
    // requested, and then it comes last.
    EXPECT_EQ(hijos_->argumentos().front(),
              (std::vector<std::string>{"--bench-gpu", "--res=1920x1080", "--pasadas=3", "--calentar=3"}));
    hijos_->guion({pp::linea(kFin)});
    medir(true);
    EXPECT_EQ(hijos_->argumentos().back().back(), "--api=dx12");
    // A child that cannot be started ends as a failure carrying the launch error's own text.
    hijos_->fallar_arranque("Permission denied");
    EXPECT_EQ(que(medir()), "Fallo Permission denied");
}

TEST_F(EscenaGuionada, una_ejecucion_completa_con_muestras_y_enlace) {
    // The script leaves 2 s around the warm-up and 3 s after it for sampling. The 85 degrees
    // written first must neither stop the run nor show up in temp_max, which has to be the later
    // 61.
    hijos_->guion({pp::linea(kInfo), pp::linea(R"({"avance":0.05})"), pp::pausa(2s), pp::linea(R"({"avance":0.5})"),
                   pp::pausa(3s), pp::linea(kFin)});
    auto r = medir(false, [this](std::chrono::milliseconds t) {
        // Hotter during the warm-up than after: its samples are compared but not kept.
        temperatura(t < 1500ms ? 85 : 61);
    });
    ASSERT_EQ(que(r), "Medicion");
    const auto& m = std::get<pcie::Medicion>(r);
    EXPECT_EQ(m.adaptador, "AMD Radeon RX 6800");
    EXPECT_EQ(m.driver, "24.1");
    EXPECT_EQ(m.tipo, "dedicada");
    EXPECT_EQ(m.version, 2u);
    EXPECT_EQ(m.medida, "gpu");
    EXPECT_EQ(m.errores, 1u);
    EXPECT_EQ(m.fps_pasadas, (std::vector<double>{100, 120, 110}));
    // All from kFin: the median of 100, 120 and 110 is 110, the spread is 20 / 110 = 18.2 %, 1000
    // / 12.5 gives 80 and 1000 / 20 gives 50.
    EXPECT_FLOAT_EQ(m.fps, 110.f);
    EXPECT_EQ(m.puntos, 382u);
    EXPECT_FLOAT_EQ(m.variacion, 18.2f);
    EXPECT_FLOAT_EQ(m.fps_1, 80.f);
    EXPECT_FLOAT_EQ(*m.fps_01, 50.f);
    ASSERT_TRUE(m.temp_max);
    EXPECT_FLOAT_EQ(*m.temp_max, 61.f);
    EXPECT_EQ(m.pcie, (Enlace{4, 8, 4, 16}));
    EXPECT_EQ(avances_, (std::vector<float>{0.05f, 0.5f}));
}

TEST_F(EscenaGuionada, sin_info_no_hay_muestras_ni_limites) {
    // Until an info line arrives no card is followed, so even 99 degrees does not stop the run,
    // and the link stays empty although the tree holds one.
    temperatura(99);
    hijos_->guion({pp::linea(R"({"avance":0.5})"), pp::pausa(3s), pp::linea(kFin)});
    auto r = medir();
    ASSERT_EQ(que(r), "Medicion");
    const auto& m = std::get<pcie::Medicion>(r);
    EXPECT_EQ(m.adaptador, "");
    EXPECT_EQ(m.driver, "");
    EXPECT_EQ(m.tipo, "");
    EXPECT_EQ(m.version, 0u);
    EXPECT_FALSE(m.temp_max || m.mhz || m.vatios || m.uso || m.pcie);
    EXPECT_TRUE(m.frenos.empty());
}

TEST_F(EscenaGuionada, el_limite_se_alcanza_al_igualarlo_tambien_en_el_calentamiento) {
    // The limit and the reading are both 80, so equality is enough to stop. Progress is only at
    // 0.01, which places the stop inside the warm-up.
    estado_.limites_vigentes.bloquear()->gpu = 80;
    temperatura(80);
    hijos_->guion({pp::linea(kInfo), pp::linea(R"({"avance":0.01})"), pp::colgar()});
    EXPECT_EQ(que(medir()), "Calor gpu 80");
    EXPECT_EQ(hijos_->matados(), 1);
}

TEST_F(EscenaGuionada, cancelar_mata_al_hijo) {
    // The child hangs and would not end by itself, so the run has to notice parar, set after 1 s,
    // and kill it before 2 s have passed.
    hijos_->guion({pp::linea(kInfo), pp::linea(R"({"avance":0.2})"), pp::colgar()});
    EXPECT_EQ(que(medir(false, [this](std::chrono::milliseconds t) {
                  if (t >= 1s) estado_.parar = true;
              })),
              "Cancelada");
    EXPECT_EQ(hijos_->matados(), 1);
    EXPECT_LE(transcurrido_, 2s);
}

}  // namespace prueba_pcie
