/*
 * Checks the memory benchmark from its building blocks up to real timed runs. The buffer, the
 * pointer chain and the split among threads are compared with exact values, because the bandwidth
 * and latency figures are only meaningful if those are right. Runs with zero seconds or with the
 * stop already set make the timed functions predictable, so their effect on the data can be
 * checked word by word. The last test compares the chain on large pages with the ordinary one.
 */
#include "bench/ram.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <cmath>
#include <set>

namespace {

using namespace bench::ram;

TEST(Ram, bufer_de_2_mib) {
    const auto b = reservar_bufer(2);
    // Sizes are in MiB and the words have 8 bytes: 2 x 1048576 / 8 = 262144.
    ASSERT_EQ(b.size(), 262144u);
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](auto w) { return w == 1; }));
    EXPECT_EQ(reservar_bufer(0).size(), 131072u) << "at least 1 MiB";
}

TEST(Ram, cadena_de_100_bytes) {
    const auto c = cadena_aleatoria(100);
    // 100 bytes hold one whole 64-byte line, but a chain needs at least two, so it gets 2 x 8 = 16
    // words. Only the first word of a line is used, holding the index where the next line starts:
    // 0 leads to 8 and 8 back to 0.
    ASSERT_EQ(c.size(), 16u);
    EXPECT_EQ(c[0], 8u);
    EXPECT_EQ(c[8], 0u);
    for (std::size_t i = 0; i < c.size(); ++i)
        if (i % 8) EXPECT_EQ(c[i], 0u);
}

TEST(Ram, la_cadena_visita_cada_linea_una_vez) {
    for (std::size_t bytes : {0u, 64u, 192u, 200u, 4096u, 1u << 20}) {
        const auto c = cadena_aleatoria(bytes);
        const std::size_t lineas = c.size() / 8;
        // Whole lines only, with a minimum of two: 0 and 64 bytes give 2, while 192 and 200 both
        // give 3.
        EXPECT_EQ(lineas, std::max<std::size_t>(bytes / 64 >= 3 ? bytes / 64 : 2, 2)) << bytes;
        std::set<std::uint64_t> vistas;
        std::uint64_t i = 0;
        for (std::size_t paso = 0; paso < lineas; ++paso) {
            ASSERT_EQ(i % 8, 0u);
            ASSERT_LT(i, c.size());
            // As many different starts as lines, together with the return to 0, proves a single
            // closed loop. A chain split into shorter loops would keep the latency walk inside
            // part of the memory.
            vistas.insert(i);
            i = c[i];
        }
        EXPECT_EQ(i, 0u) << "back at the start after exactly one lap, " << bytes;
        EXPECT_EQ(vistas.size(), lineas) << bytes;
    }
}

TEST(Ram, partes_de_los_hilos) {
    std::vector<std::uint64_t> b(100);
    struct Caso {
        std::size_t palabras, hilos;
        // A share is the words divided by the threads, rounded down to a multiple of 8 but never
        // under 8. 100 / 3 = 33 becomes 32, and 20 / 4 = 5 becomes 8, so the third thread gets the
        // 4 words left and the fourth none. Zero threads count as one.
        std::vector<std::size_t> partes;
    } casos[] = {
        {100, 3, {32, 32, 32}},  // the last 4 words are not measured
        {100, 0, {96}},
        {20, 4, {8, 8, 4}},      // at least 8 words each; fewer threads when words run out
        {8, 1, {8}},
        {0, 2, {}},
    };
    for (const auto& c : casos) {
        const auto partes = repartir(std::span(b).first(c.palabras), c.hilos);
        std::vector<std::size_t> largos;
        std::size_t siguiente = 0;
        for (const auto& p : partes) {
            largos.push_back(p.size());
            EXPECT_EQ(p.data(), b.data() + siguiente) << "consecutive shares";
            siguiente += p.size();
        }
        EXPECT_EQ(largos, c.partes) << c.palabras << "/" << c.hilos;
    }
    // Copying counts only the half that is read and written over the other: 8 words are 64 bytes,
    // so 32.
    EXPECT_EQ(bytes_por_pasada(Modo::copiar, 8), 32u);
    EXPECT_EQ(bytes_por_pasada(Modo::leer, 8), 64u);
    EXPECT_EQ(bytes_por_pasada(Modo::escribir, 32), 256u);
}

