// The battery bytes of Sony and Nintendo controllers' reports and the mouse receivers' exchange.
#include "fps/protocolos.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bateria::MandoSony;
using bateria::NivelLeido;
using B = std::vector<std::uint8_t>;

B informe(std::uint8_t id, std::size_t largo, std::size_t indice, std::uint8_t byte) {
    B r(largo, 0);
    r[0] = id;
    if (indice < largo) r[indice] = byte;
    return r;
}

TEST(Protocolos, sony) {
    struct Caso {
        const char* que;
        MandoSony m;
        B r;
        std::optional<NivelLeido> esperado;
    };
    const Caso casos[] = {
        {"DualSense USB discharging step 7", MandoSony::dualsense, informe(0x01, 64, 53, 0x07), NivelLeido{75, false}},
        {"DualSense USB charging step 4", MandoSony::dualsense, informe(0x01, 64, 53, 0x14), NivelLeido{45, true}},
        {"DualSense charging step 10", MandoSony::dualsense, informe(0x01, 64, 53, 0x1A), NivelLeido{100, true}},
        {"DualSense full", MandoSony::dualsense, informe(0x01, 64, 53, 0x23), NivelLeido{100, false}},
        {"DualSense discharging step 10 stops at 100", MandoSony::dualsense, informe(0x01, 64, 53, 0x0F), NivelLeido{100, false}},
        {"DualSense Bluetooth full mode", MandoSony::dualsense, informe(0x31, 78, 54, 0x05), NivelLeido{55, false}},
        {"DualSense Bluetooth basic mode", MandoSony::dualsense, informe(0x01, 10, 53, 0x05), std::nullopt},
        {"DualSense Bluetooth report too short", MandoSony::dualsense, informe(0x31, 77, 54, 0x05), std::nullopt},
        {"DualShock 4 on cable charging", MandoSony::dualshock4, informe(0x01, 64, 30, 0x16), NivelLeido{65, true}},
        {"DualShock 4 on cable full", MandoSony::dualshock4, informe(0x01, 64, 30, 0x1B), NivelLeido{100, false}},
        {"DualShock 4 wireless", MandoSony::dualshock4, informe(0x11, 80, 32, 0x03), NivelLeido{35, false}},
        {"DualShock 4 wireless step 10", MandoSony::dualshock4, informe(0x11, 80, 32, 0x0A), NivelLeido{100, false}},
        {"DualShock 4 USB report of 63 bytes", MandoSony::dualshock4, informe(0x01, 63, 30, 0x03), std::nullopt},
        {"empty", MandoSony::dualshock4, B{}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(bateria::nivel_sony(c.m, c.r), c.esperado) << c.que;
}

TEST(Protocolos, switch_pro) {
    EXPECT_EQ(bateria::nivel_switch_pro(B{0x30, 0x00, 0x90}), (NivelLeido{100, true}));
    EXPECT_EQ(bateria::nivel_switch_pro(B{0x30, 0x00, 0x60}), (NivelLeido{75, false}));
    EXPECT_EQ(bateria::nivel_switch_pro(B{0x21, 0x00, 0x20}), (NivelLeido{25, false}));
    EXPECT_EQ(bateria::nivel_switch_pro(B{0x3F, 0x00, 0x60}), std::nullopt);  // the basic mode's report
    EXPECT_EQ(bateria::nivel_switch_pro(B{0x30, 0x00}), std::nullopt);
}

TEST(Protocolos, receptor_de_raton) {
    auto p = bateria::pedido_receptor();
    EXPECT_EQ(B(p.begin(), p.end()), (B{0x08, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x49}));
    B r = {0x08, 0x04, 0, 0, 0, 0, 77, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    r[16] = static_cast<std::uint8_t>(0x55 - (0x08 + 0x04 + 77 + 1));
    EXPECT_EQ(bateria::respuesta_receptor(r), (NivelLeido{77, true}));
    B mal = r;
    mal[16] ^= 1;
    EXPECT_EQ(bateria::respuesta_receptor(mal), std::nullopt);
    B otro = r;
    otro[1] = 0x05;
    EXPECT_EQ(bateria::respuesta_receptor(otro), std::nullopt);
    EXPECT_EQ(bateria::respuesta_receptor(B(r.begin(), r.begin() + 16)), std::nullopt);
    B mucho = {0x08, 0x04, 0, 0, 0, 0, 150, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA};  // longer replies are fine
    mucho[16] = static_cast<std::uint8_t>(0x55 - (0x08 + 0x04 + 150));
    EXPECT_EQ(bateria::respuesta_receptor(mucho), (NivelLeido{100, false}));
}

}  // namespace
