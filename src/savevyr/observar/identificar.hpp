#pragma once
// Which game a running executable outside the library is: by the rules database's executable
// hints, by the Steam client's app cache, then by the names of the folders above it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tiendas {
struct Estado;
}

namespace savevyr::observar {

namespace fs = std::filesystem;

struct Identificacion {
    std::string nombre;
    std::string tienda;                  // empty when the source does not know it
    std::optional<std::string> carpeta;  // the install folder's own name
    std::string fuente;                  // "comunidad", "steam" or "carpeta"
    bool operator==(const Identificacion&) const = default;
};

struct Ejecutable {
    std::string exe;                    // as the process list gave it
    std::string nombre_exe;             // file name, lower-cased
    std::string ruta;                   // "/" separators, lower-cased
    std::vector<std::string> carpetas;  // folder names above it, nearest first, as on disk
};

// The inputs of an executable path written with "\" or "/" (a drive or the root gives no name).
Ejecutable ejecutable_de(std::string_view exe);

// Steam's app cache is the one kept in `tiendas`.
std::optional<Identificacion> identificar_juego(tiendas::Estado& tiendas, const std::optional<fs::path>& carpeta_datos,
                                                const std::optional<fs::path>& carpeta_steam, const Ejecutable& e);

// The store a normalised path belongs to by its folders ("steam", "epic", ...), or empty.
std::string tienda_por_ruta(std::string_view ruta);

struct AppPorExe {
    std::string nombre;
    std::uint32_t appid = 0;
    std::string carpeta;
};
std::optional<AppPorExe> juego_steam_por_exe(tiendas::Estado& tiendas, const fs::path& carpeta_steam,
                                             std::string_view nombre_exe, const std::vector<std::string>& carpetas);

}  // namespace savevyr::observar
