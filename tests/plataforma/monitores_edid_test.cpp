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

#include <random>
#include <set>

namespace {

using apoyo_x11::sockets_abiertos;

// DISPLAY set for one scope.
class ConPantalla {
public:
    explicit ConPantalla(const std::string& nombre) {
        if (const char* d = std::getenv("DISPLAY")) antes_ = d;
        ::setenv("DISPLAY", nombre.c_str(), 1);
    }
    ~ConPantalla() {
        if (antes_) ::setenv("DISPLAY", antes_->c_str(), 1);
        else ::unsetenv("DISPLAY");
    }

private:
    std::optional<std::string> antes_;
};

// The overlays ask for the monitors several times a second while a game runs: one connection
// serves every question, where each used to open and close its own.
TEST(MonitoresX11, una_conexion_para_todas_las_preguntas) {
    if (!apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "no Xvfb";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    ConPantalla p(x.nombre());
    auto monitores = plataforma::monitores_x11();
    const auto antes = sockets_abiertos();
    ASSERT_FALSE(monitores->lista().empty());
    const auto tras_la_primera = sockets_abiertos();
    ASSERT_EQ(tras_la_primera.size(), antes.size() + 1) << "the connection stays open for the next question";
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(monitores->lista().size(), 1u);
        ASSERT_TRUE(monitores->puntero().has_value());
    }
    EXPECT_EQ(sockets_abiertos(), tras_la_primera) << "no connection opened for a later question";
    monitores.reset();
    EXPECT_EQ(sockets_abiertos(), antes) << "closed with its owner";
}

// The kept answer follows a change of the monitors (RandR tells the connection), and a server
// that went away is connected to again when a new one takes its display.
TEST(MonitoresX11, un_cambio_de_modo_y_un_servidor_nuevo) {
    if (!apoyo_x11::hay_programa("Xtigervnc") || !apoyo_x11::hay_programa("xrandr")) GTEST_SKIP() << "no Xtigervnc/xrandr";
    // Far above the numbers other servers take first: the display is taken again below.
    std::mt19937 azar{std::random_device{}()};
    std::unique_ptr<apoyo_x11::Xvfb> x;
    for (int i = 0; i < 20 && (!x || x->nombre().empty()); ++i)
        x = std::make_unique<apoyo_x11::Xvfb>(std::uniform_int_distribution<int>(1000, 30000)(azar), "800x600x24", true);
    ASSERT_FALSE(x->nombre().empty()) << "Xtigervnc did not start";
    ConPantalla p(x->nombre());
    auto monitores = plataforma::monitores_x11();
    auto lista = monitores->lista();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].area, (plataforma::Rectangulo{0, 0, 800, 600}));
    ASSERT_EQ(std::system("xrandr -s 640x480 >/dev/null 2>&1"), 0);
    lista = monitores->lista();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].area, (plataforma::Rectangulo{0, 0, 640, 480})) << "the new mode, not the kept answer";

    const int numero = x->numero();
    x.reset();
    x = std::make_unique<apoyo_x11::Xvfb>(numero, "1024x768x24", true);
    ASSERT_FALSE(x->nombre().empty()) << "no server came back on " << numero;
    lista = monitores->lista();
    ASSERT_EQ(lista.size(), 1u) << "connected again to the new server";
    EXPECT_EQ(lista[0].area, (plataforma::Rectangulo{0, 0, 1024, 768}));
}

}  // namespace
