/*
 * Checks the CPU workloads one by one and then under measurement: the data generator, the
 * compressor, SHA-256, the sort and the game world. preparar_datos builds the inputs, ejecutar
 * runs one workload by its number and returns a 64-bit result, and medir_prueba repeats it on
 * several threads and counts results that differ. That comparison works only if a workload gives
 * the same result every time, so many tests here pin down repeatability. Results are held against
 * an independent source where there is one: published digests, the sha256sum program, std::sort,
 * or a checksum worked out in the test.
 */
#include "bench/cpu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "apoyo/bench_forzado.hpp"
#include "apoyo/temporal.hpp"
#include "bench/comun.hpp"

namespace {

using namespace bench::cpu;

std::vector<std::uint8_t> bytes(std::string_view t) { return {t.begin(), t.end()}; }

// The buffer holds two hex digits and the terminator that snprintf adds.
std::string hex(const std::array<std::uint8_t, 32>& d) {
    std::string r;
    char b[3];
    for (auto c : d) {
        std::snprintf(b, sizeof b, "%02x", c);
        r += b;
    }
    return r;
}

// Match codes of a compressed stream: (length, distance).
std::vector<std::pair<std::size_t, std::size_t>> coincidencias(const std::vector<std::uint8_t>& c) {
    // Walks the stream by its control bytes. Below 0x80, the byte announces that many literals
    // plus one, so 0x05 is followed by 6 literals and the step is 7. Otherwise the low seven bits
    // plus 4 are the match length, and two bytes of distance follow, low byte first. It expects a
    // complete stream, as comprimir writes it.
    std::vector<std::pair<std::size_t, std::size_t>> r;
    for (std::size_t i = 0; i < c.size();) {
        if (c[i] < 0x80) {
            i += c[i] + 2u;
        } else {
            r.emplace_back((c[i] & 0x7Fu) + 4u, c[i + 1] | c[i + 2] << 8);
            i += 3;
        }
    }
    return r;
}

TEST(Datos, iguales_cada_vez_y_con_su_forma) {
    const Datos a = preparar_datos();
    const Datos b = preparar_datos();
    EXPECT_EQ(a.texto, b.texto);
    EXPECT_EQ(a.rejilla, b.rejilla);
    EXPECT_EQ(a.enteros, b.enteros);
    ASSERT_EQ(a.texto.size(), 65536u);
    EXPECT_EQ(a.rejilla.size(), 96u * 96u);
    EXPECT_EQ(a.rejilla[0], 1);
    EXPECT_EQ(a.enteros.size(), 8192u);
    EXPECT_EQ(a.tabla.size(), 16384u);
    EXPECT_EQ(a.cuerpos.size(), 96u);
    // Twice the text, which leaves room for the worst case: with no matches, each 128 literals
    // cost one control byte, so 65536 bytes become 66048.
    EXPECT_GE(a.comprimido.capacity(), 131072u);
    for (auto c : a.texto) ASSERT_TRUE((c >= 'a' && c <= 'z') || c == ' ' || c == '.' || c == ',' || c == '\n') << int(c);
    const auto abiertas = std::count(a.rejilla.begin(), a.rejilla.end(), 1);
    // 9216 is 96 * 96 cells; the tolerance of 0.03 allows about 276 cells either way.
    EXPECT_NEAR(static_cast<double>(abiertas) / 9216.0, 0.72, 0.03);
}

TEST(Codec, ida_y_vuelta_y_limites) {
    // The table and both buffers pass from one text to the next without being cleared here, so
    // entries left by an earlier text must not affect a later one.
    std::vector<std::uint32_t> tabla;
    std::vector<std::uint8_t> c, d;
    struct Caso {
        const char* nombre;
        std::vector<std::uint8_t> texto;
    } casos[] = {
        {"vacío", {}},
        {"tres bytes", bytes("abc")},
        {"mil aes", std::vector<std::uint8_t>(1000, 'a')},
        {"literales largos", [] {
             std::vector<std::uint8_t> v(300);
             // As 7 is odd, the first 256 bytes all differ and no match can start among them;
             // their literals exceed the 128 one control byte can announce. From index 256 the
             // bytes repeat those from index 183 on, a distance of 73.
             for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
             return v;
         }()},
        {"el texto generado", preparar_datos().texto},
    };
    for (const auto& k : casos) {
        comprimir(k.texto, tabla, c);
        descomprimir(c, d);
        EXPECT_EQ(d, k.texto) << k.nombre;
        // Seven bits of length give 0 to 127, plus 4: hence 4 to 131. Distance 0 would make a
        // match copy from the byte it is about to write.
        for (auto [largo, distancia] : coincidencias(c)) {
            EXPECT_GE(largo, 4u) << k.nombre;
            EXPECT_LE(largo, 131u) << k.nombre;
            EXPECT_GE(distancia, 1u) << k.nombre;
        }
    }
    comprimir(std::vector<std::uint8_t>(1000, 'a'), tabla, c);
    const auto m = coincidencias(c);
    EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](auto p) { return p.first == 131; })) << "long runs use the longest match";
}

