#pragma once
// Whether work grows in proportion to its input: the processor time the calling thread spends on
// an input of size 8n over the time it spends on one of size n. Processor time of this thread
// does not count the time other processes take the processor away, so a busy machine does not
// make a linear step look worse than it is; each size also runs a few times and keeps its best.
// A linear step gives about 8 and a quadratic one about 64; callers assert a bound between.
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace apoyo {

inline double segundos_de_este_hilo() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// `preparar(m)` builds the input of size m (not measured); `medir(entrada)` is the measured
// work, run on the calling thread.
template <class Preparar, class Medir>
double razon_ocho_veces(std::size_t n, Preparar preparar, Medir medir, int vueltas = 3) {
    auto mejor = [&](std::size_t m) {
        auto entrada = preparar(m);
        double minimo = std::numeric_limits<double>::max();
        for (int i = 0; i < vueltas; ++i) {
            const double t0 = segundos_de_este_hilo();
            medir(entrada);
            minimo = std::min(minimo, segundos_de_este_hilo() - t0);
        }
        return minimo;
    };
    const double corto = mejor(n);
    return mejor(8 * n) / std::max(corto, 1e-9);
}

// The bound the growth tests assert: well above the 8 of a linear step, well below the 64 of a
// quadratic one.
inline constexpr double kRazonLineal = 20.0;

}  // namespace apoyo
