#pragma once
// Compile-time helpers of the generated command table: the rows are sorted by length, then by
// bytes, so a lookup narrows to one length before it compares any byte.
#include <algorithm>
#include <array>
#include <cstddef>

#include "puente/despachador.hpp"

namespace puente::generado {

constexpr bool antes(const EntradaComando& a, const EntradaComando& b) {
    if (a.nombre.size() != b.nombre.size()) return a.nombre.size() < b.nombre.size();
    return a.nombre < b.nombre;
}

template <std::size_t N>
constexpr std::array<EntradaComando, N> ordenar(const EntradaComando (&filas)[N]) {
    static_assert(N == NUMERO_COMANDOS, "comandos.tsv and NUMERO_COMANDOS disagree");
    std::array<EntradaComando, N> t{};
    for (std::size_t i = 0; i < N; ++i) t[i] = filas[i];
    std::sort(t.begin(), t.end(), antes);
    return t;
}

template <std::size_t N>
constexpr bool sin_repetidos(const std::array<EntradaComando, N>& t) {
    for (std::size_t i = 1; i < N; ++i)
        if (t[i - 1].nombre == t[i].nombre) return false;
    return true;
}

}  // namespace puente::generado
