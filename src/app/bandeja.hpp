#pragma once
// The tray icon: its menu (open, the TV entries, quit), what each entry and click does, and the
// tooltip that lists the peripherals' batteries.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"

namespace app {
class Aplicacion;
class Shell;
}  // namespace app

namespace app::bandeja {

inline constexpr const char* kId = "kestrun";
inline constexpr const char* kTitulo = "Vornelle Kestrun";
inline constexpr std::size_t kMaxTooltip = 127;

struct Entrada {
    std::string id;     // "" for the separator
    std::string texto;
    bool separador = false;
    bool operator==(const Entrada&) const = default;
};

// The shell's tray facility: one icon per identifier, its menu, tooltip and entry texts. Every
// call runs on the event-loop thread; the handlers are called there too.
class Icono {
public:
    struct Config {
        std::string id;
        std::string tooltip;
        std::vector<Entrada> menu;
        std::function<void(const std::string& entrada)> al_elegir;
        std::function<void()> al_clic;         // the primary click, on release
        std::function<void()> al_abrir_menu;   // just before the menu shows
    };
    virtual ~Icono() = default;
    virtual nucleo::Resultado<void> crear(Config c) = 0;
    // False when there is no icon with that identifier or the menu was not accepted.
    virtual bool poner_menu(std::string_view id, const std::vector<Entrada>& menu) = 0;
    virtual bool poner_tooltip(std::string_view id, const std::string& texto) = 0;
    virtual bool poner_texto(std::string_view id, std::string_view entrada, const std::string& texto) = 0;
};

// What the TV and casting area lends the tray. The actions answer an error sentence on failure.
class Tv {
public:
    virtual ~Tv() = default;
    // "Jugar en la TV" / "Desconectar la TV", translated; nothing: the menu has no TV entries.
    virtual std::optional<std::string> texto_tv() = 0;
    // The cast entry's text, when there is one.
    virtual std::optional<std::string> texto_cast() = 0;
    virtual nucleo::Resultado<void> alternar_tv() = 0;
    virtual nucleo::Resultado<void> alternar_cast() = 0;
    // A notification titled "TVvyr".
    virtual void avisar(const std::string& texto) = 0;
};

// The tray of one application: the shell's facility (none: no tray), what the TV area lends,
// the TV entry's text as the latest menu shows it, and whether the icon exists.
struct Estado {
    std::shared_ptr<Icono> icono;
    std::shared_ptr<Tv> tv;  // required before the menu is built
    nucleo::Cerrojo<std::optional<std::string>> retenida;
    std::atomic<bool> creada{false};
};

// The menu in the current language: abrir, [tv], [cast], separator, salir. Remembers the TV
// entry's text as the held entry.
std::vector<Entrada> crear_menu_bandeja(Estado& e);

// Just before the menu opens: the TV entry's text when it differs from the held one (the TV may
// have been connected outside the application); nothing when it needs no change.
std::optional<std::string> corregir_texto_tv(Estado& e);

// Creates the icon with its menu and handlers. An error ends the set-up. Without a tray facility
// (a shell with no system tray) the application goes on without an icon.
nucleo::Resultado<void> crear_bandeja(Aplicacion& app);
// Whether the icon exists (the way back to a hidden window).
bool hay_bandeja(Aplicacion& app);
// Rebuilds the menu (language or TV state changed); failures leave the old one.
void refrescar_menu_bandeja(Aplicacion& app);

// The menu's and the icon's handlers (event-loop thread).
void al_elegir(Aplicacion& app, std::string_view id);
void al_clic_izquierdo(Aplicacion& app);

// ---- the battery tooltip ----------------------------------------------------------------------

struct Periferico {
    std::string nombre;               // display name ("Mando", "Cascos", ...)
    std::optional<int> nivel;         // percent
    bool cargando = false;
};

// "Vornelle Kestrun" and one line per device with a level or charging, cut at a whole line so the
// text stays within 127 characters.
std::string texto_tooltip(const std::vector<Periferico>& lista);

// The batteries of the controllers and peripherals.
class Baterias {
public:
    virtual ~Baterias() = default;
    virtual std::vector<Periferico> baterias() = 0;
};

// The HUD shows its "bateria" element.
class BateriaEnHud {
public:
    virtual ~BateriaEnHud() = default;
    virtual bool hud_muestra_bateria() = 0;
};

// What the tooltip thread reads of other areas; every entry is required.
struct Fuentes {
    std::shared_ptr<Baterias> baterias;
    std::shared_ptr<savevyr::JuegoAbierto> juego;
    std::shared_ptr<BateriaEnHud> hud;
};

// Notes what the tooltip receives.
Fuentes conectar(puente::Conexiones& c, Fuentes f);

// The thread's state between passes; `poner_tooltip` applies a new text to the tray.
class Tooltip {
public:
    Tooltip(Fuentes f, std::function<void(const std::string&)> poner_tooltip)
        : f_(std::move(f)), poner_tooltip_(std::move(poner_tooltip)) {}
    // One pass; answers the wait before the next one.
    std::chrono::milliseconds pasada();
    const std::string& aplicado() const { return aplicado_; }

private:
    Fuentes f_;
    std::function<void(const std::string&)> poner_tooltip_;
    std::string aplicado_ = kTitulo;
    std::uint64_t pasadas_ = 0;
    int aplazadas_ = 0;
};

// The thread "bateria-bandeja" in the application's set.
bool arrancar_tooltip(Aplicacion& app, Fuentes f);

}  // namespace app::bandeja
