#pragma once
// The multiply-add kernel of each SIMD level. Each lives in its own source compiled for its
// level, and includes nothing that the linker could share with code built for another.
#include <cstdint>

namespace bench::lab {

struct Kernel {
    std::uint64_t huella = 0;
    std::uint64_t flops = 0;
};

Kernel kernel_sse2();
Kernel kernel_avx2();
Kernel kernel_avx512();

}  // namespace bench::lab
