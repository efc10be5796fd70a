#pragma once
// Every key and mouse side-button event of the desktop, seen whatever program has the focus and
// left to it, so a key a game uses keeps working there: what the Windows input model gives its
// low-level keyboard and mouse hooks. Keys are named by their virtual-key codes, as the global
// shortcuts name them; side buttons 1 (back) and 2 (forward).
// On this host: XInput2's raw events, selected on the X root window.
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "nucleo/resultado.hpp"

namespace plataforma {

enum class TipoEntrada : std::uint8_t { tecla_abajo, tecla_arriba, boton };

struct EventoEntrada {
    TipoEntrada tipo = TipoEntrada::tecla_abajo;
    std::uint32_t codigo = 0;  // virtual-key code, or side button 1/2
};

class EntradaGlobal {
public:
    virtual ~EntradaGlobal() = default;
    // Delivers every key event and side-button press to `recibido` on the calling thread until
    // `parada` is requested, asleep in between; returns at once on that request, and at once with
    // the reason when there is nothing to listen to. Keys outside the shortcut keys are left out.
    virtual nucleo::Resultado<void> escuchar(std::stop_token parada,
                                             const std::function<void(const EventoEntrada&)>& recibido) = 0;
    // The modifier keys held now, in the shortcut bits (1 Alt, 2 Ctrl, 4 Shift, 8 Windows); 0 when
    // the display cannot be asked.
    virtual std::uint32_t modificadores() = 0;
};

std::shared_ptr<EntradaGlobal> entrada_global();
void fijar_entrada_global(std::shared_ptr<EntradaGlobal> e);  // nullptr: back to the host's

// The host's: its own connections to the X display `pantalla` (empty: the one named by DISPLAY).
std::shared_ptr<EntradaGlobal> entrada_x11(std::string pantalla = {});

}  // namespace plataforma
