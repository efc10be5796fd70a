/*
 * Measures processor speed with five workloads: a compression round trip, SHA-256, a gravity
 * simulation, a grid search with a sort, and a step over a game world. preparar_datos builds the
 * inputs from fixed seeds, ejecutar runs the workload chosen by tipo, and medir gives each worker
 * its own Trabajo for medir_trabajo to time. A unit counts as 1, so the rate is runs per second
 * added over the workers. Each workload must give the same result on each run, because a result
 * that differs from the worker's reference counts as a mismatch. The Datos buffers are scratch
 * space for one worker, while the Mundo is shared and only read.
 */
#include "bench/cpu.hpp"

#include <cmath>
#include <cstring>

namespace bench::cpu {

namespace {

constexpr std::uint64_t kMezcla = 0x2545F4914F6CDD1Dull;

// Any fixed choice serves: every result is compared with a reference made by the same code.
constexpr const char* kSilabas[24] = {"ka", "ro",  "mi",  "tan", "vel", "sor", "den", "lu",
                                      "pra", "gis", "on", "ber", "cha", "fe",  "lim", "dor",
                                      "us",  "tre", "nal", "qui", "mon", "sa",  "ves", "tor"};

// Assembled byte by byte, so the value is little-endian on any machine and p needs no alignment.
std::uint32_t leer32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// A header byte from 0 to 127 means that many bytes plus one follow. 300 bytes become runs of 128,
// 128 and 44 with headers 127, 127 and 43; n = 0 writes nothing.
void literales(const std::uint8_t* desde, std::size_t n, std::vector<std::uint8_t>& salida) {
    while (n > 0) {
        const std::size_t run = std::min<std::size_t>(n, 128);
        salida.push_back(static_cast<std::uint8_t>(run - 1));
        salida.insert(salida.end(), desde, desde + run);
        desde += run;
        n -= run;
    }
}

std::uint64_t fnv1a(std::span<const std::uint8_t> b) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (auto c : b) h = (h ^ c) * 0x100000001B3ull;
    return h;
}

// The comparison checks the decompressor and the hash covers the compressor's exact output. A
// failed round trip gives 0 instead of the hash.
std::uint64_t correr_comprimir(Datos& d) {
    comprimir(d.texto, d.tabla, d.comprimido);
    descomprimir(d.comprimido, d.descomprimido);
    if (d.descomprimido != d.texto) return 0;
    return fnv1a(d.comprimido);
}

std::uint64_t correr_resumenes(const Datos& d) {
    const auto r = sha256(d.texto);
    std::uint64_t v = 0;
    // Packs the first eight digest bytes with byte 0 lowest.
    for (int i = 7; i >= 0; --i) v = v << 8 | r[static_cast<std::size_t>(i)];
    return v;
}

std::uint64_t correr_fisica(Datos& d) {
    // Seeding again on each run puts the bodies back at their starting state; otherwise each run
    // would continue the last one and give another sum.
    Xorshift g(15815114);
    for (auto& c : d.cuerpos) {
        c.x = g.real() * 10;
        c.y = g.real() * 10;
        c.z = g.real() * 10;
        c.vx = g.real();
        c.vy = g.real();
        c.vz = g.real();
        c.masa = 1 + std::fabs(g.real());
    }
    auto& b = d.cuerpos;
    const std::size_t n = b.size();
    for (int paso = 0; paso < 8; ++paso) {
        for (std::size_t i = 0; i < n; ++i) {
            // Visits each pair once and pushes both bodies in opposite directions: 96 bodies make
            // 4560 pairs a step.
            for (std::size_t j = i + 1; j < n; ++j) {
                const double dx = b[j].x - b[i].x, dy = b[j].y - b[i].y, dz = b[j].z - b[i].z;
                // The added 0.01 keeps r2 above zero, so two bodies at one point don't cause a
                // division by zero.
                const double r2 = dx * dx + dy * dy + dz * dz + 0.01;
                // The time step over the distance cubed; the numerator is the same 0.01 that moves
                // the positions below.
                const double s = 0.01 / (std::sqrt(r2) * r2);
                b[i].vx += dx * s * b[j].masa;
                b[i].vy += dy * s * b[j].masa;
                b[i].vz += dz * s * b[j].masa;
                b[j].vx -= dx * s * b[i].masa;
                b[j].vy -= dy * s * b[i].masa;
                b[j].vz -= dz * s * b[i].masa;
            }
        }
        // Positions move only after all pairs are done, so the whole step sees one set of
        // positions.
        for (auto& c : b) {
            c.x += c.vx * 0.01;
            c.y += c.vy * 0.01;
            c.z += c.vz * 0.01;
        }
    }
    // Adding to -0.0 leaves any value as it is, including -0.0, whereas +0.0 would lose that sign,
    // and the result is compared bit by bit.
    double suma = -0.0;
    for (const auto& c : b) suma += c.x + 2 * c.y + 3 * c.z;
    return std::bit_cast<std::uint64_t>(suma);
}

std::uint64_t correr_logica(Datos& d) {
    // Serves both as the distance of a cell not reached and as a neighbour that lies off the grid.
    constexpr std::uint32_t kSin = 0xFFFFFFFF;
    constexpr std::uint32_t kCeldas = static_cast<std::uint32_t>(kLado * kLado);
    constexpr std::uint32_t kAncho = static_cast<std::uint32_t>(kLado);
    std::fill(d.distancias.begin(), d.distancias.end(), kSin);
    d.distancias[0] = 0;
    std::size_t frente = 0, fin = 0;
    d.cola[fin++] = 0;
    while (frente < fin) {
        const std::uint32_t c = d.cola[frente++];
        const std::uint32_t col = c % kAncho;
        // The column tests stop a step left or right from wrapping into the next row; the last two
        // stop the index from leaving the grid.
        const std::uint32_t vecinos[4] = {col != 0 ? c - 1 : kSin, col < kAncho - 1 ? c + 1 : kSin,
                                          c >= kAncho ? c - kAncho : kSin, c < kCeldas - kAncho ? c + kAncho : kSin};
        for (auto v : vecinos) {
            if (v == kSin || !d.rejilla[v] || d.distancias[v] != kSin) continue;
            // Setting the distance before queueing lets a cell enter at most once, so a queue of
            // kLado * kLado entries can't overflow.
            d.distancias[v] = d.distancias[c] + 1;
            d.cola[fin++] = v;
        }
    }
    std::uint64_t h = 0;
    for (auto dist : d.distancias)
        if (dist != kSin) h = h * 31 + dist;
    // Sorts a copy, so enteros stays unsorted and each run does the same work.
    std::copy(d.enteros.begin(), d.enteros.end(), d.orden.begin());
    ordenar(d.orden);
    // Samples every 97th value, 85 of the 8192, to keep hashing small beside the sort.
    for (std::size_t k = 0; k < d.orden.size(); k += 97) h = std::rotl(h, 7) ^ d.orden[k];
    return h;
}

std::uint64_t correr_juego(Datos& d) {
    // Used when medir was given no world; this worker then builds its own.
    if (!d.mundo) d.mundo = crear_mundo(kTrozosMundo);
    const std::size_t trozo = d.trozo;
    d.trozo = (d.trozo + 1) % d.mundo->trozos;
    // Successive runs step through different chunks whose hashes differ, so each is checked
    // against its own expected value and reduced to 1 or 0, which can be compared with the
    // reference.
    return paso_mundo(*d.mundo, trozo) == d.mundo->esperado[trozo] ? 1 : 0;
}

}  // namespace

