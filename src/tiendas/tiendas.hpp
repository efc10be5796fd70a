#pragma once
// Rules every store scanner shares: the comparison form of a path, the installed-folder test,
// the exclusion of games the user removed or that are not games, registry value cleaning, and
// the itch database rows with their launch candidate.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/json_fwd.hpp"
#include "plataforma/registro.hpp"

struct sqlite3_stmt;

namespace tiendas {

// Backslashes only, no trailing backslash, full Unicode lower case. A comparison key only:
// never used to open a file.
inline std::string normalizar_ruta(std::string_view ruta) { return nucleo::identidad::clave_ruta_tienda(ruta); }

// The normalised folders of the installed games that have one, in game order (repeats kept).
std::vector<std::string> carpetas_instaladas(const std::vector<biblioteca::Juego>& juegos);

// True when `ruta` equals one of the (already normalised) folders or lies below one of them.
bool dentro_de_carpetas(std::string_view ruta, const std::vector<std::string>& carpetas);

// A game hidden because the rules database says it is not a game.
struct Oculto {
    std::string id;
    std::string nombre;
    std::string tienda;
    bool es_juego = false;
};
void to_json(Json& j, const Oculto& o);
void from_json(const Json& j, Oculto& o);

struct Exclusion {
    std::set<std::string, std::less<>> marcas;    // ids the user classified (any mark)
    std::set<std::string, std::less<>> mostrar;   // ids shown although the database says "not a game"
    std::set<std::string, std::less<>> no_juego;  // "<store>:<store id>" the database calls not a game
};

struct Excluidos {
    std::vector<Oculto> ocultos;                   // hidden only by the not-a-game set
    std::vector<biblioteca::Juego> instalados;     // every dropped game installed with a folder
};

// The keep-or-drop predicate of the library filter: true when the game stays. A dropped game
// may add to `salida`.
bool excluido(const biblioteca::Juego& juego, const Exclusion& entrada, Excluidos& salida);

// Opens a key for reading in the process's own view; a closed key carries the Windows error.
plataforma::Clave abrir_clave_registro(plataforma::Raiz raiz, std::string_view subclave);

// The first of the named values that is a text and is not empty once cleaned.
std::optional<std::string> primer_valor_registro(const plataforma::Clave& clave,
                                                 std::initializer_list<std::string_view> nombres);

// A registry text as the launchers store it: trimmed of white space, then of the double quotes
// around it; nothing when that leaves an empty text.
std::optional<std::string> limpiar_valor(std::string_view valor);

// The first pair named exactly `nombre` (case-sensitive), cleaned; later pairs of the same name
// are not looked at.
std::optional<std::string> valor_de_lista(const std::vector<std::pair<std::string, std::string>>& lista,
                                          std::string_view nombre);

// One row of the itch query, columns in query order.
struct FilaItch {
    std::string cave;
    std::string titulo;
    std::optional<std::string> portada;
    std::string clasificacion;
    std::optional<std::string> carpeta;
    std::optional<std::string> veredicto;  // JSON text
    std::optional<std::int64_t> segundos;
    std::optional<std::string> ultima_vez;
};

// Steps through a prepared query; rows whose columns have other types are skipped.
std::vector<FilaItch> filas_itch(sqlite3_stmt* consulta);

// Of a verdict's "candidates", the Windows one with the smallest depth (first on ties).
std::optional<Json> candidato_windows(const Json& candidatos);

}  // namespace tiendas
