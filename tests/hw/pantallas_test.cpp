/*
 * Turns a list of monitors into the one-line text a system query carries, then reads that text
 * back through the profile rules, so writer and reader are held to the same format.
 */
#include "hw/pantallas.hpp"

#include <gtest/gtest.h>

#include "hw/escanear.hpp"
#include "nucleo/json.hpp"

namespace {

// With the origin at 0,0 the last two area values are both the size and the far corner.
plataforma::Monitor monitor(int ancho, int alto, std::uint32_t hz, const char* codigo, const char* salida, bool primario) {
    plataforma::Monitor m;
    m.area = {0, 0, ancho, alto};
    m.hz = hz;
    m.codigo = codigo;
    m.dispositivo = salida;
    m.primario = primario;
    return m;
}

TEST(Pantallas, lineas_de_los_monitores_y_su_lectura) {
    std::vector<plataforma::Monitor> lista = {monitor(1920, 1080, 60, "DEL41A8", "HDMI-1", false),
                                              monitor(2560, 1440, 144, "GSM5BBF", "DP|1,x", true),
                                              monitor(1024, 768, 0, "", "Virtual-1", false)};
    std::string lineas = hw::lineas_pantalla(lista);
    // Commas part the entries, a star marks the primary one and a bar ends the mode, so "DP|1,x"
    // must become "DP_1_x". An empty code leaves two backslashes together.
    EXPECT_EQ(lineas, "1920x1080@60|MONITOR\\DEL41A8\\HDMI-1,*2560x1440@144|MONITOR\\GSM5BBF\\DP_1_x,1024x768@0|MONITOR\\\\Virtual-1");
    EXPECT_EQ(hw::lineas_pantalla({}), "");

    // The rules read them back: codes, modes and the main display.
    Json c{{"cpu", {{"nombre", "x"}}}, {"pantallas", lineas}};
    auto h = hw::perfil_de_consulta(c);
    ASSERT_TRUE(h);
    ASSERT_EQ(h->monitores.size(), 3u);
    EXPECT_EQ(h->monitores[0].codigo, "DEL41A8");
    EXPECT_EQ(h->monitores[1].codigo, "GSM5BBF");
    EXPECT_TRUE(h->monitores[1].principal);
    // The main size and rate come from the starred second entry, not from the first in the list.
    EXPECT_EQ(h->pantalla, "2560x1440");
    EXPECT_EQ(h->pantalla_hz, 144u);
    EXPECT_EQ(h->monitores[2].codigo, "");
}

}  // namespace