TEST(Codec, distancia_hasta_65535) {
    std::vector<std::uint32_t> tabla;
    std::vector<std::uint8_t> c, d;
    // 65535 is the largest distance two bytes can hold; 65536 would be cut to 0, so the second
    // marker must then go out as literals. The marker's letters occur nowhere in the filler, which
    // leaves its first copy as the one possible source.
    for (std::size_t distancia : {65535u, 65536u}) {
        std::vector<std::uint8_t> t(distancia + 8, 'x');
        const char* marca = "QWERTYUI";
        std::copy(marca, marca + 8, t.begin());
        std::copy(marca, marca + 8, t.begin() + static_cast<std::ptrdiff_t>(distancia));
        comprimir(t, tabla, c);
        descomprimir(c, d);
        EXPECT_EQ(d, t) << distancia;
        const auto m = coincidencias(c);
        const bool lejana = std::any_of(m.begin(), m.end(), [](auto p) { return p.second == 65535; });
        EXPECT_EQ(lejana, distancia == 65535) << distancia;
    }
}

TEST(Codec, flujo_roto_no_sale_del_bufer) {
    std::vector<std::uint8_t> d;
    // Decoding stops at the first bad code and keeps at most what came before it, here the single
    // literal 'a'. Since d is reused, the limit of one byte also shows that each call starts from
    // an empty output.
    const std::vector<std::vector<std::uint8_t>> rotos = {
        {0x05, 'a'},            // fewer literals than announced
        {0x80, 0x01, 0x00},     // a match before any output
        {0x00, 'a', 0x80, 0x02, 0x00},  // further back than the output
        {0x00, 'a', 0x80, 0x00, 0x00},  // distance 0
        {0x00, 'a', 0x85, 0x01},        // cut distance
    };
    for (const auto& r : rotos) {
        descomprimir(r, d);
        EXPECT_LE(d.size(), 1u);
    }
}

// The lengths reach different paddings. 56 bytes plus the end mark and the 8-byte length make 65,
// so a second block is needed; 112 bytes leave 48 in the last block, where the padding still fits;
// a million bytes fill 15625 blocks exactly and the padding takes one of its own.
TEST(Sha256, vectores_fips) {
    struct Caso {
        std::string entrada;
        const char* resumen;
    } casos[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : casos) EXPECT_EQ(hex(sha256(bytes(c.entrada))), c.resumen) << c.entrada.size();
}

TEST(Sha256, del_texto_igual_que_sha256sum) {
    const auto datos = preparar_datos();
    apoyo::CarpetaTemporal tmp;
    const auto ruta = tmp.ruta() / "texto";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before sha256sum reads it.
    std::ofstream(ruta, std::ios::binary).write(reinterpret_cast<const char*>(datos.texto.data()), 65536);
    std::string salida(64, '\0');
    FILE* p = popen(("sha256sum " + ruta.string()).c_str(), "r");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(std::fread(salida.data(), 1, 64, p), 64u);
    pclose(p);
    const auto propio = sha256(datos.texto);
    EXPECT_EQ(hex(propio), salida);
    Datos d = preparar_datos();
    std::uint64_t primeros = 0;
    // Going from byte 7 down to byte 0 leaves byte 0 lowest: a digest starting ba 78 16 bf 8f 01
    // cf ea gives 0xeacf018fbf1678ba.
    for (int i = 7; i >= 0; --i) primeros = primeros << 8 | propio[static_cast<std::size_t>(i)];
    EXPECT_EQ(ejecutar(1, d), primeros) << "the workload's result is the digest's first eight bytes, little-endian";
}

TEST(Ordenar, igual_que_la_biblioteca) {
    bench::Xorshift g(7);
    std::vector<std::vector<std::uint32_t>> casos = {{}, {5}, {2, 1}, std::vector<std::uint32_t>(17, 4)};
    for (std::size_t n : {16u, 17u, 100u, 1000u, 8192u}) {
        std::vector<std::uint32_t> v(n);
        // Values run from 0 to n / 2, so repeats are certain: 16 elements share 9 possible values.
        for (auto& x : v) x = static_cast<std::uint32_t>(g.menor_que(n / 2 + 1));  // with repeats
        casos.push_back(v);
        std::sort(v.begin(), v.end());
        casos.push_back(v);
        std::reverse(v.begin(), v.end());
        casos.push_back(v);
    }
    // Copied on purpose, as ordenar sorts in place.
    for (auto v : casos) {
        auto esperado = v;
        std::sort(esperado.begin(), esperado.end());
        ordenar(v);
        EXPECT_EQ(v, esperado) << v.size();
    }
}

