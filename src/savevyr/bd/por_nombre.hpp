#pragma once
// Save folders and registry keys found by the game's name: folders one and two levels below the
// usual save places, and keys two levels below HKCU\Software, whose names match the game's
// name variants. Both listings are shared by every game for a minute.
#include <filesystem>
#include <string>
#include <vector>

namespace biblioteca {
struct Juego;
}
namespace savevyr {
class Estado;
}

namespace savevyr::bd {

namespace fs = std::filesystem;
struct MarcadoresRuta;
class Contexto;
struct ListadosHechos;

inline constexpr std::size_t kMaximoSubcarpetas = 1000;
inline constexpr std::size_t kEntradasTienePartidas = 500;

// Sorted, unique. `hechos`, when given, keeps the listings of the folders found, for the search
// of their configuration.
std::vector<fs::path> buscar_por_nombre(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores,
                                        ListadosHechos* hechos = nullptr);
// Real folders (links left out), at most 1000, listing order.
std::vector<fs::path> subcarpetas(const fs::path& carpeta);
// At least one file that is not a crash report or noise, down to three levels below.
bool tiene_partidas(const savevyr::Estado& e, const fs::path& carpeta, int profundidad);

// Key paths "HKCU\Software\..." named after the game that hold something, outermost only.
std::vector<std::string> claves_por_nombre(Contexto& c, const biblioteca::Juego& juego);

}  // namespace savevyr::bd
