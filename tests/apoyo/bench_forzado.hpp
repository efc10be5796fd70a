#pragma once
// Test-only stand-ins for the benchmark engines, through a stand-in processor that the whole test
// program uses (plataforma::prueba::ProcesadorFalso): other processor flags than this machine's, and
// timed work units that give a wrong result. Reset each by calling it with nothing / 0.
#include <cstdint>
#include <optional>

#include "bench/comun.hpp"

namespace apoyo::bench_forzado {

void forzar_cpuid(std::optional<bench::Cpuid> c);
// The next n timed units (of any measurement) return a result other than their own.
void estropear_unidades(std::uint64_t n);
// The next n read-back passes of the memory stress find one word changed since it was written.
void estropear_memoria(std::uint64_t n);
// The result of the last timed unit, as the unit gave it.
std::uint64_t ultimo_resultado();

// Sets the flags for the scope and puts the machine's back after.
struct CpuidForzado {
    explicit CpuidForzado(bench::Cpuid c) { forzar_cpuid(c); }
    ~CpuidForzado() { forzar_cpuid(std::nullopt); }
    CpuidForzado(const CpuidForzado&) = delete;
    CpuidForzado& operator=(const CpuidForzado&) = delete;
};

// AVX2 without FMA, with the vector state saved.
inline bench::Cpuid avx2_sin_fma() { return {.avx512f = false, .avx2 = true, .fma = false, .avx = true, .xcr0 = 0xE7}; }
// AVX-512 reported, but the system saves no 512-bit state.
inline bench::Cpuid avx512_sin_estado() { return {.avx512f = true, .avx2 = true, .fma = true, .avx = true, .xcr0 = 0x7}; }

}  // namespace apoyo::bench_forzado
