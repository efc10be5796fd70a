#pragma once
// The cloud sync as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nube/nube.hpp"
#include "puente/conexiones.hpp"
#include "replay/capacidades.hpp"
#include "savevyr/capacidades.hpp"
#include "savevyr/juego/capacidades.hpp"

namespace savevyr {
class Estado;
struct VecinosJuego;
struct Respaldos;
}

namespace nube::adaptadores {

// Pin changes passed on to the cloud index on a thread of the application's set, in the
// order they were made: a pin and its quick undo reach the index pin first, or the index would
// keep a pin the user took back, and the next sync would put it back here.
class FijadasEnLaNube final : public savevyr::FijadasNube, public puente::DeArea {
public:
    FijadasEnLaNube(std::shared_ptr<Estado> nube, std::shared_ptr<Hilos> hilos);
    void fijar_en_nube(const std::string& id, const std::string& archivo, bool fijar) override;

private:
    struct Cola;
    std::shared_ptr<Estado> nube_;
    std::shared_ptr<Hilos> hilos_;
    std::shared_ptr<Cola> cola_;
};

// Copies sent to the cloud and their twins deleted, one short thread of the application's set per
// event. An upload thread lowers the engine's count of uploads in flight when it ends.
class CopiasEnLaNube final : public savevyr::Nube, public puente::DeArea {
public:
    // `juego`: the engine's game side, which holds this object; kept weak so the two do not keep
    // each other alive.
    CopiasEnLaNube(std::shared_ptr<Estado> nube, std::shared_ptr<Hilos> hilos, std::shared_ptr<savevyr::Estado> estado,
                   std::shared_ptr<savevyr::Respaldos> respaldos, std::weak_ptr<savevyr::VecinosJuego> juego)
        : DeArea("nube"),
          nube_(std::move(nube)),
          hilos_(std::move(hilos)),
          estado_(std::move(estado)),
          respaldos_(std::move(respaldos)),
          juego_(std::move(juego)) {}
    bool subir_a_nube(const biblioteca::Juego& j, const std::filesystem::path& copia,
                      const std::vector<std::string>& fijadas) override;
    void borrar_en_nube(const std::string& id, const std::string& carpeta, const std::string& archivo) override;
    void sincronizar_huecos(const biblioteca::Juego& j, std::optional<std::uint32_t> borrado) override;
    void traer_huecos(const biblioteca::Juego& j) override;

private:
    std::shared_ptr<Estado> nube_;
    std::shared_ptr<Hilos> hilos_;
    std::shared_ptr<savevyr::Estado> estado_;
    std::shared_ptr<savevyr::Respaldos> respaldos_;
    std::weak_ptr<savevyr::VecinosJuego> juego_;
};

// The cloud's clip functions, for the clip library's commands.
class ClipsEnLaNube final : public replay::NubeClips, public puente::DeArea {
public:
    explicit ClipsEnLaNube(std::shared_ptr<Estado> nube) : DeArea("nube"), nube_(std::move(nube)) {}
    nucleo::Resultado<replay::ClipSubido> subir_clip(const std::filesystem::path& grabaciones,
                                                     const std::filesystem::path& clip) override;
    nucleo::Resultado<std::vector<std::string>> clips_en_nube() override;
    nucleo::Resultado<void> borrar_clip(const std::filesystem::path& clip) override;
    std::optional<std::string> leer_subido(const std::filesystem::path& clip) override;
    nucleo::Resultado<void> marcar_subido(const std::filesystem::path& clip, std::string_view nombre) override;

private:
    std::shared_ptr<Estado> nube_;
};

}  // namespace nube::adaptadores
