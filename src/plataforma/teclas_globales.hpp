#pragma once
// System-wide keyboard shortcuts: a key with modifiers that reaches the application whatever
// window has the focus. Shortcuts are named as the Windows hotkey interface names them (modifier
// bits 1 Alt, 2 Ctrl, 4 Shift, 8 Windows; virtual-key codes), so callers speak one language on every host.
// On this host: a passive key grab on the X root window.
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "nucleo/resultado.hpp"

namespace plataforma {

enum class Toma : std::uint8_t {
    aceptado,    // the shortcut is ours until it is released
    rechazado,   // another program holds it
    sin_pantalla // nothing to register with (no display); say why in `motivo`
};

struct RespuestaToma {
    Toma toma = Toma::rechazado;
    std::string motivo;  // empty when accepted
};

class TeclasGlobales {
public:
    virtual ~TeclasGlobales() = default;
    // Takes a shortcut under the caller's identifier, replacing what that identifier held. A key
    // held down reports one press, not one per repeat. Refused: modifier bits above 8, and keys
    // outside letters, digits, F1-F24, the keypad, the editing and arrow keys and the punctuation.
    virtual RespuestaToma registrar(int id, std::uint32_t mods, std::uint32_t tecla) = 0;
    // Releases the identifier's shortcut; nothing when it held none.
    virtual void soltar(int id) = 0;
    // Delivers each press of a registered shortcut to `pulsado` on the calling thread, until
    // `parada` is requested, asleep in between; returns at once on that request, and at once with
    // the reason when there is no display to listen to.
    virtual nucleo::Resultado<void> escuchar(std::stop_token parada, const std::function<void(int id)>& pulsado) = 0;
};

std::shared_ptr<TeclasGlobales> teclas_globales();
void fijar_teclas_globales(std::shared_ptr<TeclasGlobales> t);  // nullptr: back to the host's

// A set of its own, for shortcuts kept apart from the shared set's (each set has one listener,
// which hears every press of that set): a new one of the host's on its own display connection at
// each call, or the one a test installed.
std::shared_ptr<TeclasGlobales> teclas_globales_aparte();
void fijar_teclas_globales_aparte(std::shared_ptr<TeclasGlobales> t);  // nullptr: back to the host's

// The host's: its own connection to the X display `pantalla` (empty: the one named by DISPLAY),
// opened at the first registration.
std::shared_ptr<TeclasGlobales> teclas_x11(std::string pantalla = {});

}  // namespace plataforma
