// The clip containers: codec records, the Matroska and fragmented MP4 layouts, read back with a
// small walker of their own, and real clips from the real encoders read by ffprobe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "replay/almacen.hpp"
#include "replay/captura.hpp"
#include "replay/clip.hpp"
#include "replay/codificador.hpp"
#include "replay/config_video.hpp"
#include "replay/fmp4.hpp"
#include "replay/mkv.hpp"
#include "muestras_falsas.hpp"

namespace prueba_contenedores {
namespace {

using namespace muestras_falsas;
namespace fs = std::filesystem;
namespace al = replay::almacen;
namespace mk = replay::mkv;
namespace f4 = replay::fmp4;
using Bytes = std::vector<std::uint8_t>;

// Sample times and durations are counted in 100 ns ticks: ten million per second and ten thousand
// per millisecond. Numbers read back from Matroska are in milliseconds instead.
constexpr std::int64_t S = 10'000'000;
constexpr std::int64_t MS = 10'000;

// Reads the whole file into memory. A file that cannot be opened gives an empty vector, not an
// error, so callers notice it through the checks that follow.
Bytes leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Writes bytes as "65 AA", so a failed comparison shows readable bytes. Four characters hold two
// digits, the space and the terminator; the last space is removed only when there is one.
std::string hex(std::span<const std::uint8_t> b) {
    std::string r;
    for (auto x : b) {
        char t[4];
        std::snprintf(t, sizeof t, "%02X ", x);
        r += t;
    }
    if (!r.empty()) r.pop_back();
    return r;
}

// The reverse of hex(). Digits must come in pairs with spaces between pairs only; std::stoi throws
// when the text is not a number.
Bytes de_hex(std::string_view t) {
    Bytes r;
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] == ' ') {
            ++i;
            continue;
        }
        r.push_back(static_cast<std::uint8_t>(std::stoi(std::string(t.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return r;
}

// Dereferences the result of config_avc unchecked, so the fake key frame must keep carrying both
// an SPS and a PPS.
mk::PistaVideo pista_h264() {
    mk::PistaVideo p;
    p.privado = *mk::config_avc(clave_h264());
    p.ancho = 64;
    p.alto = 48;
    return p;
}

// ---- codec records --------------------------------------------------------------------------

TEST(ConfigVideo, partir_y_convertir_flujos_con_codigos_de_inicio) {
    struct Caso {
        const char* nombre;
        std::string entrada;
        std::vector<std::string> unidades;
    };
    // The cases fix where a unit ends. In "67 42 00 00 00 01 68 CE" the first of the three zeros
    // belongs to the 4-byte start code, so the unit is "67 42". The last unit has no code after
    // it, so its trailing zeros stay.
    const Caso casos[] = {
        {"cero inicial de un código de 4 bytes", "00 00 00 01 65 AA", {"65 AA"}},
        {"la unidad pierde el cero que precede a un código de 4 bytes", "00 00 01 67 42 00 00 00 01 68 CE",
         {"67 42", "68 CE"}},
        {"bytes antes del primer código se ignoran", "AA BB 00 00 01 41 9A", {"41 9A"}},
        {"la última no se recorta", "00 00 01 41 00 00", {"41 00 00"}},
        {"acaba tras el código", "00 00 01 41 00 00 01", {"41"}},
        {"dos bytes", "00 00", {}},
        {"sin código", "65 88 84", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto e = de_hex(c.entrada);
        const auto u = mk::partir_nal(e);
        std::vector<std::string> t;
        for (auto x : u) t.push_back(hex(x));
        EXPECT_EQ(t, c.unidades);
    }
    // Start codes become 4-byte big-endian lengths. The key frame's SPS and PPS are left out,
    // since the track's private data already holds them; just the slice remains.
    EXPECT_EQ(hex(mk::a_longitudes(clave_h264(), false)), "00 00 00 04 65 88 11 11");
    // HEVC: VPS, SPS, PPS and AUD go; an IDR (type 19) stays.
    EXPECT_EQ(hex(mk::a_longitudes(de_hex("00 00 01 40 01 0C 00 00 01 42 01 00 00 01 44 01 00 00 01 46 01 00 00 01 26 01 AF"), true)),
              "00 00 00 03 26 01 AF");
    // Without a start code there are no units, so the result is empty and the bytes are not passed
    // through.
    EXPECT_TRUE(mk::a_longitudes(de_hex("65 88 84"), false).empty());
}

TEST(ConfigVideo, registros_avc_y_hevc) {
    const auto alta = mk::config_avc(clave_h264());
    ASSERT_TRUE(alta);
    // Profile, compatibility and level (64 00 1F) are copied from the SPS after its first byte. FF
    // ends in binary 11, meaning 4-byte lengths, the size a_longitudes writes. Then come one SPS
    // of 6 bytes and one PPS of 4, each after a 16-bit length. The closing FD F8 F8 00 gives
    // chroma format and bit depths, and belongs to the High profile.
    EXPECT_EQ(hex(*alta), "01 64 00 1F FF E1 00 06 67 64 00 1F AC D9 01 00 04 68 EB E3 CB FD F8 F8 00");
    const auto principal = mk::config_avc(de_hex("00 00 01 67 4D 40 1F AC 00 00 01 68 EE"));
    ASSERT_TRUE(principal);
    // The Main profile (4D) has no such tail, so the record ends with the PPS.
    EXPECT_EQ(hex(*principal), "01 4D 40 1F FF E1 00 05 67 4D 40 1F AC 01 00 02 68 EE");
    // The SPS has to reach its level byte, the fourth one.
    EXPECT_FALSE(mk::config_avc(de_hex("00 00 01 67 4D 40 00 00 01 68 EE"))) << "SPS de 3 bytes";
    EXPECT_FALSE(mk::config_avc(de_hex("00 00 01 67 4D 40 1F AC"))) << "sin PPS";

    // SPS whose profile bytes hold an emulation prevention byte (00 00 03).
    const std::string sps = "42 01 01 01 60 00 00 03 00 B0 00 00 03 00 00 03 00 5D A0";
    // Parameter sets are written in stream order VPS, SPS, PPS, with the escaped SPS in the
    // middle.
    const auto flujo = de_hex("00 00 01 40 01 0C 01 00 00 01 " + sps + " 00 00 01 44 01 C1 72");
    const auto hv = mk::config_hevc(flujo);
    ASSERT_TRUE(hv);
    // Unescaped SPS: 42 01 01 01 60 00 00 00 B0 00 00 00 00 00 5D A0 → bytes 3..14.
    EXPECT_EQ(hex(std::span(*hv).first(13)), "01 01 60 00 00 00 B0 00 00 00 00 00 5D");
    // These bytes follow the twelve taken from the unescaped SPS. Had the 03 escape bytes stayed
    // in, the level and all after it would have shifted. 0F again ends in binary 11 for 4-byte
    // lengths, and the last 03 says that three arrays follow.
    EXPECT_EQ(hex(std::span(*hv).subspan(13, 10)), "F0 00 FC FD F8 F8 00 00 0F 03");
    // The first array: A0 is the complete flag plus type 32 (VPS), then a count of one and a
    // length of 4, the size of 40 01 0C 01.
    EXPECT_EQ(hex(std::span(*hv).subspan(23, 5)), "A0 00 01 00 04");
    EXPECT_FALSE(mk::config_hevc(de_hex("00 00 01 " + sps + " 00 00 01 44 01 C1 72"))) << "sin VPS";
}

TEST(ConfigVideo, obus_av1) {
    // Temporal delimiter (type 2, size 0), then a frame OBU with a size, then one without a size.
    EXPECT_EQ(hex(mk::quitar_delimitadores(de_hex("12 00 32 02 AA BB 30 CC DD"))), "32 02 AA BB 30 CC DD");
    // The second unit claims 9 bytes and has one. The input then comes back whole, with its
    // delimiter, instead of being cut in half.
    EXPECT_EQ(hex(mk::quitar_delimitadores(de_hex("12 00 32 09 AA"))), "12 00 32 09 AA") << "tamaño fuera: tal cual";
    EXPECT_TRUE(mk::quitar_delimitadores({}).empty());
    // Reduced still picture header: profile 1, still 1, reduced 1, level 0b10101.
    const auto quieta = mk::config_av1(de_hex("0A 02 3D 50"));
    ASSERT_TRUE(quieta);
    // 3D 50 is 001 1 1 101 01…, so profile 1 and level 10101 (21) pack into 001 10101 = 35. 0C
    // marks 4:2:0 chroma, and the sequence header itself follows the four fixed bytes.
    EXPECT_EQ(hex(*quieta), "81 35 0C 00 0A 02 3D 50");
    // No timing info, no display delay, one operating point with level 9 and tier 1.
    // bits: 000 0 0 0 0 | 00000 | 000000000000 | 01001 | 1 ...
    const auto normal = mk::config_av1(de_hex("0A 05 00 00 00 4C 00"));
    ASSERT_TRUE(normal);
    // The level sits after 24 bits, at the start of 4C: 01001 = 9, then the tier bit. With profile
    // 0 the second byte is 09, and the tier becomes the top bit of 8C.
    EXPECT_EQ(hex(std::span(*normal).first(4)), "81 09 8C 00");
    EXPECT_FALSE(mk::config_av1(de_hex("0A 01 00"))) << "se acaba antes del nivel";
    EXPECT_FALSE(mk::config_av1({}));
}

TEST(ConfigVideo, la_pista_sale_de_la_descripcion_o_de_la_primera_clave) {
    Tienda t;
    // meter takes the stream (0 is video, 1 and up are audio), the time, whether it is a key
    // sample, the bytes and optionally a duration.
    t.meter(0, 0, true, clave_h264());
    const auto m = t.todas();
    // This description has no codec header, so the record has to come from the parameter sets
    // inside the first key frame.
    auto con_clave = mk::pista_desde_descripcion(descripcion_h264(), &m[0]);
    ASSERT_TRUE(con_clave.ok()) << con_clave.mensaje();
    EXPECT_EQ(con_clave->privado, *mk::config_avc(clave_h264()));
    EXPECT_EQ(con_clave->ancho, 64u);
    EXPECT_EQ(con_clave->alto, 48u);
    Bytes cabecera = {0, 0, 0, 1, 0x67, 0x4D, 0x40, 0x1F, 0xAC, 0, 0, 0, 1, 0x68, 0xEE};
    auto de_cabecera = mk::pista_desde_descripcion(descripcion_h264(64, 48, cabecera), &m[0]);
    ASSERT_TRUE(de_cabecera.ok());
    // Byte 1 of the record is the profile. The key frame would have given 64, so 4D proves that
    // the header was used.
    EXPECT_EQ((*de_cabecera).privado[1], 0x4D) << "la cabecera de la descripción manda";
    // Neither a header nor a key frame: there is nothing to build the record from.
    EXPECT_FALSE(mk::pista_desde_descripcion(descripcion_h264(), nullptr).ok());
    EXPECT_FALSE(mk::pista_desde_descripcion(Bytes{1, 2, 3}, &m[0]).ok());
    auto corta = descripcion_h264(64, 48, cabecera);
    // Cuts the end of the header but leaves the length that announces it, so the length must be
    // checked against the bytes present.
    corta.resize(corta.size() - 3);
    EXPECT_FALSE(mk::pista_desde_descripcion(corta, &m[0]).ok()) << "la cabecera dice más de lo que hay";
}

// ---- Matroska -------------------------------------------------------------------------------

struct Ebml {
    // The identifier keeps its length marker bits, so it compares directly with constants such as
    // 0x1654AE6B. An element runs from inicio to datos + largo.
    std::uint32_t id = 0;
    std::size_t inicio = 0;  // of the element
    std::size_t datos = 0;
    std::size_t largo = 0;
};

// Reads one element's identifier and size. In both, the number of leading zero bits in the first
// byte tells how many bytes follow: up to 4 in all for the identifier and up to 8 for the size.
// Returns nothing past the end of the data or when no marker bit is found within those limits.
std::optional<Ebml> leer_ebml(const Bytes& b, std::size_t i) {
    if (i >= b.size()) return std::nullopt;
    Ebml e;
    e.inicio = i;
    int n = 1;
    while (n <= 4 && !(b[i] & (0x80 >> (n - 1)))) ++n;
    if (n > 4 || i + static_cast<std::size_t>(n) > b.size()) return std::nullopt;
    for (int k = 0; k < n; ++k) e.id = (e.id << 8) | b[i + static_cast<std::size_t>(k)];
    i += static_cast<std::size_t>(n);
    int w = 1;
    while (w <= 8 && !(b[i] & (0x80 >> (w - 1)))) ++w;
    if (w > 8) return std::nullopt;
    // Unlike the identifier, the size drops its marker bit. 40 7F has w = 2, so 40 & 3F = 0, and
    // then 7F is added: 127.
    std::uint64_t v = b[i] & (0xFF >> w);
    for (int k = 1; k < w; ++k) v = (v << 8) | b[i + static_cast<std::size_t>(k)];
    e.datos = i + static_cast<std::size_t>(w);
    e.largo = static_cast<std::size_t>(v);
    return e;
}

// Lists the elements that sit side by side in a range, without going into them. It stops at the
// first one it cannot read, so a damaged file gives a shorter list, which the count checks catch.
std::vector<Ebml> hijos(const Bytes& b, std::size_t desde, std::size_t hasta) {
    std::vector<Ebml> r;
    for (std::size_t i = desde; i < hasta;) {
        auto e = leer_ebml(b, i);
        if (!e) break;
        r.push_back(*e);
        i = e->datos + e->largo;
    }
    return r;
}

// Big-endian with as many bytes as the element has; an element with no bytes reads as 0.
std::uint64_t uint_de(const Bytes& b, const Ebml& e) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < e.largo; ++k) v = (v << 8) | b[e.datos + k];
    return v;
}

struct Mkv {
    Bytes b;
    std::vector<Ebml> segmento;  // the Segment's children
    std::vector<std::vector<Bytes>> clusters;  // each cluster's block headers (first 4 bytes)
    std::vector<std::uint64_t> tiempos;        // cluster times
    std::vector<std::uint64_t> cues;           // cue times
};

// Collects what the tests compare, going from the segment to its clusters and cues and from those
// to blocks and times.
Mkv leer_mkv(const fs::path& p) {
    Mkv m;
    m.b = leer(p);
    // The layout is fixed: the EBML header takes 40 bytes, then the segment's identifier takes 4
    // and its size 8. Its children therefore start at 52, the point from which seek positions are
    // counted.
    auto seg = leer_ebml(m.b, 40);
    EXPECT_TRUE(seg && seg->id == 0x18538067);
    if (!seg) return m;
    m.segmento = hijos(m.b, 52, std::min(m.b.size(), 52 + seg->largo));
    for (const auto& e : m.segmento) {
        if (e.id == 0x1F43B675) {
            auto& bloques = m.clusters.emplace_back();
            for (const auto& h : hijos(m.b, e.datos, e.datos + e.largo)) {
                // One time per cluster, so tiempos and clusters share their index.
                if (h.id == 0xE7) m.tiempos.push_back(uint_de(m.b, h));
                // The four bytes are the track number with its marker bit (81 is track 1), a
                // signed 16-bit time relative to the cluster, and the flags, where 80 marks a key
                // block.
                if (h.id == 0xA3) bloques.emplace_back(m.b.begin() + static_cast<std::ptrdiff_t>(h.datos),
                                                       m.b.begin() + static_cast<std::ptrdiff_t>(h.datos + 4));
            }
        }
        if (e.id == 0x1C53BB6B)
            for (const auto& cp : hijos(m.b, e.datos, e.datos + e.largo))
                for (const auto& x : hijos(m.b, cp.datos, cp.datos + cp.largo))
                    if (x.id == 0xB3) m.cues.push_back(uint_de(m.b, x));
    }
    return m;
}

// Writes a whole file, with one call to escribir_muestra per batch, since batch limits affect the
// clusters. An ASSERT here leaves this helper only, and the calling test goes on to read the file.
void escribir_mkv(const fs::path& ruta, const std::vector<std::vector<al::Muestra>>& lotes, std::size_t pistas_audio = 1) {
    std::vector<std::string> nombres;
    for (std::size_t i = 0; i < pistas_audio; ++i) nombres.push_back("Pista " + std::to_string(i + 1));
    auto e = mk::abrir(ruta, pista_h264(), nombres);
    ASSERT_TRUE(e.ok()) << e.mensaje();
    for (const auto& l : lotes) ASSERT_TRUE(mk::escribir_muestra(*e, l).ok());
    ASSERT_TRUE(mk::terminar(std::move(*e)).ok());
}

TEST(Mkv, tamanos_ebml_y_relleno) {
    EXPECT_EQ(hex(mk::tamano_ebml(0)), "80");
    EXPECT_EQ(hex(mk::tamano_ebml(126)), "FE");
    // One byte has 7 bits for the value, but all ones is reserved for an unknown size. So 126 is
    // the last one-byte size and 127 takes two; in the same way 16383 takes three.
    EXPECT_EQ(hex(mk::tamano_ebml(127)), "40 7F");
    EXPECT_EQ(hex(mk::tamano_ebml(16382)), "7F FE");
    EXPECT_EQ(hex(mk::tamano_ebml(16383)), "20 3F FF");
    EXPECT_EQ(hex(mk::vacio_ebml(2)), "EC 80");
    // The argument is the total length, header included: 1 byte of identifier, 1 of size and 7 of
    // filling make 9.
    EXPECT_EQ(hex(mk::vacio_ebml(9)), "EC 87 00 00 00 00 00 00 00");
    const auto vacio = mk::vacio_ebml(47);
    // Longer fillers use an 8-byte size field: 1 + 8 + 38 = 47, and 38 is hex 26.
    EXPECT_EQ(hex(std::span(vacio).first(9)), "EC 01 00 00 00 00 00 00 26");
    EXPECT_EQ(mk::vacio_ebml(47).size(), 47u);
}

TEST(Mkv, un_archivo_sin_muestras_queda_completo) {
    apoyo::CarpetaTemporal tmp;
    escribir_mkv(tmp / "v.mkv", {});
    const auto m = leer_mkv(tmp / "v.mkv");
    ASSERT_GE(m.segmento.size(), 4u);
    EXPECT_EQ(m.segmento[0].id, 0x114D9B74u) << "SeekHead";
    EXPECT_EQ(m.segmento[1].id, 0xECu);
    // The seek index and the filler after it always add up to 96 bytes. The index can be rewritten
    // on closing, once the place of the cues is known, without moving what follows.
    EXPECT_EQ(m.segmento[0].inicio - 52 + (m.segmento[1].datos + m.segmento[1].largo - m.segmento[0].inicio), 96u);
    EXPECT_EQ(m.segmento[2].id, 0x1549A966u);
    // 52 + 96 = 148; the 63 bytes of Info then put the tracks at 211.
    EXPECT_EQ(m.segmento[2].inicio, 148u);
    EXPECT_EQ(m.segmento[2].datos + m.segmento[2].largo - m.segmento[2].inicio, 63u);
    EXPECT_EQ(m.segmento[3].id, 0x1654AE6Bu);
    EXPECT_EQ(m.segmento[3].inicio, 211u);
    EXPECT_EQ(m.segmento.back().id, 0x1C53BB6Bu);
    // No key frames, so the cues are present but empty, and the seek index can still point at
    // them.
    EXPECT_EQ(m.segmento.back().largo, 0u);
    // The segment's size reaches the end of the file.
    auto seg = leer_ebml(m.b, 40);
    EXPECT_EQ(52 + seg->largo, m.b.size());
    // The seek index: Info at 96, Tracks at 159, Cues where they are.
    std::map<std::uint32_t, std::uint64_t> destinos;
    for (const auto& s : hijos(m.b, m.segmento[0].datos, m.segmento[0].datos + m.segmento[0].largo)) {
        auto h = hijos(m.b, s.datos, s.datos + s.largo);
        ASSERT_EQ(h.size(), 2u);
        // Each seek entry has two children, the target's identifier and its position counted from
        // byte 52.
        destinos[static_cast<std::uint32_t>(uint_de(m.b, h[0]))] = uint_de(m.b, h[1]);
    }
    // 148 - 52 = 96, and for the tracks 211 - 52 = 159.
    EXPECT_EQ(destinos[0x1549A966], 96u);
    EXPECT_EQ(destinos[0x1654AE6B], 159u);
    EXPECT_EQ(destinos[0x1C53BB6B], m.segmento.back().inicio - 52);
    // Duration 0.0: the last 8 bytes of Info.
    EXPECT_EQ(hex(std::span(m.b).subspan(211 - 8, 8)), "00 00 00 00 00 00 00 00");
}

TEST(Mkv, bloques_clusteres_e_indice) {
    apoyo::CarpetaTemporal tmp;
    Tienda t;
    // A base far from zero, so that times in the file are right only when the first video frame's
    // time is subtracted.
    const std::int64_t b = 100 * S;
    t.meter(2, b - 5 * MS, true, {0xA0});     // before the base: dropped
    t.meter(0, b, true, clave_h264());         // cluster 0 ms, cue
    t.meter(1, b, true, {0xA1});               // same time as the key frame: before it
    t.meter(1, b + 21 * MS, true, {0xA2});     // 82 00 15 80
    t.meter(0, b + 40 * MS, false, no_clave_h264());  // 81 00 28 00
    t.meter(3, b + 50 * MS, true, {0xA3});     // track 3 when only two audio tracks: dropped
    t.meter(0, b + 5041 * MS, false, no_clave_h264());  // past 5000 ms: new cluster, no cue
    t.meter(0, b + 6000 * MS, true, clave_h264());
    t.meter(1, b + 5990 * MS, true, {0xA4});
    escribir_mkv(tmp / "c.mkv", {t.todas()}, 2);
    const auto m = leer_mkv(tmp / "c.mkv");
    // The audio packet timed with the key frame goes first, so it ends the cluster before it.
    ASSERT_EQ(m.clusters.size(), 4u);
    // The first cluster holds the audio at 0 ms alone, and the key frame at 0 ms opens the second.
    // The frame at 5041 ms is too far from 0 and opens the third, and the key frame at 6000 ms the
    // fourth.
    EXPECT_EQ(m.tiempos, (std::vector<std::uint64_t>{0, 0, 5041, 6000}));
    // Just the two key frames are indexed. The cluster at 5041 ms begins with a frame that cannot
    // be decoded by itself, so seeking there would be of no use.
    EXPECT_EQ(m.cues, (std::vector<std::uint64_t>{0, 6000}));
    ASSERT_EQ(m.clusters[0].size(), 1u);
    EXPECT_EQ(hex(m.clusters[0][0]), "82 00 00 80");
    ASSERT_EQ(m.clusters[1].size(), 3u);
    EXPECT_EQ(hex(m.clusters[1][0]), "81 00 00 80");
    // Hex 15 is 21 ms after the cluster's time; 82 is the first audio track.
    EXPECT_EQ(hex(m.clusters[1][1]), "82 00 15 80");
    EXPECT_EQ(hex(m.clusters[1][2]), "81 00 28 00");
    // A frame more than 5 s after its cluster starts another, without a cue; audio joins it.
    ASSERT_EQ(m.clusters[2].size(), 2u);
    EXPECT_EQ(hex(m.clusters[2][0]), "81 00 00 00");
    // 5990 - 5041 = 949 ms, which is hex 03B5.
    EXPECT_EQ(hex(m.clusters[2][1]), "82 03 B5 80");
    EXPECT_EQ(hex(m.clusters[3][0]), "81 00 00 80");
}

TEST(Mkv, el_audio_solo_espera_al_video_y_cada_lote_cierra_su_cluster) {
    apoyo::CarpetaTemporal tmp;
    Tienda solo_audio, video;
    // A batch without video cannot set the base time, so nothing of it is written and no cluster
    // is opened.
    solo_audio.meter(1, 10 * S, true, {0xA1});
    video.meter(1, 10 * S + 5 * MS, true, {0xA2});   // older than the video that fixes the base
    video.meter(0, 10 * S + 10 * MS, true, clave_h264());
    Tienda segundo;
    segundo.meter(0, 10 * S + 43 * MS, false, no_clave_h264());
    segundo.meter(1, 10 * S + 44 * MS, true, {0xA3});
    escribir_mkv(tmp / "a.mkv", {solo_audio.todas(), video.todas(), segundo.todas()});
    const auto m = leer_mkv(tmp / "a.mkv");
    // Both clusters come from the batches with video. The second batch has no key frame and lies
    // only 33 ms later, so it is the end of the batch that closed the first cluster.
    ASSERT_EQ(m.clusters.size(), 2u);
    EXPECT_EQ(m.clusters[0].size(), 1u) << "el audio anterior a la base se queda fuera";
    // The base is the key frame at 10 ms, so the frame at 43 ms lands at 33.
    EXPECT_EQ(m.tiempos, (std::vector<std::uint64_t>{0, 33}));
    // Duration: the longest end, the last frame at 33 ms and its 33.3333 ms, in milliseconds.
    double d = 0;
    const auto info = m.segmento[2];
    std::uint64_t u = 0;
    // The duration is a big-endian double in the last 8 bytes of Info. The bytes are gathered into
    // an integer and then copied bit for bit into d.
    for (int k = 0; k < 8; ++k) u = (u << 8) | m.b[info.datos + info.largo - 8 + static_cast<std::size_t>(k)];
    std::memcpy(&d, &u, 8);
    EXPECT_NEAR(d, 33 + 33.3333, 0.001);
}

TEST(Mkv, pistas_de_audio_solo_la_primera_por_defecto) {
    apoyo::CarpetaTemporal tmp;
    escribir_mkv(tmp / "p.mkv", {}, 3);
    const auto m = leer_mkv(tmp / "p.mkv");
    std::vector<std::uint64_t> por_defecto;
    for (const auto& te : hijos(m.b, m.segmento[3].datos, m.segmento[3].datos + m.segmento[3].largo))
        for (const auto& c : hijos(m.b, te.datos, te.datos + te.largo))
            if (c.id == 0x88) por_defecto.push_back(uint_de(m.b, c));
    // In track order: the video, the first audio track, and two more that a player should not
    // choose by itself.
    EXPECT_EQ(por_defecto, (std::vector<std::uint64_t>{1, 1, 0, 0}));
}

TEST(Mkv, un_error_de_escritura_llega_al_llamante) {
    // On Linux /dev/full can be opened but refuses writes for lack of space. Buffering may delay
    // the error, so it may appear on opening, in the batch or on closing; the test accepts any of
    // the three.
    auto e = mk::abrir("/dev/full", pista_h264(), {});
    if (e.ok()) {
        Tienda t;
        // Many frames, so the data does not simply sit in a buffer for the whole batch.
        for (int i = 0; i < 2000; ++i) t.meter(0, i * S / 30, i % 30 == 0, clave_h264());
        const bool lote = mk::escribir_muestra(*e, t.todas()).ok();
        const bool fin = mk::terminar(std::move(*e)).ok();
        EXPECT_FALSE(lote && fin);
    }
    // A folder that does not exist must fail on opening.
    EXPECT_FALSE(mk::abrir("/no/existe/x.mkv", pista_h264(), {}).ok());
}

// ---- fragmented MP4 -------------------------------------------------------------------------

struct Caja {
    // A box runs from inicio to fin, and cuerpo is where its content begins, after 4 bytes of size
    // and 4 of type.
    std::string tipo;
    std::size_t inicio = 0;
    std::size_t cuerpo = 0;
    std::size_t fin = 0;
};

// Each byte is widened to unsigned before shifting; a plain byte would become an int, and a high
// one shifted by 24 would reach the sign bit.
std::uint32_t be32(const Bytes& b, std::size_t i) {
    return std::uint32_t{b[i]} << 24 | std::uint32_t{b[i + 1]} << 16 | std::uint32_t{b[i + 2]} << 8 | b[i + 3];
}
std::uint64_t be64(const Bytes& b, std::size_t i) { return std::uint64_t{be32(b, i)} << 32 | be32(b, i + 4); }

// Lists the boxes side by side in a range. A size below 8 or one running past the range ends the
// list, so the special sizes 0 (to the end) and 1 (64-bit) are not followed.
std::vector<Caja> cajas(const Bytes& b, std::size_t desde, std::size_t hasta) {
    std::vector<Caja> r;
    for (std::size_t i = desde; i + 8 <= hasta;) {
        const std::size_t n = be32(b, i);
        if (n < 8 || i + n > hasta) break;
        r.push_back({std::string(b.begin() + static_cast<std::ptrdiff_t>(i + 4), b.begin() + static_cast<std::ptrdiff_t>(i + 8)),
                     i, i + 8, i + n});
        i += n;
    }
    return r;
}
// Returns the first direct child of that type, or nothing. salto skips fixed fields that some
// boxes have before their children.
std::optional<Caja> hija(const Bytes& b, const Caja& c, const std::string& tipo, std::size_t salto = 0) {
    for (const auto& x : cajas(b, c.cuerpo + salto, c.fin))
        if (x.tipo == tipo) return x;
    return std::nullopt;
}

// One track's samples inside a fragment. duraciones and banderas share their index; composiciones
// is empty when the run carries no composition offsets.
struct Corrida {
    std::uint32_t pista = 0;
    std::uint64_t tfdt = 0;
    std::vector<std::uint32_t> duraciones;
    std::vector<std::int32_t> composiciones;
    std::vector<std::uint32_t> banderas;
};
struct Fragmento {
    std::uint32_t secuencia = 0;
    std::vector<Corrida> corridas;
    bool mdat_detras = false;
};

// Turns each moof into a Fragmento, with its runs in file order: tests expect video at index 0 and
// audio at 1.
std::vector<Fragmento> fragmentos(const Bytes& b) {
    std::vector<Fragmento> r;
    const auto top = cajas(b, 0, b.size());
    for (std::size_t k = 0; k < top.size(); ++k) {
        if (top[k].tipo != "moof") continue;
        Fragmento f;
        // Skips the 4 bytes of version and flags before the number, as the reads of tfhd and tfdt
        // below also do.
        f.secuencia = be32(b, hija(b, top[k], "mfhd")->cuerpo + 4);
        // The samples must come directly after the moof that describes them, with no box between.
        f.mdat_detras = k + 1 < top.size() && top[k + 1].tipo == "mdat";
        for (const auto& traf : cajas(b, top[k].cuerpo, top[k].fin)) {
            if (traf.tipo != "traf") continue;
            Corrida c;
            c.pista = be32(b, hija(b, traf, "tfhd")->cuerpo + 4);
            c.tfdt = be64(b, hija(b, traf, "tfdt")->cuerpo + 4);
            const auto trun = *hija(b, traf, "trun");
            const std::uint32_t banderas = be32(b, trun.cuerpo) & 0xFFFFFF;
            const std::uint32_t n = be32(b, trun.cuerpo + 4);
            // Past version and flags, the sample count and the data offset, 4 bytes each.
            std::size_t i = trun.cuerpo + 12;
            for (std::uint32_t s = 0; s < n; ++s) {
                // Each entry is duration, size and flags, 12 bytes in all; the size at i + 4 is
                // not kept. Composition offsets add 4 bytes if flag 0x800 is set, and they are
                // signed.
                c.duraciones.push_back(be32(b, i));
                c.banderas.push_back(be32(b, i + 8));
                i += 12;
                if (banderas & 0x800) {
                    c.composiciones.push_back(static_cast<std::int32_t>(be32(b, i)));
                    i += 4;
                }
            }
            f.corridas.push_back(c);
        }
        r.push_back(f);
    }
    return r;
}

TEST(Fmp4, dos_gops_con_audio_son_dos_fragmentos) {
    apoyo::CarpetaTemporal tmp;
    Tienda t;
    const std::int64_t b = 50 * S;
    // Frames at 0, 100, 200 and 300 ms, with key frames at 0 and 200.
    for (int i = 0; i < 4; ++i) t.meter(0, b + i * 100 * MS, i % 2 == 0, i % 2 == 0 ? clave_h264() : no_clave_h264(), 100 * MS);
    for (int i = 0; i < 8; ++i) t.meter(1, b + i * 50 * MS, true, {0xA0, static_cast<std::uint8_t>(i)}, 50 * MS);
    auto e = f4::abrir(tmp / "d.mp4", pista_h264(), {"Juego"});
    ASSERT_TRUE(e.ok()) << e.mensaje();
    ASSERT_TRUE(f4::escribir_muestras(*e, t.todas()).ok());
    // A second batch that holds just the key frame at 400 ms, right where the first one ends.
    Tienda otra;
    otra.meter(0, b + 400 * MS, true, clave_h264(), 100 * MS);
    ASSERT_TRUE(f4::escribir_muestras(*e, otra.todas()).ok());
    ASSERT_TRUE(f4::terminar(std::move(*e)).ok());
    const auto bytes = leer(tmp / "d.mp4");
    const auto top = cajas(bytes, 0, bytes.size());
    ASSERT_GE(top.size(), 2u);
    EXPECT_EQ(top[0].tipo, "ftyp");
    EXPECT_EQ(top[0].fin, 28u);
    EXPECT_EQ(top[1].tipo, "moov");
    const auto f = fragmentos(bytes);
    // One fragment per key frame: 0 and 200 ms from the first batch and 400 ms from the second.
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].secuencia, 1u);
    EXPECT_EQ(f[1].secuencia, 2u);
    EXPECT_EQ(f[2].secuencia, 3u) << "el segundo lote sigue la cuenta";
    for (const auto& x : f) EXPECT_TRUE(x.mdat_detras);
    ASSERT_EQ(f[0].corridas.size(), 2u);
    EXPECT_EQ(f[0].corridas[0].pista, 1u);
    // 02000000 says that the frame depends on no other; 01010000 says that it does and that it is
    // not a sync sample, so a player will not seek to it.
    EXPECT_EQ(f[0].corridas[0].banderas, (std::vector<std::uint32_t>{0x02000000, 0x01010000}));
    // Audio at 0, 50, 100 and 150 ms goes with the first key frame; the block at 200 ms opens the
    // next fragment's audio.
    EXPECT_EQ(f[0].corridas[1].duraciones.size(), 4u) << "el audio del primero acaba antes de la segunda clave";
    EXPECT_EQ(f[1].corridas[1].tfdt, static_cast<std::uint64_t>(200 * MS));
    EXPECT_EQ(f[1].corridas[1].duraciones.size(), 4u);
    // The second batch has no audio, so its fragment carries no empty audio run.
    EXPECT_EQ(f[2].corridas.size(), 1u);
    EXPECT_EQ(f[2].corridas[0].tfdt, static_cast<std::uint64_t>(400 * MS));
    // Durations: mvhd and tkhd in ms, mdhd in 100 ns, mehd in ms; 500 ms in all.
    const auto moov = top[1];
    // The offset skips version, creation time, modification time and time scale, 4 bytes each. The
    // total is the last frame's start, 400 ms, plus its 100.
    EXPECT_EQ(be32(bytes, hija(bytes, moov, "mvhd")->cuerpo + 16), 500u);
    const auto trak = *hija(bytes, moov, "trak");
    EXPECT_EQ(be32(bytes, hija(bytes, trak, "tkhd")->cuerpo + 20), 500u);
    const auto mdhd = *hija(bytes, *hija(bytes, trak, "mdia"), "mdhd");
    // This box uses 64-bit times, so its duration lies at 4 + 8 + 8 + 4 = 24.
    EXPECT_EQ(be64(bytes, mdhd.cuerpo + 24), static_cast<std::uint64_t>(500 * MS));
    EXPECT_EQ(be64(bytes, hija(bytes, *hija(bytes, moov, "mvex"), "mehd")->cuerpo + 4), 500u);
}

TEST(Fmp4, fotogramas_b_y_tiempos_repetidos) {
    apoyo::CarpetaTemporal tmp;
    Tienda t;
    // Decode order I P B B with presentation 0, 300, 100, 200 ms; the last carries its own 40 ms.
    const std::int64_t tiempos[] = {0, 300, 100, 200};
    // Samples go in decoding order, so their presentation times jump back and forth.
    for (int i = 0; i < 4; ++i) t.meter(0, tiempos[i] * MS, i == 0, i == 0 ? clave_h264() : no_clave_h264(), 40 * MS);
    t.meter(1, 0, true, {0xA0}, 20 * MS);
    t.meter(1, 0, true, {0xA1}, 20 * MS);
    t.meter(1, 10 * MS, true, {0xA2}, 20 * MS);
    auto e = f4::abrir(tmp / "b.mp4", pista_h264(), {"Juego"});
    ASSERT_TRUE(e.ok());
    ASSERT_TRUE(f4::escribir_muestras(*e, t.todas()).ok());
    ASSERT_TRUE(f4::terminar(std::move(*e)).ok());
    const auto f = fragmentos(leer(tmp / "b.mp4"));
    ASSERT_EQ(f.size(), 1u);
    const auto& v = f[0].corridas[0];
    // Decoding times are the presentation times sorted: 0, 100, 200, 300. The distances between
    // them give 100 ms each, and the last frame has no successor, so it keeps its own 40.
    EXPECT_EQ(v.duraciones, (std::vector<std::uint32_t>{100 * MS, 100 * MS, 100 * MS, 40 * MS}));
    // Presentation minus decoding time: 0 - 0, 300 - 100, 100 - 200 and 200 - 300 ms. The negative
    // results are why the offsets must be read as signed.
    EXPECT_EQ(v.composiciones, (std::vector<std::int32_t>{0, 200 * MS, -100 * MS, -100 * MS}));
    // Two blocks share time 0. The first gets one tick instead of zero, so no sample has an empty
    // duration.
    EXPECT_EQ(f[0].corridas[1].duraciones, (std::vector<std::uint32_t>{1, 10 * MS, 20 * MS}));
}

// A batch's last sample is written before the next batch says how long it lasts: once it does,
// the duration in the file becomes the distance to that batch's first sample of the track.
TEST(Fmp4, la_ultima_muestra_de_un_lote_dura_hasta_la_primera_del_siguiente) {
    struct Caso {
        const char* que;
        std::int64_t video2, audio2;  // the second batch's first times, in 100 ns
        std::uint32_t dura_video, dura_audio;
    };
    // First batch: video at 0 and 100 ms (100 ms each), audio at 0 and 50 ms (50 ms each).
    const Caso casos[] = {
        {"just after", 200 * MS, 100 * MS, 100 * MS, 50 * MS},
        {"a stall before the next key frame", 700 * MS, 100 * MS + 1, 600 * MS, 50 * MS + 1},
        {"sooner than its own duration said", 150 * MS, 90 * MS, 50 * MS, 40 * MS},
        {"a batch that does not come after: the guess stays", 100 * MS, 50 * MS, 100 * MS, 50 * MS},
    };
    // The first batch's last frame is at 100 ms and its last audio block at 50. With the next
    // frame at 700 the frame lasts 600; with the next at 150 and 90 the results are 50 and 40. In
    // the last case the distance is zero, so the duration already written stays.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        apoyo::CarpetaTemporal tmp;
        Tienda uno, dos;
        uno.meter(0, 0, true, clave_h264(), 100 * MS);
        uno.meter(0, 100 * MS, false, no_clave_h264(), 100 * MS);
        uno.meter(1, 0, true, {0xA0}, 50 * MS);
        uno.meter(1, 50 * MS, true, {0xA1}, 50 * MS);
        dos.meter(0, c.video2, true, clave_h264(), 100 * MS);
        dos.meter(1, c.audio2, true, {0xA2}, 50 * MS);
        auto e = f4::abrir(tmp / "l.mp4", pista_h264(), {"Juego"});
        ASSERT_TRUE(e.ok());
        ASSERT_TRUE(f4::escribir_muestras(*e, uno.todas()).ok());
        ASSERT_TRUE(f4::escribir_muestras(*e, dos.todas()).ok());
        ASSERT_TRUE(f4::terminar(std::move(*e)).ok());
        const auto f = fragmentos(leer(tmp / "l.mp4"));
        ASSERT_EQ(f.size(), 2u);
        ASSERT_EQ(f[0].corridas.size(), 2u);
        // Just the final sample's duration is rewritten; the one before it already had a successor
        // in its own batch.
        EXPECT_EQ(f[0].corridas[0].duraciones, (std::vector<std::uint32_t>{100 * MS, c.dura_video}));
        EXPECT_EQ(f[0].corridas[1].duraciones, (std::vector<std::uint32_t>{50 * MS, c.dura_audio}));
        // The second batch keeps its real start. It meets the end of the first because the
        // duration was corrected, not because the start was moved.
        EXPECT_EQ(f[1].corridas[0].tfdt, static_cast<std::uint64_t>(c.video2));
        EXPECT_EQ(f[1].corridas[0].duraciones, (std::vector<std::uint32_t>{100 * MS}))
            << "the file's last sample keeps its own";
    }
}

