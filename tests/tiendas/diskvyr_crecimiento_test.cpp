// Writing the disk measures appends each folder's entry: eight times the folders cost at most
// sixteen times the processor time of this thread (a key search per folder would cost about
// sixty-four).
#include <gtest/gtest.h>

#include "apoyo/crecimiento_lineal.hpp"
#include "tiendas/diskvyr.hpp"

namespace {

TEST(DiskvyrCrecimiento, escribir_medidas) {
    auto preparar = [](std::size_t n) {
        diskvyr::Medidas m;
        for (std::size_t i = 0; i < n; ++i) m["c:/juegos/" + std::to_string(i)] = {i, i, 1, 2, false};
        return m;
    };
    auto medir = [](const diskvyr::Medidas& m) { EXPECT_FALSE(diskvyr::escribir_medidas(m).empty()); };
    EXPECT_LT(apoyo::razon_lineal(2000, preparar, medir), apoyo::kRazonOchoVeces);
}

}  // namespace
