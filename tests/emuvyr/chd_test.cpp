// Compressed disc images: each codec this host's chdman writes, and the ones it does not written
// here with their own library, give the same 2048-byte sectors as the plain image; bad headers
// and maps are refused.
#include "emuvyr/chd.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <zstd.h>

#include "apoyo/temporal.hpp"
#include "emuvyr/discos.hpp"
#include "imagenes.hpp"

namespace prueba_chd {

namespace fs = std::filesystem;
using namespace prueba_emuvyr;
namespace d = emuvyr::discos;

// Gives at least 300,000 bytes of text, the same on each run. As 7919 and 1000 share no factor,
// the numbers run 0, 919, 838 and so on through 1000 values before they repeat.
std::string relleno() {
    std::string s;
    for (int i = 0; s.size() < 300'000; ++i) s += "pista " + std::to_string(i * 7919 % 1000) + " de un disco\n";
    return s;
}

fs::path iso_de_prueba(const apoyo::CarpetaTemporal& t) {
    return hacer_iso(t / "j.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_203.12;1\r\n"}, {"DATOS.TXT", relleno()}}, "PLAYSTATION");
}

// Returns void because a gtest ASSERT leaves with a plain return. A failure ends this helper, not
// the test that called it.
void mismos_sectores(const fs::path& chd, const std::vector<std::uint8_t>& plano) {
    auto im = d::abrir_imagen(chd);
    ASSERT_TRUE(im) << chd;
    // A CD track is padded to whole groups of four frames.
    ASSERT_GE(im->largo(), plano.size());
    ASSERT_LT(im->largo(), plano.size() + 4 * 2048);
    for (std::uint64_t s = 0; s < plano.size() / 2048; ++s)
        ASSERT_EQ(d::leer_en_imagen(*im, s * 2048, 2048),
                  std::vector<std::uint8_t>(plano.begin() + static_cast<std::ptrdiff_t>(s * 2048),
                                            plano.begin() + static_cast<std::ptrdiff_t>((s + 1) * 2048)))
            << "sector " << s;
    EXPECT_EQ(d::sistema_de_disco(*im, false), std::optional<std::string_view>("ps2"));
}

TEST(Chd, cada_codec_de_chdman_da_los_sectores_de_la_imagen) {
    apoyo::CarpetaTemporal t;
    const auto iso = iso_de_prueba(t);
    const auto plano = bytes_de(iso);
    // CD images (units of 2448 bytes: sector and subcode).
    for (const char* c : {"cdzl", "cdlz", "cdfl", "none"}) {
        SCOPED_TRACE(c);
        const auto chd = t / (std::string(c) + ".chd");
        ASSERT_TRUE(ejecutar("chdman createcd -f -c " + std::string(c) + " -i " + comillas(iso) + " -o " + comillas(chd)));
        mismos_sectores(chd, plano);
        fs::remove(chd);
    }
    // Raw CD sectors with their sync and header, from a cue sheet.
    const auto cue = hacer_cue(hacer_bin(iso, t / "j.bin", 2), t / "j.cue");
    // The bin holds mode 2 sectors of 2352 bytes while plano stays the 2048-byte view, so the
    // reader has to find the data inside each raw sector. Without -c, chdman picks its default
    // codecs.
    ASSERT_TRUE(ejecutar("chdman createcd -f -i " + comillas(cue) + " -o " + comillas(t / "crudo.chd")));
    mismos_sectores(t / "crudo.chd", plano);
    // DVD-like images: 2048-byte units.
    for (const char* c : {"zlib", "lzma", "huff", "flac", "none"}) {
        SCOPED_TRACE(c);
        const auto chd = t / (std::string(c) + ".chd");
        ASSERT_TRUE(ejecutar("chdman createraw -f -us 2048 -hs 8192 -c " + std::string(c) + " -i " + comillas(iso) + " -o " +
                             comillas(chd)));
        mismos_sectores(chd, plano);
        fs::remove(chd);
    }
}

// ---- images written here, for the codecs this chdman does not offer

