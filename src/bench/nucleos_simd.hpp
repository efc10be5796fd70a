#pragma once
// The vector kernels of each SIMD level. Each level's set lives in its own source compiled for
// that level from one shared body (nucleos_cuerpo.hpp), and includes nothing that the linker could
// share with code built for another level.
#include <cstddef>
#include <cstdint>

namespace bench::lab {

struct Kernel {
    std::uint64_t huella = 0;
    std::uint64_t flops = 0;
};

// One level's kernels. The stress kernels hand back their accumulator lanes; the caller folds them.
struct Nucleos {
    std::size_t carriles;      // 32-bit lanes of one vector: 4, 8 or 16
    std::size_t carriles_f64;  // 64-bit float lanes of the f64 chains: 1, 4 or 8
    Kernel (*flops)();
    // 8 accumulators of `carriles` lanes each, accumulator by accumulator.
    void (*enteros_vec)(std::uint32_t* carriles);
    // 10 accumulators of `carriles_f64` lanes each.
    void (*flotantes_f64)(double* carriles);
    // 8 accumulators of `carriles` floats each over the whole blocks of the region.
    void (*flops_datos)(const float* region, std::size_t n, float* carriles);
    // C = A times B, n by n, row-major, separate multiply and add.
    void (*multiplicar)(const double* a, const double* b, double* c, std::size_t n);
};

extern const Nucleos kNucleosSse2;
extern const Nucleos kNucleosAvx2;
extern const Nucleos kNucleosAvx512;

}  // namespace bench::lab
