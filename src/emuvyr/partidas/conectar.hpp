#pragma once
// The emulator save area's answers to the save engine: where an emulated game's saves, cards and
// states are (the rules database and the engine's operations on one game ask). Which emulator
// sessions are open is the library's emulated-games side, lent here.
#include <memory>
#include <string>
#include <vector>

#include "puente/conexiones.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/juego/capacidades.hpp"

namespace emuvyr::partidas {

// Whether an emulated game's emulator is open, and the games in an emulator session now.
class SesionesEmulador {
public:
    virtual ~SesionesEmulador() = default;
    virtual bool emulador_abierto(const biblioteca::Juego& j) = 0;
    virtual std::vector<std::string> sesiones_emulador() = 0;
};

// Both save-engine capabilities from one game's save locations:
//   rules database: partidas = own saves without the states, then the shared containers;
//                   estados = the states;
//   engine:         tarjetas = the shared containers, carpetas = where a restore may write,
//                   estados = the states, duckstation = the emulator is DuckStation.
class RutasDelEmulador final : public savevyr::Emuladores, public savevyr::bd::Emuladores, public puente::DeArea {
public:
    explicit RutasDelEmulador(std::shared_ptr<SesionesEmulador> sesiones);
    savevyr::bd::CarpetasEmulador carpetas_emulador(const biblioteca::Juego& j) override;
    savevyr::RutasEmulador rutas_emulador(const biblioteca::Juego& j) override;
    bool emulador_abierto(const biblioteca::Juego& j) override;
    std::vector<std::string> sesiones_emulador() override;

private:
    std::shared_ptr<SesionesEmulador> sesiones_;
};

// Notes what the area receives; the application hands the answers it builds to the save areas.
void conectar(puente::Conexiones& c, const std::shared_ptr<SesionesEmulador>& sesiones);

}  // namespace emuvyr::partidas
