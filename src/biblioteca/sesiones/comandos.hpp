#pragma once
// The commands of play time and launch options: horas_jugadas, sesion_corta, opciones_lanzar,
// opciones_lanzar_guardar and opciones_lanzar_cpu.
#include <cstdint>
#include <memory>
#include <string>

#include "biblioteca/juegos/estado.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
}

namespace sesiones {

struct Estado;

struct VecinosComandos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<horas::Horas> horas;
    std::shared_ptr<Estado> estado;
};

// Play time of every game with a record, as the pages read it.
nucleo::Resultado<Json> horas_jugadas(horas::Horas& h);

// The answer of the three launch-options commands for a game.
Json respuesta_opciones(const biblioteca::Juego& juego, const std::optional<std::filesystem::path>& carpeta_datos);

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const VecinosComandos> v);

}  // namespace sesiones
