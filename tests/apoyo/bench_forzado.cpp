#include "apoyo/bench_forzado.hpp"

#include <memory>

#include "plataforma/prueba/procesador_falso.hpp"

namespace {

// Stands in for the processor for the whole test program: it answers as the host's until a test
// forces flags or faults.
plataforma::prueba::ProcesadorFalso& falso() {
    static const auto p = [] {
        auto f = std::make_shared<plataforma::prueba::ProcesadorFalso>(plataforma::procesador());
        plataforma::fijar_procesador(f);
        return f;
    }();
    return *p;
}
[[maybe_unused]] const bool g_instalado = (falso(), true);

}  // namespace

namespace apoyo::bench_forzado {

void forzar_cpuid(std::optional<bench::Cpuid> c) { falso().forzar_banderas(c); }
void estropear_unidades(std::uint64_t n) { falso().estropear(n); }
void estropear_memoria(std::uint64_t n) { falso().estropear_memoria(n); }
std::uint64_t ultimo_resultado() { return falso().ultimo(); }

}  // namespace apoyo::bench_forzado
