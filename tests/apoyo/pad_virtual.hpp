#pragma once
// One of SDL's virtual gamepads, its buttons and axes numbered as SDL's game-controller ones, so
// the game-controller layer maps them without a mapping file. Plugged in while the object lives.
#include <SDL2/SDL.h>

namespace apoyo {

class PadVirtual {
public:
    PadVirtual() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        iniciado_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!iniciado_) return;
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        d.name = "Mando de prueba";
        const int indice = SDL_JoystickAttachVirtualEx(&d);
        if (indice < 0) return;
        id_ = SDL_JoystickGetDeviceInstanceID(indice);
        j_ = SDL_JoystickOpen(indice);
    }
    ~PadVirtual() {
        desenchufar();
        if (iniciado_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    bool listo() const { return j_ != nullptr; }
    void boton(SDL_GameControllerButton b, bool abajo) { SDL_JoystickSetVirtualButton(j_, b, abajo ? SDL_PRESSED : SDL_RELEASED); }
    void eje(SDL_GameControllerAxis e, Sint16 v) { SDL_JoystickSetVirtualAxis(j_, e, v); }
    void desenchufar() {
        if (!j_) return;
        SDL_JoystickClose(j_);
        j_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }

private:
    bool iniciado_ = false;
    SDL_JoystickID id_ = -1;
    SDL_Joystick* j_ = nullptr;
};

}  // namespace apoyo
