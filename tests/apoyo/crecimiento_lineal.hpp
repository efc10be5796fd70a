#pragma once
// The growth tests of readers and merges: eight times the input may cost at most sixteen times
// the processor time of the calling thread, twice the eight of a linear step. A step that searches
// what it has already seen costs about sixty-four times, every time; a linear one passes eight
// when the longer input leaves the caches the shorter fits in, more so while other work shares
// them, so the ratio is measured up to three times and the smallest counts.
#include <algorithm>
#include <cstddef>
#include <limits>

#include "apoyo/crecimiento.hpp"

namespace apoyo {

inline constexpr double kRazonOchoVeces = 16.0;

template <class Preparar, class Medir>
double razon_lineal(std::size_t n, Preparar preparar, Medir medir) {
    double menor = std::numeric_limits<double>::max();
    for (int i = 0; i < 3 && menor >= kRazonOchoVeces; ++i) menor = std::min(menor, razon_ocho_veces(n, preparar, medir, 5));
    return menor;
}

}  // namespace apoyo
