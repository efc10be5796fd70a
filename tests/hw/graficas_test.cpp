/*
 * Checks how graphics cards are renamed, classified, filtered and sorted, mostly from tables of
 * literal adapter and processor names. Most tests call a single function and compare its result,
 * and they share no state, so they can run in any order. The listing test chains two steps:
 * graficas_reales filters and converts JSON entries, then ordenar_graficas sorts that vector in
 * place. Inputs that must be rejected or come back unchanged sit beside the matching ones, so a
 * rule that is too loose fails as well.
 */
#include "hw/graficas.hpp"

#include <gtest/gtest.h>

#include "fichas/modelos/marcas.hpp"
#include "hw/escanear.hpp"
#include "nucleo/json.hpp"

namespace {

// The processor model makes a vague adapter name precise; when no rule applies the adapter name
// comes back untouched. Suffixes matter: 4800U gives Vega 8 but 4800H gives Vega 7, and 265K gives
// 4 Xe while 265KF changes nothing. Longer names must win over their prefixes, since "Ryzen Z2 Go"
// also contains "Ryzen Z2", which has a different result.
TEST(Graficas, integrada_con_nombre_de_la_cpu) {
    struct Caso {
        // Replaced only when vague and of the processor's make: "Intel(R) UHD Graphics 770"
        // survives beside a 258V, and a bare Radeon name survives beside a Snapdragon.
        const char* grafica;
        // May spell out the graphics model, as in "w/ Radeon 780M", or omit it, as in "Ryzen 7
        // 7735HS", where number and suffix alone must lead to 680M.
        const char* cpu;
        // Same text as grafica in the rows where nothing may be replaced, "(TM)" included.
        const char* esperado;
    } casos[] = {
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 7 7840HS w/ Radeon 780M Graphics", "AMD Radeon 780M"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 5600H with Radeon Graphics", "AMD Radeon Vega 7"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 7 7800X3D 8-Core Processor", "AMD Radeon Graphics (2 CU)"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 5600X", "AMD Radeon(TM) Graphics"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen AI Max+ 395 w/ Radeon 8060S", "AMD Radeon 8060S"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen AI Max 390", "AMD Radeon 8050S"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen AI 7 350", "AMD Radeon 860M"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen AI 9 HX 375", "AMD Radeon 890M"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen Z1 Extreme", "AMD Radeon 780M"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen Z1", "AMD Radeon 740M"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen Z2 Go", "AMD Radeon Graphics (12 CU, RDNA 2)"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen Z2 Extreme", "AMD Radeon Graphics (16 CU, RDNA 3.5)"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen Z2", "AMD Radeon Graphics (12 CU, RDNA 3)"},
        {"AMD Radeon(TM) Graphics", "AMD Athlon Silver 3050U", "AMD Radeon Vega 2"},
        {"AMD Radeon(TM) Graphics", "AMD Athlon 200GE", "AMD Radeon Vega 3"},
        {"AMD Radeon(TM) Graphics", "AMD Athlon 3150X", "AMD Radeon(TM) Graphics"},
        {"AMD Radeon(TM) Graphics", "AMD Athlon Gold 7220U", "AMD Radeon 610M"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 7 4800U", "AMD Radeon Vega 8"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 7 4800H", "AMD Radeon Vega 7"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 5600G", "AMD Radeon Vega 7"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 8600G", "AMD Radeon 760M"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 9 7945HX", "AMD Radeon 610M"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 7530U", "AMD Radeon Vega 7"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 7 7735HS", "AMD Radeon 680M"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 7640HS", "AMD Radeon 760M"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 5600GE", "AMD Radeon Vega 7"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 8500GF", "AMD Radeon(TM) Graphics"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 9 9950X3D", "AMD Radeon Graphics (2 CU)"},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 1600", "AMD Radeon(TM) Graphics"},
        {"Intel(R) Graphics", "Intel(R) Core(TM) Ultra 7 258V", "Intel Arc 140V"},
        {"Intel(R) Graphics", "Intel(R) Core(TM) Ultra 5 226V", "Intel Arc 130V"},
        {"Intel(R) Graphics", "Intel(R) Core(TM) Ultra 5 125H", "Intel Arc Graphics (7 Xe)"},
        {"Intel(R) Graphics", "Intel(R) Core(TM) Ultra 7 155H", "Intel Arc Graphics (8 Xe)"},
        {"Intel(R) Graphics", "Intel(R) Core(TM) Ultra 5 225", "Intel Graphics (2 Xe)"},
        {"Intel(R) Graphics", "Intel(R) Core(TM) Ultra 7 265K", "Intel Graphics (4 Xe)"},
        {"Intel(R) Graphics", "Intel(R) Core(TM) Ultra 7 265KF", "Intel(R) Graphics"},
        {"Intel(R) Graphics", "Intel(R) Core(TM) 7 150U", "Intel Graphics (96 EU)"},
        {"Intel(R) Graphics", "Intel(R) Core(TM) 5 220H", "Intel Graphics (80 EU)"},
        {"Intel(R) UHD Graphics", "Intel(R) N100", "Intel UHD Graphics (24 EU)"},
        {"Intel(R) UHD Graphics", "Intel(R) Core(TM) i3-N305", "Intel UHD Graphics (32 EU)"},
        {"Intel(R) UHD Graphics", "Intel(R) Pentium(R) Gold G6400", "Intel UHD Graphics 610"},
        {"Intel(R) UHD Graphics", "Intel(R) Celeron(R) G3900", "Intel HD Graphics 510"},
        {"Intel(R) UHD Graphics 770", "Intel(R) Core(TM) Ultra 7 258V", "Intel(R) UHD Graphics 770"},
        {"Intel(R) UHD Graphics", "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz", "Intel UHD Graphics 630"},
        {"Intel(R) Iris(R) Xe Graphics", "11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz", "Intel Iris Xe Graphics (96 EU)"},
        {"Intel(R) UHD Graphics", "Intel(R) Core(TM) i5-9400F", "Intel(R) UHD Graphics"},
        {"NVIDIA GeForce RTX 4070", "AMD Ryzen 7 7840HS w/ Radeon 780M Graphics", "NVIDIA GeForce RTX 4070"},
        {"AMD Radeon(TM) Graphics", "Qualcomm Snapdragon X Elite", "AMD Radeon(TM) Graphics"},
    };
    // EXPECT_EQ does not end the loop, so one run reports each failing row. The processor is
    // streamed because many rows share the same adapter name.
    for (const auto& c : casos) EXPECT_EQ(hw::grafica_integrada_de_cpu(c.grafica, c.cpu), c.esperado) << c.cpu;
}

// The family name alone does not decide: Arc A770 and B580 are discrete, yet Arc B390 and Arc
// without a number are integrated. Radeon splits the same way, with RX 7900 XTX and Pro W7900
// against 780M.
TEST(Graficas, integradas_y_discretas) {
    struct Caso {
        const char* nombre;
        bool integrada;
    } casos[] = {{"Intel(R) Arc(TM) A770 Graphics", false}, {"Intel(R) Arc(TM) B580 Graphics", false},
                 {"Intel(R) Arc(TM) Graphics", true},       {"Intel(R) Arc(TM) B390 Graphics", true},
                 {"AMD Radeon RX 7900 XTX", false},         {"AMD Radeon 780M Graphics", true},
                 {"AMD Custom GPU 0405", true},             {"AMD Radeon Pro W7900", false},
                 {"NVIDIA GeForce RTX 4090", false},        {"Intel® Iris® Xe Graphics", true}};
    for (const auto& c : casos) EXPECT_EQ(hw::es_integrada(c.nombre), c.integrada) << c.nombre;
}

TEST(Graficas, normalizar_quita_marcas_y_blancos) {
    // The double space and the tab each become one space, so later comparisons can rely on single
    // blanks and lower case.
    EXPECT_EQ(hw::normalizar_modelo("Intel(R)  Core(TM)\tUltra 7 258V"), "intel core ultra 7 258v");
    // The single-character marks, several bytes each in UTF-8, must vanish whole just like "(R)"
    // and "(TM)".
    EXPECT_EQ(hw::normalizar_modelo("Intel® Iris™ Xe"), "intel iris xe");
}

TEST(Graficas, ids_pci) {
    // SUBSYS packs two numbers, and the low half comes first in the result: 16F110DE yields 0x10DE
    // and then 0x16F1.
    EXPECT_EQ(hw::ids_pci("PCI\\VEN_10DE&DEV_2684&SUBSYS_16F110DE&REV_A1"), (hw::IdsPci{0x10DE, 0x2684, 0x10DE, 0x16F1}));
    // Lower-case markers and digits are accepted too.
    EXPECT_EQ(hw::ids_pci("pci\\ven_1002&dev_7550&subsys_e4901da2"), (hw::IdsPci{0x1002, 0x7550, 0x1DA2, 0xE490}));
    // There is no partial result: a lacking SUBSYS, one with four digits instead of eight, or a
    // non-hexadecimal digit such as the X in 10XE empties the whole answer.
    EXPECT_EQ(hw::ids_pci("PCI\\VEN_10DE&DEV_2684&REV_A1"), std::nullopt);
    EXPECT_EQ(hw::ids_pci("PCI\\VEN_10DE&DEV_2684&SUBSYS_16F1"), std::nullopt);
    EXPECT_EQ(hw::ids_pci("PCI\\VEN_10XE&DEV_2684&SUBSYS_16F110DE"), std::nullopt);
}

// Six entries go in and two come out. The Parsec, Microsoft and unnamed entries are dropped, and
// so is the RTX 3060, whose basico flag outweighs its 8 GiB.
TEST(Graficas, reales_sin_basicas_ni_virtuales_y_en_orden) {
    auto gpus = Json::parse(R"([
        {"nombre": "Intel(R) UHD Graphics 770", "vram": 134217728, "pnp": "", "basico": false},
        {"nombre": "Parsec Virtual Display Adapter", "vram": 0, "pnp": "", "basico": false},
        {"nombre": "Microsoft Basic Render Driver", "vram": 0, "pnp": "", "basico": false},
        {"nombre": "NVIDIA GeForce RTX 3060", "vram": 8589934592, "pnp": "", "basico": true},
        {"nombre": "  NVIDIA GeForce RTX 4070 ", "vram": 12884901888, "pnp": "", "basico": false},
        {"nombre": "", "vram": 1}
    ])");
    auto reales = hw::graficas_reales(std::vector<Json>(gpus.begin(), gpus.end()));
    // Needed before the index checks below, because the Intel entry comes first in the input with
    // only 128 MiB.
    hw::ordenar_graficas(reales);
    // ASSERT rather than EXPECT: a shorter vector must end the test before reales[0] and reales[1]
    // are read.
    ASSERT_EQ(reales.size(), 2u);
    EXPECT_EQ(reales[0].nombre, "NVIDIA GeForce RTX 4070");
    // Bytes become GiB: 12884901888 / 1073741824 = 12.
    EXPECT_FLOAT_EQ(reales[0].vram_gib, 12.0f);
    EXPECT_EQ(reales[1].nombre, "Intel(R) UHD Graphics 770");
}

