// The raters over the texts stores and the hardware inventory actually write: every model they
// recognise gives one score, in order, and a text with no known model gives none.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fichas/modelos/puntuar.hpp"

namespace {

using requisitos::Puntos;

struct Caso {
    std::string texto;
    Puntos esperado;
};

TEST(PuntuarModelo, graficas_de_tiendas_y_de_equipos) {
    const Caso casos[] = {
        {"NVIDIA GeForce RTX 4070 SUPER", {30000}},
        {"NVIDIA GeForce RTX 4070 Ti", {31000}},
        {"GeForce GTX 1650 Ti", {7800}},
        {"GeForce GTX 1650 Super", {10000}},
        {"GeForce GTX 550 Ti", {1900}},
        {"NVIDIA GeForce GTX1060 6GB", {10000}},
        {"NVIDIA GeForce RTX 3060 Laptop GPU", {17000}},
        {"GTX 1234", {}},
        {"AMD Radeon RX 7900 XTX", {31000}},
        {"Radeon RX 7900 XT", {28500}},
        {"Radeon RX 7900 GRE", {25000}},
        {"Radeon RX 6800S", {18000}},
        {"AMD Radeon RX 6600M", {11200}},
        {"NVIDIA GeForce GTX 970 or AMD Radeon R9 290", {9700, 7900}},
        {"GTX 970 / RX 480", {9700, 8500}},
        {"AMD Radeon R9 290X", {8558}},
        {"AMD Radeon R7 260X", {3033}},
        {"Radeon R8 290", {}},
        {"Intel UHD Graphics 630", {1300}},
        {"Intel UHD Graphics 999", {1000}},
        {"Intel UHD Graphics (32 EU)", {1700}},
        {"Intel UHD Graphics (16 EU)", {900}},
        {"Intel HD Graphics 4000", {450}},
        {"AMD Radeon HD 7870", {4100}},
        {"Radeon HD 7730", {1500}},
        {"ATI HD 5450", {900}},
        {"HD 530", {950}},
        {"HD 4600", {650}},
        {"HD 4870", {1500}},
        {"Intel HD 4870", {400}},
        {"Intel Arc A770", {14500}},
        {"Intel Arc A370M", {3600}},
        {"Intel Arc B580", {17000}},
        {"Intel Arc 140V", {8000}},
        {"Intel Arc Graphics (8 Xe)", {6000}},
        {"Intel Arc Graphics (4 Xe)", {4000}},
        {"Intel Arc Graphics", {5500}},
        {"Intel Graphics (4 Xe)", {3500}},
        {"Intel Iris Xe Graphics", {2700}},
        {"Radeon RX Vega 56", {12000}},
        {"AMD Radeon Vega 8 Graphics", {2000}},
        {"NVIDIA GeForce MX450", {4300}},
        {"NVIDIA T1000", {7000}},
        {"Quadro T600", {6700}},
        {"AMD Radeon 780M", {7500}},
        {"AMD Radeon 8060S", {15000}},
        {"AMD Radeon Graphics (12 CU, RDNA 3.5)", {7500}},
        {"AMD Radeon Graphics (12 CU)", {6500}},
        {"AMD Radeon Graphics (12 CU, RDNA 2)", {6500}},
        {"AMD Radeon Graphics (16 CU)", {9000}},
        {"AMD Radeon VII", {16000}},
        {"AMD Radeon R9 Fury X", {10200}},
        {"AMD Radeon R9 Fury", {9700}},
        {"AMD Custom GPU 0405", {3800}},
        {"Steam Deck", {3800}},
        {"NVIDIA\u00ae GeForce\u00ae GTX\u2122 960", {6000}},
        {"NVIDIA(R) GeForce(TM) GTX 960", {6000}},
        {"NVIDIA GEFORCE RTX 2080 SUPER", {19500}},
        {"integrated graphics", {}},
        {"", {}},
        {"Intel Core i5-4460", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(requisitos::puntuar_modelo(c.texto), c.esperado) << c.texto;
}

TEST(AnalizarCpu, procesadores_de_tiendas_y_de_equipos) {
    const Caso casos[] = {
        {"Intel Core i7-4790K", {6600}},
        {"Intel Core i5-12600K", {28275}},
        {"Intel Core i5-12400", {19500}},
        {"Intel Core i5-12500", {24375}},
        {"Intel Core i7-13700K", {46200}},
        {"Intel Core i9-13900K", {55000}},
        {"Intel Core i7-1165G7", {10368}},
        {"Intel Core i7-11800H", {18525}},
        {"Intel Core i7-6700HQ", {6683}},
        {"Intel Core i5-8250U", {4389}},
        {"Intel Core i3-530", {1600}},
        {"Intel Core i7-12700H", {24800}},
        {"Intel\u00ae Core\u2122 i5-4460", {4560}},
        {"AMD Ryzen 7 5800X", {28800}},
        {"AMD Ryzen 7 5800X3D 8-Core Processor", {28800}},
        {"AMD Ryzen 5 3600", {17400}},
        {"AMD Ryzen 7 7735HS", {22800}},
        {"AMD Ryzen 9 7945HX", {54990}},
        {"AMD Ryzen 5 5500U", {12960}},
        {"AMD Ryzen 5 5575U", {10440}},
        {"AMD Ryzen 5 5625U", {12960}},
        {"AMD Ryzen 9 5900HX", {28512}},
        {"AMD Ryzen 5 PRO 4650G", {15600}},
        {"Intel Core Ultra 7 258V", {19500}},
        {"Intel Core Ultra 9 285K", {51300}},
        {"Intel Core Ultra 9 275HX", {53200}},
        {"Intel Core 5 120U", {11400}},
        {"Intel Core 7 150U", {16200}},
        {"Intel N100", {5300}},
        {"Intel Processor N300", {7800}},
        {"Intel Core i3-N305", {7800}},
        {"Ryzen Z1 Extreme", {22500}},
        {"AMD Ryzen Z2 Go", {12500}},
        {"AMD Ryzen AI Max+ 395", {50000}},
        {"AMD Ryzen AI 9 HX 370", {33000}},
        {"AMD FX-6300", {6300}},
        {"AMD FX-8350", {8400}},
        {"Intel Core i5 / AMD Ryzen 5", {3800, 12000}},
        {"Intel Core i7 or Ryzen 9", {5500, 26000}},
        {"Intel Core 2 Quad Q6600", {2200}},
        {"Core 2 Duo E8400 / Athlon 64 X2", {1000}},
        {"Quad-core 2.4 GHz", {3500}},
        {"Octa-core CPU", {9000}},
        {"Dual core 2.0 GHz", {1500}},
        {"Intel Core i5-4460 or Core 2 Quad", {4560}},
        {"Intel Core i5-4460 / AMD FX-6300", {4560, 6300}},
        {"GeForce GTX 1060", {}},
        {"2.0 GHz", {}},
        {"", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(requisitos::analizar_cpu(c.texto), c.esperado) << c.texto;
}

TEST(AnalizarCpu, formulas_por_sus_piezas) {
    struct Formula {
        int nivel;
        std::string modelo;
        std::string sufijo;
        std::uint32_t intel;
        std::uint32_t amd;
    } casos[] = {
        {3, "2000", "", 2000, 7150},
        {9, "2000", "", 8000, 28600},
        // Digits where digits are needed: a generation of 2, a first digit of 1.
        {5, "x400", "", 3800, 12000},
        {7, "1x00", "", 5500, 16000},
        {9, "7945", "hx", 11600, 54990},
        {9, "6900", "hs", 10800, 25080},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(requisitos::puntuar_numero_cpu(c.nivel, c.modelo, c.sufijo), c.intel) << c.modelo << c.sufijo;
        EXPECT_EQ(requisitos::puntuar_digitos_modelo(c.nivel, c.modelo, c.sufijo), c.amd) << c.modelo << c.sufijo;
    }
}

TEST(AnalizarCpu, el_equipo_toma_su_mayor_puntuacion) {
    EXPECT_EQ(requisitos::puntuar_cpu_equipo("AMD Ryzen 7 5800X3D 8-Core Processor"), 28800u);
    EXPECT_EQ(requisitos::puntuar_cpu_equipo("Intel Core i5-4460 / AMD FX-6300"), 6300u);
    EXPECT_EQ(requisitos::puntuar_cpu_equipo("Some CPU"), std::nullopt);
}

TEST(MediaGeometrica, reduce_una_lista) {
    struct CasoMedia {
        Puntos puntos;
        std::optional<std::uint32_t> esperado;
    } casos[] = {
        {{9700, 7900}, 8754},
        {{0, 100}, 10},
        {{5000}, 5000},
        {{4294967295u, 4294967295u}, 4294967295u},
        {{}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(requisitos::media_geometrica(c.puntos), c.esperado);
}

TEST(PuntuarModelo, hilos_a_la_vez_dan_lo_mismo) {
    // The first users compile the patterns together; every thread must still see whole patterns.
    std::vector<Puntos> graficas(6), cpus(6);
    std::vector<std::thread> hilos;
    for (std::size_t i = 0; i < graficas.size(); ++i)
        hilos.emplace_back([&, i] {
            graficas[i] = requisitos::puntuar_modelo("GTX 970 / RX 480 / Intel HD Graphics 4000");
            cpus[i] = requisitos::analizar_cpu("Intel Core i5-4460 / AMD Ryzen 5 3600");
        });
    for (auto& h : hilos) h.join();
    for (std::size_t i = 0; i < graficas.size(); ++i) {
        EXPECT_EQ(graficas[i], (Puntos{9700, 8500, 450}));
        EXPECT_EQ(cpus[i], (Puntos{4560, 17400}));
    }
}

}  // namespace