TEST(Fmp4, sin_video_no_escribe_nada) {
    apoyo::CarpetaTemporal tmp;
    Tienda t;
    t.meter(1, 0, true, {0xA0});
    auto e = f4::abrir(tmp / "s.mp4", pista_h264(), {"Juego"});
    ASSERT_TRUE(e.ok());
    ASSERT_TRUE(f4::escribir_muestras(*e, t.todas()).ok());
    // Only video sets the base, so the audio stays unwritten; closing must still succeed and leave
    // a file without fragments.
    EXPECT_FALSE(e->base.has_value());
    ASSERT_TRUE(f4::terminar(std::move(*e)).ok());
    EXPECT_TRUE(fragmentos(leer(tmp / "s.mp4")).empty());
}

// ---- grouping -----------------------------------------------------------------------------------

TEST(ClipArchivo, grupos_de_diez_segundos_hasta_la_siguiente_clave) {
    Tienda t;
    // 25 s at 10 fps with a key frame every 2 s, and audio from 1 s before the video to 1 s after.
    for (int i = 0; i < 250; ++i) t.meter(0, i * S / 10, i % 20 == 0, {1}, S / 10);
    for (int i = -10; i < 260; ++i) t.meter(1, i * S / 10, true, {2}, S / 10);
    const auto g = f4::agrupar_muestras(t.todas());
    // A group ends at the first key frame at least 10 s after its start. With a key frame every 2
    // s that falls exactly on 10 and 20 s.
    ASSERT_EQ(g.size(), 3u);
    std::vector<std::int64_t> inicios;
    for (const auto& x : g) inicios.push_back(x.front().tiempo);
    // The first group starts at 0 although it also holds audio from -1 s, so the front of a group
    // is its key frame and not its oldest sample.
    EXPECT_EQ(inicios, (std::vector<std::int64_t>{0, 10 * S, 20 * S}));
    // Frames 0 to 99, and audio blocks -10 to 99.
    EXPECT_EQ(g[0].size(), 100u + 110u) << "el audio anterior al vídeo va al primero";
    // Frames 200 to 249, and audio blocks 200 to 259.
    EXPECT_EQ(g[2].size(), 50u + 60u) << "el audio posterior al vídeo va al último";

    struct Caso {
        std::int64_t segunda;
        std::size_t grupos;
    };
    // The limit is inclusive: a key frame exactly 10 s later opens a group, and one tick earlier
    // does not.
    for (const auto& c : {Caso{100'000'000, 2}, Caso{99'999'999, 1}}) {
        Tienda u;
        u.meter(0, 0, true, {1});
        u.meter(0, c.segunda, true, {1});
        EXPECT_EQ(f4::agrupar_muestras(u.todas()).size(), c.grupos) << c.segunda;
    }
    Tienda solo_audio;
    solo_audio.meter(1, 5, true, {2});
    solo_audio.meter(1, 1, true, {2});
    const auto a = f4::agrupar_muestras(solo_audio.todas());
    // With no key frames to divide by, all the audio forms one group that starts at its earliest
    // block.
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0][0].tiempo, 1);
}

