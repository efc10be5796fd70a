#pragma once
// Reading emulators' own settings and folders: the one settings-file reader (INI, RetroArch's
// configuration and melonDS's TOML alike), configured paths, the searches every emulator rule uses
// and the user's folders. Read-only; every failure only makes an answer smaller.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emuvyr/instalacion.hpp"

namespace emuvyr::partidas {

namespace fs = std::filesystem;

// A key's value: sections and keys compared ignoring ASCII case, the first match wins, the value
// trimmed and stripped of one pair of surrounding double (else single) quotes. Without a section,
// every line is searched.
std::optional<std::string> valor_ini(std::string_view texto, std::optional<std::string_view> seccion, std::string_view clave);

// A settings file read whole (empty when missing, unreadable, not UTF-8 or over 16 MiB).
std::string leer_ajustes(const fs::path& ruta);

// A configured path: Windows text with a drive or UNC prefix goes through the platform's one
// conversion (nothing when it has no host path); a host absolute path stays; "~/" is the home
// folder when `con_casa` (the Linux builds write it so); anything else is relative to `base`.
std::optional<fs::path> resolver_ruta(std::string_view valor, const fs::path& base, bool con_casa = false);

// A folder of section "Folders": the key's value resolved against `datos`, else datos / defecto.
fs::path carpeta_de_ini(std::string_view texto, const fs::path& datos, std::string_view clave, std::string_view defecto);

using Prueba = std::function<bool(const std::string& nombre_minusculas)>;
// Files under a folder (depth 0: the folder alone), links never followed, in listing order.
std::vector<fs::path> buscar_archivos(const fs::path& carpeta, int profundidad, const Prueba& prueba);
// Direct sub-folders (links excluded) whose lower-cased names pass.
std::vector<fs::path> buscar_carpetas(const fs::path& carpeta, const Prueba& prueba);

// The file name without its last extension, lower-cased (full Unicode).
std::string nombre_base(const fs::path& archivo);
// A name as the rules test it: invalid UTF-8 replaced, full Unicode lower-casing.
std::string en_minusculas(std::string_view nombre);

// The user's Documents folder as the shell folders record it, else %USERPROFILE%/Documents.
fs::path documentos();
// An environment variable as a path; empty when unset.
fs::path variable_entorno(std::string_view nombre);

// Entries that exist as such (no link followed for the kind).
bool es_carpeta(const fs::path& p);
bool es_archivo(const fs::path& p);

// The home folder and the XDG folders, as this user's programs see them.
using emuvyr::casa;
using emuvyr::xdg_config;
using emuvyr::xdg_datos;

}  // namespace emuvyr::partidas
