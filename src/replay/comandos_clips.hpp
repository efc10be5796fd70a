#pragma once
// The clip library's commands.
#include <memory>

#include "replay/capacidades.hpp"

namespace puente {
class Despachador;
}

namespace replay {

void conectar_clips(puente::Despachador& d, std::shared_ptr<NubeClips> nube);

}  // namespace replay
