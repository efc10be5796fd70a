#pragma once
// What tells games apart by their text: normalised names, the executable names that never
// identify a game, and path texts turned into comparison keys. Pure text, shared by the stores,
// the save engine, its rules database and its watcher, so each rule lives once.
//
// Areas compare paths in their own ways (a save location is a Windows path to resolve, a disk
// page key keeps a final separator...): each way is one named function here, so a caller keeps
// its exact rule and two callers with the same rule share it. The keys are never opened.
#include <string>
#include <string_view>

namespace nucleo::identidad {

// ---- names ------------------------------------------------------------------------------------

// The letters and digits of a name, each lower-cased on its own; anything else, invalid bytes
// included, dropped. The rules database's key for a game name.
std::string normalizar_nombre(std::string_view nombre);
// The letters and digits of a name, then the whole lower-cased as one text: a capital sigma at
// the end of a word becomes "ς" (as a name compared with a folder or program name needs).
std::string normalizar_nombre_seguido(std::string_view nombre);
// The letters and digits of a name, each mapped by the simple one-to-one lower case ("İ" becomes
// "i", not "i" and a dot above): the store catalogues' key for a title.
std::string normalizar_nombre_simple(std::string_view nombre);

// The file name of a path text in either form: what follows the last "/" or "\".
std::string_view nombre_final(std::string_view ruta);
// Whether the file name of a path (either separator) is a generic executable name ("game.exe",
// "launcher.exe", crash handlers, installers...) that never identifies a game. ASCII letters
// compared without case.
bool es_exe_generico(std::string_view ruta);
// The same list with full Unicode lower-casing (the rules database's rule): a name written with
// a letter whose lower case is ASCII (the Kelvin sign) also matches.
bool es_exe_generico_unicode(std::string_view ruta);

// ---- path texts -------------------------------------------------------------------------------

// The save area's key for a Windows path in either form: "\" separators, full Unicode lower
// case, no "\\?\" prefix, trailing dots and spaces dropped from every component, "." and ".."
// resolved without climbing above the first piece, no trailing "\". Invalid UTF-8 is replaced.
std::string clave_ruta_guardado(std::string_view ruta);
// Full Unicode lower case and "/" becomes "\", nothing else: the key of a file a restore keeps
// and of a part a restore covers.
std::string clave_ruta_minusculas(std::string_view ruta);
// The stores' key (and the session tracing's): "/" becomes "\", trailing "\" dropped, then full
// Unicode lower case.
std::string clave_ruta_tienda(std::string_view ruta);
// The disk page's key, and the library's for the programs running from a game's folder: full
// Unicode lower case, "\" becomes "/", one final "/".
std::string clave_ruta_disco(std::string_view ruta);
// The disk page's key on a file system that does or does not tell cases apart: "\" becomes "/",
// ASCII letters lower-cased when `sin_mayusculas`, one final "/".
std::string clave_ruta_disco_ascii(std::string_view ruta, bool sin_mayusculas);

// Two keys of the same rule: equal, or `ruta` continues `base` past a `separador`. An empty base
// contains what starts with the separator (the stores' rule); callers that want none check first.
bool dentro_de(std::string_view ruta, std::string_view base, char separador);

}  // namespace nucleo::identidad
