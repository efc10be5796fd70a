#pragma once
// The save watcher as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/sesiones/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace savevyr::observar {
class Aprendizaje;
}

namespace savevyr::observar::adaptadores {

// The save watcher's learning.
class AprendizajeDeGuardados final : public sesiones::Aprendizaje, public puente::DeArea {
public:
    explicit AprendizajeDeGuardados(std::shared_ptr<savevyr::observar::Aprendizaje> a)
        : DeArea("savevyr/observar"), a_(std::move(a)) {}
    void vigilar_carpetas(const biblioteca::Juego& juego) override;
    void aprender_ubicaciones(const std::optional<biblioteca::Juego>& ultimo) override;

private:
    std::shared_ptr<savevyr::observar::Aprendizaje> a_;
};

}  // namespace savevyr::observar::adaptadores
