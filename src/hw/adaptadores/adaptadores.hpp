#pragma once
// The hardware area as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/lab/pasar.hpp"
#include "biblioteca/juegos/capacidades.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "configuracion/nube/capacidades.hpp"
#include "fichas/capacidades.hpp"
#include "fps/capacidades.hpp"
#include "graficos/capacidades.hpp"
#include "hud/capacidades.hpp"
#include "hw/actualizar.hpp"
#include "hw/gpu_extra.hpp"
#include "puente/conexiones.hpp"
#include "replay/capacidades.hpp"
#include "savevyr/observar/aprender.hpp"
#include "savevyr/observar/capacidades.hpp"

namespace hw::adaptadores {

// This PC's hardware profile, as the recorder and the requirements read it.
class PerfilDelEquipo final : public replay::Procesador, public requisitos::Equipo, public puente::DeArea {
public:
    explicit PerfilDelEquipo(std::shared_ptr<hw::Estado> hw) : DeArea("hw"), hw_(std::move(hw)) {}
    std::optional<std::string> cpu_modelo() override;
    std::optional<requisitos::Hw> leer_hw() override;

private:
    std::shared_ptr<hw::Estado> hw_;
};

// The sensor service's write tracing, as the save watcher's learning asks for it.
class EscriturasDelServicio final : public savevyr::observar::ClienteEscrituras, public puente::DeArea {
public:
    EscriturasDelServicio() : DeArea("hw") {}
    nucleo::Resultado<savevyr::observar::Escrituras> empezar(const std::vector<plataforma::Pid>& procesos) override;
    nucleo::Resultado<savevyr::observar::Escrituras> terminar() override;
};

// The full hardware refresh a lab run starts with, published like any other.
class InventarioParaBench final : public bench::lab::Inventario, public puente::DeArea {
public:
    explicit InventarioParaBench(hw::Vecinos v) : DeArea("hw"), v_(std::move(v)) {}
    void actualizar_inventario() override;

private:
    hw::Vecinos v_;
};

// The full hardware refresh the library's "Actualizar" asks for.
class RefrescoDelEquipo final : public catalogo::Equipo, public puente::DeArea {
public:
    explicit RefrescoDelEquipo(hw::Vecinos v) : DeArea("hw"), v_(std::move(v)) {}
    void actualizar_hw() override;

private:
    hw::Vecinos v_;
};

// This PC's graphics card for the settings offer, from the hardware profile.
class GraficaDelPerfil final : public configuracion::GraficaDelEquipo, public puente::DeArea {
public:
    explicit GraficaDelPerfil(std::shared_ptr<hw::Estado> hw) : DeArea("hw"), hw_(std::move(hw)) {}
    std::string grafica_de_este_pc() override;

private:
    std::shared_ptr<hw::Estado> hw_;
};

// The frame-rate sampler's temperatures and memory use, from the live sensor snapshot. One
// reader serves both, so the processor counters' previous sample stays between calls.
class LecturaEnVivo final : public fps::Sensores,
                            public fps::Memoria,
                            public hud::Instantanea,
                            public puente::DeArea {
public:
    // `lecturas`: the application's memory of the live readings (sensor service, connector alert).
    // `capturas`: the frame counters of the running capture, for the frame rate.
    LecturaEnVivo(std::shared_ptr<gpu_extra::Memoria> lecturas, std::shared_ptr<gpu_extra::Capturas> capturas);
    ~LecturaEnVivo() override;
    fps::Temperaturas temperaturas() override;
    fps::UsoMemoria uso() override;
    gpu_extra::LecturaHud instantanea() override;

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// The hardware error check after a session.
class ErroresTrasPartida final : public sesiones::Whea, public puente::DeArea {
public:
    ErroresTrasPartida() : DeArea("hw") {}
    void whea_tras_partida(std::optional<std::uint64_t> inicio, const std::optional<std::string>& nombre) override;
};

// The machine for the graphics catalogues: the cached hardware profile's graphics adapter and
// the displays connected now.
class EquipoDelPerfil final : public graficos::Equipo, public puente::DeArea {
public:
    explicit EquipoDelPerfil(std::shared_ptr<hw::Estado> hw) : DeArea("hw"), hw_(std::move(hw)) {}
    std::optional<std::string> modelo_gpu() override;
    std::uint64_t monitores() override;

private:
    std::shared_ptr<hw::Estado> hw_;
};

}  // namespace hw::adaptadores
