#pragma once
// The emulator area's state for unit tests: one per context, so a test that makes a fresh context
// (as most of the area's tests do) starts from empty caches, and code the test runs on the same
// context's threads reaches the same one.
#include <memory>

#include "emuvyr/estado_area.hpp"
#include "nucleo/contexto.hpp"

namespace apoyo {

struct PiezaEstadoEmuvyr {
    std::shared_ptr<emuvyr::Estado> estado = std::make_shared<emuvyr::Estado>();
};

inline std::shared_ptr<emuvyr::Estado> estado_emuvyr_compartido() {
    return nucleo::contexto().pieza<PiezaEstadoEmuvyr>().estado;
}
inline emuvyr::Estado& estado_emuvyr() { return *estado_emuvyr_compartido(); }

}  // namespace apoyo
