#pragma once
// How much room a game takes: a cue sheet and every track file it names, a playlist and every
// disc it lists; any other game is its one file.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace emuvyr {

// `propios` is the game file's own size, as the walk read it. Files that cannot be read, that lie
// outside the sheet's folder or that are no regular files count nothing.
std::uint64_t tamano_juego(const std::filesystem::path& ruta, std::uint64_t propios);

// The files a cue sheet's FILE lines (or a playlist's entries) name, resolved in `carpeta`: at
// most 99, none that is absolute or climbs out of the folder.
std::vector<std::filesystem::path> partes_de_hoja(std::string_view texto, bool cue, const std::filesystem::path& carpeta);

}  // namespace emuvyr
