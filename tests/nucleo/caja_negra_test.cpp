// What a fatal signal's report reads without a lock: the last command and screen.
#include "nucleo/caja_negra.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

std::string pantalla() {
    char b[64];
    return std::string(b, nucleo::caja_negra::leer_pantalla(b, sizeof b));
}

TEST(CajaNegra, la_pantalla_guarda_solo_un_nombre_corto) {
    struct Caso {
        std::string entrada;
        std::string esperado;
    };
    const Caso casos[] = {
        {"replay", "replay"},
        {"emu.estados-2_b", "emu.estados-2_b"},
        {"/home/ana/clave secreta", "_home_ana_clave_secreta"},
        {std::string(60, 'p'), std::string(47, 'p')},
        {"", ""},
    };
    for (const auto& c : casos) {
        nucleo::caja_negra::pantalla(c.entrada);
        EXPECT_EQ(pantalla(), c.esperado) << c.entrada;
    }
}

TEST(CajaNegra, el_comando_es_el_ultimo_nombre_dado_y_cabe_en_lo_que_se_lee) {
    nucleo::caja_negra::comando("replay_grabar");
    char b[64];
    EXPECT_EQ(std::string(b, nucleo::caja_negra::leer_comando(b, sizeof b)), "replay_grabar");
    EXPECT_EQ(std::string(b, nucleo::caja_negra::leer_comando(b, 6)), "replay");
}

// Read while another thread keeps writing, a screen is one of the names written, never a mix.
TEST(CajaNegra, leida_a_media_escritura_da_un_nombre_entero_o_nada) {
    const std::string a(40, 'a'), b(12, 'b');
    std::atomic<bool> parar{false}, empezado{false};
    std::thread escritor([&] {
        for (int i = 0; !parar.load(); ++i) {
            nucleo::caja_negra::pantalla(i % 2 ? a : b);
            empezado.store(true);
        }
    });
    // On a busy machine the writer may start late, and a read in the middle of a write gives
    // nothing: the reads go on until enough of them landed while it wrote.
    while (!empezado.load()) std::this_thread::yield();
    int leidas = 0;
    for (long i = 0; (i < 200'000 || leidas < 1'000) && i < 50'000'000; ++i) {
        const std::string p = pantalla();
        if (p.empty()) continue;
        ++leidas;
        ASSERT_TRUE(p == a || p == b) << p;
    }
    parar.store(true);
    escritor.join();
    EXPECT_GT(leidas, 0);
}

}  // namespace