std::uint16_t crc16(const std::uint8_t* p, std::size_t n) {
    // CRC-16 with polynomial 0x1021, high bit first, starting from 0xFFFF and with no final
    // inversion: the ASCII digits "123456789" give 0x29B1, and empty input gives 0xFFFF. Images
    // made here carry these sums, so the start value and bit order must match the format's.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<std::uint16_t>(p[i] << 8);
        for (int b = 0; b < 8; ++b) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Packs values from the highest bit down; the unused low bits of the last byte stay zero. Starting
// empty, bits(1, 4) gives 0x10 and a second bits(1, 4) makes it 0x11.
class Escritor {
public:
    void bits(std::uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            // A byte is added when the position reaches a multiple of 8, so pos_ and b_ must move
            // together: a byte appended to b_ from outside could take bits meant for the one
            // before it.
            if (pos_ % 8 == 0) b_.push_back(0);
            if ((v >> i) & 1) b_.back() |= static_cast<std::uint8_t>(0x80 >> (pos_ % 8));
            ++pos_;
        }
    }
    std::vector<std::uint8_t> b_;

private:
    std::size_t pos_ = 0;
};

// Appends the low `bytes` bytes of x, highest first: be(v, 124, 4) adds 00 00 00 7C. Anything
// above that width is dropped, so the caller must pick one that holds the value.
void be(std::vector<std::uint8_t>& v, std::uint64_t x, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

std::vector<std::uint8_t> zstd(const std::uint8_t* p, std::size_t n) {
    // ZSTD_compressBound gives the worst-case size, so the output has room even if the data grows;
    // the second resize cuts the buffer to the bytes written.
    std::vector<std::uint8_t> s(ZSTD_compressBound(n));
    s.resize(ZSTD_compress(s.data(), s.size(), p, n, 3));
    return s;
}

// A version 5 image whose every hunk is compressed with the first codec: a hunk map of one
// Huffman code per hunk (type 0), then each hunk's length and checksum.
std::vector<std::uint8_t> chd_a_mano(const char* codec, std::uint32_t hunk, std::uint32_t unidad,
                                     const std::vector<std::vector<std::uint8_t>>& planos,
                                     const std::vector<std::vector<std::uint8_t>>& comprimidos) {
    // The packed map is built first because the first hunk's offset depends on its size. For N
    // hunks it takes 72 + 41 * N bits: the code lengths in 9 bytes, one type bit per hunk, then 24
    // bits of length and 16 of checksum per hunk.
    Escritor m;
    // Code lengths, run-length coded in 4 bits: types 0 and 4 get one bit each.
    for (int tipo = 0; tipo < 16; ++tipo) {
        if (tipo == 0 || tipo == 4) {
            // In this coding a 1 announces a run, so a plain length of 1 is written as 1 twice. No
            // hunk here has type 4; its code is the other half of the one-bit pair.
            m.bits(1, 4);
            m.bits(1, 4);
        } else {
            m.bits(0, 4);
        }
    }
    for (std::size_t i = 0; i < planos.size(); ++i) m.bits(0, 1);
    std::vector<std::uint8_t> entradas;
    std::uint64_t desplazamiento = 0;  // filled once the map's length is known
    for (std::size_t i = 0; i < planos.size(); ++i) {
        m.bits(comprimidos[i].size(), 24);
        // The checksum is taken over the plain hunk, so it checks the result of decompression and
        // not the stored bytes.
        m.bits(crc16(planos[i].data(), planos[i].size()), 16);
    }
    // The header, the map header and the packed map come before the data. The hunks follow without
    // gaps, so adding up their lengths gives each offset.
    const std::uint64_t primero = 124 + 16 + m.b_.size();
    desplazamiento = primero;
    // Builds the 12-byte unpacked entries: type, length in 3 bytes, offset in 6, checksum in 2.
    // They are not written to the image. Just their CRC goes into the map header, so a reader must
    // rebuild the same bytes from the packed map to match it.
    for (std::size_t i = 0; i < planos.size(); ++i) {
        entradas.push_back(0);
        be(entradas, comprimidos[i].size(), 3);
        be(entradas, desplazamiento, 6);
        be(entradas, crc16(planos[i].data(), planos[i].size()), 2);
        desplazamiento += comprimidos[i].size();
    }
    std::vector<std::uint8_t> v;
    v.insert(v.end(), {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D'});
    be(v, 124, 4);
    be(v, 5, 4);
    v.insert(v.end(), codec, codec + 4);
    be(v, 0, 12);
    be(v, static_cast<std::uint64_t>(hunk) * planos.size(), 8);
    be(v, 124, 8);
    be(v, 0, 8);
    be(v, hunk, 4);
    be(v, unidad, 4);
    v.resize(124, 0);
    be(v, m.b_.size(), 4);
    be(v, primero, 6);
    be(v, crc16(entradas.data(), entradas.size()), 2);
    // 24 is the width of the lengths packed into the map above, and the two must change together.
    // The zero widths are for references to other hunks, which this map does not use.
    v.insert(v.end(), {24, 0, 0, 0});
    v.insert(v.end(), m.b_.begin(), m.b_.end());
    for (const auto& c : comprimidos) v.insert(v.end(), c.begin(), c.end());
    return v;
}

TEST(Chd, zstd_y_cd_con_zstd_escritos_con_su_propia_libreria) {
    apoyo::CarpetaTemporal t;
    const auto plano = bytes_de(iso_de_prueba(t));
    {
        SCOPED_TRACE("zstd");
        constexpr std::uint32_t kHunk = 8192;
        std::vector<std::vector<std::uint8_t>> planos, comprimidos;
        for (std::size_t i = 0; i < plano.size(); i += kHunk) {
            // The last hunk may run past the image; its tail stays zero and counts in both the
            // compressed data and the checksum. An image of 161 sectors fills 40 hunks and one
            // sector of a 41st.
            std::vector<std::uint8_t> h(kHunk, 0);
            std::copy_n(plano.begin() + static_cast<std::ptrdiff_t>(i), std::min<std::size_t>(kHunk, plano.size() - i), h.begin());
            planos.push_back(h);
            comprimidos.push_back(zstd(h.data(), h.size()));
        }
        auto v = chd_a_mano("zstd", kHunk, 2048, planos, comprimidos);
        escribir_bytes(t / "zstd.chd", v);
        auto im = d::abrir_imagen(t / "zstd.chd");
        ASSERT_TRUE(im);
        const auto todo = d::leer_en_imagen(*im, 0, plano.size());
        EXPECT_TRUE(std::equal(plano.begin(), plano.end(), todo.begin()));
    }
    {
        SCOPED_TRACE("cdzs");
        constexpr std::uint32_t kTramas = 8, kHunk = kTramas * 2448;
        std::vector<std::vector<std::uint8_t>> planos, comprimidos;
        const std::size_t sectores = plano.size() / 2048;
        for (std::size_t s0 = 0; s0 < sectores; s0 += kTramas) {
            // h is the hunk as the reader must rebuild it, in frames of 2448 bytes: 2352 of sector
            // and 96 of subcode. datos and sub hold the same content split into two streams, so
            // frame k starts at k * 2448 in h but at k * 2352 in datos.
            std::vector<std::uint8_t> h(kHunk, 0), datos(kTramas * 2352, 0), sub(kTramas * 96, 0);
            for (std::size_t k = 0; k < kTramas && s0 + k < sectores; ++k) {
                std::copy_n(plano.begin() + static_cast<std::ptrdiff_t>((s0 + k) * 2048), 2048, datos.begin() + static_cast<std::ptrdiff_t>(k * 2352));
                std::copy_n(plano.begin() + static_cast<std::ptrdiff_t>((s0 + k) * 2048), 2048, h.begin() + static_cast<std::ptrdiff_t>(k * 2448));
            }
            planos.push_back(h);
            std::vector<std::uint8_t> c(1, 0);  // no frame has its error codes dropped
            const auto base = zstd(datos.data(), datos.size());
            // Two bytes are enough for the length of the sector stream because the hunk, 19,584
            // bytes, is below 65,536. The subcode stream gets no length: it takes the rest of the
            // hunk's data.
            be(c, base.size(), 2);
            c.insert(c.end(), base.begin(), base.end());
            const auto s = zstd(sub.data(), sub.size());
            c.insert(c.end(), s.begin(), s.end());
            comprimidos.push_back(c);
        }
        escribir_bytes(t / "cdzs.chd", chd_a_mano("cdzs", kHunk, 2448, planos, comprimidos));
        auto im = d::abrir_imagen(t / "cdzs.chd");
        ASSERT_TRUE(im);
        // The length is rounded up to whole hunks of eight sectors: 161 sectors give (161 + 7) / 8
        // * 8 = 168.
        ASSERT_EQ(im->largo(), (plano.size() / 2048 + kTramas - 1) / kTramas * kTramas * 2048);
        const auto todo = d::leer_en_imagen(*im, 0, plano.size());
        EXPECT_TRUE(std::equal(plano.begin(), plano.end(), todo.begin()));
    }
}

TEST(Chd, cabeceras_y_mapas_rechazados) {
    apoyo::CarpetaTemporal t;
    const auto iso = iso_de_prueba(t);
    ASSERT_TRUE(ejecutar("chdman createcd -f -i " + comillas(iso) + " -o " + comillas(t / "j.chd")));
    const auto bueno = bytes_de(t / "j.chd");
    // The untouched image must open, or the refusals below would say nothing about the changes
    // made.
    ASSERT_TRUE(d::imagen_chd(d::fuente_de_memoria(bueno)));
    struct Caso {
        const char* que;
        std::size_t en;
        std::vector<std::uint8_t> bytes;
        // 0 keeps the file's length, 1 stands for half of it, and another value is the length to
        // cut to.
        std::size_t largo = 0;
    };
    // The numbers are big-endian, at the version 5 header's offsets: version at 12, logical size
    // at 32, map offset at 40, hunk size at 56, unit size at 60.
    const Caso casos[] = {
        {"another tag", 0, {'X'}},
        {"version 4", 12, {0, 0, 0, 4}},
        {"hunks of 2 MiB", 56, {0, 0x20, 0, 0}},
        {"hunk size 0", 56, {0, 0, 0, 0}},
        // 8,388,609 hunks of 19,584 bytes
        {"too many hunks", 32, {0, 0, 0, 0x26, 0x40, 0x00, 0x4C, 0x80}},
        {"needs a parent", 104, {1}},
        {"units of 512 bytes", 60, {0, 0, 2, 0}},
        {"the map past the end", 40, {0, 0, 0, 0, 0x7F, 0, 0, 0}},
        {"a damaged map", 0, {}, 0},
        {"cut in half", 0, {}, 1},
        {"cut in the header", 0, {}, 100},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto v = bueno;
        std::copy(c.bytes.begin(), c.bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(c.en));
        if (std::string_view(c.que) == "a damaged map") {
            // The map offset takes bytes 40 to 47; its low two bytes are enough while the map
            // starts below 65,536. Adding 16 skips the map header, so the change hits the packed
            // map itself.
            const std::size_t mapa = static_cast<std::size_t>(v[46]) << 8 | v[47];
            v[mapa + 16 + 3] ^= 0x55;
        }
        if (c.largo == 1) v.resize(v.size() / 2);
        else if (c.largo) v.resize(c.largo);
        EXPECT_FALSE(d::imagen_chd(d::fuente_de_memoria(v)));
    }
}

// 148 bytes claiming 8,388,608 hunks used to size a 300 MiB map before the map's 8 bytes proved
// too few: the count is held to what the map's bytes can describe before anything is sized.
TEST(Chd, la_cuenta_de_hunks_no_pasa_de_lo_que_describe_el_mapa) {
    apoyo::CarpetaTemporal t;
    ASSERT_TRUE(ejecutar("chdman createcd -f -i " + comillas(iso_de_prueba(t)) + " -o " + comillas(t / "j.chd")));
    const auto bueno = bytes_de(t / "j.chd");
    auto mapa_de = [&](std::uint64_t hunks, std::uint32_t bytes_mapa) {
        // Keeps the good header, hunk size included, and replaces the logical size and the map
        // offset. The header stores a size in bytes and not a count of hunks, so 19584 has to
        // equal its hunk size, 8 frames of 2448.
        std::vector<std::uint8_t> v(bueno.begin(), bueno.begin() + 124);
        const std::uint64_t logico = hunks * 19584;
        for (int i = 0; i < 8; ++i) v[32 + i] = static_cast<std::uint8_t>(logico >> (56 - 8 * i));
        for (int i = 0; i < 8; ++i) v[40 + i] = static_cast<std::uint8_t>(std::uint64_t{124} >> (56 - 8 * i));
        std::vector<std::uint8_t> cabecera(16, 0);
        for (int i = 0; i < 4; ++i) cabecera[i] = static_cast<std::uint8_t>(bytes_mapa >> (24 - 8 * i));
        v.insert(v.end(), cabecera.begin(), cabecera.end());
        v.resize(v.size() + bytes_mapa, 0);
        return v;
    };
    const auto bomba = mapa_de(8'388'608, 8);
    ASSERT_EQ(bomba.size(), 148u);
    struct Caso {
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    // Eight bytes are 64 bits, and 64 * 92 = 5888 is the highest count let through: 5889 is
    // refused as "hunks", while 5888 gets as far as the map and fails with "mapa". With an empty
    // map, 1000 hunks are already too many.
    const Caso casos[] = {
        {bomba, "hunks"},
        {mapa_de(8 * 8 * 92 + 1, 8), "hunks"},
        {mapa_de(1000, 0), "hunks"},
        // Within what its bytes can describe, a map of zeros is still no map.
        {mapa_de(8 * 8 * 92, 8), "mapa"},
    };
    for (const auto& c : casos) {
        const auto r = emuvyr::chd::Imagen::abrir(d::fuente_de_memoria(c.bytes));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), c.error);
    }
}

TEST(Chd, un_hunk_danado_falla_con_sector) {
    apoyo::CarpetaTemporal t;
    const auto iso = iso_de_prueba(t);
    ASSERT_TRUE(ejecutar("chdman createraw -f -us 2048 -hs 8192 -c zlib -i " + comillas(iso) + " -o " + comillas(t / "j.chd")));
    // The byte a third of the way in has to be hunk data; a change in the header or the map would
    // test the opening instead.
    auto v = bytes_de(t / "j.chd");
    // A byte of one hunk's compressed data changed: that hunk's sectors fail with "sector",
    // every other sector still reads as the plain image's, and no wrong byte comes back.
    v[v.size() / 3] ^= 0xFF;
    auto im = d::imagen_chd(d::fuente_de_memoria(v));
    ASSERT_TRUE(im);
    const auto plano = bytes_de(iso);
    int fallidos = 0;
    for (std::uint64_t s = 0; s < plano.size() / 2048; ++s) {
        ASSERT_TRUE(im->buscar(d::Desde::inicio, static_cast<std::int64_t>(s * 2048)));
        std::vector<std::uint8_t> b(2048);
        auto r = im->leer(b.data(), b.size());
        if (!r) {
            EXPECT_EQ(r.mensaje(), "sector");
            ++fallidos;
            continue;
        }
        ASSERT_EQ(*r, 2048u);
        ASSERT_TRUE(std::equal(b.begin(), b.end(), plano.begin() + static_cast<std::ptrdiff_t>(s * 2048))) << s;
    }
    // Zero would mean that the damage went unnoticed, and more than four that it spread to other
    // hunks.
    EXPECT_EQ(fallidos, 4);  // one hunk of four sectors
}

}  // namespace prueba_chd
