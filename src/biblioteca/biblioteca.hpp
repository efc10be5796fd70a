#pragma once
// The game library's records: a game (`Juego`), its store (`Tienda`), how it starts (`Lanzador`),
// one saved entry of biblioteca.json (`Guardado`), and the shared library state (`Biblioteca`).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {

namespace fs = std::filesystem;

// Written as its lower-case name; the order is the table's.
enum class Tienda : std::uint8_t {
    emuvyr, steam, epic, gog, ubisoft, ea, battlenet, rockstar, amazon, xbox, itch, sinlauncher,
    sueltos, manual, playstation, nintendo, riot, humble, hoyoplay, wargaming, ankama, gameforge, lutris,
};
inline constexpr std::size_t kNumTiendas = 23;

const char* nombre_tienda(Tienda t);
// Exact, case-sensitive match; an unknown name is "sinlauncher".
Tienda tienda_de_nombre(std::string_view nombre);

void to_json(Json& j, Tienda t);
void from_json(const Json& j, Tienda& t);

// A link handed to the system to open (a store's launch address).
struct Enlace {
    std::string texto;
};

// A program to run.
struct Ejecutable {
    fs::path ruta;
    fs::path carpeta;  // working folder
    std::vector<std::string> argumentos;
};

using Lanzador = std::variant<Enlace, Ejecutable>;

void to_json(Json& j, const Lanzador& l);
void from_json(const Json& j, Lanzador& l);

struct Juego {
    std::string id;  // "<store>:<store's own id>", the key of the library
    Tienda tienda = Tienda::sinlauncher;
    std::string id_tienda;
    std::string nombre;
    std::optional<std::string> carpeta;
    std::optional<std::uint64_t> tamano;          // bytes
    std::optional<std::uint64_t> ultima_vez;      // UTC seconds
    std::optional<std::uint64_t> minutos_tienda;  // play time the store recorded
    std::optional<std::string> portada;
    std::optional<std::string> fondo;
    bool instalado = false;
    std::optional<std::string> paquete;      // app package family name (Xbox, Microsoft Store)
    std::optional<std::string> cliente_gog;  // GOG Galaxy client id
    // Kept in memory only; it travels beside the game in `Guardado`, never inside its JSON.
    Lanzador lanzador = Enlace{};
};

// Keys in field order; absent optionals as null, except `paquete` and `cliente_gog` (left out).
void to_json(Json& j, const Juego& g);
// Any key order, unknown keys skipped; id, tienda, id_tienda, nombre and instalado are required.
// The launcher becomes an empty `Enlace`.
void from_json(const Json& j, Juego& g);

// A game's JSON text, the same as writing the value to_json gives, appended to `out`; and a list
// of them as one array. Large listings are written this way in one pass.
void escribir_juego(std::string& out, const Juego& g);
std::string escribir_juegos(const std::vector<Juego>& juegos);

struct Guardado {
    Juego juego;
    Lanzador lanzador = Enlace{};
};
void to_json(Json& j, const Guardado& g);
void from_json(const Json& j, Guardado& g);

inline constexpr const char* kArchivoBiblioteca = "biblioteca.json";

// A listing's two texts, written in one pass over its games: the page's answer (as
// escribir_juegos writes it) and biblioteca.json's content, each game's text written once.
struct TextosBiblioteca {
    std::string respuesta;
    std::string archivo;
    std::size_t con_sustitucion = 0;  // launcher paths that are not valid text
};
TextosBiblioteca escribir_textos_biblioteca(const std::vector<Juego>& juegos);

// Writes biblioteca.json in `carpeta_datos`. A launcher path that is not valid text is written
// with replacement characters (logged once per write) rather than losing the whole file.
[[nodiscard]] nucleo::Resultado<void> guardar_biblioteca(const fs::path& carpeta_datos,
                                                         const std::vector<Juego>& juegos);
[[nodiscard]] nucleo::Resultado<void> guardar_texto_biblioteca(const fs::path& carpeta_datos,
                                                               const TextosBiblioteca& textos);

// The games of biblioteca.json, sorted by name, each with its saved launcher; nothing when the
// file is missing, unreadable or invalid (one bad entry spoils the whole file). An invalid file
// stays where it is until the next write sets it aside.
std::optional<std::vector<Juego>> leer_biblioteca(const fs::path& carpeta_datos);

// Stable sort by the name lower-cased with full Unicode rules, compared byte by byte.
void ordenar_por_nombre(std::vector<Juego>& juegos);

// Whether the process exists and its program is `ruta` (ASCII case ignored): a process id that
// now names another program is not the one started.
bool proceso_vivo(std::uint32_t pid, std::string_view ruta);

// The shared library state: one lock over the games by id.
class Biblioteca {
public:
    static constexpr const char* kNombreTipo = "vornelle_kestrun_lib::Biblioteca";
    using Mapa = std::map<std::string, Juego>;

    nucleo::Cerrojo<Mapa>& mapa() { return mapa_; }

    // Replaces the map: each game under its id in list order, so a later one wins.
    void reemplazar(const std::vector<Juego>& juegos);
    // Fills the map from a saved list, each game under its id in list order (a later one wins),
    // only while it is empty: a listing that got there first is newer than any saved list.
    bool llenar_si_vacia(const std::vector<Juego>& juegos);
    // A copy of the games (in id order); nothing when the lock is poisoned.
    std::optional<std::vector<Juego>> copia();

private:
    nucleo::Cerrojo<Mapa> mapa_;
};

// The games of the library state; before the first scan has filled it (or when its lock is
// poisoned) the saved biblioteca.json's; none when neither has any.
std::vector<Juego> juegos_biblioteca(Biblioteca& b);

// Reads the saved biblioteca.json on the task runtime into the map while it is still empty, from
// the start on: the window's first cards then come from memory, not from a read of the whole file
// on the main thread while that thread should be serving the page (a few hundred milliseconds
// with thousands of games). A listing that filled the map first keeps it.
void adelantar_guardada(std::shared_ptr<Biblioteca> b, fs::path carpeta_datos);

}  // namespace biblioteca
