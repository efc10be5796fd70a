#include <gtest/gtest.h>

#include "plataforma/monitores.hpp"

namespace {

std::string edid(unsigned char fab0, unsigned char fab1, unsigned char prod0, unsigned char prod1) {
    std::string e("\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00", 8);
    e += static_cast<char>(fab0);
    e += static_cast<char>(fab1);
    e += static_cast<char>(prod0);
    e += static_cast<char>(prod1);
    e.append(116, '\0');
    return e;
}

TEST(MonitoresEdid, codigo_de_fabricante_y_producto) {
    struct Caso {
        std::string bytes;
        std::optional<std::string> esperado;
    } casos[] = {
        // G=7, S=19, M=13: 0 00111 10011 01101 = 0x1E6D; product 0x5BBF stored little-endian.
        {edid(0x1E, 0x6D, 0xBF, 0x5B), "GSM5BBF"},
        {edid(0x10, 0xAC, 0xA8, 0x41), "DEL41A8"},
        {edid(0x59, 0x96, 0x01, 0x00), "VLV0001"},
        // A letter code of 0 or past Z is no maker.
        {edid(0x00, 0x00, 0x01, 0x00), std::nullopt},
        {edid(0x1E, 0x6D, 0xBF, 0x5B).substr(0, 11), std::nullopt},
        {std::string(128, '\xFF'), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(plataforma::codigo_edid(c.bytes), c.esperado) << c.bytes.size();
}

}  // namespace

#include <stdlib.h>

#include "x11_apoyo.hpp"

namespace {

// On a real X server the monitor carries its output's name; a virtual server has no EDID.
TEST(MonitoresEdid, el_servidor_x_nombra_la_salida) {
    if (!apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "no Xvfb";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    const char* antes = std::getenv("DISPLAY");
    std::string guardado = antes ? antes : "";
    ::setenv("DISPLAY", x.nombre().c_str(), 1);
    auto lista = plataforma::monitores_x11()->lista();
    if (antes) ::setenv("DISPLAY", guardado.c_str(), 1);
    else ::unsetenv("DISPLAY");
    ASSERT_FALSE(lista.empty());
    EXPECT_FALSE(lista[0].dispositivo.empty());
    EXPECT_EQ(lista[0].codigo, "");
    EXPECT_EQ(lista[0].alto_modo, 240) << "the mode's own height, the crosshair's size factor 1";
}

}  // namespace
