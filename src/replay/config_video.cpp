/*
 * Turns encoder output into what a Matroska video track needs: the codec's private configuration
 * and samples without start codes or delimiters. H.264 and HEVC go through partir_nal, whose units
 * are views into the input, so that input must stay alive while they are used; AV1 is walked one
 * OBU at a time with leer_obu. The stored description enters at pista_desde_descripcion, which
 * asks configuracion to build the private data from the header, or from a key sample when the
 * header is not enough. Samples are converted separately by convertir_muestra_en, which appends to
 * the caller's buffer.
 */
#include "replay/config_video.hpp"

#include <cstring>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <algorithm>

#include "idioma/idioma.hpp"
#include "replay/almacen.hpp"
#include "replay/mp4.hpp"

namespace replay::mkv {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian, keeping only the low 16 bits, so callers check the size against 0xFFFF first.
void u16(Bytes& b, std::size_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// The type sits in different bits of the first byte: for HEVC 0x42 gives (0x42 >> 1) & 0x3F = 33,
// and for H.264 0x67 gives 0x67 & 0x1F = 7. The span returned points into the same stream as the
// list.
std::optional<std::span<const std::uint8_t>> primera_de(const std::vector<std::span<const std::uint8_t>>& u, int tipo,
                                                        bool hevc) {
    for (const auto& n : u) {
        if (n.empty()) continue;
        const int t = hevc ? (n[0] >> 1) & 0x3F : n[0] & 0x1F;
        if (t == tipo) return n;
    }
    return std::nullopt;
}

// The OBU at `i`: its type and its end; nothing when it is malformed.
struct Obu {
    int tipo = 0;
    std::size_t carga = 0;  // first payload byte
    std::size_t fin = 0;
};
// `i` must be inside `d`, because the first byte is read unchecked. The end found is past `i`, so
// a loop that jumps to it moves forward.
std::optional<Obu> leer_obu(std::span<const std::uint8_t> d, std::size_t i) {
    Obu o;
    const std::uint8_t h = d[i++];
    o.tipo = (h >> 3) & 0x0F;
    // The extension flag: one more header byte comes before the size.
    if (h & 0x04) {
        if (i >= d.size()) return std::nullopt;
        ++i;
    }
    // An OBU without a size field runs to the end of the data.
    std::size_t fin = d.size();
    if (h & 0x02) {
        std::uint64_t tamano = 0;
        bool acabado = false;
        for (int b = 0; b < 8 && i < d.size(); ++b) {
            const std::uint8_t byte = d[i++];
            // The size comes in groups of 7 bits, lowest first, and the top bit says that more
            // follow: 0x96 0x01 is 22 + (1 << 7) = 150. Eight bytes without a last one is
            // malformed.
            tamano |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * b);
            if (!(byte & 0x80)) {
                acabado = true;
                break;
            }
        }
        // Compared with the bytes left rather than by adding to `i`, so a huge size cannot
        // overflow.
        if (!acabado || tamano > d.size() - i) return std::nullopt;
        fin = i + static_cast<std::size_t>(tamano);
    }
    o.carga = i;
    o.fin = fin;
    return o;
}

// Reads bits from the highest of each byte down. A read past the end gives nothing, and the caller
// is expected to give up there, since the bits before the end have already been consumed.
class Bits {
public:
    explicit Bits(std::span<const std::uint8_t> d) : d_(d) {}
    std::optional<std::uint32_t> leer(int n) {
        std::uint32_t v = 0;
        for (int k = 0; k < n; ++k) {
            if (pos_ >= d_.size() * 8) return std::nullopt;
            v = (v << 1) | ((d_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
            ++pos_;
        }
        return v;
    }
    bool saltar(int n) { return leer_largo(n); }

private:
    // Skips all `n` bits or none: when too few are left the position does not move.
    bool leer_largo(int n) {
        if (pos_ + static_cast<std::size_t>(n) > d_.size() * 8) return false;
        pos_ += static_cast<std::size_t>(n);
        return true;
    }
    std::span<const std::uint8_t> d_;
    std::size_t pos_ = 0;
};

}  // namespace

// Splits an Annex B stream at its 00 00 01 start codes. Bytes before the first one are dropped,
// and a stream with none gives an empty list. The units are views into `f`.
std::vector<std::span<const std::uint8_t>> partir_nal(std::span<const std::uint8_t> f) {
    std::vector<std::span<const std::uint8_t>> r;
    if (f.size() <= 2) return r;
    std::vector<std::size_t> inicios;
    // Every clip passes all its video through here: the 1 of each start code is found with
    // memchr rather than looking at every byte.
    const std::uint8_t* p = f.data();
    // Starting at 2 lets the two bytes before a found 1 be read without going below the start.
    for (std::size_t i = 2; i < f.size();) {
        const void* uno = std::memchr(p + i, 1, f.size() - i);
        if (!uno) break;
        const auto k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(uno) - p);
        if (p[k - 1] == 0 && p[k - 2] == 0) {
            inicios.push_back(k + 1);
            // After a start code whose 1 is at k, the next 1 that can end another is at k + 3,
            // with its two zeros in between.
            i = k + 3;
        } else {
            i = k + 1;
        }
    }
    for (std::size_t k = 0; k < inicios.size(); ++k) {
        const std::size_t a = inicios[k];
        std::size_t b = f.size();
        if (k + 1 < inicios.size()) {
            // Steps back over the next start code to its first zero. The loop below also removes
            // the zeros before it, such as the extra one of a four-byte 00 00 00 01, which would
            // otherwise end up in this unit. The last unit keeps its trailing zeros.
            b = inicios[k + 1] - 3;
            while (b > a && f[b - 1] == 0) --b;
        }
        if (b > a) r.push_back(f.subspan(a, b - a));
    }
    return r;
}

namespace {

// Appends each kept unit behind a 4-byte big-endian length, which is the length size the
// configuration records declare.
void a_longitudes_en(std::span<const std::uint8_t> flujo, bool hevc, Bytes& r) {
    const auto nal = partir_nal(flujo);
    // Callers append many samples to one buffer: growing it to the exact size each time would
    // copy everything before on every sample.
    const std::size_t hace_falta = r.size() + flujo.size() + nal.size();
    if (r.capacity() < hace_falta) r.reserve(std::max(hace_falta, 2 * r.capacity()));
    for (const auto& n : nal) {
        const int t = hevc ? (n[0] >> 1) & 0x3F : n[0] & 0x1F;
        // Parameter sets and access unit delimiters are left out: types 32 to 35 in HEVC, 7 to 9
        // in H.264. The parameter sets travel in the track's private data instead.
        if (hevc ? (t >= 32 && t <= 35) : (t >= 7 && t <= 9)) continue;
        const auto l = static_cast<std::uint32_t>(n.size());
        const std::uint8_t largo[4] = {static_cast<std::uint8_t>(l >> 24), static_cast<std::uint8_t>(l >> 16),
                                       static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l)};
        r.insert(r.end(), largo, largo + 4);
        r.insert(r.end(), n.begin(), n.end());
    }
}

void quitar_delimitadores_en(std::span<const std::uint8_t> d, Bytes& r) {
    const std::size_t antes = r.size();
    for (std::size_t i = 0; i < d.size();) {
        const auto o = leer_obu(d, i);
        if (!o) {
            // A malformed OBU undoes what was appended for this sample and copies the sample
            // whole, so the buffer is left without a half-filtered one. Earlier contents of `r`
            // stay.
            r.resize(antes);
            r.insert(r.end(), d.begin(), d.end());
            return;
        }
        // Type 2 is the temporal delimiter. The other OBUs are copied with their header and size
        // bytes unchanged.
        if (o->tipo != 2) r.insert(r.end(), d.begin() + static_cast<std::ptrdiff_t>(i), d.begin() + static_cast<std::ptrdiff_t>(o->fin));
        i = o->fin;
    }
}

}  // namespace

