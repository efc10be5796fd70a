#pragma once
// The save engine as the capabilities other areas declare; the application builds these in its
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
#include "nube/restaurar.hpp"
#include "puente/conexiones.hpp"

namespace savevyr {
struct VecinosJuego;
}

namespace savevyr::adaptadores {

// A game's saves as the cloud's restore and its before-launch question see them: the library
// lookup, the running games, the resolved places, the foreign-copy checks and the restore itself
//.
class PartidasParaLaNube final : public nube::PartidasDeJuego, public puente::DeArea {
public:
    explicit PartidasParaLaNube(std::shared_ptr<savevyr::VecinosJuego> v) : DeArea("savevyr"), v_(std::move(v)) {}
    nucleo::Resultado<biblioteca::Juego> juego(std::string_view id) override;
    bool abierto(const biblioteca::Juego& j) override;
    std::filesystem::path carpeta_copias(const biblioteca::Juego& j) override;
    std::vector<Lugar> lugares(const biblioteca::Juego& j) override;
    nucleo::Resultado<void> comprobar_ajena(const biblioteca::Juego& j, const std::filesystem::path& copia) override;
    nucleo::Resultado<bool> restaurar(const biblioteca::Juego& j, std::string_view archivo) override;
    nucleo::Resultado<void> terminar_cambio_huecos(const biblioteca::Juego& j) override;

private:
    std::shared_ptr<savevyr::VecinosJuego> v_;
};

// The copy at the end of a session.
class CopiaDeSesion final : public sesiones::CopiaAlCerrar, public emuvyr::CopiaAlCerrar, public puente::DeArea {
public:
    explicit CopiaDeSesion(std::shared_ptr<savevyr::VecinosJuego> v) : DeArea("savevyr"), v_(std::move(v)) {}
    void copia_al_cerrar(const biblioteca::Juego& juego, std::uint64_t segundos) override;

private:
    std::shared_ptr<savevyr::VecinosJuego> v_;
};

}  // namespace savevyr::adaptadores
