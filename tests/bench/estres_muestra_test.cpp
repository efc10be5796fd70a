// One stress sample: the graphics card's part with its throttling reasons, the memory shares,
// the value rows in their fixed order with the service-only rows, and the summary texts.
#include "bench/estres_muestra.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace prueba_estres_muestra {

using namespace bench::estres;
namespace ge = gpu_extra;

// All four fields must match, since names repeat: VRAM usada exists in two units and Temperatura
// in several groups. Leaving n out finds only rows without a number. The pointer refers into the
// vector and is valid only while that vector lives unchanged.
const FilaActual* buscar(const std::vector<FilaActual>& f, std::string_view grupo, std::string_view nombre,
                         std::string_view unidad, std::optional<std::uint32_t> n = std::nullopt) {
    for (const auto& x : f)
        if (x.grupo == grupo && x.nombre == nombre && x.unidad == unidad && x.n == n) return &x;
    return nullptr;
}

std::size_t contar(const std::vector<FilaActual>& f, std::string_view grupo) {
    std::size_t r = 0;
    for (const auto& x : f) r += x.grupo == grupo;
    return r;
}

// A null reader gives an empty sample with no throttling bits. The rows are still produced without
// values, so the list keeps its shape when readings are missing.
TEST(MuestraGpu, sin_lector_todo_ausente_y_las_filas_gpu_siguen) {
    const MuestraGpu m = limite_consumo_gpu(nullptr);
    EXPECT_EQ(m.frenos, 0);
    EXPECT_FALSE(m.gpu_temp || m.gpu_mhz || m.gpu_uso || m.gpu_consumo_w || m.vram_gb || m.ram_gb || m.pcie_gen);
    const auto f = filas_hud(std::nullopt, m, std::nullopt, std::nullopt);
    // Ten distinct readings plus VRAM usada, which appears twice with different units.
    EXPECT_EQ(contar(f, "gpu"), 12u);
    for (const auto& x : f) EXPECT_FALSE(x.ahora) << x.grupo << " " << x.nombre;
}

// Zero for the fan or the core clock is taken as no reading, while the memory clock of 1750 passes
// through. The fan row remains, with no value.
TEST(MuestraGpu, relojes_y_ventilador_a_cero_quedan_ausentes) {
    ge::LecturaHud h;
    h.gpu_ventilador = 0;
    h.gpu_mhz = 0;
    h.gpu_mem_mhz = 1750;
    const auto m = componer_muestra_gpu(h, std::nullopt, std::nullopt);
    EXPECT_FALSE(m.gpu_ventilador);
    EXPECT_FALSE(m.gpu_mhz);
    EXPECT_EQ(m.gpu_mem_mhz, 1750.0f);
    const auto f = filas_hud(std::nullopt, m, std::nullopt, std::nullopt);
    ASSERT_NE(buscar(f, "gpu", "Ventilador", "RPM"), nullptr);
    EXPECT_FALSE(buscar(f, "gpu", "Ventilador", "RPM")->ahora);
}

