#pragma once
// The overlay over the stress test's 3D scene: the scene runs in a child's window that covers the
// page, so a small always-on-top, click-through window over its top-left corner shows the rows the
// engine keeps up to date. It follows the scene window, scales its text with the window's height
// and hides while the scene is minimised, hidden or covered. The overlay windows and the drawing
// of the rows belong to the HUD area and reach this thread as a capability.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/estres_muestra.hpp"
#include "nucleo/cerrojo.hpp"
#include "plataforma/monitores.hpp"

namespace bench::estres_hud {

inline constexpr const char* kNombreHilo = "hud_estres";
inline constexpr const char* kClase = "VornelleHudEstres";

// Label, the label's colour ("#rrggbb"; empty: the layout's) and the value.
struct FilaPantalla {
    std::string etiqueta;
    std::string color;
    std::string valor;
    bool operator==(const FilaPantalla&) const = default;
};

// A drawing of the rows, top-down, 0xAARRGGBB.
struct Mapa {
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::vector<std::uint32_t> pixeles;
};

// One overlay window: a borderless layered pop-up, always on top, never focused, clicks through.
// Owned by the thread that made it, which makes every call.
class Capa {
public:
    virtual ~Capa() = default;
    virtual void atender_mensajes() = 0;
    virtual void pintar(std::int32_t x, std::int32_t y, std::uint32_t ancho, std::uint32_t alto, const Mapa& m) = 0;
    virtual void mostrar() = 0;  // without activating it
    virtual void ocultar() = 0;
    virtual void encima() = 0;  // back on top, without moving, resizing or activating it
};

// What the HUD area offers the overlay: its windows, its drawing with the default layout at a
// text size and background opacity, and its check that a window can be seen at a rectangle.
class Superposicion {
public:
    virtual ~Superposicion() = default;
    // Nothing when the window cannot be made.
    virtual std::unique_ptr<Capa> crear_ventana_capa(const std::string& clase) = 0;
    virtual std::optional<Mapa> dibujar(std::uint32_t tam, std::uint8_t fondo, const std::vector<FilaPantalla>& filas) = 0;
    virtual bool ventana_visible(std::uint32_t ventana, const plataforma::Rectangulo& r) = 0;
};

using FilasHud = nucleo::Cerrojo<std::vector<estres::FilaTexto>>;

std::vector<FilaPantalla> preparar_filas(const std::vector<estres::FilaTexto>& filas);

// The first visible top-level window of that process, in the desktop's order.
std::optional<std::uint32_t> buscar_ventana(std::uint32_t pid);

// The client height over 45, rounded, within 11..32.
std::uint32_t tam_texto(std::int32_t alto);

// The thread's body, until `parar`; returns at once when the overlay window cannot be made.
void hilo_hud(const std::shared_ptr<FilasHud>& filas, const std::atomic<bool>& parar, std::uint32_t pid,
              Superposicion& superposicion);

}  // namespace bench::estres_hud
