#pragma once
// What the save engine's work on games offers other areas.
#include <memory>

#include "configuracion/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace savevyr {

class Estado;
struct Respaldos;

// Save copies or their uploads running now: a power action gives them time to end.
class CopiasActivas final : public configuracion::CopiasEnMarcha, public puente::DeArea {
public:
    CopiasActivas(std::shared_ptr<Estado> estado, std::shared_ptr<Respaldos> respaldos);
    bool copias_en_marcha() override;

private:
    std::shared_ptr<Estado> estado_;
    std::shared_ptr<Respaldos> respaldos_;
};

}  // namespace savevyr