Datos preparar_datos() {
    Datos d;
    // All the data comes from this one sequence, so one more or one fewer draw changes everything
    // generated after it.
    Xorshift g(0xA41E9C1B);
    std::vector<std::string> palabras(400);
    for (auto& p : palabras) {
        // The top two bits give 0 to 3 extra syllables, so a word has 1 to 4.
        const std::uint64_t extra = (g.siguiente() * kMezcla) >> 62;
        p = kSilabas[g.menor_que(24)];
        for (std::uint64_t i = 0; i < extra; ++i) p += kSilabas[g.menor_que(24)];
    }
    d.texto.reserve(kTexto + 64);
    while (d.texto.size() < kTexto) {
        // Drawing a limit k and then an index below it favours early words, giving the text
        // repeats to compress. k = 1 can only pick word 0, while word 399 needs k = 400 and then
        // the last index, 1 chance in 160000.
        const std::uint64_t k = 1 + ((400 * g.alto()) >> 32);
        const auto& p = palabras[(k * g.alto()) >> 32];
        d.texto.insert(d.texto.end(), p.begin(), p.end());
        const std::uint64_t c = g.alto();
        // The limit is 3/14 of the 32-bit range, so c * 14 >> 32 is 0, 1 or 2 and stays within the
        // three characters.
        if (c < 0x36DB6DB7) d.texto.push_back(static_cast<std::uint8_t>(".,\n"[(c * 14) >> 32]));
        else d.texto.push_back(' ');
    }
    // Cuts off whatever the last word and separator added past kTexto.
    d.texto.resize(kTexto);
    d.comprimido.reserve(131072);
    d.descomprimido.reserve(kTexto);
    d.tabla.assign(16384, 0);
    d.cuerpos.assign(96, Cuerpo{});
    d.rejilla.assign(kLado * kLado, 0);
    // The search starts in cell 0, so it is always open; the others are open with a chance of
    // about 72%.
    d.rejilla[0] = 1;
    for (std::size_t i = 1; i < d.rejilla.size(); ++i) d.rejilla[i] = g.alto() >= 0x47AE147B ? 1 : 0;
    d.distancias.assign(kLado * kLado, 0);
    d.cola.assign(kLado * kLado, 0);
    d.enteros.resize(8192);
    for (auto& e : d.enteros) e = static_cast<std::uint32_t>(g.siguiente() * kMezcla);
    d.orden.assign(8192, 0);
    return d;
}

