#pragma once
// The emulator save area's answers to the save engine: where an emulated game's saves, cards and
// states are (the rules database and the engine's operations on one game ask). Which emulator
// sessions are open is the emulator area's answer, lent here.
#include <memory>
#include <string>
#include <vector>

#include "emuvyr/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/juego/capacidades.hpp"

namespace emuvyr {
struct Estado;
}

namespace emuvyr::partidas {

namespace fs = std::filesystem;

// Both save-engine capabilities from one game's save locations:
//   rules database: partidas = own saves without the states, then the shared containers;
//                   estados = the states;
//   engine:         tarjetas = the shared containers, carpetas = where a restore may write,
//                   estados = the states, duckstation = the emulator is DuckStation.
// It also tells the emulator area where the controller set-up's INI files lie.
class RutasDelEmulador final : public savevyr::Emuladores,
                               public savevyr::bd::Emuladores,
                               public emuvyr::CarpetasAjustes,
                               public puente::DeArea {
public:
    // `area` holds the serials the save rules read from the discs.
    explicit RutasDelEmulador(std::shared_ptr<emuvyr::Estado> area);
    // The emulator area's session answers. Held weakly: that area asks this object for the save
    // folders, so a strong hold each way would keep both alive for ever.
    void prestar_sesiones(std::weak_ptr<savevyr::Emuladores> sesiones);
    savevyr::bd::CarpetasEmulador carpetas_emulador(const biblioteca::Juego& j) override;
    savevyr::RutasEmulador rutas_emulador(const biblioteca::Juego& j) override;
    bool emulador_abierto(const biblioteca::Juego& j) override;
    std::vector<std::string> sesiones_emulador() override;
    std::optional<fs::path> carpeta_ajustes(std::string_view id, const fs::path& exe) override;

private:
    std::shared_ptr<emuvyr::Estado> area_;
    std::weak_ptr<savevyr::Emuladores> sesiones_;
};

struct Estados;

// The launcher's step before an emulator starts: the recovery of a capture cut short.
class RecuperarEstados final : public emuvyr::AntesDeLanzar, public puente::DeArea {
public:
    explicit RecuperarEstados(std::shared_ptr<Estados> estados);
    void antes_de_lanzar(const biblioteca::Juego& juego) override;

private:
    std::shared_ptr<Estados> estados_;
};

// Lends `rutas` the emulator area's session answers and notes them; the application hands `rutas`
// to the save areas.
void conectar(puente::Conexiones& c, RutasDelEmulador& rutas, const std::shared_ptr<savevyr::Emuladores>& sesiones);

}  // namespace emuvyr::partidas
