// Writing fichas.json appends each game's card: eight times the cards cost at most sixteen times the
// processor time of this thread (a key search per card would cost about sixty-four).
#include <gtest/gtest.h>

#include "apoyo/crecimiento_lineal.hpp"
#include "fichas/fichas.hpp"

namespace {

TEST(FichasCrecimiento, escribir_fichas) {
    auto preparar = [](std::size_t n) {
        fichas::Fichas f;
        for (std::size_t i = 0; i < n; ++i) f["steam:" + std::to_string(i)].descripcion = "x";
        return f;
    };
    auto medir = [](const fichas::Fichas& f) { EXPECT_FALSE(fichas::escribir_fichas(f).empty()); };
    EXPECT_LT(apoyo::razon_lineal(2000, preparar, medir), apoyo::kRazonOchoVeces);
}

}  // namespace
