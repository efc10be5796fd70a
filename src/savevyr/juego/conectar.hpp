#pragma once
// What the save engine's work on games offers other areas, and the connection of what it
// receives.
#include <memory>

#include "configuracion/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace puente {
class Despachador;
}

namespace savevyr {

class Estado;
struct Respaldos;
struct VecinosJuego;

// Save copies or their uploads running now: a power action gives them time to end.
class CopiasActivas final : public configuracion::CopiasEnMarcha, public puente::DeArea {
public:
    CopiasActivas(std::shared_ptr<Estado> estado, std::shared_ptr<Respaldos> respaldos);
    bool copias_en_marcha() override;

private:
    std::shared_ptr<Estado> estado_;
    std::shared_ptr<Respaldos> respaldos_;
};

// Notes what the operations on games receive (every entry is required: std::logic_error
// otherwise) and registers their commands and the save page's.
void conectar_juego(puente::Despachador& d, puente::Conexiones& c, const std::shared_ptr<VecinosJuego>& v);

}  // namespace savevyr
