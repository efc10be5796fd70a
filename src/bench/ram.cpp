/*
 * Measures memory bandwidth and latency. For bandwidth, medir splits one buffer among threads and
 * each repeats read, write or copy passes over its own part. For latency, a chain of indices is
 * laid out as one random cycle over 64-byte lines, and cronometrar times a walk in which each load
 * gives the address of the next. The stop flags are looked at between whole passes or batches, so
 * a stop takes effect when the current one ends.
 */
#include "bench/ram.hpp"

#include <cstring>

namespace bench::ram {

namespace {
constexpr std::size_t kPalabrasMib = 131072;

// The buffer may have changed and the sum is used: an optimised build can neither hoist a read
// pass out of its loop nor drop it.
void leer_de_verdad(std::uint64_t& suma) { asm volatile("" : "+r"(suma) : : "memory"); }
// Loads between two looks at the clock and the stop flag: at 80 ns per load a batch lasts about 21
// ms.
constexpr std::uint64_t kLote = 262144;

// Each load needs the result of the one before, so the processor cannot overlap them and the time
// per load is the latency. The final index is returned so the next batch goes on from there.
std::uint64_t recorrer(const std::uint64_t* cadena, std::uint64_t indice, std::uint64_t cargas) {
    for (std::uint64_t i = 0; i < cargas; ++i) indice = cadena[indice];
    return indice;
}
}  // namespace

// Filling with 1 writes to every page, so the memory is really backed before anything is timed. A
// request for 0 MiB gives 1 MiB.
std::vector<std::uint64_t> reservar_bufer(std::size_t mib) {
    return std::vector<std::uint64_t>(std::max<std::size_t>(mib, 1) * kPalabrasMib, 1);
}

std::vector<std::span<std::uint64_t>> repartir(std::span<std::uint64_t> region, std::size_t hilos) {
    hilos = std::max<std::size_t>(hilos, 1);
    // Parts are whole groups of 8 words, which sumar_bufer needs to read all of them. 100 words
    // for 3 threads give three parts of 32, with the last 4 words unused; 20 words for 4 threads
    // give parts of 8, 8 and 4, so there can be fewer parts than threads.
    const std::size_t parte = std::max<std::size_t>((region.size() / hilos) & ~std::size_t{7}, 8);
    std::vector<std::span<std::uint64_t>> r;
    for (std::size_t desde = 0; desde < region.size() && r.size() < hilos; desde += parte)
        r.push_back(region.subspan(desde, std::min(parte, region.size() - desde)));
    return r;
}

std::uint64_t bytes_por_pasada(Modo modo, std::size_t palabras) {
    // A copy counts the bytes moved once, not as a read plus a write: over 131072 words it is
    // 524288 bytes, against 1048576 for a read.
    return modo == Modo::copiar ? (palabras / 2) * 8 : palabras * 8;
}

// Eight separate sums keep one addition from waiting on the previous one. Words past the last
// whole group of 8 are not read.
std::uint64_t sumar_bufer(std::span<const std::uint64_t> region) {
    std::uint64_t s[8] = {};
    const std::uint64_t* p = region.data();
    const std::size_t grupos = region.size() / 8;
    for (std::size_t g = 0; g < grupos; ++g, p += 8)
        for (int k = 0; k < 8; ++k) s[k] += p[k];
    return s[0] ^ s[1] ^ s[2] ^ s[3] ^ s[4] ^ s[5] ^ s[6] ^ s[7];
}

void llenar_bufer(std::span<std::uint64_t> region, std::uint64_t valor) { std::fill(region.begin(), region.end(), valor); }

namespace {
// The work of one thread in medir. It holds a view of its part, so the region must outlive the
// measurement.
struct Pasadas {
    std::span<std::uint64_t> parte;
    Modo modo;
    std::uint64_t valor = 1;
    std::uint64_t sumidero = 0;  // keeps the read passes from being dropped

