#include "nucleo/caja_negra.hpp"

#include <array>
#include <atomic>
#include <cstring>

namespace nucleo::caja_negra {

namespace {

constexpr std::size_t kMaxPantalla = 47;

std::atomic<const char*> ultimo_comando{nullptr};

// A writer makes the number odd, writes, makes it even again; a reader that sees it odd, or
// changed across its copy, has read nothing. Writers take turns through the flag.
std::atomic<unsigned> version_pantalla{0};
std::atomic_flag escribiendo = ATOMIC_FLAG_INIT;
std::array<std::atomic<char>, kMaxPantalla> texto_pantalla{};
std::atomic<std::size_t> largo_pantalla{0};

bool permitido(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

}  // namespace

void comando(const char* nombre) { ultimo_comando.store(nombre, std::memory_order_release); }

void pantalla(std::string_view nombre) {
    while (escribiendo.test_and_set(std::memory_order_acquire)) {
    }
    version_pantalla.fetch_add(1, std::memory_order_acq_rel);
    std::size_t n = 0;
    for (char c : nombre) {
        if (n == kMaxPantalla) break;
        texto_pantalla[n++].store(permitido(c) ? c : '_', std::memory_order_relaxed);
    }
    largo_pantalla.store(n, std::memory_order_relaxed);
    version_pantalla.fetch_add(1, std::memory_order_release);
    escribiendo.clear(std::memory_order_release);
}

std::size_t leer_comando(char* destino, std::size_t n) {
    const char* c = ultimo_comando.load(std::memory_order_acquire);
    if (!c) return 0;
    std::size_t i = 0;
    for (; i < n && c[i]; ++i) destino[i] = c[i];
    return i;
}

std::size_t leer_pantalla(char* destino, std::size_t n) {
    const unsigned antes = version_pantalla.load(std::memory_order_acquire);
    if (antes % 2 != 0) return 0;
    std::size_t largo = largo_pantalla.load(std::memory_order_relaxed);
    if (largo > n) largo = n;
    for (std::size_t i = 0; i < largo; ++i) destino[i] = texto_pantalla[i].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    return version_pantalla.load(std::memory_order_relaxed) == antes ? largo : 0;
}

}  // namespace nucleo::caja_negra
