#include "bench/lab.hpp"

#include <immintrin.h>

namespace bench::lab {

const Nucleos& nucleos_de(std::string_view nivel) {
    if (nivel == "avx512") return kNucleosAvx512;
    if (nivel == "avx2") return kNucleosAvx2;
    return kNucleosSse2;
}

Kernel flops(std::string_view nivel) { return nucleos_de(nivel).flops(); }

namespace {
struct Flops {
    std::string nivel;
    std::shared_ptr<plataforma::Procesador> procesador = plataforma::procesador();
    std::uint64_t referencia() { return flops(nivel).huella; }
    std::pair<double, std::uint64_t> unidad() {
        const Kernel k = flops(nivel);
        return {static_cast<double>(k.flops) / 1e9, procesador->resultado(k.huella)};
    }
};
}  // namespace

Medida medir_simd(std::size_t hilos, double segundos, const Accion& accion, const std::atomic<bool>& cancelado) {
    const std::string nivel = mejor_simd();
    return medir_trabajo(hilos, segundos, cancelado, accion, [&](std::size_t) { return Flops{nivel}; });
}

void rebotar(std::atomic<std::uint64_t>& contador, const std::atomic<bool>& parar) {
    std::uint64_t esperado = 1;
    while (true) {
        if (contador.load(std::memory_order_acquire) == esperado) {
            contador.store(esperado + 1, std::memory_order_release);
            esperado += 2;
        } else if (parar.load(std::memory_order_relaxed)) {
            return;
        } else {
            _mm_pause();
        }
    }
}

}  // namespace bench::lab
