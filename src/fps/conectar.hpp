#pragma once
// What frame-rate capture receives at start-up, kept in the application's context for the
// capture's threads, and the one capture for the whole machine that it hands back.
#include <filesystem>
#include <memory>

#include "fps/ajustes.hpp"
#include "fps/capacidades.hpp"
#include "fps/informe.hpp"
#include "fps/medicion.hpp"
#include "fps/permiso.hpp"

namespace puente {
class Conexiones;
class Despachador;
}

namespace fps {

struct Vecinos {
    std::shared_ptr<Directo> directo;
    std::shared_ptr<Sensores> sensores;
    std::shared_ptr<Memoria> memoria;
    std::shared_ptr<ModoReducido> potato;
    std::shared_ptr<Informe> informe;
    std::shared_ptr<Hilos> hilos;
    std::shared_ptr<JuegosAbiertos> juegos;
};

// What the application ships for the capture: the tool's origin and digest, and the layer.
struct Herramienta {
    OrigenHerramienta origen;
    Capa capa;
    std::filesystem::path precarga;  // the OpenGL preload library
};

// Records what it receives, registers the battery log command and the capture's, and hands back the
// capture that follows the running games (what the session watcher calls with them).
std::shared_ptr<Capturas> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v, Herramienta h);

}  // namespace fps
