#pragma once
// The crosshair's running state, one per application: the slots and flags through which its
// commands, the game-session watcher and the shortcut reach the overlay at its next pass.
#include <atomic>
#include <optional>

#include "mirilla/mirilla.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"

namespace mirilla {

struct Estado {
    // The crosshair the page is editing, shown wherever the window in front is while set.
    nucleo::Cerrojo<std::optional<Mirilla>> prueba;
    // The settings changed (or a preview came, or the running game's profile): the overlay reads
    // them again. Raised at start so its first read happens; taken with an exchange.
    std::atomic<bool> cambiada{true};
    // The user hid the crosshair with its shortcut; a game that starts brings it back.
    std::atomic<bool> oculta{false};
    // Set by the overlay thread: its shortcut is wanted (a game running or a preview).
    std::atomic<bool> atajo_querido{false};
    // Ends the overlay's wait: while nothing can be shown it sleeps until one of the things it
    // watches changes (the settings, a preview, a game, the main window), and whoever changes one
    // wakes it.
    nucleo::reloj::Despertador despertador;
};

// The settings or the preview changed: the overlay reads them again at a pass that comes now.
inline void avisar_cambio(Estado& e) {
    e.cambiada.store(true, std::memory_order_release);
    e.despertador.despertar();
}

}  // namespace mirilla
