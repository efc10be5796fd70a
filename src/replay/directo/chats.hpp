#pragma once
// The chat windows: one web view per chat service (Discord, Steam, TeamSpeak) under a tab bar,
// either in their own window "chats" or docked inside window "main" over the area the front end
// keeps free; their settings in chat.json; the events that keep every page informed.
//
// Discord and Steam are third-party pages: their views get a web context of their own, no bridge,
// no events, and may not navigate to this machine or the application's own schemes. Every window
// and view operation runs on the event-loop thread; the operations here may be called from any
// thread and hand their work over to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "replay/directo/capacidades.hpp"

namespace puente {
class Conexiones;
class Despachador;
class Shell;
}

namespace teamspeak {
class TeamSpeak;
}
namespace plataforma {
struct Monitor;
}
namespace replay {
struct Grabador;
}
namespace replay::ajustes {
struct Chat;
}

namespace chats {

using nucleo::Resultado;

inline constexpr const char* kVentana = "chats";
inline constexpr const char* kFondo = "chats-fondo";
inline constexpr const char* kBarra = "chats-barra";
inline constexpr const char* kPrefijo = "chat-";
inline constexpr const char* kArchivo = "chat.json";

// The services, in their order.
inline constexpr const char* kServicios[] = {"discord", "steam", "teamspeak"};
bool servicio_conocido(std::string_view id);

// The settings shared by the chat windows, the TeamSpeak link and the front end's chat pages.
struct AjustesChat {
    std::vector<std::string> silenciados;        // services whose view plays no sound
    bool teamspeak = true;
    bool mantener_al_cerrar = true;              // closing "chats" only hides it
    bool abrir_al_iniciar = false;
    bool acoplado = true;                        // docked inside "main"
    std::optional<std::string> ts_clave;         // TeamSpeak's API key: a secret (see chats.cpp)
    std::optional<std::string> ultimo_servicio;
    bool operator==(const AjustesChat&) const = default;
};

// The record as the file keeps it: the key sealed with the data-protection seam (hex), never in
// the clear. A key that cannot be sealed is not stored at all.
Json a_archivo(const AjustesChat& a);
// The file's record; a sealed key that this user cannot open reads as no key.
Resultado<AjustesChat> de_archivo(const Json& j);
// What pages see ("chat_ajustes", chat_estado): the seven keys in order, compact, with `ts_clave`
// only saying whether a key is set.
std::string serializar_ajustes_chat(const AjustesChat& a);

// A rectangle in logical pixels.
struct Zona {
    double x = 0;
    double y = 0;
    double ancho = 0;
    double alto = 0;
};

// Where the bar and the service views go for a panel rectangle and margin: (x, y, w × 46) and
// (x + m, y + 46, (w − 2m) × (h − 46 − m)), sizes at least 1 × 1.
Zona zona_barra(const Zona& panel);
Zona zona_servicio(const Zona& panel, double margen);
// The minimum width of "main" for a monitor work area (logical width; none: not found).
double ancho_minimo_principal(std::optional<double> ancho_zona_util);
// The services to reopen after a game, the active one last.
std::vector<std::string> orden_reconexion(const std::vector<std::string>& servicios, const std::string& activo);
// Whether a service page may go to `url`: never to this machine or the application's schemes.
bool navegacion_permitida(std::string_view url);
// Whether a link from a chat may go to the user's browser: http(s) with a host.
bool enlace_permitido(std::string_view url);
// "scheme://host[:port]" of an address, in lower case and without user; "" when it names no host.
std::string origen_de(std::string_view url);
// The origins whose data holds a service's sign-in, its page's own among them; none for
// TeamSpeak or an unknown id.
std::vector<std::string> origenes_sesion(std::string_view servicio);

// The live chat window, shown to the streamer over the game.
inline constexpr const char* kVentanaDirecto = "replay-chat";
inline constexpr const char* kVentanaOpciones = "opciones-chat";
// The monitor the recorder captures (replay::clave_monitor; 0 none), found by its top-left
// corner; else the one holding 0,0; else the primary.
std::optional<plataforma::Monitor> monitor_del_chat(const std::vector<plataforma::Monitor>& lista, std::uint64_t capturado);
// The live chat window: an overlay over the chat box's place and size on that monitor, in
// logical units, so a desktop that cannot show it transparent shows only the box.
puente::ConfigVentana ventana_directo(const plataforma::Monitor& m, const replay::ajustes::Chat& caja);

// The chat windows' state and operations; one per application object.
class Chats : public std::enable_shared_from_this<Chats> {
public:
    // The shell, the windows' maker and the recorder belong to the application, which outlives this object.
    Chats(std::shared_ptr<puente::Shell> shell, std::shared_ptr<Ventanas> ventanas, std::shared_ptr<replay::Grabador> grabador);
    ~Chats();
    Chats(const Chats&) = delete;
    Chats& operator=(const Chats&) = delete;