TEST(Cargas, cada_una_igual_cada_vez_y_la_9_como_la_0) {
    Datos d = preparar_datos();
    d.mundo = crear_mundo(2);  // a small world instead of the standard one
    for (std::uint8_t tipo = 0; tipo <= 4; ++tipo) {
        const auto r = ejecutar(tipo, d);
        EXPECT_NE(r, 0u) << int(tipo);
        // The same Datos serves every call, so buffers left filled by one run must not change the
        // next.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ejecutar(tipo, d), r) << int(tipo);
    }
    // Numbers outside 0 to 4 fall back to workload 0 instead of failing.
    EXPECT_EQ(ejecutar(9, d), ejecutar(0, d));
    EXPECT_EQ(ejecutar(255, d), ejecutar(0, d));
}

TEST(Cargas, comprimir_da_el_fnv_de_lo_comprimido) {
    Datos d = preparar_datos();
    const auto bien = ejecutar(0, d);
    std::vector<std::uint32_t> tabla;
    std::vector<std::uint8_t> c;
    comprimir(d.texto, tabla, c);
    // FNV-1a: each byte is mixed in before the multiplication; the other order gives a different
    // value.
    std::uint64_t fnv = 0xCBF29CE484222325ull;
    for (auto b : c) fnv = (fnv ^ b) * 0x100000001B3ull;
    EXPECT_EQ(bien, fnv);
}

TEST(Mundo, entidades_alineadas_y_trozos_en_ciclo) {
    auto m = crear_mundo(3);
    ASSERT_EQ(m->entidades.size(), 3u * 16384u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m->entidades.data()) % 64, 0u);
    for (const auto& e : m->entidades) {
        ASSERT_LT(e.objetivo, m->entidades.size());
        ASSERT_LE(e.equipo, 3u);
        ASSERT_GE(e.vida, 50u);
        ASSERT_LE(e.vida, 99u);
    }
    for (std::size_t t = 0; t < 3; ++t) EXPECT_EQ(paso_mundo(*m, t), m->esperado[t]);
    // Different fingerprints per chunk mean that comparing against the wrong chunk's would show.
    EXPECT_NE(m->esperado[0], m->esperado[1]);
    Datos d = preparar_datos();
    d.mundo = m;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ejecutar(4, d), 1u) << "juego answers 1 on every call";
    // Each call moves on one chunk and wraps at 3, so seven calls starting from 0 end at 1.
    EXPECT_EQ(d.trozo, 7u % 3u);
    // A world changed under the workload no longer matches its fingerprints.
    auto roto = std::make_shared<Mundo>(*m);
    // Entity 5 lies in chunk 0, which holds the first 16384, so the chunk index is set back to 0
    // below. The world was copied, so m keeps its values.
    roto->entidades[5].x += 1;
    d.mundo = roto;
    d.trozo = 0;
    EXPECT_EQ(ejecutar(4, d), 0u);
    EXPECT_EQ(bench::lab::mundo_de_carga(0)->trozos, 1u);
    EXPECT_EQ(bench::lab::mundo_de_carga(2)->trozos, 2u);
}

// Each workload on one and on eight threads: a rate above 0 and no mismatch; with wrong units
// injected the mismatches show.
TEST(Medir, cada_carga_en_uno_y_ocho_hilos) {
    std::atomic<bool> cancelado{false};
    for (std::uint8_t tipo = 0; tipo <= 4; ++tipo) {
        for (std::size_t hilos : {1u, 8u}) {
            const auto m = medir_prueba(tipo, hilos, 0.2, {}, cancelado);
            EXPECT_GT(m.tasa, 0.0) << int(tipo) << " " << hilos;
            EXPECT_EQ(m.fallos, 0u) << int(tipo) << " " << hilos;
        }
        // Three bad units shared by two threads: at least one has to be reported, and never more
        // than were injected. The reset afterwards keeps them out of the next workload's clean
        // runs.
        apoyo::bench_forzado::estropear_unidades(3);
        const auto m = medir_prueba(tipo, 2, 0.2, {}, cancelado);
        apoyo::bench_forzado::estropear_unidades(0);
        EXPECT_GT(m.fallos, 0u) << int(tipo);
        EXPECT_LE(m.fallos, 3u) << int(tipo);
    }
    const auto c = bench::lab::medir_carga(0, 2, 0.1, {}, cancelado);
    EXPECT_GT(c.tasa, 0.0);
    EXPECT_EQ(c.fallos, 0u);
}

}  // namespace
