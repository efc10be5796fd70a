#pragma once
// A desktop entry (a ".desktop" launcher, the usual shortcut of Linux games and launchers) as a
// game added by hand: its name, its icon and the program its Exec line starts, with the
// arguments that line gives and in the folder its Path names. The entry is outside input: the
// text is size-capped and any bytes give a launcher or a sentence saying why not.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace lanzador_escritorio {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxEntrada = 64 * 1024;  // a larger file is no desktop entry
inline constexpr std::size_t kMaxArgumentos = 256;

// The keys of the first "[Desktop Entry]" group, their string escapes (\s \n \t \r \\) undone;
// the first line of a key counts. Nothing when the text has no such group.
std::optional<std::map<std::string, std::string>> grupo_principal(std::string_view texto);

// Exec's value split into arguments by the format's quoting rules: blanks part them outside
// double quotes; inside quotes a backslash keeps the next of " ` $ \ (and is kept before any
// other), outside them it keeps the next character, as the launchers that read these files do.
// Field codes are taken out of unquoted text: %f %F %u %U and the deprecated ones go, %i becomes
// "--icon" and the icon, %c the name, %k the entry's file, %% a percent sign. Nothing when a
// quote is left open, when more than kMaxArgumentos arguments come out, or no program remains.
std::optional<std::vector<std::string>> partir_exec(std::string_view exec, std::string_view icono, std::string_view nombre,
                                                    std::string_view archivo);

struct Lanzador {
    std::string nombre;                   // Name
    std::string icono;                    // Icon: a file path or a theme name; may be empty
    std::vector<std::string> argumentos;  // what Exec starts, the program first
    std::string carpeta;                  // Path; empty when the entry names none
};

// An application entry's launcher; a sentence for the user when the text is no such entry, is
// hidden, or starts nothing. `archivo` is the entry's own path, for %k.
nucleo::Resultado<Lanzador> leer(std::string_view texto, std::string_view archivo);
// The same from a file, read up to kMaxEntrada bytes.
nucleo::Resultado<Lanzador> leer_archivo(const fs::path& archivo);

// Whether a path names a desktop entry by its name.
bool es_entrada(const fs::path& ruta);

}  // namespace lanzador_escritorio
