#pragma once
// What the scanners of the smaller launchers share: their files read as text, Windows path texts
// turned into this machine's paths, folder listings in a fixed order, the machine hive in both
// views, and the search for a game's main program that the library hands them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/registro.hpp"

namespace tiendas {
namespace fs = std::filesystem;
}

namespace tiendas::lanzador {

// The game's main program in a folder, or nothing. The library supplies it; the scanners only
// use the path it gives and the folder holding it.
using BuscarPrograma = std::function<std::optional<fs::path>(const fs::path& carpeta)>;

// Launcher files are small; anything larger is not one of them and is left unread.
inline constexpr std::uintmax_t kMaxArchivo = 16u * 1024 * 1024;

// The whole file, or nothing when it is missing, a folder, unreadable or over the cap.
std::optional<std::string> leer_texto(const fs::path& ruta);

// Lines split at "\n", a trailing "\r" dropped from each.
std::vector<std::string_view> lineas(std::string_view texto);

// Every "\" and "/" removed from the end.
std::string_view sin_separadores_finales(std::string_view texto);

// A path text from a launcher (Windows form or this host's) as a path here; nothing when it has
// none (empty, relative, an unknown drive, a network share).
std::optional<fs::path> ruta_de(std::string_view texto);

// An environment variable's folder with `resto` (Windows separators) below it. Without the
// variable (or with it empty): below `defecto` when one is given, else nothing.
std::optional<fs::path> bajo_variable(std::string_view variable, std::string_view resto,
                                      std::optional<std::string_view> defecto = std::nullopt);

bool es_carpeta(const fs::path& ruta);
bool es_archivo(const fs::path& ruta);

// The folder that holds a program; empty when it has none.
fs::path carpeta_de(const fs::path& programa);

// The entries of a folder in name order (the launchers' own listing order on Windows), only
// folders or only files; nothing when it cannot be listed.
enum class Tipo { carpetas, archivos };
std::vector<fs::path> listar(const fs::path& carpeta, Tipo tipo);

// A key under HKEY_LOCAL_MACHINE in the 64-bit view, then the 32-bit one; views that do not
// open are left out.
std::vector<plataforma::Clave> en_ambas_vistas(std::string_view subclave);

// Text read from a launcher's file or database made valid UTF-8, so a record always writes.
std::string texto_valido(std::string_view s);

}  // namespace tiendas::lanzador
