#include "potato/conectar.hpp"

#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"

namespace potato {

bool Capacidades::anotar_permitido() {
    // POTATO MODE+ records play only for its extras, or while it lasts for the game that brought it.
    return modo_->extra_activo("horas") || modo_->hay_plus_hasta_cerrar();
}

nucleo::Resultado<void> Capacidades::entrar_potato() {
    modo_->volver_normal(1);
    return nucleo::hecho();
}

// The window closed for a game is not the low-resource mode: the game's session is still watched,
// or the folders it saves in would never be learned with the window closing as it starts.
bool Capacidades::potato_activo() {
    const Estado& e = modo_->estado();
    return e.quieto.load() || (modo_->activo() && !e.temporal.load());
}

void conectar(puente::Despachador& d, puente::Conexiones& c, const std::shared_ptr<Modo>& modo, Vecinos v) {
    c.anotar("potato", "shell", v.shell);
    c.anotar("potato", "hilos", v.hilos);
    c.anotar("potato", "graficos", v.graficos);
    modo->conectar(std::move(v));
    d.sincrono("potato_plus_entrar", [modo](puente::Llamada&) -> nucleo::Resultado<Json> {
        // Answers only when the new process could not be started.
        modo->volver_normal(2);
        return Json(nullptr);
    });
}

}  // namespace potato
