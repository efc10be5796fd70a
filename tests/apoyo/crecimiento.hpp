#pragma once
// Whether work grows in proportion to its input: the processor time the calling thread spends on
// an input of size 16n over the time it spends on one of size n. Processor time of this thread
// does not count the time other processes take the processor away, so a busy machine does not
// make a linear step look worse than it is. What a busy machine still does is interrupt a
// measurement and leave it to refill its caches: so each measurement lasts a few milliseconds
// (the short input is run several times in a row), and each size keeps its best of a few.
// A linear step gives about 16 and a quadratic one about 256; callers assert a bound between. The
// long input may leave the processor's caches where the short one fits (more so while other
// programs crowd them), which costs a linear step up to a few times its 16: hence the wide sizes.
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
double razon_de_crecimiento(std::size_t factor, std::size_t n, Preparar preparar, Medir medir, int vueltas) {
    // The processor time of one run, over `veces` runs in a row.
    auto una = [&](const auto& entrada, int veces) {
        const double t0 = segundos_de_este_hilo();
        for (int i = 0; i < veces; ++i) medir(entrada);
        return (segundos_de_este_hilo() - t0) / veces;
    };
    auto mejor = [&](const auto& entrada, int veces) {
        double minimo = std::numeric_limits<double>::max();
        for (int i = 0; i < vueltas; ++i) minimo = std::min(minimo, una(entrada, veces));
        return minimo;
    };
    // Enough runs of the short input to last a few milliseconds; the long one lasts that long
    // with `factor` times fewer of them, if the work is linear. Inputs are made one after the other: some
    // live in one file.
    constexpr double kTramo = 0.004;
    double corto = 0;
    int veces = 1;
    {
        auto entrada = preparar(n);
        while (veces < 4096 && una(entrada, veces) * veces < kTramo) veces *= 2;
        corto = mejor(entrada, veces);
    }
    auto entrada = preparar(factor * n);
    return mejor(entrada, std::max(1, veces / static_cast<int>(factor))) / std::max(corto, 1e-9);
}

template <class Preparar, class Medir>
double razon_dieciseis_veces(std::size_t n, Preparar preparar, Medir medir, int vueltas = 3) {
    return razon_de_crecimiento(16, n, preparar, medir, vueltas);
}

// The same at 8n: a linear step gives about 8, a quadratic one about 64.
template <class Preparar, class Medir>
double razon_ocho_veces(std::size_t n, Preparar preparar, Medir medir, int vueltas = 3) {
    return razon_de_crecimiento(8, n, preparar, medir, vueltas);
}

// The bound the growth tests assert: four times the 16 of a linear step, a quarter of the 256 of
// a quadratic one.
inline constexpr double kRazonLineal = 64.0;

}  // namespace apoyo
