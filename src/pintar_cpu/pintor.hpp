#pragma once
// The painter of one window: the event loop, which runs a GUI frame only when one is due (input,
// a wake-up from another thread, a repaint the GUI asked for), rasterises the frame's meshes on
// the processor and shows the buffer. The GUI is behind `Interfaz`, so the loop and its pacing
// are the same for the immediate-mode toolkit and for a test's stand-in.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pintar_cpu/pintar.hpp"
#include "pintar_cpu/ritmo.hpp"
#include "plataforma/ventana_pixeles.hpp"

namespace pintar_cpu {

// What one frame gets: the time, the pixels per point, the screen in points and the input since
// the last frame.
struct Entrada {
    double tiempo = 0;  // seconds since the painter started
    float ppp = 1;
    float ancho = 0, alto = 0;  // points; 0 when the window has no area
    std::vector<plataforma::EventoPixeles> eventos;
};

// What one frame gives: meshes in points, texture changes, and what it asks of the window.
struct Salida {
    std::vector<ActualizacionTextura> texturas;
    std::vector<std::uint64_t> liberadas;
    std::vector<Malla> mallas;
    bool cerrar = false;
    // A further frame this long from now; kSinRepintado or more counts as none.
    std::optional<std::chrono::nanoseconds> repintar;
    plataforma::CursorVentana cursor = plataforma::CursorVentana::flecha;
};

class Interfaz {
public:
    virtual ~Interfaz() = default;
    virtual Salida cuadro(const Entrada& e) = 0;
};

// Runs the loop on the calling thread until the window is closed or a frame asks to close it.
// `reloj` gives the monotonic time (nucleo's clock by default, so tests drive it).
class Pintor {
public:
    Pintor(plataforma::VentanaPixeles& ventana, Interfaz& interfaz, std::function<Instante()> reloj = {});
    void ejecutar();

    // The frames painted so far (for the tests of the loop).
    int cuadros() const { return cuadros_; }

private:
    void pintar_cuadro();
    Instante ahora() const { return reloj_(); }

    plataforma::VentanaPixeles& ventana_;
    Interfaz& interfaz_;
    std::function<Instante()> reloj_;
    Instante inicio_;
    Ritmo ritmo_;
    AlmacenTexturas texturas_;
    std::vector<plataforma::EventoPixeles> pendientes_;
    bool fin_ = false;
    int cuadros_ = 0;
};

}  // namespace pintar_cpu
