/*
 * Turns Steam's popular tag names into the page's genre list: the names come from the state's
 * memory or from the store, are parsed tolerantly, and are then joined to the fixed genre table by
 * tag id.
 */
#include "shopvyr/generos.hpp"

#include <chrono>

#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "shopvyr/peticiones.hpp"

namespace shopvyr {

const GeneroTienda* genero_de_steam(std::uint32_t tag) {
    for (const auto& g : kGeneros)
        if (g.steam == tag) return &g;
    return nullptr;
}

std::map<std::uint32_t, std::string> etiquetas_steam(Estado& e) {
    const auto idioma = idioma_steam();
    if (auto guardadas = e.etiquetas(idioma)) return std::move(*guardadas);
    auto r = pedir(peticion(base_tienda_steam() + "/tagdata/populartags/" + idioma, {}, std::chrono::seconds{15}));
    if (!r) {
        nucleo::diag("shopvyr", "etiquetas de Steam: {}", r.mensaje());
        return {};
    }
    auto nombres = leer_etiquetas_steam(r->cuerpo);
    // An answer with no usable pair is not stored, so the next call asks the store again instead
    // of keeping this language without names.
    if (!nombres.empty()) e.guardar_etiquetas(idioma, nombres);
    return nombres;
}

std::map<std::uint32_t, std::string> leer_etiquetas_steam(std::string_view cuerpo) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j || !j->is_array()) return {};
    std::map<std::uint32_t, std::string> nombres;
    for (const auto& etiqueta : *j) {
        if (!etiqueta.is_object()) continue;
        auto id = etiqueta.find("tagid");
        auto nombre = etiqueta.find("name");
        if (id == etiqueta.end() || !id->is_number_integer() || nombre == etiqueta.end() || !nombre->is_string()) continue;
        // Only the low 32 bits name a tag.
        const auto bits = id->is_number_unsigned() ? id->get<std::uint64_t>() : static_cast<std::uint64_t>(id->get<std::int64_t>());
        // An id outside 32 bits wraps instead of being refused: 4294967315 becomes 19. When two
        // entries end up with the same id, the later name replaces the earlier one.
        nombres[static_cast<std::uint32_t>(bits)] = nombre->get<std::string>();
    }
    return nombres;
}

Json lista_generos(const std::map<std::uint32_t, std::string>& nombres) {
    Json lista = Json::array();
    // Walking the table rather than the map is what fixes the order.
    for (const auto& g : kGeneros)
        if (auto it = nombres.find(g.steam); it != nombres.end()) lista.push_back(Json::array({g.steam, it->second}));
    return lista;
}

}  // namespace shopvyr