// ---- real clips from the real encoders ------------------------------------------------------------

std::string ejecutar(const std::string& orden) {
    // Runs a shell command and returns what it prints. Errors are included only when the command
    // itself adds 2>&1, and a command that cannot be started looks the same as one that prints
    // nothing; the exit status is not kept.
    std::string r;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return r;
    char b[4096];
    while (auto n = std::fread(b, 1, sizeof b, p)) r.append(b, n);
    ::pclose(p);
    return r;
}

// Two seconds of 64×48 H.264 at 30 fps (a key frame each second) and of a stereo tone in AAC,
// through the capture's own encoders into a store.
std::pair<std::shared_ptr<al::AlmacenCompartido>, Bytes> grabar_dos_segundos() {
    namespace co = replay::codificador;
    namespace ed = replay::editor;
    co::AjustesCodificador a;
    a.ancho = 64;
    a.alto = 48;
    a.fps = 30;
    a.bitrate = 1'000'000;
    // Keeps the encoder from holding frames back, so the 60 frames given yield the 60 packets
    // counted later.
    a.baja_latencia = true;
    auto e = co::crear(a);
    EXPECT_TRUE(e.ok());
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    // Receives the encoder's description as samples are processed. The MP4 and MKV writers need it
    // for the track, so it is returned along with the store.
    co::CeldaCompartida celda;
    // NV12: a full plane of luma, then 24 rows of interleaved U and V at the same 64 bytes per
    // row. 128 is neutral, so the picture is grey.
    std::vector<std::uint8_t> y(64 * 48), uv(64 * 24, 128);
    for (int i = 0; i < 60; ++i) {
        // A ramp that moves three steps per frame, so that consecutive frames differ.
        for (std::size_t k = 0; k < y.size(); ++k) y[k] = static_cast<std::uint8_t>((k + static_cast<std::size_t>(i) * 3) & 0xFF);
        // Computing each time from i, and not by adding S / 30, keeps the lost fraction of a tick
        // from piling up.
        co::CuadroNv12 c{i * S / 30, S / 30, y.data(), 64, uv.data(), 64, i % 30 == 0};
        EXPECT_TRUE(ed::procesar_muestra(*e, c, *almacen, celda).ok());
    }
    ed::cerrar_codificador(*e);
    auto aac = ed::crear_codificador_aac();
    EXPECT_TRUE(aac.ok());
    // 960 samples at 48 kHz are 20 ms, so 110 blocks give 2.2 s, slightly more than the video.
    for (int b = 0; b < 110; ++b) {
        std::vector<std::int16_t> bloque(960 * 2);
        for (int i = 0; i < 960; ++i)
            bloque[2 * static_cast<std::size_t>(i)] = bloque[2 * static_cast<std::size_t>(i) + 1] =
                static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440 * (b * 960 + i) / 48000.0));
        EXPECT_TRUE(ed::codificar_audio(**aac, bloque, b * S / 50, *almacen, 1).ok());
    }
    // The description is copied while the cell is locked; the lock ends with this statement.
    return {almacen, *celda.bloquear()->descripcion};
}

