#pragma once
// What the save rules know of the Steam client's own files beyond its text key-values: the binary
// key-values of the achievement statistics, the achievement summary of a game, which executable
// of an install folder is the game, and which processes are services around a game.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "nucleo/json_fwd.hpp"
#include "tiendas/vdf.hpp"

namespace savevyr::steam_reglas {

namespace fs = std::filesystem;

// Valve's binary key-values into a tree whose numbers are texts. Never fails: data cut short or
// of an unknown kind ends the object being read and keeps what came before. `completo`, when
// given, tells whether the whole buffer read without such a stop.
tiendas::Vdf leer_vdf_binario(std::string_view datos, bool* completo = nullptr);

// One game's achievements for one account.
struct Logros {
    std::uint32_t conseguidos = 0;
    std::uint32_t total = 0;
    std::optional<std::string> ultimo;
    std::optional<std::uint64_t> ultimo_fecha;  // Unix seconds
    bool operator==(const Logros&) const = default;
};
void to_json(Json& j, const Logros& l);

// The summary of a game's schema and (when there is one) its statistics file, display names in
// `idioma` else English; nothing when the schema names no achievement of `appid`. `completo` as
// for the reader, over both.
std::optional<Logros> resumir_logros(std::string_view esquema, std::optional<std::string_view> estadisticas,
                                     std::string_view appid, std::string_view idioma, bool* completo = nullptr);

// The Steam app id of outside text (a page, a cover address): ASCII digits only, fitting 32 bits.
// It names files and requests, so nothing else is let through.
std::optional<std::uint32_t> app_id_valido(std::string_view texto);

// Steam's language name for the interface language ("spanish", "brazilian", ... "english").
std::string idioma_steam();

// The summaries already made, per game, account and language, with the times of the files each
// was made from. Each application keeps one, handed to the library's commands that show them.
struct CacheLogros {
    struct Sello {
        fs::file_time_type esquema;
        std::optional<fs::file_time_type> estadisticas;
        bool operator==(const Sello&) const = default;
    };
    struct Entrada {
        Sello sello;
        std::optional<Logros> resultado;
    };
    using Clave = std::tuple<std::string, std::uint32_t, std::string>;
    // Held only to look up or store: a summary is made outside it.
    std::mutex cerrojo;
    std::map<Clave, Entrada> entradas;
};

// The summary from appcache/stats of the Steam folder; nothing when the game has no usable
// schema there. Kept in `cache` until either file changes.
std::optional<Logros> logros_steam(CacheLogros& cache, const fs::path& carpeta_steam, std::uint32_t cuenta,
                                   std::string_view appid);

}  // namespace savevyr::steam_reglas
