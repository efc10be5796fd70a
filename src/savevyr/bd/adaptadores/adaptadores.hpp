#pragma once
// The save rules database as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contribuir/capacidades.hpp"
#include "graficos/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace savevyr::bd {
class Contexto;
}

namespace savevyr::bd::adaptadores {

// Where a game keeps its saves and settings, for the graphics settings search.
class LugaresDeGuardados final : public graficos::LugaresJuego, public puente::DeArea {
public:
    explicit LugaresDeGuardados(std::shared_ptr<savevyr::bd::Contexto> c) : DeArea("savevyr/bd"), c_(std::move(c)) {}
    std::vector<std::filesystem::path> ubicaciones(const biblioteca::Juego& j) override;
    std::vector<std::filesystem::path> archivos_config(const biblioteca::Juego& j) override;
    std::vector<std::string> claves_registro(const biblioteca::Juego& j) override;

private:
    std::shared_ptr<savevyr::bd::Contexto> c_;
};

// The places games keep their saves and settings, for the contributions' game records: what the
// rules database knows, what the save engine learned and the user's save settings.
class LugaresParaContribuir final : public contribuir::LugaresGuardado, public puente::DeArea {
public:
    explicit LugaresParaContribuir(std::shared_ptr<savevyr::bd::Contexto> c) : DeArea("savevyr/bd"), c_(std::move(c)) {}
    std::unique_ptr<contribuir::LugaresPasada> empezar_pasada() override;

private:
    std::shared_ptr<savevyr::bd::Contexto> c_;
};

}  // namespace savevyr::bd::adaptadores
