#include <SDL2/SDL.h>

#include <array>
#include <mutex>
#include <utility>

#include "plataforma/mandos.hpp"

namespace plataforma {

namespace {

// SDL's game-controller buttons as XInput's mask; the guide button has no bit there.
constexpr std::array<std::pair<SDL_GameControllerButton, std::uint16_t>, 14> kBotones = {{
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
    {SDL_CONTROLLER_BUTTON_START, 0x0010},
    {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
    {SDL_CONTROLLER_BUTTON_A, 0x1000},
    {SDL_CONTROLLER_BUTTON_B, 0x2000},
    {SDL_CONTROLLER_BUTTON_X, 0x4000},
    {SDL_CONTROLLER_BUTTON_Y, 0x8000},
}};

std::uint8_t gatillo(SDL_GameController* c, SDL_GameControllerAxis eje) {
    const int v = SDL_GameControllerGetAxis(c, eje);  // 0..32767 for a trigger
    if (v <= 0) return 0;
    return static_cast<std::uint8_t>(v * 255 / 32767);
}

class MandosSdl final : public Mandos {
public:
    ~MandosSdl() override {
        std::lock_guard g(m_);
        for (auto& [id, c] : abiertos_) SDL_GameControllerClose(c);
        if (listo_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    std::vector<EstadoMando> estados() override {
        std::lock_guard g(m_);
        std::vector<EstadoMando> r;
        if (!actualizar()) return r;
        // In the order they were first seen, so a pad keeps its user index.
        for (const auto& [id, c] : abiertos_) {
            EstadoMando e;
            for (const auto& [boton, bit] : kBotones)
                if (SDL_GameControllerGetButton(c, boton)) e.botones |= bit;
            e.gatillo_izquierdo = gatillo(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
            e.gatillo_derecho = gatillo(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
            r.push_back(e);
        }
        return r;
    }

    std::vector<MandoConectado> conectados() override {
        std::lock_guard g(m_);
        std::vector<MandoConectado> r;
        auto evdev = joysticks_evdev();
        if (!actualizar()) {
            for (auto& j : evdev) r.push_back({{}, std::move(j)});
            return r;
        }
        for (const auto& [id, c] : abiertos_) {
            MandoConectado m;
            if (const char* n = SDL_GameControllerName(c)) m.nombre_sdl = n;
            // The kernel's device of the same maker and model, each taken once.
            const auto vendedor = SDL_GameControllerGetVendor(c), producto = SDL_GameControllerGetProduct(c);
            for (auto it = evdev.begin(); it != evdev.end(); ++it)
                if (it->vendedor == vendedor && it->producto == producto) {
                    m.evdev = std::move(*it);
                    evdev.erase(it);
                    break;
                }
            r.push_back(std::move(m));
        }
        return r;
    }

private:
    // Finds pads plugged in or out since the last call and takes their new state; false without
    // SDL's game controllers. Called with the lock held.
    bool actualizar() {
        // Started at the first reading: most runs never ask for a pad.
        if (!intentado_) {
            intentado_ = true;
            // SDL must leave the process's signals to the application, and watch pads whatever
            // window has the focus.
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
            listo_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        }
        if (!listo_) return false;
        // The events this queues are not read by anyone.
        SDL_GameControllerUpdate();
        std::erase_if(abiertos_, [](const auto& a) {
            if (SDL_GameControllerGetAttached(a.second)) return false;
            SDL_GameControllerClose(a.second);
            return true;
        });
        bool nuevo = false;
        for (int i = 0, n = SDL_NumJoysticks(); i < n && abiertos_.size() < 4; ++i) {
            if (!SDL_IsGameController(i)) continue;
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            bool ya = false;
            for (const auto& a : abiertos_) ya = ya || a.first == id;
            if (ya) continue;
            if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
                abiertos_.emplace_back(id, c);
                nuevo = true;
            }
        }
        // A pad opened just now holds its state only from the next update on.
        if (nuevo) SDL_GameControllerUpdate();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        return true;
    }

    std::mutex m_;
    bool intentado_ = false;
    bool listo_ = false;
    std::vector<std::pair<SDL_JoystickID, SDL_GameController*>> abiertos_;
};

}  // namespace

std::shared_ptr<Mandos> mandos_sdl() { return std::make_shared<MandosSdl>(); }

}  // namespace plataforma
