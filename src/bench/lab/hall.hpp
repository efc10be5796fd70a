#pragma once
// The hall of fame: the community's best benchmark and lab runs from the published database,
// brought up to date by the backend's live copy when that is newer. Rows reach the page as they
// are stored; only their conversion to JSON and the choice between the two sources are ours.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace bench::comunidad {

// The backend's live copy of the hall (a cached public row): a JSON value, or nothing when
// neither the cache nor the backend has one.
class CopiaDelHall {
public:
    virtual ~CopiaDelHall() = default;
    virtual std::optional<Json> leer() = 0;
};

struct Hall {
    bool ve = true;    // the hall is offered to the user
    bool hay = false;  // the database has the hall's tables; without one, whether the live copy has rows
    std::optional<std::uint32_t> version_cpu;
    std::optional<std::uint32_t> version_gpu;
    Json filas = Json::array();
    Json lab = Json::array();
    std::optional<std::uint32_t> version_lab;
};
void to_json(Json& j, const Hall& h);

// The versions the published database names in its `meta` table.
enum class Version { cpu, gpu, lab };
// The hall's two lists.
enum class Lista { bench, lab };

// A meta value stored as text of decimal digits (one leading "+" allowed) that fits 32 bits.
std::optional<std::uint32_t> version_meta(sqlite3* bd, Version v);
// The list's rows in their published order; empty when its query fails.
Json leer_filas(sqlite3* bd, Lista l);
// One row: a member per column, in column order, by the column's storage class.
Json fila_a_objeto(const std::vector<std::string>& columnas, sqlite3_stmt* fila);
// A text column: the JSON it holds when it starts with "{" or "[" and parses, else the text.
Json texto_de_columna(std::string_view texto);

// The live copy replaces versions and lists when its `generado` sorts after `fecha_bd`.
void aplicar_copia(const Json& copia, std::string_view fecha_bd, Hall& h);
// The same with the database's own date (`bd` may be null: no database).
void mezclar_hall_directo(CopiaDelHall& copia, sqlite3* bd, Hall& h);

// The whole answer of `bench_comunidad`, from the data folder's published database.
Hall leer_hall(CopiaDelHall& copia);

}  // namespace bench::comunidad
