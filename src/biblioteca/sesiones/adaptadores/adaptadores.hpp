#pragma once
// The session watcher as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/sesiones/capacidades.hpp"
#include "emuvyr/capacidades.hpp"
#include "fichas/personajes_escaneo.hpp"
#include "fps/capacidades.hpp"
#include "graficos/sesion/capacidades.hpp"
#include "hud/capacidades.hpp"
#include "hw/conector.hpp"
#include "puente/conexiones.hpp"
#include "replay/directo/discord.hpp"
#include "savevyr/capacidades.hpp"
#include "savevyr/juego/capacidades.hpp"
#include "savevyr/observar/capacidades.hpp"

namespace sesiones {
struct Estado;
}
namespace horas {
struct Horas;
}
namespace biblioteca {
class Biblioteca;
}

namespace sesiones::adaptadores {

// The games running now with their starts, and the library's names, for the Discord presence
// (biblioteca/).
class PartidasParaPresencia final : public discord::Partidas, public puente::DeArea {
public:
    PartidasParaPresencia(std::shared_ptr<sesiones::Estado> s, std::shared_ptr<biblioteca::Biblioteca> b)
        : DeArea("biblioteca"), s_(std::move(s)), b_(std::move(b)) {}
    std::optional<discord::Jugando> jugando() override;
    std::optional<std::string> nombre_juego(const std::string& id) override;

private:
    std::shared_ptr<sesiones::Estado> s_;
    std::shared_ptr<biblioteca::Biblioteca> b_;
};

// The session watcher's last process list (biblioteca/).
class ProcesosDeSesiones final : public savevyr::observar::ProcesosRecientes,
                                 public personajes::ProcesosRecientes,
                                 public emuvyr::ProcesosRecientes,
                                 public puente::DeArea {
public:
    explicit ProcesosDeSesiones(std::shared_ptr<sesiones::Estado> s) : DeArea("biblioteca"), s_(std::move(s)) {}
    std::optional<std::vector<plataforma::Proceso>> procesos_recientes() override;
    std::optional<std::vector<plataforma::Proceso>> procesos_recientes(std::uint64_t edad) override;
    bool esperar_nuevos(std::stop_token parada, std::chrono::milliseconds limite) override;

private:
    std::shared_ptr<sesiones::Estado> s_;
};

// Ids of the games running now, as the session watcher saw them (biblioteca/).
class IdsEnMarcha final : public savevyr::JuegosEnMarcha,
                          public fps::JuegosAbiertos,
                          public perfiles_sesion::JuegosAbiertos,
                          public hud::JuegosAbiertos,
                          public puente::DeArea {
public:
    explicit IdsEnMarcha(std::shared_ptr<sesiones::Estado> s) : DeArea("biblioteca"), s_(std::move(s)) {}
    std::vector<std::string> juegos_en_marcha() override;
    std::vector<std::string> juegos_abiertos() override;

private:
    std::shared_ptr<sesiones::Estado> s_;
};

// The executables of the session that just ended, else those the play-time record keeps
// (biblioteca/).
class ExesDeSesiones final : public savevyr::ExesDeJuego, public puente::DeArea {
public:
    ExesDeSesiones(std::shared_ptr<sesiones::Estado> s, std::shared_ptr<horas::Horas> h)
        : DeArea("biblioteca"), s_(std::move(s)), h_(std::move(h)) {}
    std::vector<std::string> exes_de_juego(const biblioteca::Juego& j) override;

private:
    std::shared_ptr<sesiones::Estado> s_;
    std::shared_ptr<horas::Horas> h_;
};

// The power-connector watch asks whether a game or a benchmark runs now.
class ActividadDelConector final : public conector::Actividad, public puente::DeArea {
public:
    ActividadDelConector(std::shared_ptr<savevyr::JuegoAbierto> juego, std::shared_ptr<savevyr::PruebaEnCurso> prueba)
        : DeArea("biblioteca"), juego_(std::move(juego)), prueba_(std::move(prueba)) {}
    bool jugando_o_midiendo() override { return juego_->juego_abierto() || prueba_->prueba_en_curso(); }

private:
    std::shared_ptr<savevyr::JuegoAbierto> juego_;
    std::shared_ptr<savevyr::PruebaEnCurso> prueba_;
};

}  // namespace sesiones::adaptadores
