#pragma once
// The emulator area's answers to the capabilities other areas declare: the library's emulated
// games and their start, the sessions open now, and the files that moved with a game.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/juegos/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"
#include "savevyr/juego/capacidades.hpp"

namespace emuvyr {
struct Vecinos;
}

namespace emuvyr::adaptadores {

class JuegosEmulados final : public biblioteca::Emulados,
                             public biblioteca::LanzarEmulado,
                             public savevyr::ArchivosMovidos,
                             public savevyr::Emuladores,
                             public puente::DeArea {
public:
    // `vecinos` is filled before the first call and owned by the application (held weakly here:
    // it reaches the save engine, which holds this object); `rutas` answers the emulators' save
    // folders, which belong to the emulator saves.
    JuegosEmulados(std::weak_ptr<const Vecinos> vecinos, std::shared_ptr<savevyr::Emuladores> rutas);
    std::vector<biblioteca::Juego> juegos_emulados() override;
    nucleo::Resultado<void> lanzar_emulado(const biblioteca::Juego& j) override;
    std::optional<std::string> ruta_movida(const std::string& id, const std::string& original) override;
    bool emulador_abierto(const biblioteca::Juego& j) override;
    savevyr::RutasEmulador rutas_emulador(const biblioteca::Juego& j) override;
    std::vector<std::string> sesiones_emulador() override;

private:
    std::weak_ptr<const Vecinos> v_;
    std::shared_ptr<savevyr::Emuladores> rutas_;
};

}  // namespace emuvyr::adaptadores