TEST(ClipArchivo, ffprobe_lee_los_clips_mkv_y_mp4_de_los_codificadores_reales) {
    // The shell prints a path only if the tool is installed. Without it the test is skipped and
    // does not fail.
    if (ejecutar("command -v ffprobe").empty()) GTEST_SKIP() << "sin ffprobe";
    apoyo::CarpetaTemporal tmp;
    auto [almacen, descripcion] = grabar_dos_segundos();
    const auto muestras = *al::copiar_ultimos(*almacen, al::kVentanaSinFin);
    for (bool mkv : {true, false}) {
        SCOPED_TRACE(mkv ? "mkv" : "mp4");
        const fs::path ruta = tmp / (mkv ? "c.mkv" : "c.mp4");
        auto r = f4::guardar_clip(ruta, descripcion, {"Juego"}, muestras, mkv);
        ASSERT_TRUE(r.ok()) << r.mensaje();
        const std::string flujos = ejecutar("ffprobe -v error -show_streams -show_format '" + ruta.string() + "' 2>&1");
        EXPECT_NE(flujos.find("codec_name=h264"), std::string::npos) << flujos;
        EXPECT_NE(flujos.find("codec_name=aac"), std::string::npos) << flujos;
        EXPECT_NE(flujos.find("width=64"), std::string::npos);
        EXPECT_NE(flujos.find("channels=2"), std::string::npos);
        // Searching from [FORMAT] finds the container's duration and passes over those of the
        // streams, which are printed earlier.
        const auto d = flujos.find("\nduration=", flujos.find("[FORMAT]"));
        ASSERT_NE(d, std::string::npos) << flujos;
        // "\nduration=" is 10 characters long. The tolerance leaves room for the audio's extra 0.2
        // s.
        EXPECT_NEAR(std::stod(flujos.substr(d + 10)), 2.0, 0.25);
        const std::string paquetes = ejecutar("ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 '" +
                                              ruta.string() + "' 2>&1");
        // K marks a key packet; a clip that starts with any other cannot be decoded from its first
        // frame.
        EXPECT_EQ(paquetes.substr(0, 1), "K") << paquetes;
        EXPECT_EQ(std::count(paquetes.begin(), paquetes.end(), '\n'), 60) << paquetes;
        // Decodes the whole file and discards the result, so any message at all counts as a
        // failure.
        const std::string errores = ejecutar("ffmpeg -v error -i '" + ruta.string() + "' -f null - 2>&1");
        EXPECT_EQ(errores, "");
    }
}