// Greedy compressor with one remembered position per hash slot. The output mixes literal runs with
// matches: a byte of 0x80 plus length minus 4, then the distance, low byte first. A match of 10 at
// distance 300 is written 0x86, 0x2C, 0x01.
void comprimir(std::span<const std::uint8_t> texto, std::vector<std::uint32_t>& tabla, std::vector<std::uint8_t>& salida) {
    // Cleared on each call, so the output depends on the text alone and no position from an
    // earlier text is followed.
    tabla.assign(16384, 0xFFFFFFFF);
    salida.clear();
    const std::size_t n = texto.size();
    const std::uint8_t* t = texto.data();
    std::size_t p = 0, pendiente = 0;
    // leer32 needs four bytes; a shorter tail, or a whole text under four bytes, goes out as
    // literals.
    while (p + 4 <= n) {
        // The shift leaves 14 bits, 0 to 16383, exactly the slots of the table.
        const std::uint32_t ranura = (leer32(t + p) * 0x9E3779B1u) >> 18;
        const std::uint32_t candidato = tabla[ranura];
        tabla[ranura] = static_cast<std::uint32_t>(p);
        // Different bytes can share a slot, so memcmp confirms the match; the distance must also
        // fit its two bytes.
        if (candidato != 0xFFFFFFFF && p - candidato <= 65535 && std::memcmp(t + candidato, t + p, 4) == 0) {
            // A match stops at 131 because length minus 4 has seven bits, at most 127.
            std::size_t largo = 4;
            while (largo < 131 && p + largo < n && t[candidato + largo] == t[p + largo]) ++largo;
            // Pending literals go first: the decompressor counts the distance back from the end of
            // what it has written.
            literales(t + pendiente, p - pendiente, salida);
            const std::size_t distancia = p - candidato;
            salida.push_back(static_cast<std::uint8_t>(0x80 + (largo - 4)));
            salida.push_back(static_cast<std::uint8_t>(distancia & 0xFF));
            salida.push_back(static_cast<std::uint8_t>(distancia >> 8));
            p += largo;
            pendiente = p;
        } else {
            ++p;
        }
    }
    literales(t + pendiente, n - pendiente, salida);
}