std::vector<std::uint8_t> a_longitudes(std::span<const std::uint8_t> flujo, bool hevc) {
    Bytes r;
    a_longitudes_en(flujo, hevc, r);
    return r;
}

std::vector<std::uint8_t> quitar_delimitadores(std::span<const std::uint8_t> d) {
    Bytes r;
    quitar_delimitadores_en(d, r);
    return r;
}

// Builds the avcC record from the first SPS and the first PPS. It gives nothing when either is
// absent, when the SPS is too short to hold the three profile and level bytes copied from it, or
// when a size does not fit in 16 bits.
std::optional<std::vector<std::uint8_t>> config_avc(std::span<const std::uint8_t> flujo) {
    const auto u = partir_nal(flujo);
    const auto sps = primera_de(u, 7, false);
    const auto pps = primera_de(u, 8, false);
    if (!sps || !pps || sps->size() < 4 || sps->size() > 0xFFFF || pps->size() > 0xFFFF) return std::nullopt;
    // 0xFF ends in the bits 11, the length size minus one, so lengths take 4 bytes as
    // a_longitudes_en writes them. 0xE1 ends in 00001: one SPS follows.
    Bytes r{1, (*sps)[1], (*sps)[2], (*sps)[3], 0xFF, 0xE1};
    u16(r, sps->size());
    r.insert(r.end(), sps->begin(), sps->end());
    r.push_back(1);
    u16(r, pps->size());
    r.insert(r.end(), pps->begin(), pps->end());
    const std::uint8_t perfil = (*sps)[1];
    if (perfil == 100 || perfil == 110 || perfil == 122 || perfil == 144) r.insert(r.end(), {0xFD, 0xF8, 0xF8, 0x00});
    return r;
}