TEST(Ram, pasadas_sin_tiempo_copian_y_escriben) {
    std::atomic<bool> cancelado{false};
    std::vector<std::uint64_t> b = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // With zero seconds one pass still runs, but the rate is reported as 0. Nine words leave one
    // over after the group of eight, and that one must keep its value.
    EXPECT_EQ(medir(b, Modo::copiar, 1, 0.0, {}, cancelado), 0.0);
    EXPECT_EQ(b, (std::vector<std::uint64_t>{1, 2, 3, 4, 1, 2, 3, 4, 9})) << "the first half over the second; word 9 untouched";
    EXPECT_EQ(medir(b, Modo::escribir, 1, 0.0, {}, cancelado), 0.0);
    EXPECT_EQ(b, (std::vector<std::uint64_t>{1, 1, 1, 1, 1, 1, 1, 1, 9}));
    // The sum keeps eight separate lanes, a word and the one eight places later going to the same
    // lane, and joins them with XOR at the end: 1 + 100, 2 + 100, up to 8 + 100.
    std::vector<std::uint64_t> grupos = {1, 2, 3, 4, 5, 6, 7, 8, 100, 100, 100, 100, 100, 100, 100, 100, 77};
    EXPECT_EQ(sumar_bufer(grupos), 101u ^ 102u ^ 103u ^ 104u ^ 105u ^ 106u ^ 107u ^ 108u) << "the tail word is not read";
    bool llamada = false;
    medir(b, Modo::leer, 1, 0.0, [&] { llamada = true; }, cancelado);
    EXPECT_TRUE(llamada);
}

TEST(Ram, un_gib_leer_escribir_copiar) {
    std::atomic<bool> cancelado{false};
    auto b = reservar_bufer(1024);
    for (auto modo : {Modo::leer, Modo::escribir, Modo::copiar})
        EXPECT_GT(medir(b, modo, 8, 0.2, {}, cancelado), 0.0) << int(modo);
}

TEST(Ram, cronometrar_y_parada) {
    const auto c = cadena_aleatoria(1 << 16);
    std::atomic<bool> parar{false};
    const double ns = cronometrar(c, 0.05, parar);
    EXPECT_GT(ns, 0.0);
    parar = true;
    // The stop is already set, so the ten seconds asked for must not be spent.
    const double sin_lotes = cronometrar(c, 10.0, parar);
    EXPECT_EQ(sin_lotes, std::floor(sin_lotes)) << "no timed batch: whole nanoseconds divided by 1";
    EXPECT_GE(sin_lotes, 0.0);
    std::atomic<bool> no{false};
    leer_en_bucle(parar, no, reservar_bufer(1));  // each flag alone ends it before a pass
    leer_en_bucle(no, parar, reservar_bufer(1));
    const double tras_pausa = latencia_tras_pausa(c, 10.0, parar);
    EXPECT_EQ(tras_pausa, std::floor(tras_pausa));

    // Beside a running reader: setting its flag ends it.
    std::atomic<bool> lector{false};
    const auto b = reservar_bufer(1);
    std::thread t([&] { leer_en_bucle(lector, no, b); });
    // May be raised before the reader has started its first pass; it ends in either case. The join
    // comes before b and the flag go out of scope.
    lector = true;
    t.join();
}

}  // namespace

namespace {
// The kernel lists all its modes in one line and puts the active one in brackets, as in "always
// [madvise] never". If the file cannot be read the string stays empty and the answer is no.
bool paginas_grandes_a_peticion() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string s;
    std::getline(f, s);
    return s.find("[always]") != std::string::npos || s.find("[madvise]") != std::string::npos;
}
}  // namespace

// The latency walk lies on large pages where the kernel offers them, so the test times the memory
// rather than the page-table walks, and says which pages it got.
TEST(Ram, la_cadena_en_paginas_grandes_es_la_misma_cadena) {
    for (std::size_t bytes : {100u, 4096u, 8u << 20}) {
        const auto c = cadena_en_paginas(bytes);
        const auto v = cadena_aleatoria(bytes);
        ASSERT_EQ(c.palabras().size(), v.size()) << bytes;
        // Both functions must build the same order for the same size, so the two latencies differ
        // by the pages alone. Chains under 2 MiB cannot fill a large page and stay on 4 KiB ones.
        EXPECT_TRUE(std::equal(v.begin(), v.end(), c.palabras().begin())) << bytes;
        if (bytes < (2u << 20)) EXPECT_EQ(c.pagina_kib, 4u) << bytes;
    }
    const auto grande = cadena_en_paginas(8u << 20);
    if (!paginas_grandes_a_peticion()) GTEST_SKIP() << "this kernel gives no large pages on request";
    // A large page on request is the kernel's to give: with its memory cut up by a busy machine
    // it gives ordinary pages, and the chain says so.
    ASSERT_TRUE(grande.pagina_kib == 2048u || grande.pagina_kib == 4u) << grande.pagina_kib;
    if (grande.pagina_kib == 4u) GTEST_SKIP() << "the kernel had no large page free just now";
    std::atomic<bool> parar{false};
    EXPECT_GT(cronometrar(grande.palabras(), 0.01, parar), 0.0);
}
