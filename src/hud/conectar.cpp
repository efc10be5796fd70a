/*
 * Builds the HUD area around a single `Estado`, shared by the commands, the shortcut object, the
 * overlay's thread and the temperature watcher. `conectar` has to run first, because the two
 * thread bodies take what they need from the `Area` it returns. They hold no loop themselves: each
 * hands its stop token to an overload that does the work.
 */
#include "hud/conectar.hpp"

#include <stdexcept>

#include "hud/aviso_temp.hpp"
#include "hud/comandos.hpp"
#include "hud/lectura.hpp"
#include "hud/superposicion.hpp"
#include "puente/conexiones.hpp"

namespace hud {

namespace {

class SuperpuestaHud final : public atajos::Superpuesta, public puente::DeArea {
public:
    explicit SuperpuestaHud(std::shared_ptr<Estado> e) : DeArea("hud"), e_(std::move(e)) {}

    // The overlay says when its shortcut is wanted: a game running, the HUD always on, or a
    // preview; without the overlay (potato mode keeps it off) only a preview wants it.
    bool en_uso() override {
        // Testing the flag first spares the preview's lock while the overlay already wants the
        // shortcut.
        if (e_->atajo_querido.load(std::memory_order_acquire)) return true;
        return e_->prueba.bloquear()->has_value();
    }

    void pulsado() override {
        bool antes = e_->oculto.load(std::memory_order_relaxed);
        // A failed exchange reloads `antes`, so the next try inverts the current value. Two
        // presses at the same moment therefore both count and cancel out.
        while (!e_->oculto.compare_exchange_weak(antes, !antes, std::memory_order_acq_rel)) {
        }
        e_->despertador.despertar();
    }

private:
    std::shared_ptr<Estado> e_;
};

}  // namespace

std::shared_ptr<Area> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    // The command handlers dereference this pointer without testing it, so a missing one stops the
    // start-up here.
    if (!v.ajustes) throw std::logic_error("the HUD receives no settings state");
    c.anotar("hud", "juegos_abiertos", v.juegos);
    c.anotar("hud", "lecturas", v.lecturas);
    c.anotar("hud", "ventana", v.ventana);
    c.anotar("hud", "grabador", v.grabador);
    c.anotar("hud", "delante", v.delante);
    auto a = std::make_shared<Area>();
    a->estado = std::make_shared<Estado>();
    // `v` is spent after this move: the notes above must come before it, and the lines below read
    // `a->vecinos`.
    a->vecinos = std::move(v);
    a->superpuesta = std::make_shared<SuperpuestaHud>(a->estado);
    registrar_comandos(d, a->estado, a->vecinos.ajustes);
    registrar_comandos_lectura(d, a->estado, a->vecinos.ventana, a->vecinos.lecturas, a->vecinos.baterias);
    return a;
}

void hilo(std::stop_token parada, const std::shared_ptr<Area>& a, std::function<void()> uso_cambiado) {
    VecinosHilo v;
    v.estado = a->estado;
    v.juegos = a->vecinos.juegos;
    v.delante = a->vecinos.delante;
    v.ventana = a->vecinos.ventana;
    v.lecturas = a->vecinos.lecturas;
    v.baterias = a->vecinos.baterias;
    v.grabador = a->vecinos.grabador;
    v.uso_cambiado = std::move(uso_cambiado);
    hilo(std::move(parada), std::move(v));
}

void vigilar_temperatura(std::stop_token parada, const std::shared_ptr<Area>& a) {
    vigilar_temperatura(std::move(parada), a->estado, a->vecinos.lecturas, a->vecinos.juegos);
}

}  // namespace hud
