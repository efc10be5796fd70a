#pragma once
// A core's effective clock, from a chain of dependent additions that costs one cycle each.
#include <chrono>
#include <cstdint>

#include "bench/comun.hpp"

namespace bench::reloj {

struct Lectura {
    bool valida = false;
    double mhz = 0;
};

// n iterations of ten dependent additions; the elapsed time.
std::chrono::nanoseconds vueltas(std::uint64_t n);

// Iterations for one run of about 2 ms after a 200000-iteration run took that many seconds.
std::uint64_t iteraciones(double segundos_calibrado);
// How long a reading measures: below 5 ms it measures 4.
std::chrono::milliseconds tiempo_de_medida(std::uint32_t ms);
// The reading from the shortest run of n iterations (seconds; the largest float when none ran).
Lectura lectura(std::uint64_t n, double mejor);
bool mhz_valido(double mhz);

// The calling thread's core.
Lectura frecuencia(std::uint32_t ms);
// On one new thread that first runs the start action: (true, MHz) or (false, 0).
Lectura medir(std::uint32_t ms, const Accion& accion);

}  // namespace bench::reloj
