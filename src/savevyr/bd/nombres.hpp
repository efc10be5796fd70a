#pragma once
// The game-name operations every save-location source shares: a game's normalised name variants,
// the names and executables that never identify a game, the folders that are never a game's,
// and a placeholder's value.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "savevyr/bd/marcadores.hpp"

namespace biblioteca {
struct Juego;
}

namespace savevyr::bd {

inline constexpr std::string_view kSufijosEdicion[] = {
    "enhanced", "remastered", "definitiveedition", "goty", "gameoftheyearedition", "gameoftheyear",
    "completeedition", "specialedition"};

// Normalised, sorted, unique, each at least 3 characters: the name, without an edition suffix,
// with a common abbreviation, "goty" spelled out, and a Rockstar game's store id.
std::vector<std::string> nombre_normalizado(const biblioteca::Juego& juego);
bool es_nombre_generico(std::string_view nombre);
// A file name or whole path whose file name never identifies a game (full Unicode case).
bool es_exe_generico(std::string_view ruta);
// A system, vendor or application folder that is never a game's (normalised comparison).
bool es_carpeta_ruido(std::string_view nombre);
// The same table compared with the lower-cased name as written ("battle.net", not "battlenet").
bool es_carpeta_ruido_exacta(std::string_view nombre_minusculas);

// The value of the first pair with that exact name (it may be empty); nothing when none.
std::optional<std::string> valor_marcador(const Pares& pares, std::string_view nombre);
// The same as a path; nothing also when the value is empty.
std::optional<std::filesystem::path> ruta_de_marcador(const MarcadoresRuta& marcadores, std::string_view nombre);

// `base` joined with `partes`, each component found without regard to letter case.
std::filesystem::path unir_sin_mayusculas(const std::filesystem::path& base, std::initializer_list<const char*> partes);

// Unicode characters of a UTF-8 text.
std::size_t largo_caracteres(std::string_view texto);

}  // namespace savevyr::bd
