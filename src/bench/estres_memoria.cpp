#include "bench/estres_memoria.hpp"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <limits>
#include <numeric>
#include <optional>

#include "bench/comun.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/variantes.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/paginas.hpp"
#include "plataforma/procesador.hpp"

namespace bench::estres {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMinimoPalabras = 4194304;  // 32 MiB: a failure below this ends the worker
constexpr std::uint64_t kMib = 1 << 20;

std::uint64_t mezclar(std::uint64_t x) { return splitmix64(x); }

bool parado(const std::atomic<bool>& parar) { return parar.load(std::memory_order_relaxed); }

// Block by block, each block's words [b, fin) written by `llenar`, stopping at the next block
// when asked. The writers use streaming stores: the words go to the chips without first reading
// every line into the caches, and the read-back that follows finds them there, not in a cache.
template <class Llenar>
[[gnu::always_inline]] inline bool escribir_bloques(std::span<std::uint64_t> m, const std::atomic<bool>& parar, Llenar llenar) {
    for (std::size_t b = 0; b < m.size(); b += kPalabrasBloque) {
        if (parado(parar)) return false;
        llenar(b, std::min(m.size(), b + kPalabrasBloque));
        _mm_sfence();
    }
    return true;
}

// Block by block, `contar` answering how many words of [b, fin) are wrong.
template <class Contar>
[[gnu::always_inline]] inline bool verificar_bloques(std::span<std::uint64_t> m, const std::atomic<bool>& parar,
                                                     ContadoresMemoria& c, Contar contar) {
    plataforma::procesador()->antes_de_releer(m);
    for (std::size_t b = 0; b < m.size(); b += kPalabrasBloque) {
        if (parado(parar)) return false;
        if (const std::uint64_t mal = contar(b, std::min(m.size(), b + kPalabrasBloque)))
            c.errores.fetch_add(mal, std::memory_order_relaxed);
        c.bloques.fetch_add(1, std::memory_order_relaxed);
    }
    return true;
}

void guardar_palabra(std::uint64_t* p, std::uint64_t v) { _mm_stream_si64(reinterpret_cast<long long*>(p), static_cast<long long>(v)); }

// Words desde[0, n) streamed to p, whole 64-byte lines at a time from the first line boundary on:
// one word per store kept the writes at a third of the reads' speed.
[[gnu::always_inline]] inline void guardar_tramo(std::uint64_t* p, const std::uint64_t* desde, std::size_t n) {
    std::size_t k = 0;
    for (; k < n && (reinterpret_cast<std::uintptr_t>(p + k) & 63) != 0; ++k) guardar_palabra(p + k, desde[k]);
    for (; k + 8 <= n; k += 8) {
        for (std::size_t j = 0; j < 8; j += 2)
            _mm_stream_si128(reinterpret_cast<__m128i*>(p + k + j), _mm_loadu_si128(reinterpret_cast<const __m128i*>(desde + k + j)));
    }
    for (; k < n; ++k) guardar_palabra(p + k, desde[k]);
}

// Writes f(i) into every word. Inlined into each caller, so that the value rule is built for the
// caller's vector level: the values are made in vectors into a few KiB that stay in the cache.
template <class F>
[[gnu::always_inline]] inline bool escribir(std::span<std::uint64_t> m, const std::atomic<bool>& parar, F f) {
    return escribir_bloques(m, parar, [&](std::size_t b, std::size_t fin) __attribute__((always_inline)) {
        constexpr std::size_t kTanda = 512;
        alignas(64) std::uint64_t tanda[kTanda];
        for (std::size_t i = b; i < fin; i += kTanda) {
            const std::size_t n = std::min(kTanda, fin - i);
            for (std::size_t k = 0; k < n; ++k) tanda[k] = f(i + k);
            guardar_tramo(m.data() + i, tanda, n);
        }
    });
}

// Reads every word back against f(i).
template <class F>
[[gnu::always_inline]] inline bool verificar(std::span<std::uint64_t> m, const std::atomic<bool>& parar, ContadoresMemoria& c, F f) {
    return verificar_bloques(m, parar, c, [&](std::size_t b, std::size_t fin) __attribute__((always_inline)) {
        std::uint64_t mal = 0;
        for (std::size_t i = b; i < fin; ++i) mal += m[i] != f(i);
        return mal;
    });
}

// Each sweep's value rule written and read back in functions of its own, so that each is built for
// every vector level: the memory is only tested as fast as the values can be made.
KESTRUN_VARIANTES bool escribir_igual(std::span<std::uint64_t> m, const std::atomic<bool>& parar, std::uint64_t v) {
    return escribir(m, parar, [v](std::size_t) { return v; });
}
KESTRUN_VARIANTES bool verificar_igual(std::span<std::uint64_t> m, const std::atomic<bool>& parar, ContadoresMemoria& c,
                                       std::uint64_t v) {
    return verificar(m, parar, c, [v](std::size_t) { return v; });
}
KESTRUN_VARIANTES bool escribir_direccion(std::span<std::uint64_t> m, const std::atomic<bool>& parar, std::uint64_t s) {
    return escribir(m, parar, [s](std::size_t i) { return s ^ i; });
}
KESTRUN_VARIANTES bool verificar_direccion(std::span<std::uint64_t> m, const std::atomic<bool>& parar, ContadoresMemoria& c,
                                           std::uint64_t s) {
    return verificar(m, parar, c, [s](std::size_t i) { return s ^ i; });
}
KESTRUN_VARIANTES bool verificar_dispersos(std::span<std::uint64_t> m, const std::atomic<bool>& parar, ContadoresMemoria& c,
                                           std::uint64_t s) {
    return verificar(m, parar, c, [s](std::size_t i) { return mezclar(s ^ i); });
}
KESTRUN_VARIANTES bool escribir_azar_vec(std::span<std::uint64_t> m, const std::atomic<bool>& parar, std::uint64_t s) {
    return escribir(m, parar, [s](std::size_t i) { return mezclar(s + i); });
}
KESTRUN_VARIANTES bool verificar_azar_vec(std::span<std::uint64_t> m, const std::atomic<bool>& parar, ContadoresMemoria& c,
                                          std::uint64_t s) {
    return verificar(m, parar, c, [s](std::size_t i) { return mezclar(s + i); });
}

// The random values are the one rule whose making costs more than moving them: with 64-bit
// multiplies in vectors (AVX-512DQ), eight at a time, written with vector streaming stores.
#define KESTRUN_512DQ [[gnu::target("avx512f,avx512dq")]]

KESTRUN_512DQ inline __m512i azar_8(std::uint64_t s, std::size_t i) {
    __m512i z = _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(s + i + kOro)), _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7));
    z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 30)), _mm512_set1_epi64(static_cast<long long>(0xBF58476D1CE4E5B9ull)));
    z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 27)), _mm512_set1_epi64(static_cast<long long>(0x94D049BB133111EBull)));
    return _mm512_xor_si512(z, _mm512_srli_epi64(z, 31));
}

