#pragma once
// A native window that shows a 32-bit pixel buffer painted by this process, with its event loop:
// window input arrives as plain events, another thread can wake the loop, and a wait ends on an
// event, a wake-up or a time-out. On this host: an X11 window, the buffer shown through shared
// memory (MIT-SHM) or, without it, copied over the connection.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"

namespace plataforma {

enum class TeclaVentana : std::uint8_t {
    otra, tab, izquierda, derecha, arriba, abajo, re_pag, av_pag, inicio, fin, insertar, suprimir, retroceso,
    espacio, intro, escape, a, c, v, x, y, z,
};

struct EventoPixeles {
    enum class Tipo : std::uint8_t {
        cerrar,      // the window's close button
        redibujar,   // the window must be painted again
        tamano,      // its client size changed (ancho, alto in pixels)
        puntero,     // the pointer moved (x, y in pixels)
        fuera,       // the pointer left the window
        boton,       // a mouse button (boton 0 left, 1 right, 2 middle) went down or up
        rueda,       // wheel steps (x, y; up and left positive)
        tecla,       // a key went down or up, with the modifiers held
        texto,       // text typed (UTF-8)
        foco,        // the window got or lost the keyboard focus (pulsado)
        despertado,  // another thread asked the loop to wake
    };
    Tipo tipo = Tipo::redibujar;
    float x = 0, y = 0;
    int ancho = 0, alto = 0;
    int boton = 0;
    bool pulsado = false;
    TeclaVentana tecla = TeclaVentana::otra;
    bool ctrl = false, mayus = false, alt = false, super = false;
    std::string texto;
};

enum class CursorVentana : std::uint8_t { flecha, texto, mano, mover, ns, ew, nesw, nwse, prohibido, oculto };

struct ConfigVentanaPixeles {
    std::string titulo;
    int ancho = 0, alto = 0;  // logical points; times the scale factor for pixels
    std::optional<std::pair<int, int>> minimo;
    bool redimensionable = true;
};

class VentanaPixeles {
public:
    virtual ~VentanaPixeles() = default;
    // Pixels per logical point of the screen it is on.
    virtual float escala() = 0;
    // The client area in pixels.
    virtual std::pair<int, int> tamano() = 0;
    // Waits for events, a wake-up or `limite` (none: no time-out), and answers what came; an empty
    // list when the time ran out.
    virtual std::vector<EventoPixeles> esperar(std::optional<std::chrono::nanoseconds> limite) = 0;
    // From any thread: the loop's wait ends with an event `despertado`.
    virtual void despertar() = 0;
    // A buffer of this size (words 0x00RRGGBB, rows without padding), made anew when the size
    // changes; nothing when it cannot be made.
    virtual std::uint32_t* lienzo(int ancho, int alto) = 0;
    // Shows the buffer, whole.
    virtual void presentar() = 0;
    virtual void poner_cursor(CursorVentana c) = 0;
};

// Fails with a sentence when there is no display or the window cannot be made.
nucleo::Resultado<std::unique_ptr<VentanaPixeles>> abrir_ventana_pixeles(const ConfigVentanaPixeles& c);

}  // namespace plataforma
