#pragma once
// Potato mode as the other areas ask it, and what it receives from them.
#include <memory>
#include <string>
#include <vector>

#include "biblioteca/juegos/capacidades.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "configuracion/capacidades.hpp"
#include "potato/potato.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/observar/capacidades.hpp"

namespace puente {
class Despachador;
}

namespace potato {

class Capacidades final : public sesiones::Potato,
                          public biblioteca::Vigilar,
                          public configuracion::EntrarPotato,
                          public savevyr::observar::ModoPotato,
                          public puente::DeArea {
public:
    explicit Capacidades(std::shared_ptr<Modo> modo) : DeArea("potato"), modo_(std::move(modo)) {}

    // The session watcher's.
    bool anotar_permitido() override;
    void volver_normal(int modo) override { modo_->volver_normal(modo); }
    void avisar_jugando(const std::vector<std::string>& en_marcha) override { modo_->avisar_jugando(en_marcha); }
    void cerrar_temporal() override { modo_->cerrar_temporal(); }
    void entrar_temporal(bool visible) override { modo_->entrar_temporal(visible); }
    void volver_tras_juego() override { modo_->iniciar_vuelta_de_plus(); }
    bool extra_activo(const std::string& extra) override { return modo_->extra_activo(extra); }
    bool por_bench() override { return modo_->estado().en_bench.load(); }
    void anotar_vuelta(const char* texto) override { modo_->anotar_vuelta(texto); }

    // The library's and the start-up's.
    bool hace_falta_vigilar() override { return modo_->hace_falta_vigilar(); }

    // The settings' "potato_entrar": a restart into potato mode, which does not come back when it
    // starts.
    nucleo::Resultado<void> entrar_potato() override;

    // The save watcher learns nothing while potato mode holds background work back.
    bool potato_activo() override;

private:
    std::shared_ptr<Modo> modo_;
};

// Notes what potato mode receives, hands it over and registers its command ("potato_plus_entrar").
void conectar(puente::Despachador& d, puente::Conexiones& c, const std::shared_ptr<Modo>& modo, Vecinos v);

}  // namespace potato
