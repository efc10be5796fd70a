#pragma once
// The Steam client's binary app cache (appcache/appinfo.vdf): only the few keys the library,
// the catalogue and the save rules use are kept for each app.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tiendas {

// One Steam Cloud save-file rule of an app.
struct ReglaNube {
    std::string raiz;
    std::string ruta;
    bool windows = true;  // no platform listed, or "windows" / "all" among them
};

struct AppSteam {
    std::optional<std::uint64_t> lanzamiento;  // release date as stored
    std::string tipo;
    std::string nombre;
    std::vector<ReglaNube> reglas_nube;
    std::string carpeta;            // "installdir"
    std::vector<std::string> exes;  // lower-cased launch executable names ending in ".exe"
    std::optional<std::string> capsula;  // library capsule image file name
    std::optional<std::string> heroe;    // library hero image file name
};

using TablaApps = std::unordered_map<std::uint32_t, AppSteam>;

// The whole file's bytes. Nothing when they are not a complete app cache (too short, a string
// table that cannot be read, entries that do not end with app id 0); a damaged app is left out.
std::optional<TablaApps> leer_appinfo(std::string_view datos);

}  // namespace tiendas
