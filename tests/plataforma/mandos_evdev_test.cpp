// The joysticks the input layer lists, from a fixture sysfs tree of a desktop with a keyboard, a
// receiver's mouse, a DualSense and a flight stick.
#include <gtest/gtest.h>

#include "plataforma/mandos.hpp"
#include "apoyo/rutas.hpp"

namespace {

using plataforma::JoystickEvdev;

TEST(JoysticksEvdev, solo_los_que_tienen_boton_de_mando_o_de_joystick) {
    const auto raiz = std::filesystem::path(apoyo::carpeta_fixtures()) / "input" / "escritorio";
    EXPECT_EQ(plataforma::joysticks_evdev(raiz),
              (std::vector<JoystickEvdev>{{5, 0x0003, 0x054C, 0x0CE6, "Sony Interactive Entertainment DualSense Wireless Controller",
                                           "7fdb000000000000 0 0 0 0", "3003f"},
                                          {12, 0x0003, 0x044F, 0xB10A, "Thrustmaster T.16000M", "ffff00000000 0 0 0 0", ""}}));
    EXPECT_TRUE(plataforma::joysticks_evdev(raiz / "no-existe").empty());
}

TEST(JoysticksEvdev, mascara_de_teclas) {
    struct Caso {
        const char* mascara;
        unsigned bit;
        bool esperado;
    };
    const Caso casos[] = {
        {"7fdb000000000000 0 0 0 0", 0x130, true},  // a gamepad's BTN_SOUTH
        {"7fdb000000000000 0 0 0 0", 0x120, false},
        {"ffff00000000 0 0 0 0", 0x120, true},
        {"1", 0, true},
        {"1 0", 0, false},
        {"0 0 0 0", 0x130, false},  // too few words for the bit
        {"", 0x130, false},
        {"zz 0 0 0 0", 0x130, false},
        {"11111111111111111 0 0 0 0", 0x130, false},  // wider than a word
    };
    for (const auto& c : casos) EXPECT_EQ(plataforma::tiene_bit_evdev(c.mascara, c.bit), c.esperado) << c.mascara << " bit " << c.bit;
}

// A program that names a device's inputs by their order counts the set bits below each one.
TEST(JoysticksEvdev, puesto_de_un_bit_entre_los_de_la_mascara) {
    struct Caso {
        const char* mascara;
        unsigned bit;
        std::optional<unsigned> esperado;
    };
    const Caso casos[] = {
        {"7fdb000000000000 0 0 0 0", 0x130, 0},  // BTN_SOUTH, the pad's first key
        {"7fdb000000000000 0 0 0 0", 0x133, 2},  // BTN_EAST before it; 0x132 is not there
        {"7fdb000000000000 0 0 0 0", 0x13b, 9},  // BTN_START
        {"7fdb000000000000 0 0 0 0", 0x132, std::nullopt},
        {"1 8000000000000000", 64, 1},           // bits counted across words
        {"1 8000000000000000", 63, 0},
        {"3003f", 0x11, 7},                      // ABS_HAT0Y after six axes and ABS_HAT0X
        {"3003f\n", 0x10, 6},
        {"zz 1", 0, std::nullopt},
        {"", 0, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(plataforma::puesto_bit_evdev(c.mascara, c.bit), c.esperado) << c.mascara << " bit " << c.bit;
}

}  // namespace
