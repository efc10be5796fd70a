#include "biblioteca/juegos/conectar.hpp"

#include "biblioteca/juegos/estado.hpp"

namespace biblioteca {

OcultosDelListado::OcultosDelListado(std::shared_ptr<Estado> estado)
    : DeArea("biblioteca"), estado_(std::move(estado)) {}

std::vector<Juego> OcultosDelListado::ocultos_instalados() {
    auto g = estado_->ocultos_instalados.bloquear();
    return g.envenenado() ? std::vector<Juego>{} : *g;
}

}  // namespace biblioteca
