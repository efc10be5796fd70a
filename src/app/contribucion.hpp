#pragma once
// The contribution pass as the other areas reach it: every trigger (a game closed, a report built,
// a lab run finished, the hardware collected again, the library listed, a save folder added, the
// consent or the sending switch changed, a mark, the welcome, an aim run saved, the update check)
// runs one pass off the interface thread; and what the pass reads of areas it never declares.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aimvyr/conectar.hpp"
#include "bench/lab/pasar.hpp"
#include "biblioteca/juegos/capacidades.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "configuracion/capacidades.hpp"
#include "contribuir/capacidades.hpp"
#include "hw/actualizar.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"
#include "savevyr/juego/capacidades.hpp"
#include "supabase/informe/capacidades.hpp"
#include "supabase/supabase.hpp"

namespace biblioteca {
class Biblioteca;
}
namespace catalogo {
class Catalogo;
}
namespace hw {
struct Estado;
}
namespace fps {
class PruebaEnCurso;
}
namespace red {
struct Estado;
}

namespace app {

class Pasadas final : public supabase::Contribuciones,
                      public hw::Contribuciones,
                      public configuracion::Contribucion,
                      public catalogo::Contribuciones,
                      public sesiones::Contribuir,
                      public savevyr::ContribuirJuego,
                      public biblioteca::Contribuir,
                      public informe::Contribucion,
                      public bench::lab::EnvioContribuciones,
                      public aimvyr::PasadaAimvyr,
                      public puente::DeArea {
public:
    Pasadas() : DeArea("contribuir") {}
    // Set once by the start-up, after the contributions area is connected and before any trigger.
    void poner(std::shared_ptr<const contribuir::Vecinos> v, std::shared_ptr<biblioteca::Biblioteca> biblioteca,
               std::shared_ptr<catalogo::Catalogo> catalogo);

    void enviar_en_hilo() override;
    void contribuir(biblioteca::Lista juegos, bool ahora) override;
    void contribuir_juego(const biblioteca::Juego& j) override;
    void contribuir_primer_perfil() override;
    void contribuir() override;
    void pasada_contribucion(std::vector<biblioteca::Juego> juegos) override;
    bool hay_destino() override;
    void contribuir_en_segundo_plano(std::vector<biblioteca::Juego> juegos) override;
    std::optional<std::string> enviar_contribuciones(const std::vector<biblioteca::Juego>& juegos) override;
    std::optional<std::string> enviar_contribuciones() override;
    void pasada_aimvyr() override;

    // A forced pass over these games, now, on this thread (`test_enviar_ahora`).
    std::optional<std::string> enviar_ahora(const std::vector<biblioteca::Juego>& juegos);

private:
    std::vector<biblioteca::Juego> todos();
    std::shared_ptr<const contribuir::Vecinos> vecinos();
    // Weak: the areas that hold this object are held by it in turn.
    std::weak_ptr<const contribuir::Vecinos> v_;
    std::weak_ptr<biblioteca::Biblioteca> biblioteca_;
    std::weak_ptr<catalogo::Catalogo> catalogo_;
};

// The frame-rate area's sessions file for the pass.
class SesionesParaContribuir final : public contribuir::SesionesMedidas, public puente::DeArea {
public:
    SesionesParaContribuir() : DeArea("fps") {}
    std::vector<contribuir::SesionPorEnviar> por_enviar(const Json& perfil, bool pantallas, std::size_t maximo) override;
    void marcar_enviadas(const std::vector<std::pair<std::string, std::uint64_t>>& sesiones) override;
    void olvidar_enviadas() override;
};

class PerfilParaContribuir final : public contribuir::PerfilHardware, public puente::DeArea {
public:
    explicit PerfilParaContribuir(std::shared_ptr<hw::Estado> hw) : DeArea("hw"), hw_(std::move(hw)) {}
    std::optional<Json> perfil() override;

private:
    std::shared_ptr<hw::Estado> hw_;
};

class ActividadParaContribuir final : public contribuir::Actividad, public puente::DeArea {
public:
    ActividadParaContribuir(std::shared_ptr<savevyr::JuegoAbierto> juegos, std::shared_ptr<fps::PruebaEnCurso> prueba)
        : DeArea("app"), juegos_(std::move(juegos)), prueba_(std::move(prueba)) {}
    bool juego_abierto() override;
    bool prueba_en_curso() override;

private:
    std::shared_ptr<savevyr::JuegoAbierto> juegos_;
    std::shared_ptr<fps::PruebaEnCurso> prueba_;
};

// The start-up's network measurement: the hardware area's refresh and profile, the speed test.
class MedicionParaContribuir final : public contribuir::MedicionRed, public puente::DeArea {
public:
    explicit MedicionParaContribuir(hw::Vecinos hw) : DeArea("hw"), hw_(std::move(hw)) {}
    // The speed test's state, made later in the start-up; set before the threads start.
    void poner_red(std::shared_ptr<red::Estado> red) { red_ = std::move(red); }
    void actualizar_hw() override;
    std::optional<std::uint64_t> fecha_red() override;
    void medir() override;

private:
    hw::Vecinos hw_;
    std::shared_ptr<red::Estado> red_;
};

}  // namespace app
