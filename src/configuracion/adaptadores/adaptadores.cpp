/*
 * Answers other areas' questions about the general settings: both adapters ask leer_general on
 * each call and keep no copy of the answer themselves.
 */
#include "configuracion/adaptadores/adaptadores.hpp"

#include "biblioteca/sesiones/reacciones.hpp"
#include "configuracion/configuracion.hpp"

namespace configuracion::adaptadores {

sesiones::AjustesJuego AjustesGenerales::ajustes_juego() {
    auto a = configuracion::leer_general(*estado_);
    return sesiones::AjustesJuego{a.cerrar_ventana_al_jugar, a.cerrar_chat_al_jugar, a.plus_al_jugar};
}

bool InterruptorDiscord::discord_activo() { return leer_general(*estado_).discord; }

}  // namespace configuracion::adaptadores
