#pragma once
// Emulated games whose file is gone from every games folder: kept in the id table with their id
// (their hours, saves and states hang on it), listed on the emulator page as missing, found again
// through a file the player picks, or taken off the list without touching any file.
#include <cstddef>
#include <string>
#include <vector>

#include "emuvyr/recorrido.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace emuvyr {

struct Estado;
class DialogoCarpeta;

struct Desaparecido {
    std::string id;
    std::string nombre;
    std::string ruta;  // where its file was last seen
    std::string consola;
};
void to_json(Json& j, const Desaparecido& d);

inline constexpr std::size_t kMaxDesaparecidos = 500;

// The id table's games whose file is not there any more, given every file the games folders hold
// now (`vistos`). A file of `vistos` that a scan would take for the game moved (same console,
// size and name) keeps it off the list; so does the player's having taken it off. By id, at most
// kMaxDesaparecidos.
std::vector<Desaparecido> desaparecidos(Estado& e, const std::vector<JuegoEncontrado>& vistos);

// Asks the player for the game's file and points the game's entry at it when it is the same game:
// the same console, and the same serial or ROM hash when one was read, else the same size. A file
// outside every games folder brings its folder in as one. True when the game was found; false when
// the picker was closed.
nucleo::Resultado<bool> localizar(Estado& e, DialogoCarpeta& dialogo, const std::string& id);

// Takes the game off the list: its entry stays (marked) so nothing keyed by its id is lost, and
// no file is touched.
[[nodiscard]] nucleo::Resultado<void> quitar_desaparecido(Estado& e, const std::string& id);

}  // namespace emuvyr
