/*
 * Reduces the channel service's answer to tables keyed by title key, then matches candidate titles
 * against them one at a time. contexto_de builds the context of a pass; emparejar_juego reads it
 * and also records in it the keys it has listed, so the order in which candidates are offered
 * decides which of two equal titles is kept. Channel values are stored raw and filtered only when
 * a title is matched.
 */
#include "comunidad/socialvyr.hpp"

#include "comunidad/socialvyr_canales.hpp"
#include "comunidad/socialvyr_juegos.hpp"
#include "emuvyr/nombres.hpp"

namespace socialvyr {

Contexto contexto_de(const Json& respuesta, const std::vector<std::string>& ocultos) {
    Contexto c;
    if (respuesta.is_object()) {
        if (auto it = respuesta.find("juegos"); it != respuesta.end() && it->is_object())
            for (auto j = it->begin(); j != it->end(); ++j) {
                auto clave = emuvyr::nombres::clave_titulo(j.key());
                // Two titles that meet under one key leave the value met last.
                if (!clave.empty()) c.canales[clave] = j.value();
            }
        if (auto it = respuesta.find("ids"); it != respuesta.end() && it->is_object())
            for (auto j = it->begin(); j != it->end(); ++j) {
                if (!j->is_string() || !es_id_numerico(j->get<std::string>())) continue;
                auto clave = emuvyr::nombres::clave_titulo(j.key());
                if (!clave.empty()) c.categorias[clave] = j->get<std::string>();
            }
    }
    for (const auto& t : ocultos) c.ocultos.insert(emuvyr::nombres::clave_titulo(t));
    return c;
}

std::vector<Json> canales_de_titulo(const Json& valor) {
    std::vector<Json> r;
    if (!valor.is_array()) return r;
    for (const auto& e : valor) {
        if (!e.is_object()) continue;
        auto it = e.find("c");
        if (it != e.end() && it->is_string() && id_valido("twitch", it->get<std::string>())) r.push_back(e);
    }
    return r;
}

std::optional<JuegoEmparejado> emparejar_juego(Contexto& c, std::string_view titulo,
                                               const std::optional<std::string>& categoria) {
    const auto clave = emuvyr::nombres::clave_titulo(titulo);
    if (clave.empty() || c.listados.count(clave)) return std::nullopt;
    JuegoEmparejado j;
    if (auto it = c.canales.find(clave); it != c.canales.end()) j.canales = canales_de_titulo(it->second);
    // Leaving before the key is recorded keeps it free, so an entry with its own category can
    // still list a game whose plain title had no channels.
    if (!categoria && j.canales.empty()) return std::nullopt;
    j.titulo = std::string(titulo);
    j.oculto = c.ocultos.count(clave) > 0;
    // Stays true when the service's table supplies the category below: it tells only that the
    // candidate brought none.
    j.sin_id_propio = !categoria;
    if (categoria) j.categoria = categoria;
    else if (auto it = c.categorias.find(clave); it != c.categorias.end()) j.categoria = it->second;
    c.listados.insert(clave);
    return j;
}

}  // namespace socialvyr
