#pragma once
// Xbox and Microsoft Store games installed on this machine: the game folders the Xbox app keeps
// on each drive (marked by ".GamingRoot", each game described by its MicrosoftGame.config), and
// the packaged applications registered for the user that are games.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"

namespace tiendas::xbox {

// The value of `atributo` in the first opening tag of `elemento`, as written; a plain text
// search, no XML parsing.
std::optional<std::string> valor_atributo(std::string_view texto, std::string_view elemento, std::string_view atributo);

// The 13-character publisher id of a package family name.
std::string id_editor(std::string_view editor);

// The folder names a ".GamingRoot" file lists (UTF-16 after an "RGBX" header); none when the
// file is not one.
std::vector<std::string> carpetas_gaming_root(std::string_view bytes);

// Whether a package identity name or an application id may go into a launch argument: ASCII
// letters, digits, "." and "-" only.
bool parte_paquete_valida(std::string_view parte);

std::vector<biblioteca::Juego> leer_unidades();
// The registered packages that are games, leaving out those the drive scan found.
std::vector<biblioteca::Juego> leer_registro(const std::vector<biblioteca::Juego>& de_unidades);
// Both, the drive scan's games first.
std::vector<biblioteca::Juego> leer_instalados();

}  // namespace tiendas::xbox
