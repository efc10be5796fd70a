#pragma once
// Fake providers of the capabilities areas lend each other, for the tests of one area on its own.
// The real providers are exercised through the real start-up (apoyo/aplicacion.hpp).
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/capacidades.hpp"
#include "tiendas/capacidades.hpp"

namespace apoyo {

// "Is a game / a benchmark running", answered from two flags the test sets.
class Actividad final : public savevyr::JuegoAbierto,
                        public savevyr::PruebaEnCurso,
                        public diskvyr::JuegoAbierto,
                        public diskvyr::PruebaEnCurso,
                        public puente::DeArea {
public:
    Actividad() : DeArea("prueba") {}
    std::atomic<bool> juego{false};
    std::atomic<bool> prueba{false};
    // When set, asked instead of the flags (a provider that fails, for instance).
    std::function<bool()> respuesta_juego;
    bool juego_abierto() override { return respuesta_juego ? respuesta_juego() : juego.load(); }
    bool prueba_en_curso() override { return prueba.load(); }
};

class ReglasFijas final : public savevyr::ReglasGuardado, public puente::DeArea {
public:
    ReglasFijas() : DeArea("prueba") {}
    std::vector<savevyr::ReglaExclusion> reglas;
    std::vector<savevyr::ReglaExclusion> reglas_guardado() override { return reglas; }
};

class MovidosFijos final : public savevyr::ArchivosMovidos, public puente::DeArea {
public:
    MovidosFijos() : DeArea("prueba") {}
    std::function<std::optional<std::string>(const std::string&, const std::string&)> mover;
    std::optional<std::string> ruta_movida(const std::string& id, const std::string& original) override {
        return mover ? mover(id, original) : std::nullopt;
    }
};

class OcultosFijos final : public diskvyr::OcultosInstalados, public puente::DeArea {
public:
    OcultosFijos() : DeArea("prueba") {}
    std::vector<biblioteca::Juego> juegos;
    std::vector<biblioteca::Juego> ocultos_instalados() override { return juegos; }
};

// The save engine's neighbours: no rules, no moved files.
inline savevyr::Estado::Vecinos vecinos_savevyr() {
    return {std::make_shared<ReglasFijas>(), std::make_shared<MovidosFijos>()};
}

}  // namespace apoyo