// Bit 1 stands for power, 2 for heat and 4 for any other reason. Heat with power gives 3, heat
// with sincronia gives 6. The bits are joined with OR, so power reported by two sources is still 1
// and not 2.
TEST(MuestraGpu, bits_de_freno) {
    // Builds a list with a single entry. The power bit needs a label with Limit, a unit of % and a
    // value of at least 97, and the cases below break these one at a time.
    auto hw = [](std::string etiqueta, double v, std::string unidad = "%") {
        ge::LecturaHwinfo l;
        l.etiqueta = std::move(etiqueta);
        l.valor = v;
        l.unidad = std::move(unidad);
        return std::vector<ge::LecturaHwinfo>{l};
    };
    auto driver = [](std::vector<std::string> razones) {
        ge::LecturaDriver d;
        d.frenos = std::move(razones);
        return d;
    };
    // An empty optional means that the source is not available, which differs from a source that
    // reports no reasons.
    struct Caso {
        const char* nombre;
        std::optional<float> pct;
        std::optional<ge::LecturaDriver> driver;
        std::optional<std::vector<ge::LecturaHwinfo>> hwinfo;
        std::uint8_t frenos;
    };
    const std::vector<Caso> casos = {
        {"97.0 is the power limit", 97.0f, std::nullopt, std::nullopt, 1},
        {"96.9 is not", 96.9f, std::nullopt, std::nullopt, 0},
        {"96.9 with the program's board power limit at 97", 96.9f, std::nullopt,
         hw("GPU Board Power Limit", 97.0), 1},
        {"the program's entry below 97", std::nullopt, std::nullopt, hw("GPU Board Power Limit", 96.5), 0},
        {"the program's entry without Limit", std::nullopt, std::nullopt, hw("GPU Board Power", 99.0), 0},
        {"the program's entry in watts", std::nullopt, std::nullopt, hw("GPU Board Power Limit", 120.0, "W"), 0},
        {"heat and power", std::nullopt, driver({"calor", "consumo"}), std::nullopt, 3},
        {"another reason", std::nullopt, driver({"calor", "sincronia"}), std::nullopt, 6},
        {"power from both sides stays one bit", 98.0f, driver({"consumo"}), std::nullopt, 1},
    };
    for (const auto& c : casos) {
        ge::LecturaHud h;
        h.gpu_consumo = c.pct;
        EXPECT_EQ(componer_muestra_gpu(h, c.driver, c.hwinfo).frenos, c.frenos) << c.nombre;
    }
}

// The driver's temperature wins over the general reading, 64.5 over 60, and its link pair is split
// into generation and width.
TEST(MuestraGpu, las_librerias_del_fabricante_mandan_en_temperatura_voltaje_y_enlace) {
    ge::LecturaHud h;
    h.gpu_temp = 60;
    ge::LecturaDriver d;
    d.temp = 64.5f;
    d.voltaje = 1.05f;
    d.pcie = std::pair<std::uint32_t, std::uint32_t>{4, 16};
    auto m = componer_muestra_gpu(h, d, std::nullopt);
    EXPECT_EQ(m.gpu_temp, 64.5f);
    EXPECT_EQ(m.gpu_voltaje, 1.05f);
    EXPECT_EQ(m.pcie_gen, 4u);
    EXPECT_EQ(m.pcie_ancho, 16u);
    // Without a driver temperature the general reading is used again, so the preference is decided
    // by field and not by source.
    d.temp.reset();
    EXPECT_EQ(componer_muestra_gpu(h, d, std::nullopt).gpu_temp, 60.0f);
}

// Memory shares come from used and total: 12 of 16 is 75 %. A total of 0 gives no share instead of
// a division by zero, although the raw total is still passed on in memorias.
TEST(MuestraGpu, resumen_y_porcentajes) {
    MuestraGpu m;
    m.ram_gb = 12;
    m.ram_total_gb = 16;
    m.vram_gb = 9;
    m.vram_total_gb = 0;
    m.cpu_uso = 40;
    m.gpu_uso = 99;
    const auto r = resumir_muestra(m);
    EXPECT_EQ(r.ru, 75.0f);
    EXPECT_FALSE(r.vu);
    EXPECT_EQ(r.cu, 40.0f);
    EXPECT_EQ(r.gu, 99.0f);
    EXPECT_EQ(r.memorias.ram_gb, 12.0f);
    EXPECT_EQ(r.memorias.vram_total_gb, 0.0f);
    const auto f = filas_hud(std::nullopt, m, std::nullopt, std::nullopt);
    EXPECT_EQ(buscar(f, "ram", "Uso", "%")->ahora, 75.0f);
    EXPECT_FALSE(buscar(f, "gpu", "VRAM usada", "%")->ahora);
    // Shares are held between 0 and 100: 20 of 16 would be 125. If either the amount or the total
    // is missing, so is the share.
    EXPECT_EQ(porcentaje(20.0f, 16.0f), 100.0f);
    EXPECT_EQ(porcentaje(-1.0f, 16.0f), 0.0f);
    EXPECT_FALSE(porcentaje(std::nullopt, 16.0f));
    EXPECT_FALSE(porcentaje(3.0f, std::nullopt));
}

