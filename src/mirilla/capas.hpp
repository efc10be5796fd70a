#pragma once
// The overlay windows the HUD, the crosshair and the stress test draw over games: making them,
// painting a picture into them at a screen point, replacing them when the recorder's choice about
// overlays in recordings changes, finding the monitor of the game in front and telling whether
// the window in front belongs to a running game. Each overlay thread makes, paints, replaces and
// destroys its own windows; no window is touched by two threads.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plataforma/capas.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/ventana_activa.hpp"

namespace mirilla {

inline constexpr const char* kClaseHud = "VornelleHud";
inline constexpr const char* kClaseMirilla = "VornelleMirilla";
inline constexpr const char* kClaseHudEstres = "VornelleHudEstres";

// What the overlays share, one per application.
struct Capas {
    // Overlays made from now on are to stay out of screen captures: the negation of the
    // recorder's "HUD in recordings". Written through `fijar_excluir_capturas`.
    std::atomic<bool> excluir_capturas{false};
    // Moves by one at each change of `excluir_capturas`: an overlay made under another value is
    // to be replaced.
    std::atomic<std::uint32_t> generacion_capturas{0};
    // Lines the log gets once per process.
    std::atomic<bool> dicho_capturas{false};
    std::atomic<bool> dicho_compositor{false};

    // The last answer of `juego_en_primer_plano`, for the same window and games.
    struct PrimerPlano {
        std::uint32_t ventana = 0;
        std::vector<std::string> juegos;
        std::optional<bool> respuesta;
    };
    std::mutex primer_plano_m;
    PrimerPlano primer_plano;

    // The HUD page's "Dibujar dentro del juego": the overlays go into the game's frames whenever
    // the game carries the layer or the preload.
    std::atomic<bool> en_juego_pedido{false};
    // The last choice of `camino_de`, kept for a second: it costs a few questions to the display.
    struct Camino {
        std::optional<std::chrono::steady_clock::time_point> cuando;
        std::optional<plataforma::VentanaDelante> juego;  // set: drawn inside this game
    };
    std::mutex camino_m;
    Camino camino;
};

// What decides whether the overlays are drawn inside the game's frames or in windows over it.
struct Condiciones {
    bool pedido = false;             // the user's setting
    bool wayland = false;            // a Wayland session: native games show above every X window
    bool pantalla_completa = false;  // the game in front fills its monitor
    std::optional<bool> compositor;  // nothing: cannot be told
    bool evita_compositor = false;   // the game asks to be left unredirected
    bool conectado = false;          // the game carries our layer or preload and has the pictures
};
// Inside the game when the game can draw them and a window would not be seen (or the user asks);
// never both.
bool dentro_del_juego(const Condiciones& c);
// The game the overlays are drawn inside now, or nothing (windows). Asked again after a second.
std::optional<plataforma::VentanaDelante> camino_de(Capas& c);

// Raises the counter only when the value changes.
void fijar_excluir_capturas(Capas& c, bool excluir);

// A hidden overlay window of 1 × 1 pixel at 0,0 titled `clase`, or nothing (no display, no
// 32-bit visual). Its picture is also drawn inside the game's frames when `camino_de` says so,
// the window then kept hidden.
std::unique_ptr<plataforma::VentanaCapa> crear_ventana_capa(Capas& c, const std::string& clase);

// Shows `pixeles` (rows from the top, `ancho` values each, premultiplied 0xAARRGGBB) with the
// window's top-left corner at (x, y), moved and sized to fit; values missing are transparent.
void pintar_capa(plataforma::VentanaCapa& v, std::int32_t x, std::int32_t y, std::int32_t ancho,
                 std::int32_t alto, std::span<const std::uint32_t> pixeles);

// Replaces `ventana` with a new hidden one when the counter moved past `generacion` (both updated
// then); true when it did. A failed creation keeps the old window and tries again next call.
bool renovar_ventana_capa(Capas& c, std::unique_ptr<plataforma::VentanaCapa>& ventana, std::uint32_t& generacion,
                          const std::string& clase);

// The whole monitor of the window in front (the primary one without a window in front), and
// whether that window covers it all. The desktop itself is never full screen.
struct MonitorJuego {
    plataforma::Rectangulo rect;
    bool pantalla_completa = false;
    bool operator==(const MonitorJuego&) const = default;
};
MonitorJuego monitor_del_juego();
// The same over given answers (pure).
MonitorJuego monitor_de(const std::optional<plataforma::VentanaDelante>& delante,
                        const std::vector<plataforma::Monitor>& monitores);

// The size factor of a monitor: its height as the process sees it over its mode's own, 1 within
// 0.05 of 1 or when either is not known, else limited to 0.25 … 2.
double factor_escala(std::int32_t alto_visto, std::int32_t alto_modo);

// Whether the window in front belongs to one of `juegos` (library ids), or it cannot be told.
// `de_juego` says whether an executable belongs to one of those games: nothing when it cannot be
// told (an id without a game or folder, no games). A process that ends between the window's and
// its program's read is asked once more, and otherwise the last answer holds.
using DeJuego = std::function<std::optional<bool>(const std::vector<std::string>& juegos, const std::string& ejecutable)>;
bool juego_en_primer_plano(Capas& c, const std::vector<std::string>& juegos, const DeJuego& de_juego);

// Whether a compositing manager runs on the display: without one, per-pixel transparency shows
// as black. Says so in the log once when it does not.
bool avisar_sin_compositor(Capas& c);

}  // namespace mirilla