// ---- a capture under load -------------------------------------------------------------------------

// The video loop's wake-ups, as intervals after each deadline: mostly a little late, sometimes
// late enough that the loop gives up frames, as it does on a loaded machine.
std::int64_t retraso(int paso, std::int64_t intervalo, const std::map<int, double>& parones) {
    // A step named in the map waits that many intervals, for example 6.5, in place of its ordinary
    // delay.
    if (auto p = parones.find(paso); p != parones.end()) return static_cast<std::int64_t>(p->second * intervalo);
    // A fixed pattern instead of random numbers, so failures repeat. 7919 leaves 2 when divided by
    // 13, so step 1 is 0.2 intervals late, step 6 is 1.2 and step 7 only 0.1; the range is 0 to
    // 1.2.
    return (paso * 7919 % 13) * intervalo / 10;
}

// Frames scheduled as the video thread schedules them (a frame at its deadline once the loop is
// past it) and encoded by the capture's own encoder: `cuadros` frames at 30 fps, a key frame
// every 30, starting at `inicio`. Returns the frames' times.
std::vector<std::int64_t> capturar_con_carga(al::AlmacenCompartido& almacen, std::int64_t inicio, int cuadros,
                                             const std::map<int, double>& parones) {
    namespace co = replay::codificador;
    namespace ed = replay::editor;
    namespace vi = replay::video;
    co::AjustesCodificador a;
    a.ancho = 64;
    a.alto = 48;
    a.fps = 30;
    a.bitrate = 500'000;
    a.baja_latencia = true;  // nothing held back at the end
    auto e = co::crear(a);
    if (!e.ok()) {
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded and an empty list returned, which the caller's size check then stops at.
        ADD_FAILURE() << e.mensaje();
        return {};
    }
    co::CeldaCompartida celda;
    std::vector<std::uint8_t> y(64 * 48), uv(64 * 24, 128);
    std::vector<std::int64_t> tiempos;
    vi::Programa prog = vi::programa_inicial(inicio, 30);
    for (int i = 0; i < cuadros; ++i) {
        // A still picture with one pixel moving: the encoder finds no scene change, so key frames
        // come only where they are asked for.
        for (std::size_t k = 0; k < y.size(); ++k) y[k] = static_cast<std::uint8_t>(k & 0x7F);
        y[static_cast<std::size_t>(i) % y.size()] = 0xFF;
        // The frame carries its deadline, not the moment the loop woke up. Key frames go by frame
        // number, so stalls stretch the time between them but not their count.
        co::CuadroNv12 c{prog.plazo, S / 30, y.data(), 64, uv.data(), 64, i % 30 == 0};
        EXPECT_TRUE(ed::procesar_muestra(*e, c, almacen, celda).ok());
        tiempos.push_back(prog.plazo);
        // Moves to the next deadline given how late the loop woke. After a long stall several
        // deadlines are passed over, which leaves the gaps these clips must survive.
        vi::avanzar_plazo(prog, prog.plazo + retraso(i, prog.intervalo, parones));
    }
    ed::cerrar_codificador(*e);
    return tiempos;
}