void descomprimir(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& salida) {
    salida.clear();
    std::size_t i = 0;
    while (i < c.size()) {
        const std::uint8_t b = c[i++];
        if (b < 0x80) {
            const std::size_t run = std::size_t{b} + 1;
            // A run cut short ends the decoding with the output so far, which the caller then
            // finds different from the text.
            if (c.size() - i < run) return;
            salida.insert(salida.end(), c.begin() + static_cast<std::ptrdiff_t>(i),
                          c.begin() + static_cast<std::ptrdiff_t>(i + run));
            i += run;
        } else {
            if (c.size() - i < 2) return;
            const std::size_t largo = std::size_t{b & 0x7Fu} + 4;
            const std::size_t distancia = std::size_t{c[i]} | std::size_t{c[i + 1]} << 8;
            i += 2;
            // A distance of 0 or one reaching before the start has no source byte to copy.
            if (distancia == 0 || distancia > salida.size()) return;
            // Copies one byte at a time because a match may overlap its own output: distance 1
            // with length 5 repeats the last byte five times.
            for (std::size_t k = 0; k < largo; ++k) salida.push_back(salida[salida.size() - distancia]);
        }
    }
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> datos) {
    static constexpr std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Folds one 64-byte block into h, so blocks must be passed in message order.
    auto bloque = [&](const std::uint8_t* b) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t{b[4 * i]} << 24 | std::uint32_t{b[4 * i + 1]} << 16 |
                   std::uint32_t{b[4 * i + 2]} << 8 | std::uint32_t{b[4 * i + 3]};
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 =
                hh + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const std::uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & bb) ^ (a & c) ^ (bb & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = bb;
            bb = a;
            a = t1 + t2;
        }
        h[0] += a; h[1] += bb; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
    };
    const std::size_t n = datos.size();
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) bloque(datos.data() + i);
    std::uint8_t cola[128] = {};
    const std::size_t resto = n - i;
    // With no bytes left there is nothing to copy, and for empty input the data pointer may be
    // null.
    if (resto) std::memcpy(cola, datos.data() + i, resto);
    cola[resto] = 0x80;
    // The tail needs 9 more bytes, one for the 0x80 mark and eight for the length: 55 left over
    // fit in one block, 56 need two.
    const std::size_t largo = resto + 9 <= 64 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
    // Writes the bit length big-endian, its lowest byte last in the block.
    for (int b = 0; b < 8; ++b) cola[largo - 1 - static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
    for (std::size_t j = 0; j < largo; j += 64) bloque(cola + j);
    std::array<std::uint8_t, 32> r{};
    for (std::size_t j = 0; j < 8; ++j)
        for (std::size_t b = 0; b < 4; ++b) r[4 * j + b] = static_cast<std::uint8_t>(h[j] >> (24 - 8 * b));
    return r;
}

// Quicksort that recurses into the left part and loops on the right, until 16 values or fewer
// remain for the insertion sort.
void ordenar(std::span<std::uint32_t> v) {
    std::size_t lo = 0, hi = v.size();  // [lo, hi)
    while (hi - lo > 16) {
        const std::size_t medio = lo + (hi - lo) / 2;
        std::uint32_t a = v[lo], b = v[medio], c = v[hi - 1];
        // The median of the first, middle and last values: 9, 2, 5 gives max(2, min(9, 5)) = 5.
        // Sorted input therefore splits near the middle.
        const std::uint32_t pivote = std::max(std::min(a, b), std::min(std::max(a, b), c));
        std::size_t i = lo, j = hi - 1;
        // Both scans also stop on values equal to the pivot, which keeps them inside the range and
        // splits long runs of equal values evenly.
        while (true) {
            while (v[i] < pivote) ++i;
            while (v[j] > pivote) --j;
            if (i >= j) break;
            std::swap(v[i], v[j]);
            ++i;
            --j;
        }
        // [lo, j] holds values <= pivot, [j+1, hi) values >= pivot; both are non-empty.
        ordenar(v.subspan(lo, j + 1 - lo));
        lo = j + 1;
    }
    // Does nothing for an empty or single-value span.
    for (std::size_t i = lo + 1; i < hi; ++i) {
        const std::uint32_t x = v[i];
        std::size_t j = i;
        while (j > lo && v[j - 1] > x) {
            v[j] = v[j - 1];
            --j;
        }
        v[j] = x;
    }
}

std::shared_ptr<Mundo> crear_mundo(std::size_t trozos) {
    auto m = std::make_shared<Mundo>();
    m->trozos = trozos;
    const std::size_t n = trozos * kEntidadesPorTrozo;
    m->entidades.resize(n);
    Xorshift g(64793678);
    // A whole number from -1000000 to 1000000, so positions fall within ±100 and velocities within
    // ±1.
    auto entero = [&] { return static_cast<double>(static_cast<std::int64_t>((g.alto() * 2000001ull) >> 32) - 1000000); };
    for (auto& e : m->entidades) {
        e.x = static_cast<float>(entero() / 10000);
        e.y = static_cast<float>(entero() / 10000);
        e.z = static_cast<float>(entero() / 10000);
        e.vx = static_cast<float>(entero() / 10000 / 100);
        e.vy = static_cast<float>(entero() / 10000 / 100);
        e.vz = static_cast<float>(entero() / 10000 / 100);
        e.vida = static_cast<std::uint32_t>(50 + ((50 * g.alto()) >> 32));
        // Any entity of the whole world, itself included, so a step over one chunk also reads
        // entities of others.
        e.objetivo = static_cast<std::uint32_t>((n * g.alto()) >> 32);
        e.equipo = static_cast<std::uint32_t>((g.siguiente() * kMezcla) >> 62);
    }
    m->esperado.resize(trozos);
    // Runs only once all entities are filled, because targets cross chunks. The same function
    // makes and later checks these values.
    for (std::size_t t = 0; t < trozos; ++t) m->esperado[t] = paso_mundo(*m, t);
    return m;
}

