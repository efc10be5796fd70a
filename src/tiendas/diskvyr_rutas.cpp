/*
 * Decides whether a path lies inside one of the given library folders by comparing texts; the disk
 * itself is never consulted. ruta_en_biblioteca refuses ".." first, then brings both sides to one
 * form with normalizar and compares prefixes, stopping at the first folder that matches.
 */
#include "tiendas/diskvyr_rutas.hpp"

#include "nucleo/identidad.hpp"

namespace diskvyr {

namespace {

constexpr std::string_view kComun = "/steamapps/common/";
// Steam keeps these beside the games of a library; no game's folder holds them.
constexpr std::string_view kAparte[] = {"workshop/content/", "shadercache/", "downloading/"};

// Looks at the raw text, so both separators count. Whole pieces are compared: "a/../b" is caught,
// "a..b" is not.
bool tiene_padre(std::string_view ruta) {
    std::size_t i = 0;
    while (i <= ruta.size()) {
        std::size_t fin = ruta.find_first_of("/\\", i);
        if (fin == std::string_view::npos) fin = ruta.size();
        if (ruta.substr(i, fin - i) == "..") return true;
        i = fin + 1;
    }
    return false;
}

// Both texts must come from normalizar: the final "/" keeps "/games/ab/" from matching the folder
// "/games/a/".
bool dentro(std::string_view candidata, std::string_view carpeta) {
    return candidata.substr(0, carpeta.size()) == carpeta;
}

}  // namespace

std::string normalizar(std::string_view ruta, Mayusculas m) {
    return nucleo::identidad::clave_ruta_disco_ascii(ruta, m == Mayusculas::iguales);
}

bool ruta_en_biblioteca(const std::vector<CarpetaBiblioteca>& carpetas, std::string_view ruta,
                        const CarpetaCompleta& completa, Mayusculas m) {
    if (tiene_padre(ruta)) return false;
    const std::string candidata = normalizar(ruta, m);
    for (const auto& c : carpetas) {
        const std::string carpeta = normalizar(c.carpeta, m);
        // Older Windows installs wrote "SteamApps": the library is recognised whatever the case.
        const bool steam = carpeta.size() >= kComun.size() &&
                           normalizar(std::string_view(carpeta).substr(carpeta.size() - kComun.size()),
                                      Mayusculas::iguales) == kComun;
        if (steam) {
            // Cuts "common/" off: "/d/steamapps/common/" becomes "/d/steamapps/", to which
            // "shadercache/" is added.
            const std::string steamapps = carpeta.substr(0, carpeta.size() - std::string_view("common/").size());
            for (std::string_view aparte : kAparte)
                if (dentro(candidata, steamapps + std::string(aparte))) return true;
        }
        // With an empty `completa` no folder counts as a whole.
        if (completa && completa(c.carpeta, c.juegos.size()) && dentro(candidata, carpeta)) return true;
        for (const auto& j : c.juegos)
            if (dentro(candidata, normalizar(j, m))) return true;
    }
    return false;
}

}  // namespace diskvyr