std::optional<std::vector<std::uint8_t>> config_hevc(std::span<const std::uint8_t> flujo) {
    const auto u = partir_nal(flujo);
    const auto vps = primera_de(u, 32, true);
    const auto sps = primera_de(u, 33, true);
    const auto pps = primera_de(u, 34, true);
    if (!vps || !sps || !pps) return std::nullopt;
    for (const auto& n : {*vps, *sps, *pps})
        if (n.size() > 0xFFFF) return std::nullopt;
    // The SPS without its emulation prevention bytes: 00 00 03 01 becomes 00 00 01. The profile
    // fields are taken at fixed offsets, and a 3 left among them would shift those after it.
    Bytes limpio;
    int ceros = 0;
    for (std::uint8_t b : *sps) {
        if (b == 3 && ceros >= 2) {
            ceros = 0;
            continue;
        }
        ceros = b == 0 ? ceros + 1 : 0;
        limpio.push_back(b);
    }
    // Bytes 3 to 14 are copied below: the 12 bytes of general profile, tier and level, after the
    // two-byte unit header and one byte of SPS fields.
    if (limpio.size() < 15) return std::nullopt;
    Bytes r{1};
    r.insert(r.end(), limpio.begin() + 3, limpio.begin() + 15);
    // In 0x0F the low two bits again say 4-byte lengths; 0x03 is the number of arrays that follow.
    r.insert(r.end(), {0xF0, 0x00, 0xFC, 0xFD, 0xF8, 0xF8, 0x00, 0x00, 0x0F, 0x03});
    for (const auto& n : {*vps, *sps, *pps}) {
        // The array's type with its top bit set, which declares that all units of this type are
        // here: 32 gives 0xA0. Each array holds one unit, written from the original bytes and not
        // from `limpio`.
        r.push_back(static_cast<std::uint8_t>(0x80 | ((n[0] >> 1) & 0x3F)));
        r.push_back(0);
        r.push_back(1);
        u16(r, n.size());
        r.insert(r.end(), n.begin(), n.end());
    }
    return r;
}

// The first OBU in `obu` must be the sequence header, because its type is not checked. The header
// is read only as far as the first operating point's level and tier; the fields between are walked
// because their lengths depend on earlier flags.
std::optional<std::vector<std::uint8_t>> config_av1(std::span<const std::uint8_t> obu) {
    if (obu.empty()) return std::nullopt;
    const auto o = leer_obu(obu, 0);
    if (!o || o->carga >= o->fin) return std::nullopt;
    Bits b(obu.subspan(o->carga, o->fin - o->carga));
    const auto perfil = b.leer(3);
    const auto quieta = perfil ? b.leer(1) : std::nullopt;  // still_picture
    const auto reducida = quieta ? b.leer(1) : std::nullopt;
    if (!reducida) return std::nullopt;
    std::uint32_t nivel = 0, capa = 0;
    if (*reducida) {
        const auto n = b.leer(5);
        if (!n) return std::nullopt;
        nivel = *n;
    } else {
        const auto tiempo = b.leer(1);
        if (!tiempo) return std::nullopt;
        bool modelo = false;
        std::uint32_t largo_retardo = 0;
        if (*tiempo) {
            if (!b.saltar(64)) return std::nullopt;
            const auto igual = b.leer(1);
            if (!igual) return std::nullopt;
            if (*igual) {
                // A variable-length number: as many bits follow the first 1 as there were zeros
                // before it. In 00101 two zeros are counted, the 1 ends the count and the two bits
                // 01 are skipped.
                int ceros = 0;
                for (;;) {
                    const auto bit = b.leer(1);
                    if (!bit) return std::nullopt;
                    if (*bit) break;
                    if (++ceros > 32) return std::nullopt;
                }
                if (!b.saltar(ceros)) return std::nullopt;
            }
            const auto m = b.leer(1);
            if (!m) return std::nullopt;
            modelo = *m;
            if (modelo) {
                const auto l = b.leer(5);
                if (!l || !b.saltar(32 + 5 + 5)) return std::nullopt;
                // Stored minus one, and used below for the size of the two delays of each
                // operating point: a stored 9 gives 10, so 2 · 10 + 1 = 21 bits with the flag
                // after them.
                largo_retardo = *l + 1;
            }
        }
        const auto retardo = b.leer(1);
        const auto puntos = retardo ? b.leer(5) : std::nullopt;
        if (!puntos) return std::nullopt;
        // The count is also stored minus one, hence `<=`: zero means one operating point.
        for (std::uint32_t p = 0; p <= *puntos; ++p) {
            if (!b.saltar(12)) return std::nullopt;
            const auto n = b.leer(5);
            if (!n) return std::nullopt;
            std::uint32_t t = 0;
            // The tier bit is present only for levels above 7; below that it stays 0.
            if (*n > 7) {
                const auto x = b.leer(1);
                if (!x) return std::nullopt;
                t = *x;
            }
            if (modelo) {
                const auto presente = b.leer(1);
                if (!presente) return std::nullopt;
                if (*presente && !b.saltar(static_cast<int>(2 * largo_retardo + 1))) return std::nullopt;
            }
            if (*retardo) {
                const auto presente = b.leer(1);
                if (!presente) return std::nullopt;
                if (*presente && !b.saltar(4)) return std::nullopt;
            }
            if (p == 0) {
                nivel = *n;
                capa = t;
            }
        }
    }
    // The first byte is the marker bit with version 1. The next packs profile and level: profile 0
    // with level 8 gives 0x08. The tier goes in the top bit of the third, so tier 1 gives 0x8C.
    // The OBUs follow unchanged.
    Bytes r{0x81, static_cast<std::uint8_t>(*perfil << 5 | nivel), static_cast<std::uint8_t>(capa << 7 | 0x0C), 0x00};
    r.insert(r.end(), obu.begin(), obu.end());
    return r;
}

