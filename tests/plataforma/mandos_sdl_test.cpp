// The host's gamepads through SDL2's game-controller layer, with SDL's own virtual pads plugged in
// by the test.
#include <gtest/gtest.h>

#include "apoyo/pad_virtual.hpp"
#include "plataforma/mandos.hpp"

namespace {

using apoyo::PadVirtual;

// The reader is created before the pad, so the pad has to be noticed as plugged in later, not
// found at start-up.
TEST(MandosSdl, un_mando_virtual_se_lee_con_la_mascara_de_xinput_y_deja_de_estar_al_quitarlo) {
    auto mandos = plataforma::mandos_sdl();
    EXPECT_TRUE(mandos->estados().empty());
    PadVirtual pad;
    ASSERT_TRUE(pad.listo()) << SDL_GetError();
    pad.boton(SDL_CONTROLLER_BUTTON_A, true);
    pad.boton(SDL_CONTROLLER_BUTTON_Y, true);
    pad.boton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad.boton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    pad.boton(SDL_CONTROLLER_BUTTON_GUIDE, true);  // no bit in the mask
    pad.eje(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    auto e = mandos->estados();
    ASSERT_EQ(e.size(), 1u);
    // A is 0x1000, Y 0x8000, left on the cross 0x0004 and the right shoulder 0x0200, together
    // 0x9204; the axis maximum 32767 becomes 255.
    EXPECT_EQ(e[0].botones, 0x1000 | 0x8000 | 0x0004 | 0x0200);
    EXPECT_EQ(e[0].gatillo_izquierdo, 255);

    pad.boton(SDL_CONTROLLER_BUTTON_A, false);
    pad.eje(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    e = mandos->estados();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].botones, 0x8000 | 0x0004 | 0x0200);
    // Only a drop from full is asked for, so the test does not fix what position 0 gives.
    EXPECT_LT(e[0].gatillo_izquierdo, 255);

    pad.desenchufar();
    EXPECT_TRUE(mandos->estados().empty());
}

}  // namespace
