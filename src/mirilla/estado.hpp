#pragma once
// The crosshair's running state, one per application: the slots and flags through which its
// commands, the game-session watcher and the shortcut reach the overlay at its next pass.
#include <atomic>
#include <optional>

#include "mirilla/mirilla.hpp"
#include "nucleo/cerrojo.hpp"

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
};

}  // namespace mirilla
