#pragma once
// The compute programs and the benchmark scene's programs, compiled to SPIR-V when the program is
// built and carried inside it: no shader file is read at run time.
#include <cstdint>
#include <span>

namespace bench_gpu {
enum class Programa;
std::span<const std::uint32_t> codigo_de(Programa programa);

// One entry point of the scene: "escena" (shadow, terrain, gems, water, sky, sparks), "post"
// (full-screen passes) and "comprobar" (the integrity check).
enum class Etapa {
    vs_sombra_terreno, vs_sombra_gema, vs_terreno, fs_terreno, vs_gema, fs_gema, vs_agua, fs_agua, vs_cielo,
    fs_cielo, vs_chispa, fs_chispa, vs_pantalla, fs_umbral, fs_reducir, fs_ampliar, fs_ambiente, fs_tono,
    fs_ventana, cs_comprobar,
};
std::span<const std::uint32_t> codigo_de(Etapa etapa);
}  // namespace bench_gpu
