/*
 * Wires the game-session watcher into the application. The watcher's state, library and threads
 * are lent to its reactions and to the commands, so all of them work on the same Estado. When the
 * watcher reports a change, Reacciones publishes the open games and then runs the chain of
 * reactions.
 */
#include "biblioteca/sesiones/conectar.hpp"

#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/sesiones/comandos.hpp"
#include "biblioteca/sesiones/estado.hpp"

namespace sesiones {

JuegosEnMarcha::JuegosEnMarcha(std::shared_ptr<Estado> estado) : DeArea("biblioteca"), estado_(std::move(estado)) {}

// Reads the shared list at each call, so the answer is only as fresh as the watcher's last pass.
bool JuegosEnMarcha::juego_abierto() { return !estado_->en_marcha().empty(); }

Reacciones::Reacciones(VecinosReacciones v, std::shared_ptr<biblioteca::Estado> biblioteca)
    : DeArea("biblioteca"), v_(std::move(v)), biblioteca_(std::move(biblioteca)) {}

void Reacciones::cambio(const Cambio& c) {
    *biblioteca_->juegos_abiertos.bloquear() = c.ahora;
    // The lock taken above ends with its statement, so the reactions run without it and can read
    // the list themselves.
    reacciones_sesion(v_, c);
}

std::shared_ptr<Vigilante> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v, VecinosReacciones r,
                                    std::shared_ptr<biblioteca::Estado> biblioteca) {
    constexpr const char* kArea = "biblioteca/sesiones";
    // The notes come first because `v` and `r` are moved from at the end of this function.
    c.anotar(kArea, "prioridad_propia", v.prioridad_propia);
    c.anotar(kArea, "anotar_permitido", v.potato);
    c.anotar(kArea, "hilos", v.hilos);
    c.anotar(kArea, "leer_cpu", v.cpu);
    c.anotar(kArea, "ajustes_juego", r.ajustes);
    c.anotar(kArea, "chats", r.chats);
    c.anotar(kArea, "ventana_principal", r.ventana);
    c.anotar(kArea, "despertar_presencia", r.presencia);
    c.anotar(kArea, "graficos", r.graficos);
    c.anotar(kArea, "potato", r.potato);
    c.anotar(kArea, "prueba_en_curso", r.prueba);
    c.anotar(kArea, "aprendizaje", r.aprendizaje);
    c.anotar(kArea, "copia_al_cerrar", r.copia);
    c.anotar(kArea, "fps_medir", r.fps);
    c.anotar(kArea, "avisar_grabador", r.grabador);
    c.anotar(kArea, "whea_tras_partida", r.whea);
    c.anotar(kArea, "contribuir", r.contribuir);
    c.anotar(kArea, "superposiciones", r.superposiciones);
    // The reactions work on the watcher's own state, games and threads.
    r.estado = v.estado;
    r.biblioteca = v.biblioteca;
    r.hilos = v.hilos;
    auto comandos = std::make_shared<VecinosComandos>();
    comandos->biblioteca = v.biblioteca;
    comandos->horas = v.horas;
    comandos->estado = v.estado;
    registrar_comandos(d, std::move(comandos));
    // The reactions must be placed in `v` before `v` is moved into the watcher, and `r` must
    // already hold the borrowed state, library and threads.
    v.reacciones = std::make_shared<Reacciones>(std::move(r), std::move(biblioteca));
    return std::make_shared<Vigilante>(std::move(v));
}

}  // namespace sesiones
