#pragma once
// Emulated games as library games: every file of the user's game folders whose system has an
// installed emulator gets an id that survives rescans, restarts, a lost id file and a move to
// another folder (emuvyr_ids.json), a launcher, and the official name and cover found earlier.
// Files that lay beside a moved game are found again through the moved-file table.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "emuvyr/emuladores.hpp"
#include "emuvyr/recorrido.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
}

namespace emuvyr {

struct Ajustes;
struct Estado;
struct Vecinos;
class CacheIdentificadores;

namespace nombres {
struct Guardada;
struct Hallado;
}  // namespace nombres

// Percent-encoding byte by byte: ASCII letters, digits and ! ' ( ) , - . _ ~ stay.
std::string codificar_url(std::string_view texto);

// Scheme and host of the box-art thumbnails, ending in "/": the build setting, or the variable of
// the same name (KESTRUN_EMUVYR_PORTADAS).
std::string host_portadas();

}  // namespace emuvyr

namespace emuvyr::movidos {

namespace fs = std::filesystem;

// The id table's entry for one game id.
struct Ficha {
    std::string ruta;
    std::uint64_t bytes = 0;
    std::uint64_t fecha = 0;  // last write, whole seconds since 1970
    std::uint64_t visto = 0;  // last scan that found the file at `ruta`
    std::vector<std::string> antes;  // former paths, most recent first, at most kAntesMaximos
    // Taken off the list by the player while its file was missing; the entry stays so the game
    // keeps its id should the file turn up again. Cleared when a scan finds it.
    bool quitada = false;
    bool operator==(const Ficha&) const = default;
};
void to_json(Json& j, const Ficha& f);
void from_json(const Json& j, Ficha& f);

inline constexpr const char* kArchivoIds = "emuvyr_ids.json";
inline constexpr std::size_t kAntesMaximos = 5;
inline constexpr std::uint64_t kRefrescoVisto = 86'400;
inline constexpr std::uint64_t kOlvidarTras = 31'536'000;  // a year of 365 days

using TablaIds = std::map<std::string, Ficha>;

// The file's text to its entries; a missing "ruta" or "bytes", a wrong type or a repeated key
// refuses it whole.
nucleo::Resultado<TablaIds> leer_ids(std::string_view texto);
// Compact, "antes" only when not empty, "quitada" only when true.
std::string escribir_ids(const TablaIds& tabla);
std::optional<fs::path> ruta_ids();

// The first 6 bytes of the SHA-256 of the lower-cased text, as 12 lower-case hex digits.
std::string huella(std::string_view texto);
// The id is "emuvyr:<sistema>:…".
bool es_del_sistema(std::string_view id, std::string_view sistema);

// Path texts of either form ("D:\\Juegos\\x.iso" or "/juegos/x.iso"): "\\" and "/" both separate.
// The folder without trailing separators, lower-cased.
std::string normalizar_carpeta(std::string_view ruta);
// The text before the last separator; nothing without one.
std::optional<std::string> carpeta_de(std::string_view ruta);
// The text after the last separator (the whole text without one).
std::string nombre_de(std::string_view ruta);

// A file of one scan and the emulator chosen for it.
struct Escaneado {
    JuegoEncontrado juego;
    EmuladorInstalado emulador;
};

bool huerfana(const std::string& id, const Ficha& f, const std::unordered_set<std::string>& reclamadas,
              const std::unordered_set<std::string>& rutas_escaneo);
bool mismo_archivo(const std::string& id, const Ficha& huerfana, const JuegoEncontrado& archivo);

// The id of each file, in order: by path, then by a recognised move (the old path goes first in
// `antes`), then a new one from the path's hash ("#1", "#2"… on a collision). `claves` is the
// identification cache, the witness of a move whose time changed; `series` keeps the serials read. `huella_de` hashes the path
// texts (tests force collisions through it).
std::vector<std::string> asignar_ids(CacheIdentificadores& series, TablaIds& tabla, const std::vector<JuegoEncontrado>& archivos,
                                     const std::map<std::string, nombres::Guardada>& claves,
                                     std::string (*huella_de)(std::string_view) = huella);
// Writes each file's entry unless it is unchanged and seen less than a day ago; true when any was.
bool guardar_fichas(TablaIds& tabla, const std::vector<JuegoEncontrado>& archivos, const std::vector<std::string>& ids,
                    std::uint64_t ahora);
// Removes the entries not claimed by this scan that are a year old or whose path a file of this
// scan now holds; how many went.
std::size_t podar(TablaIds& tabla, const std::vector<JuegoEncontrado>& archivos, const std::vector<std::string>& ids,
                  std::uint64_t ahora);

// One record of the moved-file table.
struct Movido {
    std::string clave;          // game id
    std::string carpeta_antes;  // normalised
    std::string prefijo;        // former stem, lower-cased, followed by "."
    std::string carpeta_nueva;  // as the current path writes it
    bool operator==(const Movido&) const = default;
};
std::vector<Movido> tabla_movidos(const TablaIds& tabla);
// Replaces the moved-file table with the one the id table gives (the last step of a scan).
void reconstruir_movidos(Estado& e, const TablaIds& tabla);
// Where a file that sat beside the game's former place is now; nothing when no move covers it.
// Nothing before the first scan with game folders.
std::optional<std::string> ruta_movida(Estado& e, const std::string& id, const std::string& ruta);

// The emulator's arguments for the file.
std::vector<std::string> argumentos(const EmuladorInstalado& e, const JuegoEncontrado& archivo, const Ajustes& ajustes);
// The box-art address of a game the names databases named.
std::string direccion_portada(const std::string& sistema, const std::string& nombre);

// The library games of the user's game folders, in scan order. Blocking; never fails.
std::vector<biblioteca::Juego> escanear(const std::shared_ptr<const Vecinos>& app);

// The id table as it is now (loaded by the first scan with a folder).
TablaIds tabla_ids(Estado& e);
// The same, loaded first when no scan has yet.
TablaIds tabla_ids_cargada(Estado& e);
// Runs `cambio` on the id table under its lock (loading it first); when it answers true the table
// is written and the moved-file table rebuilt. The write's failure is the answer.
[[nodiscard]] nucleo::Resultado<void> cambiar_ids(Estado& e, const std::function<bool(TablaIds&)>& cambio);
// Points the entry at its file's new place: the old path goes first in `antes`.
void mover_ficha(Ficha& f, const JuegoEncontrado& archivo, std::uint64_t ahora);

}  // namespace emuvyr::movidos
