// The one body of every level's vector kernels. Each level's source defines `Nivel` (its vector
// types and the few operations the kernels need) in its own anonymous namespace and then
// includes this, so the same code is compiled once per level with that level's instructions.
// Everything here has internal linkage: nothing built for one level can stand in for another's.
// No include guard: it is meant to be included once per level source, after `Nivel`.
#include <cstddef>
#include <cstdint>

namespace bench::lab {
namespace {

inline std::uint64_t rotar(std::uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }

// Twelve independent accumulators, x = x * 0.9999 + 0.0001 per lane, 4096 times.
Kernel flops_registros() {
    constexpr int kRegistros = 12;
    constexpr int kCarriles = static_cast<int>(Nivel::kCarriles);
    Nivel::F r[kRegistros];
    for (int k = 0; k < kRegistros; ++k) r[k] = Nivel::f_uno(0.50f + 0.01f * static_cast<float>(k));
    const auto m = Nivel::f_uno(0.9999f);
    const auto a = Nivel::f_uno(0.0001f);
    for (int i = 0; i < 4096; ++i) {
        // Unrolled whole, so the accumulators stay in registers: left as a loop over an array,
        // each step goes through memory and the chain waits on the store.
#pragma GCC unroll 12
        for (int k = 0; k < kRegistros; ++k) r[k] = Nivel::f_madd(r[k], m, a);
    }
    std::uint64_t h = 0;
    for (int k = 0; k < kRegistros; ++k) {
        alignas(64) float carriles[kCarriles];
        Nivel::f_guardar(carriles, r[k]);
        std::uint64_t g = 0;
        for (int l = 0; l < kCarriles; ++l) {
            std::uint32_t bits;
            __builtin_memcpy(&bits, &carriles[l], sizeof bits);
            g = rotar(g, 3) ^ bits;
        }
        h = rotar(h, 5) ^ g;
    }
    return {h, 2ull * 4096 * kRegistros * kCarriles};
}

// Eight accumulators of 32-bit lanes, x = (x * 0x9E3779B1 + 0x7F4A7C15) ^ (x >> 15), 2048 times.
void enteros_vec(std::uint32_t* salida) {
    Nivel::I r[8];
    for (std::uint32_t k = 0; k < 8; ++k) r[k] = Nivel::i_uno(1 + 977 * k);
    const auto m = Nivel::i_uno(0x9E3779B1u);
    const auto a = Nivel::i_uno(0x7F4A7C15u);
    for (int i = 0; i < 2048; ++i) {
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) r[k] = Nivel::i_xor(Nivel::i_add(Nivel::i_mul(r[k], m), a), Nivel::i_srl15(r[k]));
    }
    for (std::size_t k = 0; k < 8; ++k) Nivel::i_guardar(salida + k * Nivel::kCarriles, r[k]);
}

// Ten accumulators of 64-bit float lanes, x = x * 0.9999 + 0.0001, 2048 times.
void flotantes_f64(double* salida) {
    Nivel::D r[10];
    for (int k = 0; k < 10; ++k) r[k] = Nivel::d_uno(0.5 + 0.01 * static_cast<double>(k));
    const auto m = Nivel::d_uno(0.9999);
    const auto a = Nivel::d_uno(0.0001);
    for (int i = 0; i < 2048; ++i) {
#pragma GCC unroll 10
        for (int k = 0; k < 10; ++k) r[k] = Nivel::d_madd(r[k], m, a);
    }
    for (std::size_t k = 0; k < 10; ++k) Nivel::d_guardar(salida + k * Nivel::kCarrilesF64, r[k]);
}

// Eight accumulators over the region's whole blocks: acc = (v * 0.9999 + acc) * 0.9999 + 0.0001.
void flops_datos(const float* region, std::size_t n, float* salida) {
    constexpr std::size_t kBloque = 8 * Nivel::kCarriles;
    Nivel::F acc[8];
    for (auto& x : acc) x = Nivel::f_uno(0.0f);
    const auto m = Nivel::f_uno(0.9999f);
    const auto a = Nivel::f_uno(0.0001f);
    for (std::size_t b = 0; n >= kBloque && b <= n - kBloque; b += kBloque) {
        for (std::size_t r = 0; r < 8; ++r) {
            const auto v = Nivel::f_cargar(region + b + r * Nivel::kCarriles);
            acc[r] = Nivel::f_madd(Nivel::f_madd(v, m, acc[r]), m, a);
        }
    }
    for (std::size_t r = 0; r < 8; ++r) Nivel::f_guardar(salida + r * Nivel::kCarriles, acc[r]);
}

// Scalar loops with a separate multiply and add (these sources are compiled without
// contraction), so every level gives the same bits.
void multiplicar(const double* a, const double* b, double* c, std::size_t n) {
    for (std::size_t i = 0; i < n * n; ++i) c[i] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double* fila_c = c + i * n;
        for (std::size_t k = 0; k < n; ++k) {
            const double x = a[i * n + k];
            const double* fila_b = b + k * n;
            for (std::size_t j = 0; j < n; ++j) fila_c[j] = fila_c[j] + fila_b[j] * x;
        }
    }
}

constexpr Nucleos nucleos_del_nivel() {
    return {Nivel::kCarriles, Nivel::kCarrilesF64, &flops_registros, &enteros_vec, &flotantes_f64, &flops_datos, &multiplicar};
}

}  // namespace
}  // namespace bench::lab