// Words [b, fin): one by one up to a 64-byte boundary and after the last whole vector.
KESTRUN_512DQ void azar_tramo_512(std::uint64_t* m, std::size_t b, std::size_t fin, std::uint64_t s) {
    std::size_t i = b;
    for (; i < fin && (reinterpret_cast<std::uintptr_t>(m + i) & 63) != 0; ++i) guardar_palabra(m + i, mezclar(s + i));
    for (; i + 8 <= fin; i += 8) _mm512_stream_si512(reinterpret_cast<__m512i*>(m + i), azar_8(s, i));
    for (; i < fin; ++i) guardar_palabra(m + i, mezclar(s + i));
}

KESTRUN_512DQ std::uint64_t azar_malos_512(const std::uint64_t* m, std::size_t b, std::size_t fin, std::uint64_t s) {
    std::uint64_t mal = 0;
    std::size_t i = b;
    for (; i + 8 <= fin; i += 8)
        mal += static_cast<std::uint64_t>(
            std::popcount(static_cast<unsigned>(_mm512_cmpneq_epi64_mask(_mm512_loadu_si512(m + i), azar_8(s, i)))));
    for (; i < fin; ++i) mal += m[i] != mezclar(s + i);
    return mal;
}

bool con_512dq() {
    static const bool si = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return si;
}

bool escribir_azar(std::span<std::uint64_t> m, const std::atomic<bool>& parar, std::uint64_t s) {
    if (!con_512dq()) return escribir_azar_vec(m, parar, s);
    return escribir_bloques(m, parar, [&](std::size_t b, std::size_t fin) { azar_tramo_512(m.data(), b, fin, s); });
}
bool verificar_azar(std::span<std::uint64_t> m, const std::atomic<bool>& parar, ContadoresMemoria& c, std::uint64_t s) {
    if (!con_512dq()) return verificar_azar_vec(m, parar, c, s);
    return verificar_bloques(m, parar, c, [&](std::size_t b, std::size_t fin) { return azar_malos_512(m.data(), b, fin, s); });
}

