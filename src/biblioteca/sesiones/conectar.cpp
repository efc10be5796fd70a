#include "biblioteca/sesiones/conectar.hpp"

#include "biblioteca/sesiones/estado.hpp"

namespace sesiones {

JuegosEnMarcha::JuegosEnMarcha(std::shared_ptr<Estado> estado) : DeArea("biblioteca"), estado_(std::move(estado)) {}

bool JuegosEnMarcha::juego_abierto() { return !estado_->en_marcha().empty(); }

}  // namespace sesiones
