/*
 * Reads the battery levels out of a request target's query. The lookup scans the query piece by
 * piece and the level reader checks the text found, so a missing or malformed level comes back
 * absent without affecting the other one.
 */
#include <algorithm>
#include <charconv>

#include "movil/datos.hpp"

namespace movil {

std::optional<std::string_view> parametro(std::string_view consulta, std::string_view nombre) {
    while (true) {
        auto fin = consulta.find('&');
        std::string_view pieza = consulta.substr(0, fin);
        // A piece with no '=' never matches, so "m&m=80" gives "80" for "m".
        if (auto igual = pieza.find('='); igual != std::string_view::npos && pieza.substr(0, igual) == nombre)
            return pieza.substr(igual + 1);
        if (fin == std::string_view::npos) return std::nullopt;
        consulta.remove_prefix(fin + 1);
    }
}

namespace {

std::optional<Nivel> leer_nivel(std::string_view consulta, std::string_view nivel, std::string_view carga) {
    auto v = parametro(consulta, nivel);
    if (!v) return std::nullopt;
    std::string_view s = *v;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // A lone "+" is empty by now and gives no level; "-5" and "8a" fail the digit test.
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    if (s.size() > 1 && s.front() == '0') return std::nullopt;
    unsigned n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // Digits too large for `unsigned` set `ec`; the cap of 100 also keeps the cast to eight bits
    // exact.
    if (ec != std::errc{} || p != s.data() + s.size() || n > 100) return std::nullopt;
    return Nivel{static_cast<std::uint8_t>(n), parametro(consulta, carga) == std::optional<std::string_view>("1")};
}

}  // namespace

InformeBateria leer_baterias(std::string_view objetivo) {
    auto q = objetivo.find('?');
    std::string_view consulta = q == std::string_view::npos ? std::string_view{} : objetivo.substr(q + 1);
    return {leer_nivel(consulta, "m", "mc"), leer_nivel(consulta, "p", "pc")};
}

}  // namespace movil