    // ---- settings ----
    AjustesChat leer_ajustes();
    // Saves, replaces the cached copy and sends "chat_ajustes". A save that fails answers its
    // error and keeps the old settings.
    [[nodiscard]] Resultado<void> guardar_ajustes(const AjustesChat& a);

    // ---- windows (any thread) ----
    // `parada` ends the wait for the main loop early (a background opener at shutdown).
    Resultado<void> abrir(const std::string& servicio, bool conectar, std::stop_token parada = {});
    // The docked Chat page was left: the panel closes and the services' views go, since each
    // third-party page keeps a web process of its own; the page brings them back when it opens
    // (`abrir`), and until then they count as loaded. Undocked, only the panel closes.
    void dejar_pagina();
    void cerrar_todo();
    void acoplar();
    void colocar();
    void mostrar_vistas();
    void reconectar(bool reconectar);
    Resultado<void> cambiar_acoplado(bool acoplado);
    void tapar(bool tapado);
    void poner_zona(const Zona& zona);
    Resultado<void> abrir_enlace(const std::string& url);
    // Unloads one service's view; the services still loaded are announced either way.
    Resultado<void> cerrar_servicio(const std::string& servicio);
    // Mutes or unmutes a service (kept in the settings; its view at once when loaded).
    Resultado<void> silenciar(const std::string& servicio, bool silencio);
    // The three switches of the chat options; the TeamSpeak link follows its switch.
    Resultado<void> aplicar_interruptores(bool mantener_al_cerrar, bool abrir_al_iniciar, bool teamspeak);
    // Forgets the user's sign-in to a web service: its view goes blank, every origin of the
    // service is cleared in the pages' web context (through the main window's view when the
    // service has none), then its page loads again.
    Resultado<void> cerrar_sesion(const std::string& servicio);
    // The chat options window, made or brought to the front.
    Resultado<void> abrir_opciones();

    // ---- the live chat window ----
    // Follows the stream's chat setting: the window is made once, on its own thread
    // ("replayvyr-ventana-chat"), while it is wanted, and closed when it is not.
    void sincronizar_ventana_directo();
    // Makes the window on the chosen monitor (event loop); nothing when it exists.
    Resultado<void> abrir_ventana_directo(std::stop_token parada = {});

    teamspeak::TeamSpeak& teamspeak() { return *ts_; }
    // The application ends: the TeamSpeak link stops.
    void cerrar();

    std::string servicio_activo();
    std::vector<std::string> abiertos();
    bool panel_abierto();
    // Filled by the game-session watcher before it closes the chats for a game.
    void dejar_pendientes(std::vector<std::string> servicios, std::string activo);

private:
    struct Estado;
    // Runs `f` on the event-loop thread and waits for it (bounded); inline when already there.
    Resultado<void> en_bucle(std::function<Resultado<void>()> f, std::stop_token parada = {});

    Resultado<void> abrir_aqui(const std::string& servicio, bool conectar);
    void cerrar_panel_aqui();
    void dejar_pagina_aqui();
    // Takes the services put to sleep, and the one in use then.
    std::vector<std::string> despertar(std::string& activo);
    void cerrar_todo_aqui();
    void acoplar_aqui();
    void colocar_aqui();
    void mostrar_vistas_aqui();
    bool tamano_acoplado_igual();
    bool al_evento(int evento);
    void avisar_panel();

    std::shared_ptr<puente::Shell> shell_;
    std::shared_ptr<Ventanas> ventanas_;
    std::shared_ptr<replay::Grabador> grabador_;
    std::unique_ptr<Estado> e_;
    // Last, so its threads (which read the settings) end before the rest goes.
    std::unique_ptr<teamspeak::TeamSpeak> ts_;
};

// What the chat windows receive at start-up.
struct Vecinos {
    std::shared_ptr<puente::Shell> shell;
    std::shared_ptr<Ventanas> ventanas;
    std::shared_ptr<replay::Grabador> grabador;
};

// Builds the chat windows' object and registers the chat commands on it. The application lends
// the set-up routine and the return from potato mode what they need of the object it gets back.
std::shared_ptr<Chats> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace chats