// Memory 2, 8, 12, 8 must become 12, 8, 8, 2. A and C tie at 8 and keep their input order, so an
// unstable sort could break this.
TEST(Graficas, orden_estable_con_igual_memoria) {
    std::vector<hw::GraficaReal> g = {{"AMD Radeon 780M Graphics", 2}, {"NVIDIA A", 8}, {"NVIDIA B", 12}, {"NVIDIA C", 8}};
    hw::ordenar_graficas(g);
    EXPECT_EQ(g[0].nombre, "NVIDIA B");
    EXPECT_EQ(g[1].nombre, "NVIDIA A");
    EXPECT_EQ(g[2].nombre, "NVIDIA C");
    EXPECT_EQ(g[3].nombre, "AMD Radeon 780M Graphics");
}

TEST(Graficas, marca_de_la_grafica) {
    EXPECT_EQ(graficos_editar::marca_gpu("NVIDIA GeForce RTX 4070"), "NVIDIA");
    // A product line is enough to tell the make, without the word NVIDIA.
    EXPECT_EQ(graficos_editar::marca_gpu("Quadro P2000"), "NVIDIA");
    EXPECT_EQ(graficos_editar::marca_gpu("ATI Radeon HD 5770"), "AMD");
    EXPECT_EQ(graficos_editar::marca_gpu("Intel(R) Arc(TM) A770"), "Intel");
    // Unknown makes get this fallback text, not an empty string.
    EXPECT_EQ(graficos_editar::marca_gpu("Matrox G200"), "Otra");
}

}  // namespace
