#pragma once
// The compute programs, compiled to SPIR-V when the program is built and carried inside it: no
// shader file is read at run time.
#include <cstdint>
#include <span>

namespace bench_gpu {
enum class Programa;
std::span<const std::uint32_t> codigo_de(Programa programa);
}  // namespace bench_gpu
