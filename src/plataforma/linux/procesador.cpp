/*
 * Reads what the CPU and the operating system support, with cpuid and xgetbv, once when the
 * processor object is made, and serves that copy from then on. procesador() hands out the shared
 * instance and fijar_procesador replaces it.
 */
#include "plataforma/procesador.hpp"

#include <cpuid.h>

#include <utility>

#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

Cpuid leer_cpuid() {
    Cpuid c;
    unsigned a = 0, b = 0, cx = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &cx, &d)) return c;
    c.fma = cx & bit_FMA;
    const bool osxsave = cx & bit_OSXSAVE;
    c.avx = (cx & bit_AVX) && osxsave;
    // xgetbv is an invalid instruction unless the system has set OSXSAVE, so it runs only behind
    // this test. It returns a 64-bit register in two halves, EDX above EAX.
    if (osxsave) {
        std::uint32_t bajo = 0, alto = 0;
        __asm__ volatile("xgetbv" : "=a"(bajo), "=d"(alto) : "c"(0));
        c.xcr0 = (static_cast<std::uint64_t>(alto) << 32) | bajo;
    }
    if (__get_cpuid_count(7, 0, &a, &b, &cx, &d)) {
        // These are the CPU's bits alone; whether the system saves the wide registers is told by
        // xcr0.
        c.avx2 = b & bit_AVX2;
        c.avx512f = b & bit_AVX512F;
    }
    return c;
}

class ProcesadorSistema final : public Procesador {
public:
    Cpuid banderas() override { return banderas_; }
    std::uint64_t resultado(std::uint64_t r) override { return r; }

private:
    const Cpuid banderas_ = leer_cpuid();  // fixed for the process
};

constinit Instancia<Procesador> instancia_procesador([]() -> std::shared_ptr<Procesador> {
    return std::make_shared<ProcesadorSistema>();
});

}  // namespace

std::shared_ptr<Procesador> procesador() { return instancia_procesador.obtener(); }
void fijar_procesador(std::shared_ptr<Procesador> p) { instancia_procesador.fijar(std::move(p)); }

}  // namespace plataforma
