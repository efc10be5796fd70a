#pragma once
// The library as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graficos/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "replay/capacidades.hpp"
#include "replay/control.hpp"

namespace biblioteca {
class Biblioteca;
struct Estado;
}

namespace biblioteca::adaptadores {

// Whether a library game runs: the running-game watcher, or a process started from its folder
//.
class JuegoEnMarcha final : public graficos::EnEjecucion, public puente::DeArea {
public:
    JuegoEnMarcha(std::shared_ptr<biblioteca::Biblioteca> b, std::shared_ptr<biblioteca::Estado> e)
        : DeArea("biblioteca"), b_(std::move(b)), e_(std::move(e)) {}
    nucleo::Resultado<bool> juego_en_ejecucion(const std::string& id) override;
    std::unique_ptr<graficos::RondaEnEjecucion> ronda() override;

private:
    std::shared_ptr<biblioteca::Biblioteca> b_;
    std::shared_ptr<biblioteca::Estado> e_;
};

// The library games the recorder may capture, by library id.
class BibliotecaParaGrabador final : public replay::BibliotecaGrabador, public puente::DeArea {
public:
    explicit BibliotecaParaGrabador(std::shared_ptr<Biblioteca> b) : DeArea("biblioteca"), b_(std::move(b)) {}
    std::optional<replay::JuegoGrabable> juego(const std::string& id) override;

private:
    std::shared_ptr<Biblioteca> b_;
};

}  // namespace biblioteca::adaptadores
