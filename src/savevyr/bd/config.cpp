/*
 * Finds the configuration that belongs to save locations. Each location is either recognised as an
 * Unreal "Saved/SaveGames" folder, which yields only the "Config" beside it, or searched downwards
 * to a limited depth. The combined list then loses whatever already lies inside a location.
 * Listings made earlier in the call can replace disk reads, and both sources follow the same rules
 * on letter case and links.
 */
#include "savevyr/bd/config.hpp"

#include <algorithm>
#include <array>

#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/listados.hpp"

namespace savevyr::bd {

namespace {

namespace ar = plataforma::archivos;

constexpr std::array<std::string_view, 6> kCarpetasConfig = {"config", "configs", "settings", "configuration",
                                                             "preferences", "prefs"};

bool es_archivo_config(std::string_view l) { return l.ends_with(".ini") || l.ends_with(".cfg") || l.ends_with(".conf"); }

bool igual(const fs::path& a, const fs::path& b) { return a.lexically_normal() == b.lexically_normal(); }

}  // namespace

// Compares whole components, so "a/bc" is not inside "a/b". Both sides are normalised as text
// only: the disk is not asked, and letter case counts.
bool dentro_o_igual(const fs::path& ruta, const fs::path& base) {
    const fs::path r = ruta.lexically_normal(), b = base.lexically_normal();
    auto i = r.begin();
    for (auto j = b.begin(); j != b.end(); ++j, ++i) {
        // The normal form of "a/b/" ends in an empty component, which "a/b" lacks; without this
        // line the two would not count as equal.
        if (j->empty() && std::next(j) == b.end()) return true;  // a trailing separator
        if (i == r.end() || *i != *j) return false;
    }
    return true;
}

void buscar_archivos_config(const savevyr::Estado& e, const fs::path& carpeta, const std::vector<fs::path>& excluidas,
                            int nivel, std::vector<fs::path>& resultado, const ListadosHechos* hechos) {
    const std::vector<ar::Entrada>* listado = hechos ? hechos->buscar(carpeta) : nullptr;
    // Declared outside the branch because `listado` may point into it for the whole loop.
    nucleo::Resultado<std::vector<ar::Entrada>> propio = std::vector<ar::Entrada>{};
    if (!listado) {
        propio = ar::listar_tipos(carpeta);
        // A folder that cannot be listed ends only its own branch; what was found before stays in
        // `resultado`.
        if (!propio) return;
        listado = &*propio;
    }
    for (const auto& entrada : *listado) {
        const fs::path p = carpeta / entrada.nombre;
        const std::string nombre = nucleo::texto::minusculas(entrada.nombre);
        // Links are not followed: a link to a folder would lead the search anywhere.
        const bool d = entrada.tipo == ar::Tipo::carpeta;
        if (entrada.tipo == ar::Tipo::enlace_carpeta) continue;
        if (std::any_of(excluidas.begin(), excluidas.end(), [&](const fs::path& x) { return dentro_o_igual(p, x); })) continue;
        if (e.excluido(nombre, d)) continue;
        if (std::any_of(resultado.begin(), resultado.end(), [&](const fs::path& x) { return igual(x, p); })) continue;
        if (d) {
            // A matching folder is taken whole and not entered. Others are entered up to the
            // maximum level, so with 3 the start folder and three levels below it are listed.
            // Loose files count only at levels 0 and 1: "x/y/a.ini" is found from "x",
            // "x/y/z/a.ini" is not.
            if (std::find(kCarpetasConfig.begin(), kCarpetasConfig.end(), nombre) != kCarpetasConfig.end())
                resultado.push_back(p);
            else if (nivel != kNivelMaximoConfig)
                buscar_archivos_config(e, p, excluidas, nivel + 1, resultado);
        } else if (nivel <= 1 && es_archivo_config(nombre)) {
            resultado.push_back(p);
        }
    }
}

std::vector<fs::path> archivos_config_de(const savevyr::Estado& e, const fs::path& ubicacion, const ListadosHechos* hechos) {
    // "Saved/SaveGames/" has an empty file name; its parent is the same folder without the
    // separator, which the name tests below need.
    const fs::path u = ubicacion.has_filename() ? ubicacion : ubicacion.parent_path();
    if (nucleo::texto::minusculas(u.filename().string()) == "savegames" && u.has_parent_path() &&
        nucleo::texto::minusculas(u.parent_path().filename().string()) == "saved") {
        // The exact name first, then any case, and a link is not a folder: as the disk lookup.
        if (const auto* saved = hechos ? hechos->buscar(u.parent_path()) : nullptr) {
            const ar::Entrada* c = ar::entrada_sin_mayusculas(*saved, "Config");
            if (c && c->tipo == ar::Tipo::carpeta) return {u.parent_path() / c->nombre};
            return {};
        }
        const fs::path c = ar::buscar_sin_mayusculas(u.parent_path() / "Config");
        if (ar::es_carpeta(c)) return {c};
        return {};
    }
    std::vector<fs::path> r;
    buscar_archivos_config(e, u, {}, 0, r, hechos);
    return r;
}

std::vector<fs::path> configs_de_ubicaciones(const savevyr::Estado& e, const std::vector<fs::path>& ubicaciones,
                                             const ListadosHechos* hechos) {
    // With "Saved/SaveGames" as the only location, "Saved/Config" stays; if "Saved" is a location
    // too, it already covers "Config", which is dropped.
    std::vector<fs::path> r;
    for (const auto& u : ubicaciones)
        for (auto& p : archivos_config_de(e, u, hechos))
            if (std::none_of(ubicaciones.begin(), ubicaciones.end(), [&](const fs::path& x) { return dentro_o_igual(p, x); }))
                r.push_back(std::move(p));
    return r;
}

}  // namespace savevyr::bd
