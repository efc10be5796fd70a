/*
 * Works out which folders gather the installed games and whether a path lies inside them.
 * carpetas_biblioteca groups the games by the folder above their own, es_biblioteca judges whether
 * such a folder may be treated as a library as a whole, and ruta_en_biblioteca tests a path
 * against both kinds of folder. Comparisons are made on normalised text, not on the disk, which is
 * why ".." is refused before any of them.
 */
#include "tiendas/carpetas.hpp"

#include <algorithm>
#include <array>

#include "nucleo/identidad.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "tiendas/steam.hpp"

namespace tiendas::carpetas {

namespace {

using biblioteca::Tienda;
using nucleo::identidad::clave_ruta_disco;
using nucleo::texto::empieza_por;
using nucleo::texto::termina_en;

constexpr std::array<std::string_view, 7> kSistema = {"program files", "program files (x86)", "windows", "users",
                                                      "programdata", "appdata", "windowsapps"};
// Below Program Files or WindowsApps, only folders with these names can count as a whole library;
// the rest may hold ordinary programs.
constexpr std::array<std::string_view, 6> kEnProgramFiles = {"common", "epic games", "games", "ea games",
                                                             "rockstar games", "xboxgames"};
// With one of these endings a folder can count as a library even with fewer than two games in it.
// They are lower case and end in "/" to fit the normalised form they are compared with.
constexpr std::array<std::string_view, 6> kTerminaciones = {"/steamapps/common/", "/epic games/", "/gog games/",
                                                            "/gog galaxy/games/", "/ubisoft game launcher/games/",
                                                            "/xboxgames/"};

template <std::size_t N>
bool entre(std::string_view x, const std::array<std::string_view, N>& lista) {
    return std::find(lista.begin(), lista.end(), x) != lista.end();
}

std::string nombre_de(const fs::path& p) { return nucleo::utf8::con_sustitucion(p.filename().string()); }

bool es_directorio(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

constexpr std::string_view kComun = "/steamapps/common/";
// Steam keeps these beside the games of a library; no game's folder holds them.
constexpr std::string_view kAparte[] = {"workshop/content/", "shadercache/", "downloading/"};

// Compares whole components, split at either separator: "a/../b" is caught, "a..b" is not.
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

// A plain prefix test, so carpeta must end in "/": otherwise "/j/Doom" would also take in "/j/Doom
// 2/".
bool dentro(std::string_view candidata, std::string_view carpeta) {
    return candidata.substr(0, carpeta.size()) == carpeta;
}

}  // namespace

fs::path sin_final(std::string_view ruta) {
    // With a separator left at the end, filename() would be empty and parent_path() would give the
    // same folder back instead of the one above.
    std::string r(ruta);
    while (r.size() > 1 && (r.back() == '/' || r.back() == '\\')) r.pop_back();
    return fs::path(r);
}

std::optional<fs::path> padre(const fs::path& p) {
    // A root has no folder above it. A bare relative name such as "games" also gives nothing,
    // through the empty parent below.
    if (!p.has_relative_path() && p.has_root_path()) return std::nullopt;
    auto q = p.parent_path();
    if (q.empty() || q == p) return std::nullopt;
    return q;
}

std::optional<std::string> carpeta_del_juego(const biblioteca::Juego& j) {
    if (!j.carpeta || j.carpeta->empty()) return std::nullopt;
    const fs::path p = sin_final(*j.carpeta);
    if (!es_directorio(p)) return std::nullopt;
    // ".../Halo/Content" becomes ".../Halo". The folder above must have a parent of its own, so a
    // "Content" right under a root stays as it is and the root is never returned as a game's
    // folder.
    if (j.tienda == Tienda::xbox && nucleo::texto::iguales_sin_mayusculas_ascii(p.filename().string(), "content")) {
        auto a = padre(p);
        if (a && padre(*a)) return a->string();
    }
    return *j.carpeta;
}

bool carpeta_de_usuario(std::string_view carpeta) {
    auto perfil = plataforma::entorno()->variable("USERPROFILE");
    if (!perfil) return false;
    const std::string forma = clave_ruta_disco(*perfil);
    const fs::path p = sin_final(carpeta);
    if (clave_ruta_disco(p.string()) == forma) return true;
    auto a = padre(p);
    if (!a) return false;
    if (clave_ruta_disco(a->string()) == forma) return true;
    auto b = padre(*a);
    return b && empieza_por(nucleo::texto::minusculas(nombre_de(*a)), "onedrive") && clave_ruta_disco(b->string()) == forma;
}

std::vector<CarpetaJuegos> carpetas_biblioteca(const std::vector<biblioteca::Juego>& juegos) {
    std::vector<const biblioteca::Juego*> instalados;
    for (const auto& j : juegos)
        if (j.instalado) instalados.push_back(&j);
    // A game never played counts as time 0 and so goes last; equal times are settled by id, which
    // keeps the order independent of the input's. The pointers refer to the caller's vector.
    std::stable_sort(instalados.begin(), instalados.end(), [](const biblioteca::Juego* a, const biblioteca::Juego* b) {
        const auto va = a->ultima_vez.value_or(0), vb = b->ultima_vez.value_or(0);
        if (va != vb) return va > vb;
        return a->id < b->id;
    });
    std::vector<CarpetaJuegos> r;
    for (const biblioteca::Juego* j : instalados) {
        auto carpeta = carpeta_del_juego(*j);
        if (!carpeta || carpeta_de_usuario(*carpeta)) continue;
        auto p = padre(sin_final(*carpeta));
        if (!p) continue;
        const std::string forma = clave_ruta_disco(p->string());
        // Folders are matched by their normalised key, while the spelling of the first game seen
        // is the one kept. As the games come sorted, a group's place is that of its most recently
        // played game.
        auto it = std::find_if(r.begin(), r.end(), [&](const CarpetaJuegos& c) { return clave_ruta_disco(c.ruta) == forma; });
        if (it == r.end()) {
            r.push_back({p->string(), {{j->id, *carpeta}}});
            continue;
        }
        // Two library entries may share one folder; only the first, the more recently played, is
        // listed, so the folder is not counted twice.
        const std::string propia = clave_ruta_disco(*carpeta);
        if (std::none_of(it->juegos.begin(), it->juegos.end(),
                         [&](const auto& par) { return clave_ruta_disco(par.second) == propia; }))
            it->juegos.emplace_back(j->id, *carpeta);
    }
    // Steam libraries not yet in the list are added with no games, provided their "common" folder
    // exists, so that what lies in them can still be shown.
    if (auto steam = tiendas::steam::carpeta_steam()) {
        for (const auto& b : tiendas::steam::bibliotecas_steam(*steam)) {
            const fs::path comun = b / "steamapps" / "common";
            const std::string forma = clave_ruta_disco(comun.string());
            if (std::any_of(r.begin(), r.end(), [&](const CarpetaJuegos& c) { return clave_ruta_disco(c.ruta) == forma; }))
                continue;
            if (es_directorio(comun)) r.push_back({comun.string(), {}});
        }
    }
    return r;
}

// A folder passes with two or more games or a known ending, and then only if it is not a root, a
// system folder or one of the user's own.
bool es_biblioteca(std::string_view carpeta, std::size_t juegos) {
    const std::string forma = clave_ruta_disco(carpeta);
    if (juegos < 2 && std::none_of(kTerminaciones.begin(), kTerminaciones.end(),
                                   [&](std::string_view t) { return termina_en(forma, t); }))
        return false;
    const fs::path p = sin_final(carpeta);
    auto a = padre(p);
    const std::string nombre = nucleo::texto::minusculas(nombre_de(p));
    if (!a || nombre.empty() || entre(nombre, kSistema)) return false;
    if (carpeta_de_usuario(carpeta)) return false;
    // Climbs from the folder above up to the root. "C:/Program Files/Epic Games" passes because
    // its name is on the list; "C:/Program Files/Tools" is refused however many games it holds.
    for (std::optional<fs::path> x = a; x; x = padre(*x)) {
        const std::string n = nucleo::texto::minusculas(nombre_de(*x));
        if (n == "program files" || n == "program files (x86)" || n == "windowsapps") return entre(nombre, kEnProgramFiles);
    }
    return true;
}

bool dentro_de_biblioteca(const std::vector<biblioteca::Juego>& juegos, std::string_view ruta) {
    std::vector<CarpetaBiblioteca> carpetas;
    for (auto& c : carpetas_biblioteca(juegos)) {
        CarpetaBiblioteca b{std::move(c.ruta), {}};
        for (auto& par : c.juegos) b.juegos.push_back(std::move(par.second));
        carpetas.push_back(std::move(b));
    }
    return ruta_en_biblioteca(carpetas, ruta, [](std::string_view c, std::size_t n) { return es_biblioteca(c, n); });
}


std::string normalizar(std::string_view ruta, Mayusculas m) {
    return nucleo::identidad::clave_ruta_disco_ascii(ruta, m == Mayusculas::iguales);
}

bool ruta_en_biblioteca(const std::vector<CarpetaBiblioteca>& carpetas, std::string_view ruta,
                        const CarpetaCompleta& completa, Mayusculas m) {
    // The tests below compare text only: "/j/Doom/../../x" begins with "/j/Doom/" and would pass
    // although it leads elsewhere.
    if (tiene_padre(ruta)) return false;
    const std::string candidata = normalizar(ruta, m);
    for (const auto& c : carpetas) {
        const std::string carpeta = normalizar(c.carpeta, m);
        // Older Windows installs wrote "SteamApps": the library is recognised whatever the case.
        const bool steam = carpeta.size() >= kComun.size() &&
                           normalizar(std::string_view(carpeta).substr(carpeta.size() - kComun.size()),
                                      Mayusculas::iguales) == kComun;
        if (steam) {
            // "/d/steamapps/common/" loses "common/" and gives "/d/steamapps/", to which each side
            // folder is joined. The rest of the path keeps the case chosen by m.
            const std::string steamapps = carpeta.substr(0, carpeta.size() - std::string_view("common/").size());
            for (std::string_view aparte : kAparte)
                if (dentro(candidata, steamapps + std::string(aparte))) return true;
        }
        // An empty function is allowed and means that no folder counts as a whole; then only the
        // games' own folders and Steam's side folders are accepted.
        if (completa && completa(c.carpeta, c.juegos.size()) && dentro(candidata, carpeta)) return true;
        for (const auto& j : c.juegos)
            if (dentro(candidata, normalizar(j, m))) return true;
    }
    return false;
}

}  // namespace tiendas::carpetas
