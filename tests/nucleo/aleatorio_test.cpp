/*
 * Judges the random helpers by the shape of their output and by the absence of repeats, since the
 * values themselves cannot be predicted, and then calls the sodium start-up from eight threads at
 * once.
 */
#include "nucleo/aleatorio.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

bool solo_hex_minuscula(const std::string& s) {
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(Aleatorio, uuid_version_4_en_minusculas) {
    std::set<std::string> vistos;
    for (int i = 0; i < 64; ++i) {
        auto u = nucleo::nuevo_uuid();
        ASSERT_EQ(u.size(), 36u) << u;
        for (std::size_t p : {8u, 13u, 18u, 23u}) EXPECT_EQ(u[p], '-') << u;
        std::string digitos;
        for (char c : u)
            if (c != '-') digitos += c;
        EXPECT_TRUE(solo_hex_minuscula(digitos)) << u;
        // Positions count the dashes: index 14 is the version digit and index 19 the variant,
        // whose top bits 10 leave 8, 9, a or b.
        EXPECT_EQ(u[14], '4') << u;
        EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos) << u;
        vistos.insert(u);
    }
    EXPECT_EQ(vistos.size(), 64u);
}

TEST(Aleatorio, hex_de_tantos_bytes_como_se_piden) {
    EXPECT_EQ(nucleo::hex_aleatorio(0), "");
    auto a = nucleo::hex_aleatorio(16), b = nucleo::hex_aleatorio(16);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_TRUE(solo_hex_minuscula(a)) << a;
    EXPECT_NE(a, b);
}

TEST(Aleatorio, iniciar_desde_varios_hilos_a_la_vez) {
    std::vector<std::thread> hilos;
    // Elements are char because vector<bool> packs flags into shared bytes, and threads writing
    // neighbouring ones would race.
    std::vector<char> listos(8, 0);
    for (std::size_t i = 0; i < listos.size(); ++i)
        hilos.emplace_back([&, i] { listos[i] = nucleo::iniciar_sodium() ? 1 : 0; });
    for (auto& h : hilos) h.join();
    for (char l : listos) EXPECT_EQ(l, 1);
}

}  // namespace
