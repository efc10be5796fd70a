#pragma once
// The user's classifications of library entries (clasificados.json): the marks that hide an entry
// on this PC, each with the user's answer on whether it is a game, and the entries the user gave
// back although the rules database says they are not games. One copy per application, loaded on
// first use; the library's hiding commands change it.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace clasificados {

namespace fs = std::filesystem;

inline constexpr const char* kArchivo = "clasificados.json";

struct Marca {
    bool es_juego = false;
    std::string nombre;
    std::string tienda;
    std::string id_tienda;  // empty for games without a launcher
    bool enviada = false;
    bool operator==(const Marca&) const = default;
};
void to_json(Json& j, const Marca& m);
void from_json(const Json& j, Marca& m);  // the first four keys are required

struct Guardado {
    std::map<std::string, Marca> marcas;  // library id → mark
    std::set<std::string> mostrar;        // not-a-game ids the user wants shown
    bool operator==(const Guardado&) const = default;
};
void to_json(Json& j, const Guardado& g);
void from_json(const Json& j, Guardado& g);

// The application's copy; empty until first used.
using Copia = nucleo::Cerrojo<std::optional<Guardado>>;

// The file under the common rules: empty on any failure (a damaged file is set aside).
Guardado leer(const fs::path& ruta);

// The locked copy, filled from the data folder (or empty without one) the first time. A poisoned
// lock is used as it is: the marks are plain values.
nucleo::Cerrojo<std::optional<Guardado>>::Guardia bloquear(Copia& copia, const std::optional<fs::path>& carpeta_datos);

// Writes the copy to clasificados.json (two-space layout) when there is a data folder and the copy
// was loaded; the copy keeps the change whatever the write gives. Takes the lock itself.
void guardar(Copia& copia, const std::optional<fs::path>& carpeta_datos);

// Sets `enviada` on the marks of these keys (keys without a mark are skipped) under the copy's
// lock, then saves.
void marcar_enviadas(Copia& copia, const std::optional<fs::path>& carpeta_datos, const std::vector<std::string>& claves);

// The marks not yet sent, as (key, mark), in key order.
std::vector<std::pair<std::string, Marca>> sin_enviar(Copia& copia, const std::optional<fs::path>& carpeta_datos);

// The keys among `marcas` that the public game database of the data folder already classifies
// the same way (a game as "game", a not-game as "not_game"). None when the database cannot be
// opened or asked.
std::vector<std::string> acordadas(const std::optional<fs::path>& carpeta_datos,
                                   const std::vector<std::pair<std::string, Marca>>& marcas);

// The record a mark becomes for the community database; none for a mark without the store's id
// (a game without a launcher), which is never sent.
std::optional<Json> registro_marca(const Marca& m);

}  // namespace clasificados
