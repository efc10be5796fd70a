// The TV's screen stream failure and the adapter identifiers it compares.
#include <gtest/gtest.h>

#include <thread>

#include "tvvyr/pantalla.hpp"

namespace {

TEST(PantallaTv, los_ids_de_adaptadores_quedan_en_hexadecimal_en_minusculas) {
    struct Caso {
        std::vector<std::string> ids;
        std::vector<std::string> esperado;
    };
    // Characters that are not hexadecimal digits are dropped and the rest put in lower case:
    // "wlp2s0" keeps 2 and 0, "eth0" keeps e and 0. An id left with nothing disappears from the
    // list instead of staying as an empty text.
    const Caso casos[] = {
        {{"{4D36E972-E325-11CE-BFC1-08002BE10318}"}, {"4d36e972e32511cebfc108002be10318"}},
        {{"4d36e972e32511cebfc108002be10318"}, {"4d36e972e32511cebfc108002be10318"}},
        {{"eth0", "wlp2s0"}, {"e0", "20"}},
        {{"{}", "---", "xyz", ""}, {}},
        {{"ÁB-ç1"}, {"b1"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.ids));
        EXPECT_EQ(tvvyr::ids_de_adaptadores(c.ids), c.esperado);
    }
}

TEST(PantallaTv, un_fallo_despierta_a_quien_espera_y_el_ultimo_texto_gana) {
    tvvyr::EstadoPantalla e;
    std::optional<std::string> visto;
    std::thread espera([&] {
        // Returns at once if the counter has already moved, so the test holds whichever thread
        // runs first. The text must be stored before the counter changes, or the waiter could read
        // it empty.
        e.despertar.wait(0);
        visto = e.fin.bloquear()->error;
    });
    tvvyr::fallo_pantalla(e, "No se ha podido coger la pantalla");
    espera.join();
    EXPECT_EQ(visto, "No se ha podido coger la pantalla");
    tvvyr::fallo_pantalla(e, "No se ha podido preparar el vídeo para la tele");
    auto g = e.fin.bloquear();
    EXPECT_EQ(g->error, "No se ha podido preparar el vídeo para la tele");
    EXPECT_TRUE(g->terminada);
    // One step for each failure, two in all.
    EXPECT_EQ(e.despertar.load(), 2u);
}

}  // namespace
