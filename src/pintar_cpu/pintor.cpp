/*
 * Waits for window events until the next frame's deadline, then hands the gathered input to the
 * GUI and paints the meshes it gives back. Input and wake-ups only set the deadline in ritmo_, so
 * a burst of them can share one frame, while a redraw request paints at once. Textures stay in
 * texturas_ between frames, because later meshes refer to them by id.
 */
#include "pintar_cpu/pintor.hpp"

#include <algorithm>

#include "nucleo/reloj.hpp"

namespace pintar_cpu {

using Tipo = plataforma::EventoPixeles::Tipo;

Pintor::Pintor(plataforma::VentanaPixeles& ventana, Interfaz& interfaz, std::function<Instante()> reloj)
    : ventana_(ventana), interfaz_(interfaz), reloj_(reloj ? std::move(reloj) : [] { return nucleo::reloj::monotono(); }) {
    inicio_ = ahora();
}

void Pintor::ejecutar() {
    // The window exists: its first frame (which also brings the toolkit's first textures) is due.
    ritmo_.programar(std::chrono::nanoseconds(0), ahora());
    while (!fin_) {
        std::optional<std::chrono::nanoseconds> limite;
        // A deadline already past gives a zero wait, not a negative one; with none set, limite
        // stays empty.
        if (auto p = ritmo_.plazo()) limite = std::max(std::chrono::nanoseconds(0), std::chrono::duration_cast<std::chrono::nanoseconds>(*p - ahora()));
        for (auto& e : ventana_.esperar(limite)) {
            switch (e.tipo) {
                case Tipo::cerrar:
                    return;
                case Tipo::redibujar:
                    pintar_cuadro();
                    break;
                case Tipo::despertado:
                    ritmo_.programar(std::chrono::nanoseconds(0), ahora());
                    break;
                default:
                    // Input for the next frame, which it makes due.
                    pendientes_.push_back(std::move(e));
                    ritmo_.programar(std::chrono::nanoseconds(0), ahora());
                    break;
            }
            if (fin_) return;
        }
        if (ritmo_.vencido(ahora())) pintar_cuadro();
    }
}

void Pintor::pintar_cuadro() {
    const auto [ancho, alto] = ventana_.tamano();
    Entrada e;
    e.tiempo = std::chrono::duration<double>(ahora() - inicio_).count();
    e.ppp = ventana_.escala();
    // Without an area the GUI still runs, on a 0 by 0 screen, so its input and texture changes are
    // still handled.
    if (ancho > 0 && alto > 0 && e.ppp > 0) {
        e.ancho = static_cast<float>(ancho) / e.ppp;
        e.alto = static_cast<float>(alto) / e.ppp;
    }
    // Leaves the queue empty, so no event reaches two frames.
    e.eventos = std::exchange(pendientes_, {});
    Salida s = interfaz_.cuadro(e);
    ventana_.poner_cursor(s.cursor);
    if (s.cerrar) {
        fin_ = true;
        return;
    }
    std::optional<std::chrono::nanoseconds> repintar;
    if (s.repintar && *s.repintar < kSinRepintado) repintar = std::max(std::chrono::nanoseconds(0), *s.repintar);
    for (const auto& t : s.texturas) texturas_.actualizar(t);
    if (ancho > 0 && alto > 0) {
        if (std::uint32_t* pixeles = ventana_.lienzo(ancho, alto)) {
            std::fill(pixeles, pixeles + static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto), 0u);
            Lienzo l{ancho, alto, pixeles};
            for (const auto& m : s.mallas) rasterizar(l, m, e.ppp, texturas_);
            ventana_.presentar();
        }
    }
    // Comes after the drawing, as this frame's meshes may still sample a texture it frees.
    for (auto id : s.liberadas) texturas_.quitar(id);
    ++cuadros_;
    ritmo_.pintado(ahora());
    // Must follow pintado: with no deadline pending, a repaint of 0 ms then falls due 16.667 ms
    // after this frame's end.
    if (repintar) ritmo_.programar(*repintar, ahora());
}

}  // namespace pintar_cpu