// A stereo tone in AAC from `desde` to `hasta`, in 20 ms blocks.
void sonar(al::AlmacenCompartido& almacen, std::int64_t desde, std::int64_t hasta) {
    auto aac = replay::editor::crear_codificador_aac();
    ASSERT_TRUE(aac.ok());
    // Times come from the block number, so they do not drift. The last block may run up to 20 ms
    // past hasta.
    for (int b = 0; desde + b * S / 50 < hasta; ++b) {
        std::vector<std::int16_t> bloque(960 * 2);
        for (int i = 0; i < 960; ++i)
            bloque[2 * static_cast<std::size_t>(i)] = bloque[2 * static_cast<std::size_t>(i) + 1] =
                static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440 * (b * 960 + i) / 48000.0));
        ASSERT_TRUE(replay::editor::codificar_audio(**aac, bloque, desde + b * S / 50, almacen, 1).ok());
    }
}

// Each stream's packet times as ffprobe reads them: (stream, dts) in file order.
std::vector<std::pair<int, long long>> tiempos_de_paquetes(const fs::path& ruta) {
    std::vector<std::pair<int, long long>> r;
    const std::string t = ejecutar("ffprobe -v error -show_entries packet=stream_index,dts -of csv=p=0 '" + ruta.string() + "'");
    std::size_t i = 0;
    while (i < t.size()) {
        const auto fin = t.find('\n', i);
        const std::string linea = t.substr(i, fin == std::string::npos ? std::string::npos : fin - i);
        // Moves on before the line is examined, so skipping a line cannot loop forever; the last
        // line may lack its newline.
        i = fin == std::string::npos ? t.size() : fin + 1;
        const auto coma = linea.find(',');
        // Lines without a comma hold no pair and are skipped.
        if (coma == std::string::npos) continue;
        r.emplace_back(std::stoi(linea.substr(0, coma)), std::stoll(linea.substr(coma + 1)));
    }
    return r;
}

