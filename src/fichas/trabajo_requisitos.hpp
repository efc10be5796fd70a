#pragma once
// The background pass that keeps the requirements cache filled for the library's games: which
// entries are missing or old, where each game's requirements come from, and the pacing.
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "fichas/requisitos.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
}

namespace requisitos {

// What the covers area knows about a game of another store.
class Portadas {
public:
    virtual ~Portadas() = default;
    // The Steam app whose cover matches the name: nothing for no match, a failure when the
    // search could not reach its source.
    virtual nucleo::Resultado<std::optional<std::uint64_t>> appid_de_nombre(const std::string& nombre) = 0;
    // The name without its edition words.
    virtual std::string sin_edicion(const std::string& nombre) = 0;
};

// Entries written before this moment with no requirements were written by a reader that missed
// some; they are asked again at once.
inline constexpr std::uint64_t kLecturaFiable = 1794600000;

enum class Decision { traer, refrescar, al_dia };
// How an entry (nothing: the game has none) stands at `ahora` (UTC seconds).
Decision clasificar(const comunidad::Entrada* entrada, std::uint64_t ahora);

enum class FinPasada { completa, por_fallos };
// One pass over a listing. Blocking and paced on the application clock; a stop ends it after the
// save. `por_fallos`: three failures in a row to reach the stores ended it.
FinPasada tarea_requisitos(fichas::Estado& estado, const std::vector<biblioteca::Juego>& juegos, Portadas& portadas,
                           std::stop_token parada = {});

}  // namespace requisitos
