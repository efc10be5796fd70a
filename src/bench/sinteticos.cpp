/*
 * Runs processor, matrix, big-number and cache loads on data built from fixed seeds and reduces
 * each result to a 64-bit fingerprint. preparar_plan chooses the tests, builds the data they share
 * and runs the loads once to store the reference values. A reference holds only for the same
 * seeds, sizes, pass counts and order of draws, so changing any of these in one place changes the
 * expected value. The kernels that depend on the SIMD level come from lab::nucleos_de.
 */
#include "bench/sinteticos.hpp"

#include <algorithm>
#include <bit>

#include "bench/lab.hpp"
#include "plataforma/equipo.hpp"

namespace bench::estres {

namespace {

// Hashes the exact bit pattern, so results that differ in the last bit, or 0.0 and -0.0, give
// different input to the fingerprint.
template <class T>
std::uint64_t bits(T v) {
    if constexpr (sizeof(T) == 4) return std::bit_cast<std::uint32_t>(v);
    else return std::bit_cast<std::uint64_t>(v);
}

template <class T>
std::uint64_t huella_de(std::span<const T> valores) {
    Huella h;
    for (auto v : valores) h(bits(v));
    return h.h;
}

bool incluye(const std::vector<Prueba>& pruebas, std::initializer_list<std::uint64_t> tipos) {
    return std::any_of(pruebas.begin(), pruebas.end(), [&](const Prueba& p) {
        return std::find(tipos.begin(), tipos.end(), p.tipo) != tipos.end();
    });
}

}  // namespace

Matrices preparar_matrices(std::size_t n) {
    Matrices m;
    m.n = n;
    m.a.resize(n * n);
    m.b.resize(n * n);
    m.c.assign(n * n, 0.0);
    Xorshift g(4519);
    // Scales a draw to thousandths: a draw of 2^31 gives 1000, then 0 after the subtraction, so
    // 0.0. Both matrices take from one generator, so a must be filled before b.
    auto valor = [&] { return static_cast<double>(static_cast<std::int64_t>((2000 * g.alto()) >> 32) - 1000) / 1000.0; };
    for (auto& x : m.a) x = valor();
    for (auto& x : m.b) x = valor();
    return m;
}

std::uint64_t multiplicar_matrices(std::string_view nivel, Matrices& m) {
    if (m.n) lab::nucleos_de(nivel).multiplicar(m.a.data(), m.b.data(), m.c.data(), m.n);
    Huella h;
    // Samples elements 0, 7, 14 and so on: with n = 128 that is 2341 of 16384.
    for (std::size_t i = 0; i < m.c.size(); i += 7) h(bits(m.c[i]));
    return h.h;
}

// Each word depends only on its index, so a longer number starts with the words of a shorter one.
std::vector<std::uint64_t> numero_primos(std::size_t palabras) {
    std::vector<std::uint64_t> n(palabras);
    for (std::size_t i = 0; i < palabras; ++i) n[i] = splitmix64(i ^ 0x9817);
    return n;
}

// Squares the number 16 times in place, lowest word first, modulo 2^(64w) - 1. The input is
// overwritten, so a repeat needs a fresh copy from numero_primos to reach the same fingerprint.
std::uint64_t cuadrados_primos(std::span<std::uint64_t> x) {
    const std::size_t w = x.size();
    std::vector<std::uint64_t> cuadrado(2 * w);
    for (int vuelta = 0; vuelta < 16; ++vuelta) {
        std::fill(cuadrado.begin(), cuadrado.end(), 0);
        for (std::size_t i = 0; i < w; ++i) {
            unsigned __int128 acarreo = 0;
            for (std::size_t j = 0; j < w; ++j) {
                // This cannot overflow: (2^64 - 1)^2 plus two more terms of 2^64 - 1 is exactly
                // 2^128 - 1.
                const unsigned __int128 t =
                    static_cast<unsigned __int128>(x[i]) * x[j] + cuadrado[i + j] + acarreo;
                cuadrado[i + j] = static_cast<std::uint64_t>(t);
                acarreo = t >> 64;
            }
            // No earlier row has reached this word, so the carry is stored rather than added.
            cuadrado[i + w] = static_cast<std::uint64_t>(acarreo);
        }
        // 2^(64w) is 1 modulo 2^(64w) - 1: the upper half folds onto the lower, and a carry out
        // of the top comes back in at the bottom.
        unsigned __int128 acarreo = 0;
        for (std::size_t i = 0; i < w; ++i) {
            const unsigned __int128 t = static_cast<unsigned __int128>(cuadrado[i]) + cuadrado[i + w] + acarreo;
            x[i] = static_cast<std::uint64_t>(t);
            acarreo = t >> 64;
        }
        // The carry is 0 or 1 here and moves up only while a word wraps to 0.
        for (std::size_t i = 0; acarreo && i < w; ++i) {
            x[i] += 1;
            acarreo = x[i] == 0;
        }
        // Squaring leaves 0 and 1 unchanged, so without this step a number that reached either
        // would stay there.
        if (w) x[0] ^= kOro;
    }
    return huella_de<std::uint64_t>(x);
}

// Each small buffer takes 24 KiB (3072 words of 8 bytes) and each large one 512 KiB, so a source
// and destination pair touches 48 KiB or 1 MiB.
Caches preparar_cache() {
    Caches c;
    c.l1_origen.resize(3072);
    c.l1_destino.assign(3072, 0);
    c.l2_origen.resize(65536);
    c.l2_destino.assign(65536, 0);
    for (std::size_t i = 0; i < c.l1_origen.size(); ++i) c.l1_origen[i] = splitmix64(i);
    for (std::size_t i = 0; i < c.l2_origen.size(); ++i) c.l2_origen[i] = splitmix64(i);
    return c;
}

// The destination is fully rewritten on each pass before it is hashed, so its old contents do not
// matter. The pass number enters both the data and the rotation, which keeps equal hashes from
// simply cancelling in the XOR.
std::uint64_t recorrer_cache(std::span<const std::uint64_t> origen, std::span<std::uint64_t> destino,
                             std::uint64_t pasadas) {
    const std::size_t m = std::min(origen.size(), destino.size());
    std::uint64_t r = 0;
    for (std::uint64_t i = 0; i < pasadas; ++i) {
        for (std::size_t j = 0; j < m; ++j) destino[j] = std::rotl(origen[j], 13) ^ (j + i);
        Huella g;
        for (std::size_t j = 0; j < m; j += 3) g(destino[j]);
        r ^= std::rotl(g.h, static_cast<int>(i % 64));
    }
    return r;
}

// Each load needs the index from the previous one, so the steps cannot overlap. Every entry must
// be below the chain's size, as nothing checks it; the one-entry chain {0} stays at 0 and returns
// 0.
std::uint64_t recorrer_cadena(std::span<const std::uint32_t> cadena) {
    std::uint32_t x = 0;
    std::uint64_t h = 0;
    if (cadena.empty()) return 0;
    for (std::uint64_t k = 0; k < kPasosCadena; ++k) {
        x = cadena[x];
        h = x ^ std::rotl(h, 1);
    }
    return h;
}

std::uint64_t enteros_vec(std::string_view nivel) {
    const auto& n = lab::nucleos_de(nivel);
    std::uint32_t carriles[8 * 16];
    n.enteros_vec(carriles);
    // The array has room for 16 lanes, but only the lanes of this level are hashed: with 8 lanes,
    // 64 of the 128 values. The fingerprint therefore belongs to one level.
    return huella_de<std::uint32_t>({carriles, 8 * n.carriles});
}

std::uint64_t flotantes_f64(std::string_view nivel) {
    const auto& n = lab::nucleos_de(nivel);
    double carriles[10 * 8];
    n.flotantes_f64(carriles);
    return huella_de<double>({carriles, 10 * n.carriles_f64});
}

std::uint64_t flops_datos(std::string_view nivel, std::span<const float> region) {
    const auto& n = lab::nucleos_de(nivel);
    float carriles[8 * 16];
    n.flops_datos(region.data(), region.size(), carriles);
    return huella_de<float>({carriles, 8 * n.carriles});
}

// Half the smallest L3 in whole MiB, kept between 1 and 48, or 8 when none is reported. Caches of
// 96 and 32 MiB give 16.
std::uint64_t tamano_cache(const std::vector<plataforma::CacheL3>& caches) {
    if (caches.empty()) return 8;
    const auto menor = std::min_element(caches.begin(), caches.end(), [](const auto& a, const auto& b) {
                           return a.bytes < b.bytes;
                       })->bytes;
    const std::uint64_t mib = menor >> 20;
    if (mib < 2) return 1;
    if (mib >= 96) return 48;
    return mib / 2;
}

std::vector<std::uint32_t> crear_cadena(std::size_t entradas) {
    // Keeps the chain walkable and stops entradas - 1 below from wrapping.
    if (entradas == 0) return {0};
    std::vector<std::uint32_t> orden(entradas);
    for (std::size_t i = 0; i < entradas; ++i) orden[i] = static_cast<std::uint32_t>(i);
    Xorshift g(5059);
    for (std::size_t i = entradas - 1; i >= 1; --i) std::swap(orden[i], orden[(i * g.alto()) >> 32]);
    std::vector<std::uint32_t> cadena(entradas);
    // Linking neighbours of a shuffled order gives a single cycle through all entries: the order
    // 2, 0, 1 sets cadena[2] = 0, cadena[0] = 1 and, on the next line, cadena[1] = 2.
    for (std::size_t k = 0; k + 1 < entradas; ++k) cadena[orden[k]] = orden[k + 1];
    cadena[orden[entradas - 1]] = orden[0];
    return cadena;
}

Plan preparar_plan(const std::vector<std::string>& nombres, bool grande) {
    Plan plan;
    const auto ofrecidos = lab::niveles_simd();
    for (const auto& n : nombres)
        if (auto p = prueba_de_nombre(ofrecidos, n)) plan.pruebas.push_back(*p);
    // Unrecognised names are dropped above; the default loads step in only when no name was
    // recognised.
    if (plan.pruebas.empty())
        for (const char* n : kCargas)
            if (auto p = prueba_de_nombre(ofrecidos, n)) plan.pruebas.push_back(*p);

    for (const auto& n : ofrecidos) plan.niveles.push_back({n, lab::flops(n).huella});
    const std::string& mejor = ofrecidos.front();

    plan.mundo = cpu::crear_mundo(cpu::kTrozosMundo);
    {
        auto datos = cpu::preparar_datos();
        datos.mundo = plan.mundo;
        for (std::uint8_t k = 0; k < 5; ++k) plan.referencias[k] = cpu::ejecutar(k, datos);
    }
    auto& r = plan.referencias;
    // Slots 5 and 7 hold sizes, the matrix side and the number of words, not fingerprints; slots 6
    // and 8 are valid only for work of those sizes.
    r[5] = grande ? 1024 : 128;
    r[7] = grande ? 256 : 32;

    // Type 3 appears in each of these lists, so choosing it alone prepares the data for all of
    // them, though this block also needs grande.
    if (grande && incluye(plan.pruebas, {0, 3})) {
        Flujo f;
        f.datos.resize(kFlotantesFlujo);
        Xorshift g(27213);
        for (auto& x : f.datos)
            x = static_cast<float>(static_cast<double>((1000 * g.alto()) >> 32) / 2000.0 + 0.5);
        for (const auto& n : plan.niveles) {
            // One list per level, in the order of plan.niveles, with one fingerprint per chunk, so
            // a mismatch can be traced to its chunk.
            auto& refs = f.referencias.emplace_back();
            for (std::size_t c = 0; c < kFlotantesFlujo / kFlotantesTrozo; ++c)
                refs.push_back(flops_datos(n.nombre, std::span<const float>(f.datos).subspan(c * kFlotantesTrozo, kFlotantesTrozo)));
        }
        plan.flujo = std::move(f);
    }
    if (incluye(plan.pruebas, {1, 3})) {
        auto m = preparar_matrices(r[5]);
        r[6] = multiplicar_matrices(mejor, m);
    }
    if (incluye(plan.pruebas, {2, 3})) {
        auto numero = numero_primos(r[7]);
        r[8] = cuadrados_primos(numero);
    }
    if (incluye(plan.pruebas, {4, 3})) {
        plan.cadena = crear_cadena(tamano_cache(plataforma::equipo()->caches_l3()) * kEntradasPorMib);
        auto c = preparar_cache();
        // The pass count is part of the result, so a comparison with slot 9 must also use 256
        // passes, and one with slot 10 must use 8.
        r[9] = recorrer_cache(c.l1_origen, c.l1_destino, 256);
        r[10] = recorrer_cache(c.l2_origen, c.l2_destino, 8);
        r[11] = recorrer_cadena(plan.cadena);
    } else {
        plan.cadena = {0};
    }
    // Recorded whatever tests were chosen, at the first level offered.
    r[12] = enteros_vec(mejor);
    r[13] = flotantes_f64(mejor);
    return plan;
}

}  // namespace bench::estres

namespace bench::lab {
std::uint64_t tamano_juego_cache() { return estres::tamano_cache(plataforma::equipo()->caches_l3()); }
}  // namespace bench::lab