    void pasada() {
        switch (modo) {
            case Modo::leer: {
                std::uint64_t s = 0;
                leer_de_verdad(s);
                s += sumar_bufer(parte);
                leer_de_verdad(s);
                sumidero ^= s;
                break;
            }
            case Modo::escribir: llenar_bufer(parte, valor++); break;
            case Modo::copiar: {
                const std::size_t mitad = parte.size() / 2;
                // The halves never overlap, as memcpy requires; with an odd size the last word is
                // left out.
                std::memcpy(parte.data() + mitad, parte.data(), mitad * sizeof(std::uint64_t));
                break;
            }
        }
    }
    // Runs one untimed pass, so the part is already touched when unidad starts counting.
    std::uint64_t referencia() {
        pasada();
        return 0;
    }
    // One timed pass, reported in GB of 10^9 bytes.
    std::pair<double, std::uint64_t> unidad() {
        pasada();
        return {static_cast<double>(bytes_por_pasada(modo, parte.size())) / 1e9, 0};
    }
};
}  // namespace

double medir(std::span<std::uint64_t> region, Modo modo, std::size_t hilos, double segundos, const Accion& accion,
             const std::atomic<bool>& cancelado) {
    const auto partes = repartir(region, hilos);
    if (partes.empty()) return 0;
    // The thread count is that of the parts, which can be lower than `hilos`.
    return medir_trabajo(partes.size(), segundos, cancelado, accion, [&](std::size_t i) {
        Pasadas p{partes[i], modo};
        if (modo == Modo::escribir) p.valor = 1;  // the untimed pass writes 1, the timed ones 2, 3, ...
        return p;
    }).tasa;
}

namespace {

// Never fewer than 2 lines: enlazar counts down from lineas - 1, which would wrap around for 0.
std::size_t lineas_de(std::size_t bytes) { return bytes / 64 >= 3 ? bytes / 64 : 2; }

// Links the lines of `cadena` (8 words each, zeroed) into the walk.
void enlazar(std::span<std::uint64_t> cadena) {
    const std::size_t lineas = cadena.size() / 8;
    std::vector<std::uint64_t> orden(lineas);
    for (std::size_t i = 0; i < lineas; ++i) orden[i] = i;
    // The seed depends on the line count alone, so chains of equal size get the same walk. A
    // xorshift generator stuck at state 0 would give nothing but zeros, hence the fallback to 1.
    std::uint64_t semilla = lineas ^ 0x1A7EC1A5u;
    Xorshift g(semilla ? semilla : 1);
    // Sattolo: the order becomes one single cycle.
    for (std::size_t i = lineas - 1; i >= 1; --i) std::swap(orden[i], orden[(i * g.alto()) >> 32]);
    // Stores word indices, not line numbers: an order of 1, 2, 0 makes the walk 0, 8, 16 and back
    // to 0. Using one word per line makes each step land on a different line.
    for (std::size_t k = 0; k < lineas; ++k) cadena[8 * k] = 8 * orden[k];
}

}  // namespace

std::vector<std::uint64_t> cadena_aleatoria(std::size_t bytes) {
    std::vector<std::uint64_t> cadena(lineas_de(bytes) * 8, 0);
    enlazar(cadena);
    return cadena;
}

Cadena cadena_en_paginas(std::size_t bytes) {
    const std::size_t lineas = lineas_de(bytes);
    Cadena c{plataforma::paginas::Region(lineas * 64)};
    auto palabras = c.region.palabras();
    // The region may hold more than was asked for; just the first lineas * 8 words are linked.
    if (palabras.size() < lineas * 8) throw std::bad_alloc();
    enlazar(palabras.first(lineas * 8));
    c.pagina_kib = c.region.pagina_kib();
    return c;
}

double cronometrar(std::span<const std::uint64_t> cadena, double segundos, const std::atomic<bool>& parar) {
    const auto plazo = duracion(segundos);
    // An untimed batch first, so the clock starts with the walk already under way.
    std::uint64_t indice = recorrer(cadena.data(), 0, kLote);
    std::uint64_t cargas = 0;
    const auto inicio = std::chrono::steady_clock::now();
    auto pasado = std::chrono::steady_clock::duration{};
    while (!parar.load(std::memory_order_relaxed)) {
        indice = recorrer(cadena.data(), indice, kLote);
        cargas += kLote;
        pasado = std::chrono::steady_clock::now() - inicio;
        if (pasado >= plazo) break;
    }
    // Read again so that the time is also right when the loop ended through the stop flag.
    pasado = std::chrono::steady_clock::now() - inicio;
    // Marks the last index as used; otherwise the compiler could drop the whole walk.
    asm volatile("" : : "r"(indice));
    const double ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(pasado).count());
    // 4 batches are 1048576 loads, so 83886080 ns give 80 ns per load. The 1 avoids a division by
    // zero when the stop flag was set before the first batch.
    return ns / static_cast<double>(cargas ? cargas : 1);
}

// Keeps reading the region until either flag is set; nothing is measured or returned.
void leer_en_bucle(const std::atomic<bool>& parar, const std::atomic<bool>& parar_tambien,
                   std::span<const std::uint64_t> region) {
    std::uint64_t sumidero = 0;
    if (parar.load(std::memory_order_relaxed)) return;
    while (!parar_tambien.load(std::memory_order_relaxed)) {
        std::uint64_t s = 0;
        leer_de_verdad(s);
        s += sumar_bufer(region);
        leer_de_verdad(s);
        sumidero ^= s;
        if (parar.load(std::memory_order_relaxed)) break;
    }
    asm volatile("" : : "r"(sumidero));
}

// The pause does not look at `parar`; cronometrar sees the flag after its untimed batch.
double latencia_tras_pausa(std::span<const std::uint64_t> cadena, double segundos, const std::atomic<bool>& parar) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return cronometrar(cadena, segundos, parar);
}

}  // namespace bench::ram
