/*
 * Asks Pango for its font families and returns their names as a sorted list without repeats,
 * skipping names that are null, empty or not valid UTF-8.
 */
#include "hud/fuentes.hpp"

#include <pango/pangocairo.h>

#include <algorithm>

#include "nucleo/utf8.hpp"

namespace hud {

std::vector<std::string> fuentes_instaladas() {
    // A map of its own, not the thread's default: the task threads come and go.
    PangoFontMap* mapa = pango_cairo_font_map_new();
    if (!mapa) return {};
    PangoFontFamily** familias = nullptr;
    int n = 0;
    pango_font_map_list_families(mapa, &familias, &n);
    std::vector<std::string> r;
    r.reserve(static_cast<std::size_t>(std::min<int>(std::max(n, 0), static_cast<int>(kMaxFuentes))));
    for (int i = 0; i < n && r.size() < kMaxFuentes; ++i) {
        const char* nombre = pango_font_family_get_name(familias[i]);
        if (nombre && *nombre && nucleo::utf8::es_valido(nombre)) r.emplace_back(nombre);
    }
    // The caller owns just the array; the families and their names belong to the map, so they are
    // copied before it goes.
    g_free(familias);
    g_object_unref(mapa);
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

}  // namespace hud