// Service data with deliberate gaps: MISC and TDC are left unset, to test rows that have no value.
// Its Vcore of 1.31 and VRM of 55 differ from the 1.2 and 50 of the processor reading, so a test
// can tell which source filled a row.
sensores::Datos servicio_amd() {
    sensores::Datos d;
    sensores::Cpu c;
    c.marca = "AMD";
    c.temps = {61.5f, 58.0f};
    c.vcore = 1.31f;
    c.vid = 1.35f;
    c.amperios = 80;
    c.soc_v = 1.1f;
    c.fclk = 2000;
    c.mclk = 3000;
    c.ppt = sensores::Limite{120, 142};
    c.vrm_temp = 55;
    d.cpu = c;
    d.ram_temps = {44.0f};
    sensores::Placa p;
    p.temps = {{"Chipset", 50}};
    p.voltajes = {{"+12V", 12.1f}};
    p.ventiladores = {{"CPU_FAN", 1200}};
    d.placa = p;
    return d;
}

// Without the service the list has 24 rows in a fixed order, compared by position because several
// names repeat.
TEST(FilasHud, orden_fijo_sin_servicio) {
    bench::lab::LecturaCpu cpu;
    cpu.vcore = 1.2f;
    cpu.ram_temp = 41;
    cpu.vrm_temp = 50;
    const auto f = filas_hud(cpu, MuestraGpu{}, 70.0f, std::nullopt);
    const std::vector<std::string> nombres = {
        "Temperatura", "Uso", "Consumo", "MHz de media", "MHz del núcleo más rápido", "Frenado (calor o energía)",
        "Vcore", "Temperatura", "Punto caliente", "Temperatura de la VRAM", "Uso", "Consumo",
        "Consumo (% del máximo)", "MHz", "MHz de la memoria", "Voltaje", "Ventilador", "VRAM usada", "VRAM usada",
        "Usada", "Uso", "Temperatura", "MCLK", "VRM del procesador"};
    // Must stop the test on a different size, as the loop indexes both lists together.
    ASSERT_EQ(f.size(), nombres.size());
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].nombre, nombres[i]) << i;
    // The second temperature stands in for the reading's missing one; the reading's own values
    // fill the rows the service would otherwise give.
    EXPECT_EQ(buscar(f, "cpu", "Temperatura", "°C")->ahora, 70.0f);
    EXPECT_EQ(buscar(f, "cpu", "Vcore", "V")->ahora, 1.2f);
    EXPECT_EQ(buscar(f, "ram", "Temperatura", "°C")->ahora, 41.0f);
    EXPECT_EQ(buscar(f, "placa", "VRM del procesador", "°C")->ahora, 50.0f);
    // The MCLK row is there without the service, but nothing else supplies its value.
    EXPECT_FALSE(buscar(f, "ram", "MCLK", "MHz")->ahora);
}

// The processor reading's own temperature, 72, wins over the second one, 65, but for Vcore and VRM
// the service's values win over the reading's.
TEST(FilasHud, filas_del_servicio) {
    bench::lab::LecturaCpu cpu;
    cpu.temp = 72;
    cpu.vcore = 1.2f;
    cpu.vrm_temp = 50;
    const auto f = filas_hud(cpu, MuestraGpu{}, 65.0f, servicio_amd());
    EXPECT_EQ(buscar(f, "cpu", "Temperatura", "°C")->ahora, 72.0f);
    // CCD numbers start at 1, so the first entry of temps has n equal to 1 and a search for 0
    // finds nothing.
    EXPECT_EQ(buscar(f, "cpu", "Temperatura CCD {n}", "°C", 1)->ahora, 61.5f);
    EXPECT_EQ(buscar(f, "cpu", "Temperatura CCD {n}", "°C", 2)->ahora, 58.0f);
    EXPECT_EQ(buscar(f, "cpu", "Temperatura CCD {n}", "°C", 0), nullptr);
    EXPECT_EQ(buscar(f, "cpu", "Vcore", "V")->ahora, 1.31f);
    EXPECT_EQ(buscar(f, "cpu", "PPT", "W")->ahora, 120.0f);
    // With the service present these voltage rows appear even when it gives no value for them, so
    // a row must not be taken as proof of a reading.
    for (const char* v : {"SoC", "MISC", "VDDP", "VDDG IOD", "VDDG CCD"}) EXPECT_NE(buscar(f, "cpu", v, "V"), nullptr) << v;
    EXPECT_FALSE(buscar(f, "cpu", "MISC", "V")->ahora);
    EXPECT_FALSE(buscar(f, "cpu", "TDC", "A")->ahora);
    EXPECT_EQ(buscar(f, "ram", "Temperatura", "°C")->ahora, 44.0f);
    EXPECT_EQ(buscar(f, "ram", "MCLK", "MHz")->ahora, 3000.0f);
    EXPECT_EQ(buscar(f, "placa", "VRM del procesador", "°C")->ahora, 55.0f);
    EXPECT_EQ(buscar(f, "placa", "Chipset", "°C")->ahora, 50.0f);
    EXPECT_EQ(buscar(f, "placa", "+12V", "V")->ahora, 12.1f);
    EXPECT_EQ(buscar(f, "placa", "CPU_FAN", "RPM")->ahora, 1200.0f);
    // The board's rows close the list, in the service's order.
    EXPECT_EQ(f.back().nombre, "CPU_FAN");
}

