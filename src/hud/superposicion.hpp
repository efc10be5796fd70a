#pragma once
// The performance HUD over the game being played: one background thread keeps its overlay
// window, chooses several times a second which layout shows and whether it shows at all, reads
// the live values, draws them and places the picture on the right monitor. While there is
// something it could show it polls: everything that should change the HUD (saved settings, the
// HUD page's preview, a game starting, the game's profile, the recorder, the shortcut) is picked
// up at its next pass. With no game, no preview and no HUD the settings put on the desktop it
// sleeps, asking the display nothing, until one of those changes or the main window is shown or
// hidden: each of them wakes it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "hud/ajustes.hpp"
#include "hud/capacidades.hpp"
#include "hud/estado.hpp"
#include "mirilla/superpuesta.hpp"
#include "plataforma/capas.hpp"
#include "plataforma/monitores.hpp"

namespace bateria {
struct Estado;
}

namespace hud {

// What one pass chose to show.
struct Eleccion {
    Hud hud;
    bool forzado = false;  // shown even when no library game is in front in full screen
    std::string pantalla;  // the monitor to use; empty: the game's
    bool operator==(const Eleccion&) const = default;
};

// hud.json as the thread last read it, with when (Unix seconds).
using CacheAjustes = superpuesta::CacheAjustes<Ajustes>;

// The settings are read again when `cambiado` was raised, before the first read, and 61 seconds
// after the last (a clock that went back counts as no time).
using superpuesta::kRelecturaAjustes;
const Ajustes& refrescar_ajustes(CacheAjustes& c, bool cambiado, std::uint64_t ahora,
                                 const std::function<Ajustes()>& leer);

// What a pass knows when it chooses. The warning and the recorder's texts are asked only when the
// small HUD is considered.
struct Entorno {
    std::vector<std::string> juegos;         // the library games running now
    std::optional<std::string> hud_perfil;   // the running game's profile's layout name ("": none)
    bool plus = false;                       // the lightest potato mode is on
    bool extra_hud = true;                   // potato mode lets the HUD run
    bool oculto = false;                     // the user hid the HUD with its shortcut
    std::function<bool()> aviso;             // a temperature or power-connector alert is raised
    std::function<std::optional<std::string>(const std::vector<std::string>&)> textos_replay;
};

// The layout to show, or nothing. A preview from the HUD page wins over everything.
std::optional<Eleccion> hud_a_mostrar(const Ajustes& a, const std::optional<Hud>& prueba, const Entorno& e);

// The layout with its letter size (at least 8), margins and a set corner radius multiplied by
// `f`, rounded half away from zero and saturated; f exactly 1 changes nothing.
Hud escalar(const Hud& h, double f);

// The screen point of the picture's top-left corner on `monitor` for the layout's corner and
// margins (centred positions ignore the horizontal margin; an unknown corner is the top left).
plataforma::Punto posicion(const Hud& h, const plataforma::Rectangulo& monitor, std::int32_t ancho,
                           std::int32_t alto);

inline bool hud_distinto(const Hud& a, const Hud& b) { return !(a == b); }

// The refresh period of a layout: its interval limited to 250 … 5000 ms.
std::chrono::milliseconds periodo_refresco(const Hud& h);

// Whether a window, at the screen rectangle its caller gives, cannot be seen: not shown,
// minimised (hidden by the window manager), or covered at one of three points 2 px inside its
// top-left, bottom-right and top-right corners unless it is the window in front.
bool ventana_tapada(std::uint32_t ventana, std::int32_t x, std::int32_t y, std::int32_t ancho, std::int32_t alto);

// The pass periods are every overlay's.
using superpuesta::kPasadaMostrada;
using superpuesta::kPasadaOculta;

// What the overlay thread reads; all required but `baterias`.
struct VecinosHilo {
    std::shared_ptr<Estado> estado;
    std::shared_ptr<JuegosAbiertos> juegos;
    std::shared_ptr<JuegoDelante> delante;
    std::shared_ptr<VentanaPrincipal> ventana;
    std::shared_ptr<Instantanea> lecturas;
    std::shared_ptr<bateria::Estado> baterias;
    std::shared_ptr<Grabador> grabador;
    // Wakes the shortcut's keeper when the shortcut's use changes (or to try it again).
    std::function<void()> uso_cambiado;
    std::function<Ajustes()> leer = [] { return leer_config(); };
};

// Whether the application has its main window and it is not visible: a preview left behind
// while it is hidden is not shown.
bool principal_oculta(VentanaPrincipal& v);

// The HUD overlay as its thread keeps it between passes.
class HiloHud {
public:
    explicit HiloHud(VecinosHilo v);
    // Makes the window; false when it cannot be made (no display, no 32-bit visual).
    bool iniciar();
    // One pass; gives how long to sleep before the next, or nothing when nothing can be shown
    // until the thread is woken.
    std::optional<std::chrono::milliseconds> pasada();
    bool mostrada() const { return mostrada_; }
    plataforma::VentanaCapa* ventana() { return capa_.puntero(); }

private:
    void ocultar();
    plataforma::Rectangulo monitor(const std::string& pantalla, const plataforma::Rectangulo& del_juego);

    VecinosHilo v_;
    superpuesta::Capa capa_;
    CacheAjustes cache_;
    struct Dibujo {
        Hud hud;
        plataforma::Rectangulo rect;
        std::chrono::steady_clock::time_point cuando;
    };
    std::optional<Dibujo> dibujado_;
    std::optional<std::vector<plataforma::Monitor>> monitores_;
    std::chrono::steady_clock::time_point monitores_leidos_{};
    bool mostrada_ = false;
};

// The thread "hud": the overlay until `parada`; ends at once when its window cannot be made.
void hilo(std::stop_token parada, VecinosHilo v);

}  // namespace hud
