#pragma once
// Virtual game controllers that games see as an ordinary wired Xbox 360 pad: plugged in, fed
// with reports, unplugged; the game's rumble is read back from each pad.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "nucleo/resultado.hpp"

namespace plataforma {

// The pad's state in the layout games read: buttons, two triggers, two sticks.
struct InformeMando {
    std::uint16_t botones = 0;
    std::uint8_t gatillo_izq = 0;
    std::uint8_t gatillo_der = 0;
    std::int16_t izq_x = 0;
    std::int16_t izq_y = 0;
    std::int16_t der_x = 0;
    std::int16_t der_y = 0;
    bool operator==(const InformeMando&) const = default;
};

// Button bits of the pad's report.
inline constexpr std::uint16_t kArriba = 0x0001, kAbajo = 0x0002, kIzquierda = 0x0004, kDerecha = 0x0008,
                               kStart = 0x0010, kBack = 0x0020, kPulsarIzq = 0x0040, kPulsarDer = 0x0080,
                               kHombroIzq = 0x0100, kHombroDer = 0x0200, kGuia = 0x0400, kBotonA = 0x1000,
                               kBotonB = 0x2000, kBotonX = 0x4000, kBotonY = 0x8000;

// The two motors, large (low frequency) and small (high frequency).
struct Vibracion {
    std::uint8_t grande = 0;
    std::uint8_t pequeno = 0;
    bool operator==(const Vibracion&) const = default;
};

class MandoVirtual {
public:
    // Unplugs the pad.
    virtual ~MandoVirtual() = default;
    // False when the pad is gone (the bus went away); the caller drops it.
    virtual bool enviar(const InformeMando& informe) = 0;
    // The rumble the game asks for right now.
    virtual Vibracion vibracion() = 0;
};

class BusMandos {
public:
    virtual ~BusMandos() = default;
    // Pads can be plugged in right now.
    virtual bool disponible() = 0;
    // A new pad, or why there is none.
    virtual nucleo::Resultado<std::unique_ptr<MandoVirtual>> enchufar() = 0;
};

// The process-wide bus; tests replace it with a double.
std::shared_ptr<BusMandos> bus_mandos();
void fijar_bus_mandos(std::shared_ptr<BusMandos> b);  // nullptr: back to the host's

}  // namespace plataforma