// Upward or downward, block by block: each word must hold `antes`; it is left holding `despues`.
bool invertir(std::span<std::uint64_t> m, const std::atomic<bool>& parar, ContadoresMemoria& c, std::uint64_t antes,
              std::uint64_t despues, bool subiendo) {
    plataforma::procesador()->antes_de_releer(m);
    const std::size_t bloques = (m.size() + kPalabrasBloque - 1) / kPalabrasBloque;
    for (std::size_t k = 0; k < bloques; ++k) {
        if (parado(parar)) return false;
        const std::size_t b = (subiendo ? k : bloques - 1 - k) * kPalabrasBloque;
        const std::size_t fin = std::min(m.size(), b + kPalabrasBloque);
        std::uint64_t mal = 0;
        if (subiendo) {
            for (std::size_t i = b; i < fin; ++i) {
                mal += m[i] != antes;
                m[i] = despues;
            }
        } else {
            for (std::size_t i = fin; i-- > b;) {
                mal += m[i] != antes;
                m[i] = despues;
            }
        }
        if (mal) c.errores.fetch_add(mal, std::memory_order_relaxed);
        c.bloques.fetch_add(1, std::memory_order_relaxed);
    }
    return true;
}

// 120 s in 200 ms steps; false as soon as the stop flag is seen.
bool esperar_retencion(const std::atomic<bool>& parar) {
    for (int paso = 0; paso < 600; ++paso) {
        if (parado(parar)) return false;
        nucleo::reloj::dormir(200ms);
    }
    return !parado(parar);
}

std::uint64_t zancada(std::uint64_t w) {
    std::uint64_t d = (kOro % w) | 1;
    while (std::gcd(d, w) != 1) d += 2;
    return d;
}

bool martillear(std::span<std::uint64_t> m, std::uint64_t s, const std::atomic<bool>& parar) {
    const std::uint64_t w = m.size();
    for (std::uint64_t k = 0; k < 64; ++k) {
        const std::uint64_t c = mezclar(s ^ k) % (w - 2048);
        volatile std::uint64_t* a = m.data() + c;
        volatile std::uint64_t* b = m.data() + c + 2048;  // 16 KiB further on
        for (int vez = 0; vez < 200000; ++vez) {
            if (parado(parar)) return false;
            (void)*a;
            (void)*b;
            _mm_clflush(const_cast<const std::uint64_t*>(a));
            _mm_clflush(const_cast<const std::uint64_t*>(b));
        }
    }
    return true;
}

