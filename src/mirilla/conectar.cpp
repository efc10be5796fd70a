/*
 * Builds the crosshair area around one `Estado`, shared by the commands and the overlay thread, so
 * that what a command changes reaches the overlay.
 */
#include "mirilla/conectar.hpp"

#include <stdexcept>

#include "mirilla/comandos.hpp"
#include "mirilla/hilo.hpp"
#include "puente/conexiones.hpp"

namespace mirilla {

std::shared_ptr<Area> conectar(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<Entorno> entorno,
                               std::function<void()> uso_cambiado) {
    if (!entorno) throw std::logic_error("the crosshair receives no surroundings");
    // Noted before `entorno` is moved into the area below, which leaves this pointer empty.
    c.anotar("mirilla", "entorno", entorno);
    auto a = std::make_shared<Area>();
    a->estado = std::make_shared<Estado>();
    a->entorno = std::move(entorno);
    registrar_comandos(d, a->estado, std::move(uso_cambiado));
    return a;
}

void hilo(std::stop_token parada, const std::shared_ptr<Area>& a, std::shared_ptr<Capas> capas,
          std::function<void()> uso_cambiado) {
    VecinosHilo v;
    v.estado = a->estado;
    v.capas = std::move(capas);
    v.entorno = a->entorno;
    v.uso_cambiado = std::move(uso_cambiado);
    // Picks the overload that takes a `VecinosHilo`, which runs the overlay in this thread until
    // `parada`.
    hilo(std::move(parada), std::move(v));
}

}  // namespace mirilla
