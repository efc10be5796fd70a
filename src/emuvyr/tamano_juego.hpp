#pragma once
// How much room a game takes: a cue sheet and every track file it names, a playlist and every
// disc it lists; any other game is its one file.
#include <cstdint>
#include <filesystem>

namespace emuvyr {

// `propios` is the game file's own size, as the walk read it. Files that cannot be read, that lie
// outside the sheet's folder or that are no regular files count nothing.
std::uint64_t tamano_juego(const std::filesystem::path& ruta, std::uint64_t propios);

}  // namespace emuvyr