// Each test gets its own fake clock and temporary folder. The language is set first, before any
// clip is named or any message produced.
class CapturaCargada : public ::testing::Test {
protected:
    void SetUp() override { idioma::poner_idioma("es"); }
    nucleo::reloj::RelojFalso reloj_;
    apoyo::CarpetaTemporal tmp_;
};

// The capture falls behind twice in its first second and once just before the key frame that
// starts the clip's second ten-second group; before that, an encoder restart left the older run's
// samples in the store. Both clips must play as written: every packet after the one before on its
// track, no two frames on one tick when ffmpeg decodes them, and in MP4 each fragment starting
// where the durations before it end.
TEST_F(CapturaCargada, los_clips_salen_con_tiempos_crecientes_y_fragmentos_seguidos) {
    if (ejecutar("command -v ffprobe").empty() || ejecutar("command -v ffmpeg").empty()) GTEST_SKIP() << "sin ffmpeg";
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    const std::int64_t i = S / 30;
    // The run before the restart.
    capturar_con_carga(*almacen, 3 * S + 12'345, 45, {{20, 6.5}});
    {
        // The inner braces release the lock before the next capture writes to the same store.
        auto a = almacen->cerrojo.bloquear();
        // Samples stored from here on belong to a new run, and the clip must not mix them with the
        // 45 older frames.
        ++a->epoca;
    }
    // The restart's run: it starts on a clock of its own, off the old run's grid.
    const std::int64_t inicio = 5 * S + 77'777;
    // Frame numbers 9 and 19 fall in the first second, and 299 comes right before key frame 300.
    // The 330 frames make 11 key frames.
    const auto tiempos = capturar_con_carga(*almacen, inicio, 330, {{9, 5.37}, {19, 6.41}, {299, 6.29}});
    ASSERT_EQ(tiempos.size(), 330u);
    // 300 frames at 30 fps are 10 s by themselves; the frames given up push the key frame beyond
    // that, so grouping has to start a second group.
    ASSERT_GT(tiempos[300] - tiempos[0], 10 * S) << "the clip must span two groups";
    ASSERT_GT(tiempos[300] - tiempos[299], 2 * i) << "the stall falls just before the second group's key frame";
    // The tone begins about 2 s before the newer run's first frame and ends 1 s after its last, so
    // the writers meet audio on both sides of the video.
    sonar(*almacen, 3 * S, tiempos.back() + S);

    for (bool mkv : {false, true}) {
        SCOPED_TRACE(mkv ? "mkv" : "mp4");
        replay::PedidoClip p;
        p.carpeta = tmp_ / (mkv ? "mkv" : "mp4");
        p.nombre = "Juego";
        p.pistas = {"Juego"};
        p.almacen = almacen;
        p.tipos_audio = std::make_shared<replay::audio::InfoCodecs>(std::vector<std::optional<Bytes>>{Bytes{1}});
        p.juego = "Juego";
        // Longer than the newer run, so the clip is limited by the run and not by the time asked
        // for.
        p.segundos = 60;
        p.mkv = mkv;
        auto r = replay::guardar_clip_de(p);
        ASSERT_TRUE(r.ok()) << r.mensaje();
        const std::string q = "'" + r->ruta.string() + "'";

        EXPECT_EQ(ejecutar("ffmpeg -v error -i " + q + " -f null - 2>&1"), "");
        std::map<int, long long> ultimo;
        std::map<int, int> cuantos;
        for (const auto& [flujo, dts] : tiempos_de_paquetes(r->ruta)) {
            // Strictly greater, so two packets with the same time on a stream fail as well. The
            // first packet of a stream has nothing to be compared with.
            if (ultimo.contains(flujo)) EXPECT_GT(dts, ultimo[flujo]) << "stream " << flujo;
            ultimo[flujo] = dts;
            ++cuantos[flujo];
        }
        EXPECT_EQ(cuantos[0], 330) << "every frame of the newer run, none of the older";
        EXPECT_GT(cuantos[1], 0);
        // The remaining checks read MP4 fragments, which a Matroska file does not have.
        if (mkv) continue;
        std::map<std::uint32_t, std::uint64_t> fin;
        std::map<std::uint32_t, int> seguidos;
        bool tras_el_paron = false;
        for (const auto& f : fragmentos(leer(r->ruta)))
            for (const auto& c : f.corridas) {
                // A fragment must start exactly where the previous one on its track ended. The
                // stall before frame 300 falls between two written groups, so this holds only if
                // the earlier group's last duration was corrected.
                if (fin.contains(c.pista)) EXPECT_EQ(c.tfdt, fin[c.pista]) << "track " << c.pista;
                // Times in the file count from the first frame, so this is where key frame 300
                // belongs.
                if (c.pista == 1 && c.tfdt == static_cast<std::uint64_t>(tiempos[300] - tiempos[0])) tras_el_paron = true;
                fin[c.pista] = c.tfdt;
                // Adds the run's durations to its start, giving the time at which the track's next
                // fragment is expected.
                for (auto d : c.duraciones) fin[c.pista] += d;
                ++seguidos[c.pista];
            }
        // 330 frames with a key frame every 30.
        EXPECT_EQ(seguidos[1], 11) << "a fragment per key frame";
        EXPECT_TRUE(tras_el_paron) << "a fragment starts at the key frame after the last stall";
    }
}

}  // namespace
}  // namespace prueba_contenedores
