#include "apoyo/bench_forzado.hpp"

#include "bench/estres_memoria.hpp"

#include <atomic>
#include <mutex>
#include <span>

namespace {
std::mutex g_mutex;
std::optional<bench::Cpuid> g_cpuid;
std::atomic<std::uint64_t> g_estropear{0};
std::atomic<std::uint64_t> g_ultimo{0};
std::atomic<std::uint64_t> g_memoria{0};

bool tomar(std::atomic<std::uint64_t>& n) {
    auto v = n.load();
    while (v > 0 && !n.compare_exchange_weak(v, v - 1)) {
    }
    return v > 0;
}
}  // namespace

namespace apoyo::bench_forzado {

void forzar_cpuid(std::optional<bench::Cpuid> c) {
    std::lock_guard l(g_mutex);
    g_cpuid = c;
}

void estropear_unidades(std::uint64_t n) { g_estropear.store(n); }
void estropear_memoria(std::uint64_t n) { g_memoria.store(n); }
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
    return tomar(g_estropear) ? ~r : r;
}

namespace estres {
// A failing module: one bit of one word flips between the write and the read-back.
void antes_de_verificar(std::span<std::uint64_t> memoria) {
    if (!memoria.empty() && tomar(g_memoria)) memoria[memoria.size() / 2] ^= 1;
}
}  // namespace estres
}  // namespace bench
