#pragma once
// A machine whose only video encoder is the processor's H.264 (libx264): captures start at once,
// whatever this host's cards and software encoders are.
#include <vector>

#include "plataforma/codificadores.hpp"

namespace apoyo {

class SoloCpuH264 final : public plataforma::Codificadores {
public:
    std::vector<plataforma::GraficaCodificadora> graficas() override { return {}; }
    std::vector<plataforma::CodificadorVideo> software() override { return {{"h264", "libx264"}}; }
};

}  // namespace apoyo
