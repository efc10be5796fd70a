#pragma once
// Copies of one monitor's picture for the recorder's video thread, with the mouse pointer apart
// (the picture never holds it). On this host: X11, the picture through MIT-SHM (a plain GetImage
// when the server has no shared memory), new pictures told by DAMAGE, the pointer by XFixes.
#include <cstdint>
#include <memory>
#include <vector>

#include "nucleo/resultado.hpp"
#include "plataforma/monitores.hpp"

namespace plataforma {

struct PunteroPantalla {
    std::int32_t x = 0, y = 0;  // its hot spot, relative to the captured area's corner
    bool visible = false;
    std::uint32_t ancho = 0, alto = 0;
    std::uint32_t x_punta = 0, y_punta = 0;  // the hot spot inside the shape
    std::vector<std::uint32_t> argb;         // premultiplied ARGB, rows of `ancho`; empty: no shape known
};

// B8G8R8A8 rows; valid until the next `imagen`. No data: the copy failed (access lost).
struct ImagenPantalla {
    const std::uint8_t* datos = nullptr;
    int paso = 0;
    std::uint32_t ancho = 0, alto = 0;
};

struct Adquisicion {
    bool imagen = false;   // the screen changed: `imagen()` copies the new picture
    bool puntero = false;  // the pointer moved or changed shape
    bool perdido = false;  // access lost: drop this copy and make another
};

class DuplicadoPantalla {
public:
    virtual ~DuplicadoPantalla() = default;
    virtual Rectangulo area() const = 0;
    // Waits at most `espera_ms` for something new. The first call always gives a picture.
    virtual Adquisicion adquirir(int espera_ms) = 0;
    // The picture is copied here, not when a change is told, so a screen that changes faster
    // than the frame rate is copied only as often as frames are made.
    virtual ImagenPantalla imagen() = 0;
    virtual const PunteroPantalla& puntero() const = 0;
};

class CapturaPantalla {
public:
    virtual ~CapturaPantalla() = default;
    // A copy of the part of the screen that `monitor` covers (clipped to the screen).
    virtual nucleo::Resultado<std::unique_ptr<DuplicadoPantalla>> duplicar(const Rectangulo& monitor) = 0;
};

std::shared_ptr<CapturaPantalla> captura_pantalla();
void fijar_captura_pantalla(std::shared_ptr<CapturaPantalla> c);  // nullptr: back to the host's

// The host's: the X display named by DISPLAY, one connection per copy.
std::shared_ptr<CapturaPantalla> captura_pantalla_x11();

}  // namespace plataforma
