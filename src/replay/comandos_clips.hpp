#pragma once
// The clip library's commands.
#include <memory>

#include "replay/capacidades.hpp"

namespace puente {
class Despachador;
}

namespace replay {

struct Grabador;

void conectar_clips(puente::Despachador& d, std::shared_ptr<Grabador> g, std::shared_ptr<NubeClips> nube);

}  // namespace replay
