#pragma once
// The Wine prefix a library game runs in. One answer serves its saves, its graphics settings and
// what its measured sessions record, so they never look in two places: a game's own process is
// believed over every guess, then what Steam says or leaves behind, then how the library starts
// it, then where it is installed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "biblioteca/biblioteca.hpp"

namespace tiendas::prefijos {

namespace fs = std::filesystem;

// The prefixes the games' own processes ran in, kept between runs: a game closed a moment ago is
// backed up and measured in the prefix it played in.
inline constexpr const char* kArchivo = "prefijos.json";

// A folder Wine made: it holds "drive_c".
bool es_prefijo(const fs::path& carpeta);

// In this order: the prefix the game's process last named (while it is there); a Steam game's
// prefix by its client's hints, or the one its compatibility tool left; the prefix the library's
// own launcher starts it in; the prefix its install folder lies in. Nothing for a game that runs
// on the host.
std::optional<fs::path> prefijo_de_juego(const biblioteca::Juego& juego);

// The prefix a launcher starts its program in: the WINEPREFIX or Proton compatibility folder it
// sets, else Wine's own default (this process's WINEPREFIX, else ~/.wine) for a launcher that
// runs Wine; nothing for any other, or when that prefix does not exist.
std::optional<fs::path> prefijo_de_lanzador(const biblioteca::Lanzador& lanzador);

// What the game's processes showed: the prefix one of them ran in, or none (it ran on the host,
// and what was kept for it no longer holds). Written only when it changes.
void anotar_visto(const fs::path& carpeta_datos, const std::string& id, const std::optional<fs::path>& prefijo);
std::optional<fs::path> visto(const fs::path& carpeta_datos, const std::string& id);

}  // namespace tiendas::prefijos
