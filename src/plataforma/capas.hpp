#pragma once
// Overlay windows: top-level windows above the others that never take the focus, let every click
// through to the window below, have no task bar entry and show a picture with per-pixel
// transparency. Their users draw the pictures (text for a HUD) and hand the pixels here. On this
// host: X11 over xcb, an override-redirect window of a 32-bit visual with an empty input shape.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace plataforma {

// One overlay window. It belongs to the thread that made it: that thread makes every call.
class VentanaCapa {
public:
    virtual ~VentanaCapa() = default;
    virtual std::uint32_t id() const = 0;
    // Takes what the display sent to the window.
    virtual void atender_mensajes() = 0;
    // Shows `pixeles` (rows from the top, `ancho` values each, 0xAARRGGBB with the colour
    // already multiplied by alpha) with the window moved to (x, y) and sized to fit. Sizes below
    // 1 count as 1; values missing at the end are transparent.
    virtual void pintar(std::int32_t x, std::int32_t y, std::int32_t ancho, std::int32_t alto,
                        std::span<const std::uint32_t> pixeles) = 0;
    virtual void mostrar() = 0;  // on top, without taking the focus
    virtual void ocultar() = 0;
    virtual void encima() = 0;  // back on top of every window, not moved, resized nor focused
};

class VentanasCapa {
public:
    virtual ~VentanasCapa() = default;
    // A hidden window of 1 by 1 pixel at 0,0 whose class and title are `clase`; nothing when it
    // cannot be made (no display, no 32-bit visual).
    virtual std::unique_ptr<VentanaCapa> crear(const std::string& clase) = 0;
    // Whether a compositing manager draws the display (without one, per-pixel transparency
    // shows as black); nothing when it cannot be told.
    virtual std::optional<bool> compositor() { return std::nullopt; }
};

std::shared_ptr<VentanasCapa> ventanas_capa();
void fijar_ventanas_capa(std::shared_ptr<VentanasCapa> c);  // nullptr: back to the host's

// The host's: windows on the X display `pantalla` (empty: DISPLAY's), each with a connection of
// its own, so each stays with the thread that made it.
std::shared_ptr<VentanasCapa> ventanas_capa_x11(std::string pantalla = {});

}  // namespace plataforma
