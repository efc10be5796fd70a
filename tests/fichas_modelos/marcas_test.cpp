#include <gtest/gtest.h>

#include <string>

#include "fichas/modelos/marcas.hpp"

namespace {

TEST(Marcas, cada_marca_cambia_por_el_reemplazo_y_lo_demas_queda) {
    struct Caso {
        std::string texto;
        std::string reemplazo;
        std::string esperado;
    } casos[] = {
        {"Intel\u00ae Core\u2122 i7", "", "Intel Core i7"},
        {"Intel\u00ae Core\u2122 i7", " ", "Intel  Core  i7"},
        {"\u00ae\u2122\u00ae", "-", "---"},
        {"Pok\u00e9mon\u2122 (tm) (r)", "", "Pok\u00e9mon (tm) (r)"},
        {"", "x", ""},
        // A lone lead byte of either sign is not the sign: it stays, and so does the text after it.
        {std::string("a\xc2") + "b\xe2\x84", "", std::string("a\xc2") + "b\xe2\x84"},
    };
    for (const auto& c : casos) EXPECT_EQ(requisitos::quitar_marcas(c.texto, c.reemplazo), c.esperado) << c.texto;
}

}  // namespace
