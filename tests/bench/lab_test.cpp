/*
 * Checks the lab's floating-point kernels and the counter handshake between two threads. Each
 * kernel level the processor offers must reproduce a fixed operation count and fingerprint, and
 * the timed run is tied to those kernels by comparing its last result with the fingerprint of the
 * level it should have picked. Forced faults and a forced processor description reach the branches
 * a healthy machine would not take.
 */
#include "bench/lab.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "apoyo/bench_forzado.hpp"

namespace {

using namespace bench::lab;

TEST(Simd, flops_y_huellas_de_cada_nivel) {
    const auto niveles = niveles_simd();
    // The fingerprints are fixed: the lab's stored references were made with these kernels.
    struct Caso {
        const char* nivel;
        std::uint64_t flops;
        // The operation count doubles from level to level, as the vector width does from 128 to
        // 256 to 512 bits.
        std::uint64_t huella;
    } casos[] = {{"sse2", 393216, 0x083390f5347a52e7}, {"avx2", 786432, 0x6fc8116f0dee0bce},
                 {"avx512", 1572864, 0x00c5ff64c381c3df}};
    for (const auto& c : casos) {
        // Levels this processor lacks are passed over, so a run checks only what the machine can
        // execute.
        if (std::find(niveles.begin(), niveles.end(), c.nivel) == niveles.end()) continue;
        const Kernel a = flops(c.nivel);
        EXPECT_EQ(a.flops, c.flops) << c.nivel;
        EXPECT_EQ(a.huella, c.huella) << c.nivel;
        EXPECT_EQ(flops(c.nivel).huella, a.huella) << c.nivel;
        EXPECT_NE(a.huella, 0u) << c.nivel;
    }
    EXPECT_EQ(flops("neon").flops, 393216u) << "an unknown name runs sse2";
    EXPECT_EQ(flops("neon").huella, flops("sse2").huella);
}

TEST(Simd, medir_en_el_mejor_nivel) {
    std::atomic<bool> cancelado{false};
    const auto m = medir_simd(2, 0.2, {}, cancelado);
    EXPECT_GT(m.tasa, 0.0);
    EXPECT_EQ(m.fallos, 0u);
    EXPECT_EQ(apoyo::bench_forzado::ultimo_resultado(), flops(mejor_simd()).huella) << "ran at " << mejor_simd();
    apoyo::bench_forzado::estropear_unidades(2);
    const auto mal = medir_simd(1, 0.2, {}, cancelado);
    // The forced fault outlasts the call, so it is cleared before the check to keep later
    // measurements clean.
    apoyo::bench_forzado::estropear_unidades(0);
    EXPECT_EQ(mal.fallos, 2u);
}

TEST(Simd, medir_con_avx2_sin_fma_usa_sse2) {
    // Would end the program with an illegal instruction if it ran the FMA kernel on such a CPU;
    // here it must simply run the sse2 kernel.
    apoyo::bench_forzado::CpuidForzado f(apoyo::bench_forzado::avx2_sin_fma());
    std::atomic<bool> cancelado{false};
    EXPECT_EQ(mejor_simd(), "sse2");
    const auto m = medir_simd(1, 0.05, {}, cancelado);
    EXPECT_GT(m.tasa, 0.0);
    EXPECT_EQ(m.fallos, 0u);
    EXPECT_EQ(apoyo::bench_forzado::ultimo_resultado(), flops("sse2").huella);
}

TEST(Rebotar, parada_y_respuestas) {
    std::atomic<std::uint64_t> contador{0};
    std::atomic<bool> parar{true};
    rebotar(contador, parar);
    EXPECT_EQ(contador.load(), 0u) << "stop set at 0: returns at once";
    // An odd value is a pending question. It is answered with the next even number even though the
    // stop is already set.
    contador = 1;
    rebotar(contador, parar);
    EXPECT_EQ(contador.load(), 2u) << "answers 2 first";

    contador = 0;
    parar = false;
    std::thread eco([&] { rebotar(contador, parar); });
    // This thread writes the odd numbers 1 to 1999 and waits for each even reply, 1000 round trips
    // ending at 2000. The stop is raised only after the last reply, so no question is left
    // unanswered.
    for (std::uint64_t i = 1; i < 2000; i += 2) {
        contador.store(i, std::memory_order_release);
        while (contador.load(std::memory_order_acquire) != i + 1) std::this_thread::yield();
    }
    parar = true;
    eco.join();
    EXPECT_EQ(contador.load(), 2000u);
}

}  // namespace
