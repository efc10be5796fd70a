#pragma once
// The game data area as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/juegos/capacidades.hpp"
#include "fichas/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/bd/fechas.hpp"

namespace fichas::adaptadores {

// The requirements worker's pass over a listing.
class TrabajoRequisitos final : public biblioteca::Requisitos, public puente::DeArea {
public:
    TrabajoRequisitos(std::shared_ptr<fichas::Estado> estado, std::shared_ptr<requisitos::Portadas> portadas)
        : DeArea("fichas"), estado_(std::move(estado)), portadas_(std::move(portadas)) {}
    bool requisitos(const std::vector<biblioteca::Juego>& juegos, std::stop_token parada) override;

private:
    std::shared_ptr<fichas::Estado> estado_;
    std::shared_ptr<requisitos::Portadas> portadas_;
};

// The Steam app of another store's game, found by its name through the cover search.
class PortadasPorNombre final : public requisitos::Portadas, public puente::DeArea {
public:
    explicit PortadasPorNombre(std::shared_ptr<fichas::Estado> estado) : DeArea("fichas"), estado_(std::move(estado)) {}
    nucleo::Resultado<std::optional<std::uint64_t>> appid_de_nombre(const std::string& nombre) override;
    std::string sin_edicion(const std::string& nombre) override;

private:
    std::shared_ptr<fichas::Estado> estado_;
};

// The release dates and app ids of the requirements cache.
class RequisitosGuardados final : public savevyr::bd::CacheRequisitos, public puente::DeArea {
public:
    explicit RequisitosGuardados(std::shared_ptr<fichas::Estado> estado) : DeArea("fichas"), estado_(std::move(estado)) {}
    void con_requisitos(const std::function<void(const savevyr::bd::Requisitos&)>& usar) override;

private:
    std::shared_ptr<fichas::Estado> estado_;
};

}  // namespace fichas::adaptadores
