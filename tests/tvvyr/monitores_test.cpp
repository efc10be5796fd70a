// The TV page's names of the monitors it can send.
#include <gtest/gtest.h>

#include "idioma/idioma.hpp"
#include "tvvyr/monitores.hpp"

namespace prueba_monitores_tv {
namespace {

TEST(MonitoresTv, nombres_con_tamano_y_el_principal) {
    idioma::poner_idioma("es");
    // The four numbers are edges, left, top, right and bottom, not a position and a size: from
    // -1920 to 0 gives a width of 1920. Numbers follow the list's order, so the main monitor is
    // Pantalla 2 here.
    const std::vector<tvvyr::MonitorTv> dos = {
        {"DP-1", "GSM5BBF", -1920, 0, 0, 1080, false},
        {"HDMI-1", "", 0, 0, 2560, 1440, true},
    };
    using M = std::vector<tvvyr::MonitorConNombre>;
    EXPECT_EQ(tvvyr::monitores_con_nombre(dos),
              (M{{"DP-1", "Pantalla 1 (1920×1080)"}, {"HDMI-1", "Pantalla 2 (2560×1440, principal)"}}));
    idioma::poner_idioma("en");
    EXPECT_EQ(tvvyr::monitores_con_nombre(dos)[1].nombre, "Display 2 (2560×1440, main)");
    // The language is shared by the process, so Spanish is put back.
    idioma::poner_idioma("es");
    EXPECT_TRUE(tvvyr::monitores_con_nombre({}).empty());
}

}  // namespace
}  // namespace prueba_monitores_tv