std::vector<std::uint8_t> convertir_muestra(CodecVideo codec, std::span<const std::uint8_t> datos) {
    Bytes r;
    convertir_muestra_en(codec, datos, r);
    return r;
}

// Appends to `destino` without clearing it, so many samples can share one buffer; a caller who
// wants each sample's size must note the buffer's size before the call.
void convertir_muestra_en(CodecVideo codec, std::span<const std::uint8_t> datos, std::vector<std::uint8_t>& destino) {
    if (codec == CodecVideo::Av1) quitar_delimitadores_en(datos, destino);
    else a_longitudes_en(datos, codec == CodecVideo::Hevc, destino);
}

// The header goes first and the key sample is the fallback. For H.264 and HEVC that also covers a
// header that is present but lacks a parameter set. An empty `clave` simply yields nothing.
std::optional<std::vector<std::uint8_t>> configuracion(CodecVideo codec, std::span<const std::uint8_t> cabecera,
                                                      std::span<const std::uint8_t> clave) {
    std::optional<Bytes> r;
    if (codec == CodecVideo::Av1) {
        auto obu = mp4::recorrer_obus(cabecera);
        if (!obu) obu = mp4::recorrer_obus(clave);
        if (obu) r = config_av1(*obu);
    } else {
        const auto crear = codec == CodecVideo::Hevc ? config_hevc : config_avc;
        if (!cabecera.empty()) r = crear(cabecera);
        if (!r) r = crear(clave);
    }
    return r;
}

// The description is four little-endian 32-bit numbers, namely codec id, width, height and header
// length, followed by the header. `clave` may be null, and a key sample that cannot be read counts
// as none, so only a failed configuration is reported.
nucleo::Resultado<PistaVideo> pista_desde_descripcion(std::span<const std::uint8_t> d, const almacen::Muestra* clave) {
    auto u32 = [&](std::size_t i) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | d[i + static_cast<std::size_t>(k)];
        return v;
    };
    // The size test comes first because u32 reads without checking. The length is compared with
    // what is left after the 16 bytes, so the sum cannot overflow; a description of 20 bytes may
    // declare a header of 4 at most.
    if (d.size() < 16 || u32(12) > d.size() - 16)
        return nucleo::fallo(idioma::traducir("La descripción del vídeo está incompleta"));
    PistaVideo p;
    const std::uint32_t id = u32(0);
    // An id that is neither AV1 nor HEVC is taken as H.264.
    p.codec = id == AV_CODEC_ID_AV1 ? CodecVideo::Av1 : id == AV_CODEC_ID_HEVC ? CodecVideo::Hevc : CodecVideo::H264;
    p.ancho = u32(4);
    p.alto = u32(8);
    const auto cabecera = d.subspan(16, u32(12));
    Bytes muestra;
    if (clave) {
        if (auto m = almacen::leer_trozo(*clave)) muestra = std::move(*m);
    }
    auto r = configuracion(p.codec, cabecera, muestra);
    if (!r) return nucleo::fallo(idioma::traducir("No se pudo sacar la configuración del vídeo"));
    p.privado = std::move(*r);
    return p;
}

}  // namespace replay::mkv