// Writes nothing to the world: new positions go only into the hash, so threads can share one world
// and a chunk gives the same value each time. trozo must be below mundo.trozos.
std::uint64_t paso_mundo(const Mundo& mundo, std::size_t trozo) {
    const Entidad* ents = mundo.entidades.data();
    std::uint64_t h = 0;
    const std::size_t desde = trozo * kEntidadesPorTrozo;
    for (std::size_t k = desde; k < desde + kEntidadesPorTrozo; ++k) {
        const Entidad& e = ents[k];
        const Entidad& t = ents[e.objetivo];
        const Entidad& u = ents[t.objetivo];
        const float dx = t.x - e.x, dy = t.y - e.y, dz = t.z - e.z;
        const float r2 = dx * dx + dy * dy + dz * dz;
        // For a target of another team closer than 20 units, this is minus 1 to minus 4 in
        // wrapping arithmetic: u.vida = 50 gives 0xFFFFFFFD, or -3, so a vida of 60 becomes 57.
        // Otherwise it adds 1 when e and u share a team, else 0.
        std::uint32_t g = (e.equipo != t.equipo && r2 < 400.0f) ? (~u.vida | 0xFFFFFFFCu) : (e.equipo == u.equipo ? 1u : 0u);
        g += e.vida;
        // The added 1 keeps the root above zero when an entity targets itself.
        const float s = 0.05f / std::sqrt(r2 + 1.0f);
        const float nx = e.x + dx * s + e.vx * 0.9f;
        const float ny = e.y + dy * s + e.vy * 0.9f;
        const float nz = e.z + dz * s + e.vz * 0.9f;
        h = std::rotl(h, 5) ^ g ^ std::uint64_t{std::bit_cast<std::uint32_t>(nx)} ^
            (std::uint64_t{std::bit_cast<std::uint32_t>(ny)} << 16) ^ (std::uint64_t{std::bit_cast<std::uint32_t>(nz)} << 32);
    }
    return h;
}

// Type 0 and any unknown type run the compression.
std::uint64_t ejecutar(std::uint8_t tipo, Datos& d) {
    switch (tipo) {
        case 1: return correr_resumenes(d);
        case 2: return correr_fisica(d);
        case 3: return correr_logica(d);
        case 4: return correr_juego(d);
        default: return correr_comprimir(d);
    }
}

namespace {
struct Trabajo {
    std::uint8_t tipo;
    Datos datos;
    std::shared_ptr<plataforma::Procesador> procesador = plataforma::procesador();
    std::uint64_t referencia() { return ejecutar(tipo, datos); }
    // The reference skips procesador->resultado, so a unit matches only if that call hands back
    // the same value.
    std::pair<double, std::uint64_t> unidad() { return {1.0, procesador->resultado(ejecutar(tipo, datos))}; }
};
}  // namespace

Medida medir(std::uint8_t tipo, std::shared_ptr<const Mundo> mundo, std::size_t hilos, double segundos,
             const Accion& accion, const std::atomic<bool>& cancelado) {
    // This runs inside each worker, so every thread builds its own buffers before the common
    // start; only the world pointer is shared.
    return medir_trabajo(hilos, segundos, cancelado, accion, [&](std::size_t) {
        Trabajo t{tipo, preparar_datos()};
        t.datos.mundo = mundo;
        return t;
    });
}

Medida medir_prueba(std::uint8_t tipo, std::size_t hilos, double segundos, const Accion& accion,
                    const std::atomic<bool>& cancelado) {
    std::shared_ptr<const Mundo> mundo;
    // Built once before the workers start, so its cost stays out of the timing; the other types
    // get a null pointer.
    if (tipo == 4) mundo = crear_mundo(kTrozosMundo);
    return medir(tipo, std::move(mundo), hilos, segundos, accion, cancelado);
}

}  // namespace bench::cpu

namespace bench::lab {

// At least one chunk, because correr_juego takes a remainder by the chunk count.
std::shared_ptr<cpu::Mundo> mundo_de_carga(std::size_t trozos) { return cpu::crear_mundo(std::max<std::size_t>(trozos, 1)); }

Medida medir_carga(std::size_t trozos, std::size_t hilos, double segundos, const Accion& accion,
                   const std::atomic<bool>& cancelado) {
    // Type 4 is the game step. More chunks leave the work per unit the same but spread the targets
    // over more memory.
    return cpu::medir(4, mundo_de_carga(trozos), hilos, segundos, accion, cancelado);
}

}  // namespace bench::lab