// The memory this worker may take now: the request halved while it fails or exceeds what is
// available less the margin, giving up when a failed size was below 32 MiB.
std::optional<plataforma::paginas::Region> reservar(std::uint64_t palabras) {
    // Linux grants more than it has and kills the process when the zero fill touches it, so the
    // request is first held to what is available now.
    std::optional<std::uint64_t> cabe;
    if (auto libre = plataforma::equipo()->memoria_libre())
        cabe = *libre > kMargenMib * kMib ? (*libre - kMargenMib * kMib) / 8 : 0;
    while (palabras > 0) {
        if ((!cabe || palabras <= *cabe) && palabras <= std::numeric_limits<std::size_t>::max() / 8) {
            // On large pages where the system gives them: on small ones every sweep spends part of
            // its time walking the page tables.
            plataforma::paginas::Region r(static_cast<std::size_t>(palabras) * 8);
            if (!r.palabras().empty()) {
                const auto p = r.palabras();
                std::fill(p.begin(), p.end(), 0);  // the zero fill puts it all in use
                return r;
            }
        }
        if (palabras < kMinimoPalabras) return std::nullopt;
        palabras /= 2;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> lista_de_patrones(const std::vector<std::string>& pedidos) {
    std::vector<std::string> r;
    for (const char* p : kPatrones)
        if (std::find(pedidos.begin(), pedidos.end(), p) != pedidos.end()) r.push_back(p);
    if (r.empty())
        for (const char* p : kPatrones)
            if (std::string_view(p) != "desvanecimiento") r.push_back(p);
    return r;
}

std::uint64_t palabras_por_hilo(std::uint64_t mib, std::size_t hilos) {
    return std::max<std::uint64_t>(mib / std::max<std::size_t>(hilos, 1), 16) * kPalabrasBloque;
}

bool turno(std::span<std::uint64_t> mem, const std::vector<std::string>& patrones, std::uint64_t m, std::size_t indice,
           const std::atomic<bool>& parar, ContadoresMemoria& c) {
    if (patrones.empty() || mem.empty()) return !parado(parar);
    const std::string& p = patrones[m % patrones.size()];
    const std::uint64_t t = m / patrones.size();
    const std::uint64_t s = mezclar(m ^ (indice + 0xE57E5000ull));
    const std::uint64_t w = mem.size();

    if (p == "fijos") {
        constexpr std::uint64_t kValores[] = {0, ~0ull, 0x5555555555555555ull, 0xAAAAAAAAAAAAAAAAull};
        const std::uint64_t v = kValores[t % 4];
        return escribir_igual(mem, parar, v) && verificar_igual(mem, parar, c, v);
    }
    if (p == "bit") {
        const std::uint64_t v = 1ull << (t % 64);
        return escribir_igual(mem, parar, v) && verificar_igual(mem, parar, c, v);
    }
    if (p == "direccion") return escribir_direccion(mem, parar, s) && verificar_direccion(mem, parar, c, s);
    if (p == "inversiones") {
        return escribir_igual(mem, parar, s) && invertir(mem, parar, c, s, ~s, true) && invertir(mem, parar, c, ~s, s, false) &&
               verificar_igual(mem, parar, c, s);
    }
    if (p == "copia") {
        const std::size_t h = w / 2;
        auto primera = mem.subspan(0, h), segunda = mem.subspan(h, h);
        if (!escribir_azar(primera, parar, s)) return false;
        const bool copiada = escribir_bloques(segunda, parar, [&](std::size_t b, std::size_t fin) {
            guardar_tramo(segunda.data() + b, primera.data() + b, fin - b);
        });
        return copiada && verificar_azar(segunda, parar, c, s) && verificar_azar(primera, parar, c, s);
    }
    if (p == "saltos") {
        // e = i * d modulo w, stepped: a 128-bit division per word made this pass the slowest.
        // Every write lands on a line of its own, so the line a few writes ahead is asked for
        // meanwhile: one miss at a time kept the bus mostly idle.
        const std::uint64_t d = zancada(w) % w;
        constexpr std::uint64_t kAdelanto = 16;
        const std::uint64_t salto = static_cast<std::uint64_t>(static_cast<unsigned __int128>(kAdelanto) * d % w);
        std::uint64_t e = 0, delante = salto;
        for (std::uint64_t i = 0; i < w; ++i) {
            if (i % kPalabrasBloque == 0 && parado(parar)) return false;
            __builtin_prefetch(mem.data() + delante, 1);
            mem[e] = mezclar(s ^ e);
            e += d;
            if (e >= w) e -= w;
            delante += d;
            if (delante >= w) delante -= w;
        }
        return verificar_dispersos(mem, parar, c, s);
    }
    if (p == "martilleo") {
        const std::uint64_t v = s & 1 ? 0xAAAAAAAAAAAAAAAAull : 0x5555555555555555ull;
        if (!escribir_igual(mem, parar, v)) return false;
        if (w >= 4097 && !martillear(mem, s, parar)) return false;
        return verificar_igual(mem, parar, c, v);
    }
    if (p == "desvanecimiento") {
        const std::uint64_t q = mezclar(s);
        return escribir_direccion(mem, parar, q) && esperar_retencion(parar) && verificar_direccion(mem, parar, c, q) &&
               escribir_direccion(mem, parar, ~q) && esperar_retencion(parar) && verificar_direccion(mem, parar, c, ~q);
    }
    // "azar", and any name it does not know.
    return escribir_azar(mem, parar, s) && verificar_azar(mem, parar, c, s);
}

void hilo_memoria(ContadoresMemoria& contadores, const std::atomic<bool>& parar, const std::vector<std::string>& patrones,
                  std::uint64_t palabras, std::size_t indice) {
    auto memoria = reservar(palabras);
    if (!memoria) return;
    const auto palabras_hilo = memoria->palabras();
    contadores.mib.fetch_add(palabras_hilo.size() / kPalabrasBloque, std::memory_order_relaxed);
    for (std::uint64_t m = 0; !parado(parar); ++m) turno(palabras_hilo, patrones, m, indice, parar, contadores);
}

void memoria(const AjustesMemoria& ajustes, const std::atomic<bool>& parar, ContadoresMemoria& contadores) {
    const auto patrones = lista_de_patrones(ajustes.patrones);
    const std::size_t n = std::max<std::size_t>(ajustes.hilos, 1);
    const std::uint64_t palabras = palabras_por_hilo(ajustes.mib, n);
    en_hilos(n, [&](std::size_t indice) {
        bajar_prioridad();
        hilo_memoria(contadores, parar, patrones, palabras, indice);
    });
}

}  // namespace bench::estres
