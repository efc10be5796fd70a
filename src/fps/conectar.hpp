#pragma once
// What frame-rate capture receives at start-up, kept in the application's context for the
// capture's threads.
#include <memory>

#include "fps/capacidades.hpp"

namespace puente {
class Conexiones;
class Despachador;
}

namespace fps {

struct Vecinos {
    std::shared_ptr<Directo> directo;
    std::shared_ptr<Sensores> sensores;
    std::shared_ptr<Memoria> memoria;
    std::shared_ptr<Ventana> ventana;
    std::shared_ptr<Instantanea> instantanea;
};

// Records what it receives and registers the battery and HUD reading commands.
void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);
// What the calling thread's application connected; empty before conectar.
const Vecinos& vecinos();

}  // namespace fps
