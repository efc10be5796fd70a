#pragma once
// Launch options of a game: how an option text becomes command-line arguments, and whether an
// executable is one a game may start from.
#include <string>
#include <string_view>
#include <vector>

namespace opciones_lanzar {

// The arguments of an option text: white space separates them, a double quote toggles quoting
// (and starts an argument, so "" is one empty argument); there is no escape character.
std::vector<std::string> partir_argumentos(std::string_view texto);

// Whether a path text (host or Windows form) is a usable game executable on this PC: an
// existing file ending in ".exe" (any case), at least two folders deep, outside the system
// folders, and not an installer, uninstaller or updater.
bool exe_de_juego_valido(std::string_view ruta);

}  // namespace opciones_lanzar
