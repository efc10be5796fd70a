#pragma once
// The pointer moved and clicked as if by the user's own mouse. On this host: XTest.
#include <cstdint>
#include <memory>
#include <string>

#include "nucleo/resultado.hpp"

namespace plataforma {

class Raton {
public:
    virtual ~Raton() = default;
    // Relative to where the pointer is, in pixels.
    virtual nucleo::Resultado<void> mover(std::int32_t dx, std::int32_t dy) = 0;
    // Button down then up, as one batch.
    virtual nucleo::Resultado<void> clic(bool derecho) = 0;
    // 120 units a notch; positive turns the wheel away from the user.
    virtual nucleo::Resultado<void> rueda(std::int32_t unidades) = 0;
};

std::shared_ptr<Raton> raton();
void fijar_raton(std::shared_ptr<Raton> r);  // nullptr: back to the host's

// The host's: XTest on the X display `pantalla` (empty: the one DISPLAY names).
std::shared_ptr<Raton> raton_x11(std::string pantalla = {});

}  // namespace plataforma
