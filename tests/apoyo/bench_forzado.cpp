#include "apoyo/bench_forzado.hpp"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_mutex;
std::optional<bench::Cpuid> g_cpuid;
std::atomic<std::uint64_t> g_estropear{0};
std::atomic<std::uint64_t> g_ultimo{0};
}  // namespace

namespace apoyo::bench_forzado {

void forzar_cpuid(std::optional<bench::Cpuid> c) {
    std::lock_guard l(g_mutex);
    g_cpuid = c;
}

void estropear_unidades(std::uint64_t n) { g_estropear.store(n); }
std::uint64_t ultimo_resultado() { return g_ultimo.load(); }

}  // namespace apoyo::bench_forzado

// These replace the engines' own (weak) ones in the test programs only.
namespace bench {
namespace lab {
std::optional<Cpuid> cpuid_forzado() {
    std::lock_guard l(g_mutex);
    return g_cpuid;
}
}  // namespace lab

std::uint64_t resultado_de_unidad(std::uint64_t r) {
    g_ultimo.store(r);
    auto n = g_estropear.load();
    while (n > 0 && !g_estropear.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0 ? ~r : r;
}
}  // namespace bench