// The maker decides the name and the numbering: Intel temperatures are cores counted from 0, AMD
// ones are CCDs counted from 1.
TEST(FilasHud, nucleos_de_intel_desde_cero_y_modulos_numerados) {
    auto d = servicio_amd();
    d.cpu->marca = "Intel";
    d.cpu->temps = {50, 51, 52, 53, 54, 55, 56, 57};
    d.ram_temps = {40, 42};
    // No processor reading is passed, so the core rows come from the service alone.
    const auto f = filas_hud(std::nullopt, MuestraGpu{}, std::nullopt, d);
    for (std::uint32_t n = 0; n < 8; ++n)
        EXPECT_EQ(buscar(f, "cpu", "Temperatura núcleo {n}", "°C", n)->ahora, 50.0f + static_cast<float>(n));
    // Two modules replace the single unnumbered RAM row with numbered ones that start at 1. A lone
    // module keeps the plain name.
    EXPECT_EQ(buscar(f, "ram", "Temperatura", "°C"), nullptr);
    EXPECT_EQ(buscar(f, "ram", "Temperatura módulo {n}", "°C", 1)->ahora, 40.0f);
    EXPECT_EQ(buscar(f, "ram", "Temperatura módulo {n}", "°C", 2)->ahora, 42.0f);
}

// The parts come in the order temperature, percentage, watts, MHz, and those that are missing or
// not finite are left out together with their separator. Halves round away from zero: 71.5 gives
// 72 and -0.5 gives -1. Finite values beyond a 64-bit integer stop at its limits, as 1e30 does.
TEST(TextoLecturas, redondeo_unidades_y_separador) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Caso {
        std::optional<float> t, p, w, m;
        const char* texto;
    };
    const std::vector<Caso> casos = {
        {71.5f, std::nullopt, 249.6f, 1950.4f, "72 °C · 250 W · 1950 MHz"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
        {-0.5f, 95.0f, std::nullopt, std::nullopt, "-1 °C · 95 %"},
        {std::nanf(""), inf, 1e30f, std::nullopt, "9223372036854775807 W"},
        {std::nullopt, std::nullopt, std::nullopt, -1e30f, "-9223372036854775808 MHz"},
    };
    for (const auto& c : casos) EXPECT_EQ(texto_lecturas(c.t, c.p, c.w, c.m), c.texto);
}

// Neither an absent text nor an empty one adds a row. texto_lecturas returns an empty string when
// it has no readings, so its result can be passed on directly.
TEST(TextoLecturas, fila_de_texto_solo_con_texto) {
    std::vector<FilaTexto> filas;
    anadir_fila_texto(filas, "CPU", "#ff9000", std::nullopt);
    anadir_fila_texto(filas, "CPU", "#ff9000", std::string());
    anadir_fila_texto(filas, "CPU", "#ff9000", texto_lecturas(71.5f, std::nullopt, std::nullopt, std::nullopt));
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].nombre, "CPU");
    EXPECT_EQ(filas[0].color, "#ff9000");
    EXPECT_EQ(filas[0].texto, "72 °C");
}

}  // namespace prueba_estres_muestra
