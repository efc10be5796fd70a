// Writing the copies' summary appends each game's entry: eight times the games cost at most ten
// times the processor time of this thread (a key search per game would cost about sixty-four).
#include <gtest/gtest.h>

#include "apoyo/crecimiento_lineal.hpp"
#include "savevyr/juego/resumen.hpp"

namespace {

TEST(ResumenCrecimiento, escribir_resumenes) {
    auto preparar = [](std::size_t n) {
        savevyr::Resumenes r;
        for (std::size_t i = 0; i < n; ++i) r["steam:" + std::to_string(i)] = {i, 1, i};
        return r;
    };
    auto medir = [](const savevyr::Resumenes& r) { EXPECT_FALSE(savevyr::escribir_resumenes(r).empty()); };
    EXPECT_LT(apoyo::razon_lineal(2000, preparar, medir), apoyo::kRazonOchoVeces);
}

}  // namespace
