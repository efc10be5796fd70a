#pragma once
// The growth tests of readers and merges: eight times the input may cost at most sixteen times
// the processor time of the calling thread, twice the eight of a linear step. A step that searches
// what it has already seen costs about sixty-four times, every time; a linear one passes eight
// when the longer input leaves the caches the shorter fits in, more so while other work shares
// them, so the ratio is measured up to five times and the smallest counts.
#include <algorithm>
#include <cstddef>
#include <limits>

#include "apoyo/crecimiento.hpp"

namespace apoyo {

inline constexpr double kRazonOchoVeces = 16.0;
// The tighter bound of the steps made linear from a square: twelve times, still far from
// sixty-four; a linear step on a loaded machine has been seen at ten and a half.
inline constexpr double kRazonOchoVecesEstricta = 12.0;

// Measured again, up to five times, while the ratio is not under `cota`.
template <class Preparar, class Medir>
double razon_lineal(std::size_t n, Preparar preparar, Medir medir, double cota = kRazonOchoVeces) {
    double menor = std::numeric_limits<double>::max();
    for (int i = 0; i < 5 && menor >= cota; ++i) menor = std::min(menor, razon_ocho_veces(n, preparar, medir, 5));
    return menor;
}

}  // namespace apoyo
