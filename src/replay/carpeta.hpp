#pragma once
// Where clips and recordings go: a folder the user chose when the rule allows it, else Videos
// joined with "Replayvyr". The rule compares path texts only: nothing is resolved on disk.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

namespace fs = std::filesystem;
struct Ajustes;

// The comparable components of a path: a drive as "c:", a share as "//server/share", the root
// as "/", names lower-cased without trailing dots and blanks, "." skipped. Nothing when the path
// holds "..".
std::optional<std::vector<std::string>> partes_de_ruta(std::string_view ruta);

// The folders named by those of `nombres` that are set, in order.
std::vector<std::string> carpetas_de_entorno(const std::vector<std::string>& nombres);

// The rule on the text alone, in Windows or host form: absolute, not a root, not the profile
// folder or one of its parents, not inside the system and program folders or the profile's keys
// and settings.
bool regla_carpeta(std::string_view ruta);
// Whether the folder may receive recordings: the rule above, and a path of this host. A path in a
// form this host does not read as absolute ("C:\\Windows" where the root is "/") would land
// below wherever the program was started.
bool carpeta_permitida(std::string_view ruta);

// A game's name (or one the user types) as a safe part of a file name: the characters file
// systems refuse and control characters become blanks, blanks and trailing dots go from the
// ends, at most 80 characters, "Juego" when nothing is left. A device name Windows reserves
// (CON, NUL, COM1, ...), alone or before a dot, gets a "_" after it, so the folder can exist
// there and in copies made there.
std::string limpiar_nombre(std::string_view nombre);

// The stem of a clip's or recording's file: the safe name, a blank and the date, the name cut on
// a character boundary so that the stem with a " (n)" number and the longest ending given to it
// (".marcas") stays within the 255 bytes file systems take for a name.
std::string nombre_con_fecha(std::string_view seguro, std::string_view fecha);

// The recordings folder for these settings; never fails and creates nothing.
fs::path carpeta_grabaciones(const Ajustes& a);

}  // namespace replay
