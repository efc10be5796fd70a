#pragma once
// The benchmark state as the other areas' capabilities.
#include <memory>

#include "bench/estado.hpp"
#include "fps/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"
#include "tiendas/capacidades.hpp"

namespace bench::adaptadores {

// Whether a benchmark is running, for the save engine, the disk measurement and the frame-rate
// capture.
class PruebaEnCurso final : public savevyr::PruebaEnCurso,
                            public diskvyr::PruebaEnCurso,
                            public fps::PruebaEnCurso,
                            public puente::DeArea {
public:
    explicit PruebaEnCurso(std::shared_ptr<const Estado> estado) : DeArea("bench"), estado_(std::move(estado)) {}
    bool prueba_en_curso() override;

private:
    std::shared_ptr<const Estado> estado_;
};

}  // namespace bench::adaptadores
