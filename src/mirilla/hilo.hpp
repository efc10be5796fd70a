#pragma once
// The crosshair over the game being played: one background thread keeps its overlay window,
// chooses several times a second which crosshair shows and whether it shows at all, and draws
// it again only when the crosshair or its monitor changed. While a game runs or a preview shows
// it polls: saved settings, the game's profile and the shortcut are picked up at its next pass.
// Without either it sleeps, asking the display nothing, until a game starts, a preview comes,
// the settings change or the main window is shown or hidden: each of those wakes it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "mirilla/capacidades.hpp"
#include "mirilla/capas.hpp"
#include "mirilla/estado.hpp"
#include "mirilla/mirilla.hpp"
#include "mirilla/superpuesta.hpp"

namespace mirilla {

// mirilla.json as the thread last read it, with when (Unix seconds).
using CacheAjustes = superpuesta::CacheAjustes<Ajustes>;

// Read again when `cambiada` was raised, before the first read, and after 60 seconds (a clock
// that went back counts as no time).
using superpuesta::kRelecturaAjustes;
const Ajustes& refrescar_ajustes(CacheAjustes& c, bool cambiada, std::uint64_t ahora, const std::function<Ajustes()>& leer);

// What a pass knows when it chooses; the settings and the profile's choice are asked only when
// a game runs and the crosshair is not hidden.
struct Contexto {
    std::vector<std::string> juegos;
    bool oculta = false;
    bool plus = false;
    bool extra = true;  // potato mode lets the crosshair run
    std::function<std::optional<std::string>()> perfil;
    std::function<const Ajustes&()> ajustes;
};

// The crosshair to show now, or nothing: the page's preview, else the saved one the running
// game's profile names, else the user's when it is switched on and a chosen game runs.
std::optional<Mirilla> mirilla_a_mostrar(const std::optional<Mirilla>& prueba, const Contexto& c);

// The pass periods and the longest sleep are every overlay's.
using superpuesta::kPasadaMostrada;
using superpuesta::kPasadaOculta;
using superpuesta::kReposo;

// What the overlay thread reads; all required.
struct VecinosHilo {
    std::shared_ptr<Estado> estado;
    std::shared_ptr<Capas> capas;
    std::shared_ptr<Entorno> entorno;
    // Wakes the shortcut's keeper when the shortcut's use changes (or to try it again).
    std::function<void()> uso_cambiado;
    std::function<Ajustes()> leer = [] { return leer_config(); };
};

class HiloMirilla {
public:
    explicit HiloMirilla(VecinosHilo v);
    // Makes the window; false when it cannot be made (no display, no 32-bit visual).
    bool iniciar();
    // One pass; gives how long to sleep before the next, or nothing when nothing can be shown
    // until the thread is woken.
    std::optional<std::chrono::milliseconds> pasada();
    bool mostrada() const { return mostrada_.has_value(); }
    // How many times the crosshair was drawn into the window.
    std::uint64_t dibujos() const { return dibujos_; }
    plataforma::VentanaCapa* ventana() { return capa_.puntero(); }

private:
    VecinosHilo v_;
    superpuesta::Capa capa_;
    CacheAjustes cache_;
    struct Mostrada {
        Mirilla mirilla;
        plataforma::Rectangulo rect;
    };
    std::optional<Mostrada> mostrada_;
    std::uint64_t dibujos_ = 0;
};

// The thread "mirilla": the overlay until `parada`; ends at once when its window cannot be made.
void hilo(std::stop_token parada, VecinosHilo v);

}  // namespace mirilla
