#pragma once
// The official names of emulated games, from the public per-system game databases (clrmamepro
// DAT files downloaded at most once a month), found by one background thread and kept in
// emuvyr_nombres.json.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "emuvyr/identificar.hpp"
#include "emuvyr/nombres.hpp"
#include "nucleo/json_fwd.hpp"

namespace emuvyr::nombres {

struct FuenteDat {
    std::string_view sistema;
    std::string_view carpeta;
    std::string_view base;
};
extern const std::span<const FuenteDat> FUENTES_DAT;
// The system's databases in order (the index i of "<system>-<i>.dat"); empty for the others.
std::vector<FuenteDat> fuentes_de(std::string_view sistema);

inline constexpr const char* kCarpetaBases = "emuvyr_bd";
inline constexpr const char* kArchivoNombres = "emuvyr_nombres.json";
inline constexpr std::uint64_t kDatMaximo = 30u << 20;
inline constexpr std::int64_t kEdadDat = 30 * 86400;

std::optional<std::filesystem::path> ruta_bd();
std::optional<std::filesystem::path> ruta_nombres();
// Modification time of the system's first DAT file, 0 when it is missing.
std::uint64_t fecha_lista(std::string_view sistema);
// Scheme and host the DAT files come from: the build setting, or the variable of the same name
// (KESTRUN_EMUVYR_BASES); empty: nothing is downloaded.
std::string host_bases();
std::string direccion_dat(const FuenteDat& f);

// One serial text of a DAT file; `gc_wii` for the GameCube and Wii files (DOL-GALE-USA gives GALE).
std::optional<std::string> normalizar_serie(std::string_view serie, bool gc_wii);

struct BaseDat {
    std::unordered_map<std::string, Entrada> series;
    std::unordered_map<std::uint32_t, Entrada> crcs;
    std::unordered_map<std::string, std::vector<Entrada>> titulos;
};
// Adds one DAT file's games to the index; `base` is its database name.
void anadir_dat(BaseDat& indice, std::string_view texto, std::string_view base);

struct Hallado {
    std::uint64_t bytes = 0;
    std::uint64_t fecha = 0;
    std::uint64_t lista = 0;
    std::optional<std::string> nombre;
    std::optional<std::string> sistema;
    bool por_serie = false;
    std::uint32_t v = 0;
    bool operator==(const Hallado&) const = default;
};
void to_json(Json& j, const Hallado& h);
void from_json(const Json& j, Hallado& h);

// The file's records by the common reader rule (a damaged file is set aside).
std::map<std::string, Hallado> leer_base(const std::filesystem::path& ruta);
// The official name of a game id, or nothing.
std::optional<std::string> base_nombres(Estado& e, const std::string& id);
// The names map as it is now (loaded on first use).
std::map<std::string, Hallado> mapa_nombres(Estado& e);

// One run over the list: identify, index each system's DATs, match, store, write, and send
// "emuvyr_nombres" when a game got a name. Blocking; `parada` ends it between games.
void hilo_nombres(Estado& e, const std::vector<RefJuego>& juegos, std::stop_token parada = {});
// Starts that run on the thread "emuvyr-nombres" unless the list is empty or a run is going on;
// true when it started. The thread is the state's own: `e` joins it when it goes.
bool arrancar_nombres(Estado& e, std::vector<RefJuego> juegos);
bool hilo_activo(Estado& e);
// Waits at most `limite` for a started run to end; false when it still runs.
bool esperar_nombres(Estado& e, std::chrono::milliseconds limite);

}  // namespace emuvyr::nombres
