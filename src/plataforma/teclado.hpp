#pragma once
// Key presses sent to whatever window has the keyboard focus, as if typed: what the Windows input
// model gives SendInput. Keys are named by their virtual-key codes. On this host: XTest.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace plataforma {

struct Pulsacion {
    std::uint16_t codigo = 0;  // virtual-key code
    bool abajo = true;         // false: released
    bool operator==(const Pulsacion&) const = default;
};

class Teclado {
public:
    virtual ~Teclado() = default;
    // Sends the events in order, as one batch. Fails without a display or for a key the host
    // cannot type; nothing is sent then.
    virtual nucleo::Resultado<void> enviar(const std::vector<Pulsacion>& pulsaciones) = 0;
    // Types the characters into the window with the focus, as one batch, whatever the keyboard's
    // layout: a character no key gives is typed on a spare key given it for the purpose.
    virtual nucleo::Resultado<void> escribir(std::u32string_view texto) = 0;
};

std::shared_ptr<Teclado> teclado();
void fijar_teclado(std::shared_ptr<Teclado> t);  // nullptr: back to the host's

// The host's: XTest on the X display `pantalla` (empty: the one DISPLAY names).
std::shared_ptr<Teclado> teclado_x11(std::string pantalla = {});

}  // namespace plataforma
