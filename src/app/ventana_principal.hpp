#pragma once
// Window "main": its creation, its fit into the monitor's work area, its rounded corners, its
// window events (close to the tray, minimise, restore, focus), the rest and wake of its web view
// and the return of the normal interface after potato mode.
//
// Window work goes through Shell::operar_ventana, so it runs on the event-loop thread. Besides
// the page's own operations the shells answer these, in physical pixels unless said otherwise:
//   "outer_position" → {x, y}; "outer_size" → {width, height}; "scale_factor" → number;
//   "set_position" {x, y}; "set_size" {width, height, logical?: true for logical pixels};
//   "set_min_size" {width, height} in logical pixels;
//   "set_corners" {diametro: number, or null for square corners};
//   "webview_level" {nivel: 0 normal | 1 low, visibilidad: 0 hide after | 1 show before | 2 leave}.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/monitores.hpp"

namespace app::ventana {

namespace fs = std::filesystem;
using nucleo::Resultado;
using plataforma::Monitor;
using plataforma::Rectangulo;

inline constexpr const char* kPrincipal = puente::kVentanaPrincipal;

// The settings window "main" is created with: hidden, no system frame, 1400 × 860 (at least
// 1130 × 600) logical pixels.
ConfigVentana config_principal();

// ---- placement (pure) ---------------------------------------------------------------------

// A first run without remembered placements: 92 % of the monitor, centred. Position in physical
// pixels, size in logical pixels.
struct Colocacion {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t ancho = 0;  // logical
    std::int32_t alto = 0;   // logical
    bool operator==(const Colocacion&) const = default;
};
Colocacion primera_colocacion(const Monitor& m);

// Right after creation: a window that covers its whole monitor, on a monitor whose work area is
// smaller, takes the work area. Nothing: leave it.
std::optional<Rectangulo> encaje_al_crear(const Rectangulo& ventana, const Monitor& m);

// 300 ms after a resize: a window larger than the work area in some direction is shrunk to it and
// moved inside it. Nothing: leave it (it fits, or it covers the monitor exactly).
std::optional<Rectangulo> ajuste_zona_util(const Rectangulo& ventana, const Monitor& m);

// The corner diameter in physical pixels, or nothing for square corners (a window that fills its
// work area or monitor, or is maximised or full-screen). Without a scale factor, 28.
std::optional<std::int32_t> diametro_esquinas(const Rectangulo& ventana, const Monitor& m, bool maximizada,
                                              std::optional<double> escala);

// ---- rest and wake of the web view ----------------------------------------------------------

enum class Nivel : std::uint8_t { normal = 0, bajo = 1 };
enum class Visibilidad : std::uint8_t { ocultar_despues = 0, mostrar_antes = 1, sin_cambio = 2 };

// The windows' marks, one set per application like its windows (Aplicacion::marcas_ventana).
struct Marcas {
    // True while the web view of "main" rests; changed only by exchange.
    std::atomic<bool> reposo{false};
    // Every change of the web view's memory level adds one.
    std::atomic<std::uint64_t> contador_reposo{0};
    // Set by the set-up routine (a restored temporary potato mode) and by potato mode.
    std::atomic<bool> mostrar_al_volver{false};
    // A window that was maximised when it went full screen is maximised again when it leaves it.
    std::atomic<bool> maximizada_antes_de_completa{false};
    // Set by potato mode when a game closes; cleared by volver_interfaz.
    std::mutex cerrojo_vuelta;
    std::optional<nucleo::reloj::Mono::time_point> vuelta;
};

// Posts the level and visibility change of "main"'s web view to the event loop; nothing when
// "main" does not exist. Never waits for it; failures are dropped.
void reposo_vista(Shell& shell, Nivel nivel, Visibilidad visibilidad);
// The transitions: each acts only when the flag changes. True when it acted.
bool reposar(Shell& shell, Marcas& m);
bool despertar(Shell& shell, Marcas& m);

// ---- the window itself ------------------------------------------------------------------------

// What the potato-mode area lends this window (through the application's Vecindario).
class Potato {
public:
    virtual ~Potato() = default;
    virtual bool activo() = 0;                             // potato mode is on
    virtual void abrir_interfaz(Aplicacion& app) = 0;      // start the potato-mode interface
    virtual void volver_a_potato(Aplicacion& app) = 0;     // lasting potato mode again
};

// What the chat windows lend the return from potato mode (event-loop thread).
class ChatsAlVolver {
public:
    virtual ~ChatsAlVolver() = default;
    virtual void reconectar_chats(bool reconectar) = 0;    // with `reconectar_chat`
};

Resultado<void> crear_ventana_principal(Aplicacion& app);
// Fits "main" into its monitor, schedules the corner and work-area adjustment and starts
// listening to its events.
void encajar_ventana_principal(Aplicacion& app);
// Corners now, the work-area fit 300 ms later (on a short thread that posts back).
void programar_ajuste_ventana(Aplicacion& app);
void esquinas_redondeadas(Shell& shell);
void ajustar_a_zona_util(Shell& shell);

// The listener of "main"; for cierre_pedido, true means the close is cancelled (the window stays).
bool al_evento_ventana(Aplicacion& app, EventoVentana evento);
// Tells the threads that rest while nobody looks (the TeamSpeak link) whether "main" is seen,
// after a change of its web view's rest flag.
void avisar_vista(Aplicacion& app);

// Brings the application to the front: the potato-mode interface while potato mode is on,
// otherwise "main" woken, un-minimised, shown and focused.
void mostrar_principal(Aplicacion& app);

// Brings the normal interface back after potato mode (event-loop thread).
void volver_interfaz(Aplicacion& app);

// ---- the return log ---------------------------------------------------------------------------

inline constexpr const char* kArchivoVuelta = "vuelta_potato.txt";
inline constexpr std::uintmax_t kMaxVuelta = 32000;

// Set by potato mode when a game closes; cleared by volver_interfaz.
void marcar_vuelta(Marcas& m, std::optional<nucleo::reloj::Mono::time_point> momento);
std::optional<nucleo::reloj::Mono::time_point> marca_vuelta(Marcas& m);

// One line: local time with milliseconds, " (+S.SS s)" while a mark is set, the text.
std::string linea_vuelta(nucleo::reloj::Sistema::time_point ahora,
                         std::optional<std::chrono::milliseconds> desde_marca, std::string_view texto);
// The step ring gets `texto` (a literal); the data folder's log gets the line.
void anotar_vuelta(Marcas& m, const char* texto);

// ---- commands on the calling window ---------------------------------------------------------

using puente::consulta_ventana;

// Restores the window when minimised, then gives it the focus; window failures are ignored.
void enfocar_ventana(Shell& shell, std::string_view ventana);
// Puts the window into or out of full screen; a window maximised before comes back maximised.
Resultado<void> pantalla_completa(Shell& shell, Marcas& m, std::string_view ventana, bool activa);
void registrar_comandos_ventana(puente::Despachador& d, Shell& shell, Marcas& m);

}  // namespace app::ventana
