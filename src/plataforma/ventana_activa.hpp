#pragma once
// The windows on the desktop: the one the player is looking at (whether it fills its monitor, a
// game in full screen, and which process owns it) and the list of top-level windows with their
// owners and titles. On this host: X11, asked over xcb.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/monitores.hpp"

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

// One top-level window as the desktop lists it. The title is kept in UTF-16 units, as the
// features that read titles count them.
struct VentanaSuperior {
    std::uint32_t pid = 0;  // 0 when the window does not say
    bool visible = false;
    std::u16string titulo;
    std::optional<Rectangulo> area;  // on the virtual screen; nothing when it cannot be read
    bool con_dueno = false;          // it belongs to another window (a dialog, a tool window)
    bool minimizada = false;
    std::uint32_t id = 0;
};

// The window the player has in front (the window manager's active window).
struct VentanaDelante {
    std::uint32_t id = 0;
    std::uint32_t pid = 0;  // 0 when the window does not say
    std::optional<Rectangulo> area;
    bool operator==(const VentanaDelante&) const = default;
};

class ListaVentanas {
public:
    virtual ~ListaVentanas() = default;
    // Every top-level window in the desktop's order; nothing when they cannot be listed (no
    // display, no window manager list). Never an error.
    virtual std::optional<std::vector<VentanaSuperior>> ventanas() = 0;
    // The active window; nothing without one, without a display or on the desktop itself.
    virtual std::optional<VentanaDelante> delante() { return std::nullopt; }
    // Asks the window manager to bring a minimised window back and activate it; false when the
    // request could not be sent.
    virtual bool restaurar(std::uint32_t /*id*/) { return false; }
    // Whether the window cannot be seen at the rectangle `r` (on the virtual screen): it is not
    // shown, it is minimised, or, unless it is the active window, another window is on top at one
    // of three points 2 px inside r's top-left, bottom-right and top-right corners. False when
    // it cannot be told.
    virtual bool tapada(std::uint32_t /*id*/, const Rectangulo& /*r*/) { return false; }
    // Whether the window asks the compositor to leave it unredirected (_NET_WM_BYPASS_COMPOSITOR
    // 1, as full-screen games do): then nothing drawn over it by another window is seen.
    virtual bool evita_compositor(std::uint32_t /*id*/) { return false; }
};

std::shared_ptr<ListaVentanas> lista_ventanas();
void fijar_lista_ventanas(std::shared_ptr<ListaVentanas> v);  // nullptr: back to the host's

// The host's: the windows of _NET_CLIENT_LIST on the X display `pantalla` (empty: DISPLAY's),
// with _NET_WM_PID, _NET_WM_NAME and _NET_WM_STATE_HIDDEN; restored by a _NET_ACTIVE_WINDOW
// request; covered as the server finds the window at a point (windows without input skipped).
// The connection is kept and made again when it drops.
std::shared_ptr<ListaVentanas> lista_ventanas_x11(std::string pantalla = {});

}  // namespace plataforma
