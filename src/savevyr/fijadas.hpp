#pragma once
// Pinned copies: the copy file names per game in `fijadas` of the settings, which pruning never
// removes. A pin names a file: when the file goes, the pin is stale and is dropped the next time
// a pin of that game changes.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
}

namespace savevyr {

using nucleo::Resultado;
class Estado;
class FijadasNube;

// Pins (fijar true) or unpins one copy of the game: "Copia no válida", "Esa copia ya no existe"
// or done. Stale names of the game are dropped on the way; the cloud hears every successful call.
Resultado<void> fijar(Estado& e, const biblioteca::Juego& j, std::string_view archivo, bool fijar, FijadasNube& nube);
// The game's pinned copy names, in the order they were pinned.
std::vector<std::string> fijadas_de_juego(Estado& e, std::string_view id);
// Pins that the cloud index holds for the game, added when this machine has those copies in
// `carpeta` (a folder name under the backups root). Emits "savevyr" {id} when any was added.
// True when the game's list grew.
bool fijar_copias_remotas(Estado& e, const std::map<std::string, std::vector<std::string>>& remotas,
                          const std::string& id, std::string_view carpeta);

}  // namespace savevyr
