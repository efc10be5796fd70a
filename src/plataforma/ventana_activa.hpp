#pragma once
// The window the player is looking at: whether it fills its monitor (a game in full screen) and
// which process owns it. On this host: X11, asked over xcb.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace plataforma {

class VentanaActiva {
public:
    virtual ~VentanaActiva() = default;
    // The process id of the foreground window when that window is full screen (the window
    // manager's full-screen state, or a window that covers a whole monitor) and is not the
    // desktop. Nothing otherwise, and nothing without a display: never an error.
    virtual std::optional<std::uint32_t> pantalla_completa() = 0;
};

std::shared_ptr<VentanaActiva> ventana_activa();
void fijar_ventana_activa(std::shared_ptr<VentanaActiva> v);  // nullptr: back to the host's

// The host's: the X display `pantalla` (empty: the one DISPLAY names). The connection is kept
// for the checker's life, because the watchers poll it, and made again when it drops.
std::shared_ptr<VentanaActiva> ventana_activa_x11(std::string pantalla = {});

}  // namespace plataforma
