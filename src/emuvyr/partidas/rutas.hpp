#pragma once
// Where an emulated game's saves, memory cards and save states are on this machine, and where a
// restore may write them back. Read-only: every failure only makes the answer smaller.
#include <filesystem>
#include <string>
#include <vector>

namespace biblioteca {
struct Juego;
}

namespace emuvyr {
class CacheIdentificadores;
}

namespace emuvyr::partidas {

namespace fs = std::filesystem;

struct RutasPartida {
    std::vector<fs::path> propias;      // this game's own saves and states that exist now
    std::vector<fs::path> compartidas;  // containers shared with other games that exist now
    std::vector<fs::path> permitidas;   // where its emulator keeps them, existing or not
    std::vector<fs::path> estados;      // the save states among `propias`
};

// Never fails. A game whose launcher is no executable, or whose executable no emulator with save
// rules claims, gets four empty lists.
// `ids` keeps the discs' serials between calls.
RutasPartida rutas_partida(CacheIdentificadores& ids, const biblioteca::Juego& juego);

// Adds folder / name to `permitidas` for each name, and to `propias` when it is an existing file.
void anadir_candidatos(RutasPartida& r, const fs::path& carpeta, const std::vector<std::string>& nombres);

}  // namespace emuvyr::partidas
