#include "bench/estres_memoria.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "bench/comun.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/procesador.hpp"

namespace bench::estres {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMinimoPalabras = 4194304;  // 32 MiB: a failure below this ends the worker
constexpr std::uint64_t kMib = 1 << 20;

std::uint64_t mezclar(std::uint64_t x) { return splitmix64(x); }

bool parado(const std::atomic<bool>& parar) { return parar.load(std::memory_order_relaxed); }

// Writes f(i) into every word, block by block.
template <class F>
bool escribir(std::span<std::uint64_t> m, const std::atomic<bool>& parar, F f) {
    for (std::size_t b = 0; b < m.size(); b += kPalabrasBloque) {
        if (parado(parar)) return false;
        const std::size_t fin = std::min(m.size(), b + kPalabrasBloque);
        for (std::size_t i = b; i < fin; ++i) m[i] = f(i);
    }
    return true;
}

// Reads every word back against f(i), counting the wrong ones per block.
template <class F>
bool verificar(std::span<std::uint64_t> m, const std::atomic<bool>& parar, ContadoresMemoria& c, F f) {
    plataforma::procesador()->antes_de_releer(m);
    for (std::size_t b = 0; b < m.size(); b += kPalabrasBloque) {
        if (parado(parar)) return false;
        const std::size_t fin = std::min(m.size(), b + kPalabrasBloque);
        std::uint64_t mal = 0;
        for (std::size_t i = b; i < fin; ++i) mal += m[i] != f(i);
        if (mal) c.errores.fetch_add(mal, std::memory_order_relaxed);
        c.bloques.fetch_add(1, std::memory_order_relaxed);
    }
    return true;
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
std::optional<std::vector<std::uint64_t>> reservar(std::uint64_t palabras) {
    // Linux grants more than it has and kills the process when the zero fill touches it, so the
    // request is first held to what is available now.
    std::optional<std::uint64_t> cabe;
    if (auto libre = plataforma::equipo()->memoria_libre())
        cabe = *libre > kMargenMib * kMib ? (*libre - kMargenMib * kMib) / 8 : 0;
    while (palabras > 0) {
        if (!cabe || palabras <= *cabe) {
            try {
                return std::vector<std::uint64_t>(palabras, 0);  // the zero fill puts it all in use
            } catch (const std::bad_alloc&) {
            } catch (const std::length_error&) {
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
        auto f = [v](std::size_t) { return v; };
        return escribir(mem, parar, f) && verificar(mem, parar, c, f);
    }
    if (p == "bit") {
        const std::uint64_t v = 1ull << (t % 64);
        auto f = [v](std::size_t) { return v; };
        return escribir(mem, parar, f) && verificar(mem, parar, c, f);
    }
    if (p == "direccion") {
        auto f = [s](std::size_t i) { return s ^ i; };
        return escribir(mem, parar, f) && verificar(mem, parar, c, f);
    }
    if (p == "inversiones") {
        auto f = [s](std::size_t) { return s; };
        return escribir(mem, parar, f) && invertir(mem, parar, c, s, ~s, true) && invertir(mem, parar, c, ~s, s, false) &&
               verificar(mem, parar, c, f);
    }
    if (p == "copia") {
        const std::size_t h = w / 2;
        auto f = [s](std::size_t i) { return mezclar(s + i); };
        auto primera = mem.subspan(0, h), segunda = mem.subspan(h, h);
        if (!escribir(primera, parar, f)) return false;
        for (std::size_t b = 0; b < h; b += kPalabrasBloque) {
            if (parado(parar)) return false;
            const std::size_t n = std::min(h - b, kPalabrasBloque);
            std::copy_n(primera.begin() + static_cast<std::ptrdiff_t>(b), n, segunda.begin() + static_cast<std::ptrdiff_t>(b));
        }
        return verificar(segunda, parar, c, f) && verificar(primera, parar, c, f);
    }
    if (p == "saltos") {
        const std::uint64_t d = zancada(w);
        for (std::uint64_t i = 0; i < w; ++i) {
            if (i % kPalabrasBloque == 0 && parado(parar)) return false;
            const auto e = static_cast<std::uint64_t>(static_cast<unsigned __int128>(i) * d % w);
            mem[e] = mezclar(s ^ e);
        }
        return verificar(mem, parar, c, [s](std::size_t i) { return mezclar(s ^ i); });
    }
    if (p == "martilleo") {
        const std::uint64_t v = s & 1 ? 0xAAAAAAAAAAAAAAAAull : 0x5555555555555555ull;
        auto f = [v](std::size_t) { return v; };
        if (!escribir(mem, parar, f)) return false;
        if (w >= 4097 && !martillear(mem, s, parar)) return false;
        return verificar(mem, parar, c, f);
    }
    if (p == "desvanecimiento") {
        const std::uint64_t q = mezclar(s);
        auto f = [q](std::size_t i) { return q ^ i; };
        auto g = [q](std::size_t i) { return ~q ^ i; };
        return escribir(mem, parar, f) && esperar_retencion(parar) && verificar(mem, parar, c, f) &&
               escribir(mem, parar, g) && esperar_retencion(parar) && verificar(mem, parar, c, g);
    }
    // "azar", and any name it does not know.
    auto f = [s](std::size_t i) { return mezclar(s + i); };
    return escribir(mem, parar, f) && verificar(mem, parar, c, f);
}

void hilo_memoria(ContadoresMemoria& contadores, const std::atomic<bool>& parar, const std::vector<std::string>& patrones,
                  std::uint64_t palabras, std::size_t indice) {
    auto memoria = reservar(palabras);
    if (!memoria) return;
    contadores.mib.fetch_add(memoria->size() / kPalabrasBloque, std::memory_order_relaxed);
    for (std::uint64_t m = 0; !parado(parar); ++m) turno(*memoria, patrones, m, indice, parar, contadores);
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
