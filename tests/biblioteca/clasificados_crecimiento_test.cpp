// The marks of classified games written as JSON: eight times the marks cost at most ten times the
// processor time of this thread (a search of the object per mark costs about sixty-four), and
// they come out in the map's order, each once.
#include <gtest/gtest.h>

#include <string>

#include "apoyo/crecimiento_lineal.hpp"
#include "biblioteca/juegos/clasificados.hpp"
#include "nucleo/json.hpp"

namespace {

namespace cl = clasificados;

cl::Guardado guardado(std::size_t n) {
    cl::Guardado g;
    for (std::size_t i = 0; i < n; ++i) g.marcas["steam:" + std::to_string(i)] = cl::Marca{i % 2 == 0, "Juego", "steam", std::to_string(i), false};
    g.mostrar.insert("steam:1");
    return g;
}

TEST(ClasificadosCrecimiento, escribir_las_marcas) {
    const Json j = guardado(3);
    EXPECT_EQ(nucleo::json::escribir(j["marcas"]).substr(0, 12), R"({"steam:0":{)");
    EXPECT_EQ(j["marcas"].size(), 3u);
    EXPECT_EQ(j.get<cl::Guardado>(), guardado(3));

    auto medir = [](const cl::Guardado& g) { (void)Json(g); };
    EXPECT_LT(apoyo::razon_lineal(300, guardado, medir, apoyo::kRazonOchoVecesEstricta), apoyo::kRazonOchoVecesEstricta);
}

}  // namespace
