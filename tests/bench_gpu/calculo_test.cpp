/*
 * Checks the arithmetic around the GPU compute measurements against fixed values, then runs the
 * memory error check on a real Vulkan device. The first tests are pure functions: block sizes, the
 * pointer chain, repeat counts, latency, memory targets and the text of the output lines, so they
 * need no card. The last test does need one, and its order matters: open the adapter, create the
 * device, derive the sizes, allocate two buffers of that size, and only then check. It runs once
 * undisturbed and once with a planted error on the same buffers.
 */
#include "bench/gpu/calculo.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "bench/gpu/gpu.hpp"
#include "nucleo/json.hpp"

namespace {

namespace calculo = bench_gpu::calculo;

// One group covers 64 KiB and has 256 threads, with at least 1 group and at most 65,535: 256 MiB /
// 64 KiB = 4096 groups. The curve doubles from 16 KiB to the largest size that fits, ending at
// 262,144 KiB at the latest, so 128 MiB gives 14 sizes. A block just under 16 KiB still gets one
// group but has no curve.
TEST(Calculo, tamanos_del_bloque) {
    struct Caso {
        std::uint64_t bloque;
        std::uint32_t grupos, hilos;
        std::size_t tamanos;
        std::uint64_t ultimo_kib;
    };
    const Caso casos[] = {
        {256ull << 20, 4096, 1'048'576, 15, 262'144},
        {128ull << 20, 2048, 524'288, 14, 131'072},
        {16 * 1024, 1, 256, 1, 16},
        {16 * 1024 - 16, 1, 256, 0, 0},
        {1ull << 40, 65'535, 65'535 * 256, 15, 262'144},
    };
    for (const auto& c : casos) {
        const auto t = calculo::tamanos_de(c.bloque);
        EXPECT_EQ(t.grupos, c.grupos) << c.bloque;
        EXPECT_EQ(t.hilos, c.hilos) << c.bloque;
        const auto curva = calculo::tamanos_curva(c.bloque);
        ASSERT_EQ(curva.size(), c.tamanos) << c.bloque;
        // A block too small for the curve gives an empty list, on which back() must not be called.
        if (!curva.empty()) EXPECT_EQ(curva.back(), c.ultimo_kib);
        for (std::size_t i = 1; i < curva.size(); ++i) EXPECT_EQ(curva[i], 2 * curva[i - 1]);
    }
    // A 128 MiB block ends its progress at 0.960.
    EXPECT_EQ(calculo::linea_avance_curva(14), R"({"avance":0.960})");
    // Progress starts from 0.40 and gains 0.04 for each size: 0.44 after one, 0.96 after 14 and
    // 1.00 after all 15.
    EXPECT_EQ(calculo::linea_avance_curva(1), R"({"avance":0.440})");
    EXPECT_EQ(calculo::linea_avance_curva(15), R"({"avance":1.000})");
}

// The walk starts at node 0 and ends when it returns there. The bound is checked before the link
// is used as an index, and a repeated node stops the test, so a chain that closes without passing
// 0 cannot loop forever.
TEST(Calculo, la_permutacion_es_un_solo_ciclo) {
    for (std::uint32_t nodos : {2u, 3u, 128u, 1000u, 131'072u}) {
        const auto p = calculo::permutacion(nodos);
        std::uint32_t k = 0, pasos = 0;
        std::vector<bool> visto(nodos, false);
        do {
            ASSERT_LT(p[k], nodos);
            ASSERT_FALSE(visto[k]) << nodos;
            visto[k] = true;
            k = p[k];
            ++pasos;
        } while (k != 0);
        EXPECT_EQ(pasos, nodos) << "one cycle through every node";
    }
    EXPECT_EQ(calculo::permutacion(1), std::vector<std::uint32_t>{0});
    EXPECT_EQ(calculo::permutacion(128), calculo::permutacion(128)) << "the same every run";
}

TEST(Calculo, cuentas_de_medida_y_calibracion) {
    struct Caso {
        double segundos;
        std::uint32_t cuenta;
    };
    // The count fills about 0.08 s and stays between 1 and 200: 0.001 s gives 80, 0.03 s gives 3,
    // and 0.0004 s lands on 200. A time of zero takes the upper limit instead of dividing into
    // infinity.
    const Caso cuentas[] = {{10e-9, 200}, {0.0, 200}, {0.001, 80}, {0.0004, 200}, {0.08, 1}, {5.0, 1}, {0.03, 3}};
    for (const auto& c : cuentas) EXPECT_EQ(calculo::cuenta_de_medida(c.segundos), c.cuenta) << c.segundos;
    // Scales 4096 jumps to about 0.02 s, between 4096 and 2,000,000: 0.0001 s gives 4096 * 200 =
    // 819,200, while 20 microseconds would give 4,096,000 and is cut.
    const Caso saltos[] = {{1.0, 4096}, {0.0, 2'000'000}, {0.0001, 819'200}, {20e-6, 2'000'000}, {0.01, 8192}};
    for (const auto& c : saltos) EXPECT_EQ(calculo::saltos_de_calibracion(c.segundos), c.cuenta) << c.segundos;
}

TEST(Calculo, latencia_con_un_decimal) {
    // The second time is overhead and is taken off first: 0.0021 - 0.0001 = 0.002 s over 20,000
    // jumps is 100 ns.
    EXPECT_EQ(calculo::latencia_ns(0.0021, 0.0001, 20'000), 100.0);
    EXPECT_EQ(calculo::latencia_ns(0.0001, 0.0002, 4096), 0.0) << "never below zero";
    EXPECT_EQ(calculo::latencia_ns(412.34e-9 * 1000, 0, 1000), 412.3);
    EXPECT_EQ(calculo::latencia_ns(0.25e-9 * 1000, 0, 1000), 0.3) << "halves away from zero";
}

TEST(Calculo, bloques_de_la_prueba_de_memoria) {
    const std::uint64_t mib = 1 << 20;
    // Only whole blocks count: 819 MiB holds three of 256 MiB, and the 51 MiB left over are
    // dropped.
    EXPECT_EQ(calculo::bloques_para(819 * mib, 256 * mib), 3u);
    EXPECT_EQ(calculo::bloques_para(10 * mib, 256 * mib), 1u) << "at least one";
    EXPECT_EQ(calculo::bloques_para(1ull << 50, 256 * mib), 512u) << "never more than 512";
    // The share of the largest heap, clamped; 80 % of 1,024 MiB when the heaps are unknown.
    EXPECT_EQ(calculo::objetivo_vram(10'000, 99, 256 * mib), 9'500 * mib);
    // The percentage is held between 10 and 95, so 5 % of 10,000 MiB becomes 1,000 MiB and the 99
    // % above became 9,500.
    EXPECT_EQ(calculo::objetivo_vram(10'000, 5, 256 * mib), 1'000 * mib);
    EXPECT_EQ(calculo::objetivo_vram(std::nullopt, std::nullopt, 256 * mib), 819 * mib);
    EXPECT_EQ(calculo::bloques_para(calculo::objetivo_vram(std::nullopt, std::nullopt, 256 * mib), 256 * mib), 3u);
    // 10 % of 100 MiB is 10 MiB, which is raised to the block size.
    EXPECT_EQ(calculo::objetivo_vram(100, 10, 256 * mib), 256 * mib) << "at least one block";
    // Only the first word of each 16-byte counter entry counts; an empty read-back counts none.
    std::vector<std::uint8_t> cuentas(32 + 3, 0xFF);
    // Two entries of 16 bytes hold 3 and 5. All other bytes, the three of an incomplete third
    // entry included, stay 0xFF, so reading any of them would spoil the sum of 8.
    for (std::size_t i = 0; i < 2; ++i) {
        const std::uint32_t x = i == 0 ? 3 : 5;
        std::memcpy(cuentas.data() + 16 * i, &x, 4);
    }
    EXPECT_EQ(calculo::sumar_contadores(cuentas), 8u);
    EXPECT_EQ(calculo::sumar_contadores({}), 0u);
}

TEST(Calculo, numeros_y_nulos_de_las_lineas) {
    EXPECT_EQ(calculo::numero(12.345, 2), "12.35");
    EXPECT_EQ(calculo::numero(3, 2), "3.00");
    EXPECT_EQ(calculo::numero(0.0004, 3), "0.000");
    EXPECT_EQ(calculo::numero_o_null(std::nullopt, 2), "null");
    EXPECT_EQ(calculo::numero_o_null(1.5, 1), "1.5");
    // A rate keeps three significant digits below 1: a software card under load measures a few
    // thousandths of a TFLOPS, which two decimals would report as nothing.
    const struct {
        // The requested decimals are a minimum for nonzero values: 0.0041234 with 2 becomes
        // 0.00412. Exact zero keeps the request, 1e-20 stops at 12 decimals, and a value that is
        // not a number prints as zero.
        double x;
        int decimales;
        const char* texto;
    } medidas[] = {{36.812, 2, "36.81"}, {0.0041234, 2, "0.00412"}, {0.5, 2, "0.500"}, {0.0004, 3, "0.000400"},
                   {0, 2, "0.00"}, {1e-20, 2, "0.000000000000"}, {std::nan(""), 1, "0.0"}};
    for (const auto& m : medidas) EXPECT_EQ(calculo::medida(m.x, m.decimales), m.texto) << m.x;
    EXPECT_EQ(calculo::entero_o_null(std::nullopt), "null");
    EXPECT_EQ(calculo::entero_o_null(8192), "8192");
    EXPECT_EQ(calculo::pares_curva({}), "[]");
    // Curve values drop a needless decimal, so 412.0 is written as 412, unlike the fixed decimals
    // of the other fields.
    EXPECT_EQ(calculo::pares_curva({{16, 412.3}, {32, 412.0}, {64, 0.5}}), "[[16,412.3],[32,412],[64,0.5]]");

    // Two fields are left unset on purpose, subida and vram_mb, and must come out as null rather
    // than as zero.
    calculo::Medidas m;
    m.lectura = 100.256;
    m.escritura = 90;
    m.copia = 45.5;
    m.errores_vram = 0;
    m.tflops = 1.23456;
    m.bajada = 12.0;
    m.visible_mb = 256;
    m.bloque_mb = 128;
    m.curva = {{16, 1.5}};
    const std::string linea = calculo::linea_calculo(m);
    EXPECT_EQ(linea,
              R"({"calculo":{"lectura":100.26,"escritura":90.00,"copia":45.50,"errores_vram":0,"tflops":1.235,)"
              R"("subida":null,"bajada":12.00,"visible_mb":256,"vram_mb":null,"bloque_mb":128,"curva":[[16,1.5]]}})");
    EXPECT_TRUE(nucleo::json::analizar(linea));

    // The name goes into a JSON string: quotes are escaped and the tab becomes a space.
    bench_gpu::Adaptador a{"Tarjeta \"A\"\t1", "", true};
    EXPECT_EQ(calculo::linea_info(a),
              R"({"info":{"adaptador":"Tarjeta \"A\" 1","driver":"","tipo":"integrada","version":1}})");
}

TEST(Calculo, opcion_numero_toma_el_primero_que_se_lee) {
    // Values that cannot be read are passed over, a leading plus is accepted, and the first
    // readable one wins over a later 50.
    EXPECT_EQ(calculo::opcion_numero({"--vram=x", "--vram=+40", "--vram=50"}, "--vram="), 40.0);
    EXPECT_EQ(calculo::opcion_numero({"--vram="}, "--vram="), std::nullopt);
    EXPECT_EQ(calculo::opcion_numero({"--segundos=2.5"}, "--segundos="), 2.5);
    EXPECT_EQ(calculo::opcion_numero({"--segundos=-3"}, "--segundos="), -3.0);
    EXPECT_EQ(calculo::opcion_numero({"segundos=3"}, "--segundos="), std::nullopt);
}

// The error test on the software card, with one element of the checked block written wrong after
// the pattern in every pass: six passes, four checks each.
TEST(CalculoGpu, un_fallo_que_dura_toda_la_pasada_cuenta_veinticuatro) {
    // The software driver stays loaded, so what it keeps to the end is told apart by its name.
    dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_NODELETE);
    auto abierta = bench_gpu::Gpu::abrir(true);
    ASSERT_TRUE(abierta) << abierta.mensaje();
    auto& gpu = **abierta;
    ASSERT_TRUE(gpu.crear_dispositivo());
    const auto t = calculo::tamanos_de(1 << 20);
    auto a = gpu.bufer(t.bloque, bench_gpu::Uso::dispositivo);
    auto b = gpu.bufer(t.bloque, bench_gpu::Uso::dispositivo);
    ASSERT_TRUE(a && b);
    // A clean run first: it must find nothing, so the count in the next run comes from the planted
    // error alone.
    EXPECT_EQ(calculo::errores_vram(gpu, t, *a, *b), 0u);
    EXPECT_EQ(calculo::errores_vram(gpu, t, *a, *b,
                                    [](bench_gpu::Grabacion& g, const bench_gpu::Bufer& comprobado) {
                                        // The buffer under check is handed in by the caller, so
                                        // the hook need not know whether that is a or b.
                                        g.limpiar(comprobado, 16);
                                    }),
              24u);
}

}  // namespace
