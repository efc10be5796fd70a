#pragma once
// The community records of emulated games, as the game catalogue's contribution pass and the
// contributions' game records ask for them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "biblioteca/juegos/capacidades.hpp"
#include "contribuir/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace emuvyr {
struct Estado;
}

namespace emuvyr::comunidad {

// In the order of the games asked about, one record per exactly identified game.
class Registros final : public catalogo::Emulados, public puente::DeArea {
public:
    explicit Registros(std::shared_ptr<Estado> estado);
    std::vector<Json> registros_emulados(const std::vector<biblioteca::Juego>& juegos) override;

private:
    std::shared_ptr<Estado> estado_;
};

// By library id, for the game records of the contributions.
class RegistrosParaContribuir final : public contribuir::RegistrosEmulados, public puente::DeArea {
public:
    explicit RegistrosParaContribuir(std::shared_ptr<Estado> estado);
    std::map<std::string, Json> registros_emulados(const std::vector<biblioteca::Juego>& juegos) override;

private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace emuvyr::comunidad
