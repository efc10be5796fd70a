/*
 * Cuts search words, reads price caps and rounds doubles into 64-bit integers for the store
 * searches.
 */
#include "shopvyr/busquedas.hpp"

#include <cmath>

#include "idioma/idioma.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace shopvyr {

std::string texto_busqueda(const Filtros& f) { return nucleo::utf8::primeros(nucleo::texto::recortar(f.texto), 100); }

std::optional<std::uint32_t> tope_precio(std::string_view precio) { return nucleo::texto::leer_u32(precio); }

std::string error_pagina() { return idioma::traducir("No hay tantas páginas de resultados"); }

}  // namespace shopvyr

namespace shopvyr {

std::int64_t redondeo_saturado(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::round(x);
    // As a double this literal is 2^63, one above INT64_MAX, so >= must stop it before a cast with
    // undefined behaviour.
    if (r >= 9223372036854775807.0) return INT64_MAX;
    if (r <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(r);
}

}  // namespace shopvyr
