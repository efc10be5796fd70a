#pragma once
// The overlays drawn inside the game's own frames, for where no window is seen over the game (a
// Wayland session, a full-screen game the compositor leaves unredirected): each overlay keeps its
// picture in memory it shares with the games that carry our Vulkan layer or OpenGL preload, which
// blend it into each frame just before it is shown. On this host: a sealed memfd per picture,
// handed to a game once over a socket in the user's private runtime folder, to a peer of this
// user only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "plataforma/monitores.hpp"

namespace plataforma {

// One overlay's picture. It belongs to the thread that made it.
class ImagenJuego {
public:
    virtual ~ImagenJuego() = default;
    // The pixels (as `VentanaCapa::pintar` takes them) with their top-left corner at (x, y) on
    // the virtual screen. What is shown keeps its visibility.
    virtual void pintar(std::int32_t x, std::int32_t y, std::int32_t ancho, std::int32_t alto,
                        std::span<const std::uint32_t> pixeles) = 0;
    // Drawn by the process `pid` over its window at `superficie` (on the virtual screen).
    virtual void mostrar(std::uint32_t pid, const Rectangulo& superficie) = 0;
    virtual void ocultar() = 0;
};

class CapasJuego {
public:
    virtual ~CapasJuego() = default;
    // A hidden picture, handed to every game that connects from now on; nothing when it cannot
    // be made.
    virtual std::unique_ptr<ImagenJuego> crear() = 0;
    // Takes the games that connected since and hands them the pictures; never waits.
    virtual void atender() = 0;
    // Whether the process `pid` carries the layer or the preload and has the pictures.
    virtual bool conectado(std::uint32_t pid) = 0;
    // The game that took the pictures last, while it holds them; nothing without one.
    virtual std::optional<std::uint32_t> reciente() { return std::nullopt; }
};

// The application's, on the socket of `socket_capas` (nothing there: pictures no game gets).
std::shared_ptr<CapasJuego> capas_juego();
void fijar_capas_juego(std::shared_ptr<CapasJuego> c);  // nullptr: back to the host's
// One on the socket at `ruta` (made when first asked to atender).
std::shared_ptr<CapasJuego> capas_juego_en(std::optional<std::filesystem::path> ruta);

// The hand-over socket in the private runtime folder `carpeta` (XDG_RUNTIME_DIR's value); nothing
// when it is unset, not absolute, or not ours with mode 0700.
std::optional<std::filesystem::path> socket_capas_en(const std::optional<std::string>& carpeta);

}  // namespace plataforma
