#pragma once
// What plays on the machine, as a remote controls it: the media players that offer themselves on
// the user's session (MPRIS on this host). Every question has a time limit: a player that hangs
// must not hold the phone's connection.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "nucleo/resultado.hpp"

namespace plataforma {

// What the player in use plays.
struct Reproduccion {
    std::string titulo;
    std::string artista;  // the first one named
    double posicion = 0;  // seconds
    double duracion = 0;  // seconds; 0 when the player does not tell
    bool reproduciendo = false;
};

class Medios {
public:
    virtual ~Medios() = default;
    // Nothing when no player offers itself.
    virtual nucleo::Resultado<std::optional<Reproduccion>> leer() { return std::optional<Reproduccion>{}; }
    // Play/pause of the player in use. False when no player took it.
    virtual nucleo::Resultado<bool> alternar() = 0;
    // Moves the player in use by `paso` (back when negative), kept within 0 … the track's end
    // when the player tells its length. False when no player can seek.
    virtual nucleo::Resultado<bool> saltar(std::chrono::microseconds paso) = 0;
};

std::shared_ptr<Medios> medios();
void fijar_medios(std::shared_ptr<Medios> m);  // nullptr: back to the host's

// The players of the session bus at `bus` (empty: the user's), each call bounded by `limite`.
std::shared_ptr<Medios> medios_mpris(std::string bus = "",
                                     std::chrono::milliseconds limite = std::chrono::milliseconds(2000));

}  // namespace plataforma
