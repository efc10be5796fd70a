/*
 * Writes Matroska as a stream whose head is patched at the end. Opening writes the header, a
 * segment of unknown size, a 96-byte gap, and the info and track tables. Each batch is then
 * interleaved by time into clusters and confirmed, while cue entries for video keyframes gather in
 * memory. Finishing appends those cues and goes back to fill the gap, the duration and the segment
 * size. The writer carries the offsets, time base and cues between calls, so the order is open,
 * batches, finish.
 */
#include "replay/mkv.hpp"

#include <algorithm>
#include <bit>

namespace replay::mkv {

namespace {

using Bytes = std::vector<std::uint8_t>;

// An element ID already contains its own length marker, so it goes out as plain big-endian bytes
// without leading zeros: 0x4D80 gives 4D 80.
void id(Bytes& b, std::uint32_t v) {
    bool empezado = false;
    for (int s = 24; s >= 0; s -= 8) {
        const auto x = static_cast<std::uint8_t>(v >> s);
        if (x || empezado || s == 0) {
            b.push_back(x);
            empezado = true;
        }
    }
}

void elemento(Bytes& b, std::uint32_t i, std::span<const std::uint8_t> datos) {
    id(b, i);
    const auto t = tamano_ebml(datos.size());
    b.insert(b.end(), t.begin(), t.end());
    b.insert(b.end(), datos.begin(), datos.end());
}

// The payload is the shortest big-endian form: 1'000'000 becomes 0F 42 40. Zero still takes one
// byte.
void entero(Bytes& b, std::uint32_t i, std::uint64_t v) {
    Bytes d;
    bool empezado = false;
    for (int s = 56; s >= 0; s -= 8) {
        const auto x = static_cast<std::uint8_t>(v >> s);
        if (x || empezado || s == 0) {
            d.push_back(x);
            empezado = true;
        }
    }
    elemento(b, i, d);
}

void texto(Bytes& b, std::uint32_t i, std::string_view t) {
    elemento(b, i, {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()});
}

// The width is fixed at eight bytes, big-endian, which lets the duration be overwritten in place
// later.
Bytes doble(double v) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    Bytes d;
    for (int s = 56; s >= 0; s -= 8) d.push_back(static_cast<std::uint8_t>(u >> s));
    return d;
}

void flotante(Bytes& b, std::uint32_t i, double v) { elemento(b, i, doble(v)); }

constexpr std::uint32_t kInfo = 0x1549A966, kPistas = 0x1654AE6B, kCues = 0x1C53BB6B, kCluster = 0x1F43B675;

struct Nombres {
    const char* codec;
    const char* nombre;
};
Nombres nombres(CodecVideo c) {
    switch (c) {
        case CodecVideo::Hevc: return {"V_MPEGH/ISO/HEVC", "HEVC"};
        case CodecVideo::Av1: return {"V_AV1", "AV1"};
        case CodecVideo::H264: break;
    }
    return {"V_MPEG4/ISO/AVC", "H.264"};
}

Bytes info() {
    Bytes d;
    // Nanoseconds per tick: one tick is a millisecond. Sample times are divided by 10'000 to match
    // it.
    entero(d, 0x2AD7B1, 1'000'000);
    texto(d, 0x4D80, "Vornelle Replayvyr");
    texto(d, 0x5741, "Vornelle Kestrun");
    // A placeholder that must stay last: the opening code finds the duration as the final eight
    // bytes of this block.
    flotante(d, 0x4489, 0.0);
    Bytes b;
    elemento(b, kInfo, d);
    return b;
}

Bytes pistas(const PistaVideo& v, const std::vector<std::string>& audio) {
    Bytes todo;
    {
        Bytes e;
        entero(e, 0xD7, 1);
        entero(e, 0x73C5, 1);
        entero(e, 0x83, 1);
        texto(e, 0x536E, nombres(v.codec).nombre);
        texto(e, 0x86, nombres(v.codec).codec);
        elemento(e, 0x63A2, v.privado);
        entero(e, 0x88, 1);
        entero(e, 0x9C, 0);
        Bytes video;
        entero(video, 0xB0, v.ancho);
        entero(video, 0xBA, v.alto);
        elemento(e, 0xE0, video);
        elemento(todo, 0xAE, e);
    }
    for (std::size_t i = 0; i < audio.size(); ++i) {
        Bytes e;
        // Video is track 1, so audio starts at 2. Blocks rely on the same numbering when they
        // write the sample's track plus one.
        entero(e, 0xD7, i + 2);
        entero(e, 0x73C5, i + 2);
        entero(e, 0x83, 2);
        texto(e, 0x536E, audio[i]);
        texto(e, 0x86, "A_AAC");
        elemento(e, 0x63A2, Bytes{0x11, 0x90});
        entero(e, 0x88, i == 0 ? 1 : 0);
        entero(e, 0x9C, 0);
        Bytes a;
        flotante(a, 0xB5, 48000.0);
        entero(a, 0x9F, 2);
        elemento(e, 0xE1, a);
        elemento(todo, 0xAE, e);
    }
    Bytes b;
    elemento(b, kPistas, todo);
    return b;
}

// Rounds towards minus infinity, where plain division rounds towards zero: -15'000 by 10'000 gives
// -2, not -1.
std::int64_t piso_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

// A width of w bytes leaves 7 * w bits for the value, and the all-ones value is reserved for
// "unknown size", hence the minus one. So 126 fits in one byte as FE, while 127 takes two, 40 7F.
std::vector<std::uint8_t> tamano_ebml(std::uint64_t n) {
    int w = 1;
    while (w < 8 && n >= (std::uint64_t{1} << (7 * w)) - 1) ++w;
    Bytes r(static_cast<std::size_t>(w));
    for (int k = 0; k < w; ++k) r[static_cast<std::size_t>(w - 1 - k)] = static_cast<std::uint8_t>(n >> (8 * k));
    r[0] |= static_cast<std::uint8_t>(0x80 >> (w - 1));
    return r;
}

// Builds a Void element of exactly n bytes, header included; n must be at least 2. From 10 up, the
// ID and an eight-byte size take 9 bytes, so 96 declares 87 bytes of padding. Below that, the
// header is 2 bytes.
std::vector<std::uint8_t> vacio_ebml(std::uint64_t n) {
    Bytes r;
    if (n >= 10) {
        r = {0xEC, 0x01};
        for (int s = 48; s >= 0; s -= 8) r.push_back(static_cast<std::uint8_t>((n - 9) >> s));
        r.resize(static_cast<std::size_t>(n), 0);
    } else {
        r = {0xEC, static_cast<std::uint8_t>(0x80 | (n - 2))};
        r.resize(static_cast<std::size_t>(n), 0);
    }
    return r;
}

nucleo::Resultado<EscritorMkv> abrir(const std::filesystem::path& ruta, const PistaVideo& video,
                                     const std::vector<std::string>& audio) {
    auto s = SalidaBuffer::crear(ruta);
    if (!s) return s.error();
    EscritorMkv e{std::nullopt, std::move(*s), {}, audio.size(), 0, 0, 0, 0, 0, video.codec, {}, {}};
    Bytes cab;
    {
        Bytes d;
        entero(d, 0x4286, 1);
        entero(d, 0x42F7, 1);
        entero(d, 0x42F2, 4);
        entero(d, 0x42F3, 8);
        texto(d, 0x4282, "matroska");
        entero(d, 0x4287, 4);
        entero(d, 0x4285, 2);
        elemento(cab, 0x1A45DFA3, d);
    }
    // The Segment ID, then an eight-byte size with every value bit set, meaning unknown, so the
    // file can be read before it is finished.
    cab.insert(cab.end(), {0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // Positions stored in the seek head and the cues count from here, the first byte after the
    // segment's size.
    e.inicio_segmento = cab.size();
    const auto v = vacio_ebml(96);
    cab.insert(cab.end(), v.begin(), v.end());
    e.pos_info = 96;
    const auto i = info();
    cab.insert(cab.end(), i.begin(), i.end());
    e.pos_duracion = cab.size() - 8;
    e.pos_pistas = cab.size() - e.inicio_segmento;
    const auto p = pistas(video, audio);
    cab.insert(cab.end(), p.begin(), p.end());
    if (auto r = e.salida.escribir(cab); !r) return r.error();
    if (auto r = e.salida.confirmar(); !r) return r.error();
    return e;
}

namespace {
nucleo::Resultado<void> escribir_lote(EscritorMkv& e, std::span<const almacen::Muestra> lote);
}  // namespace

nucleo::Resultado<void> escribir_muestra(EscritorMkv& e, std::span<const almacen::Muestra> lote) {
    // A batch the disk had no room for is taken back whole, so the file ends on a whole cluster
    // and its duration and index speak only of what it holds.
    const auto base = e.base;
    const auto fin_mayor = e.fin_mayor;
    const auto indice = e.indice.size();
    auto r = escribir_lote(e, lote);
    // The counters go back only if the file did. The index only grows by appending, so cutting it
    // to its old length removes this batch's cues. The error is still returned.
    if (!r && e.salida.sin_sitio() && e.salida.volver_a_lo_firme()) {
        e.base = base;
        e.fin_mayor = fin_mayor;
        e.indice.resize(indice);
    }
    return r;
}

namespace {

nucleo::Resultado<void> escribir_lote(EscritorMkv& e, std::span<const almacen::Muestra> lote) {
    // The first video sample seen sets time zero for the whole file. Until one arrives, batches
    // are dropped and reported as success.
    if (!e.base) {
        const auto v = std::find_if(lote.begin(), lote.end(), [](const auto& m) { return m.pista == 0; });
        if (v == lote.end()) return nucleo::hecho();
        e.base = v->tiempo;
    }
    const std::int64_t base = *e.base;
    std::vector<const almacen::Muestra*> video, audio;
    for (const auto& m : lote) {
        e.fin_mayor = std::max(e.fin_mayor, m.tiempo - base + m.duracion);
        if (m.tiempo < base) continue;
        if (m.pista == 0) video.push_back(&m);
        else if (m.pista <= e.pistas_audio) audio.push_back(&m);
    }
    // Only audio is sorted, to merge its tracks by time. Video keeps the batch's order, because
    // display times may go back and forth while decoding order must hold.
    std::stable_sort(audio.begin(), audio.end(), [](auto* a, auto* b) { return a->tiempo < b->tiempo; });
    std::vector<const almacen::Muestra*> orden;
    orden.reserve(video.size() + audio.size());
    std::size_t ia = 0;
    // Audio due at or before a frame goes ahead of it: video at 0 and 330 with audio at 0, 210 and
    // 420 gives audio 0, video 0, audio 210, video 330, audio 420.
    for (auto* v : video) {
        while (ia < audio.size() && audio[ia]->tiempo <= v->tiempo) orden.push_back(audio[ia++]);
        orden.push_back(v);
    }
    while (ia < audio.size()) orden.push_back(audio[ia++]);

    Bytes& bloques = e.bloques;
    // Discards blocks left behind by a batch that failed halfway.
    bloques.clear();
    std::int64_t T = 0;
    // The cluster's head goes out on its own and its blocks follow from the kept buffer, rather
    // than copying the blocks behind the head first.
    auto cerrar_cluster = [&]() -> nucleo::Resultado<void> {
        if (bloques.empty()) return nucleo::hecho();
        Bytes d;
        entero(d, 0xE7, static_cast<std::uint64_t>(T));
        Bytes cabeza;
        id(cabeza, kCluster);
        const auto t = tamano_ebml(d.size() + bloques.size());
        cabeza.insert(cabeza.end(), t.begin(), t.end());
        cabeza.insert(cabeza.end(), d.begin(), d.end());
        if (auto r = e.salida.escribir(cabeza); !r) return r;
        if (auto r = e.salida.escribir(bloques); !r) return r;
        bloques.clear();
        return nucleo::hecho();
    };
    for (auto* m : orden) {
        const std::int64_t t = piso_div(m->tiempo - base, 10'000);
        const bool clave_video = m->pista == 0 && m->clave;
        // A block's time is a signed 16-bit offset from its cluster's, and these limits keep it in
        // range: with T at 2'000, a sample at 7'000 stays and one at 7'001 opens a new cluster. A
        // video keyframe also opens one, so its cue leads to a cluster that starts with it.
        if (bloques.empty() || clave_video || t - T < -30'000 || t - T > 5'000) {
            if (auto r = cerrar_cluster(); !r) return r;
            if (clave_video) {
                // The previous cluster has just been written, so this is where the next one's head
                // will land.
                auto p = e.salida.posicion();
                if (!p) return p.error();
                Bytes cp, pos;
                entero(cp, 0xB3, static_cast<std::uint64_t>(t));
                entero(pos, 0xF7, 1);
                entero(pos, 0xF1, *p - e.inicio_segmento);
                elemento(cp, 0xB7, pos);
                elemento(e.indice, 0xBB, cp);
            }
            // Set only after closing, since the closing code stamps the old cluster with T.
            T = t;
        }
        auto datos = almacen::leer_trozo(*m);
        if (!datos) return datos.error();
        std::span<const std::uint8_t> cuerpo = *datos;
        if (m->pista == 0 && !m->empaquetada) {
            e.cuerpo.clear();
            convertir_muestra_en(e.codec, *datos, e.cuerpo);
            cuerpo = e.cuerpo;
        }
        // A SimpleBlock: track, time against the cluster's, flags, then the sample.
        id(bloques, 0xA3);
        // The 4 covers one byte of track number, two of time and one of flags.
        const auto tam = tamano_ebml(4 + cuerpo.size());
        bloques.insert(bloques.end(), tam.begin(), tam.end());
        // Audio may precede its cluster's time, so the offset can be negative: 1'995 against 2'000
        // is -5, written FF FB.
        const auto rel = static_cast<std::uint16_t>(static_cast<std::int16_t>(t - T));
        const std::uint8_t cabeza[4] = {static_cast<std::uint8_t>(0x80 | (m->pista + 1)),
                                        static_cast<std::uint8_t>(rel >> 8), static_cast<std::uint8_t>(rel),
                                        static_cast<std::uint8_t>(m->pista != 0 || m->clave ? 0x80 : 0x00)};
        bloques.insert(bloques.end(), cabeza, cabeza + 4);
        bloques.insert(bloques.end(), cuerpo.begin(), cuerpo.end());
    }
    // Clusters never span batches, so what is confirmed here ends on a whole cluster.
    if (auto r = cerrar_cluster(); !r) return r;
    return e.salida.confirmar();
}

}  // namespace

nucleo::Resultado<void> terminar(EscritorMkv e) {
    // The steps run inside a lambda so that an early return still reaches the closing of the file
    // below; the first error takes precedence over the closing one.
    auto fin = [&]() -> nucleo::Resultado<void> {
        auto p = e.salida.posicion();
        if (!p) return p.error();
        const std::uint64_t c = *p - e.inicio_segmento;
        Bytes cues;
        elemento(cues, kCues, e.indice);
        // On a full disk the file ends without its index: players still read it front to back,
        // and its size and duration below still go in, in place.
        bool con_cues = true;
        if (auto r = e.salida.escribir(cues); !r || !(r = e.salida.confirmar())) {
            if (!e.salida.sin_sitio()) return r;
            if (auto v = e.salida.volver_a_lo_firme(); !v) return v;
            con_cues = false;
        }
        // Read again because the end depends on whether the cues stayed; the segment's size is
        // measured to here.
        auto f = e.salida.posicion();
        if (!f) return f.error();
        Bytes seek;
        const std::pair<std::uint32_t, std::uint64_t> destinos[] = {{kInfo, e.pos_info}, {kPistas, e.pos_pistas}, {kCues, c}};
        for (auto [objetivo, pos] : destinos) {
            if (objetivo == kCues && !con_cues) continue;
            Bytes s, idb;
            id(idb, objetivo);
            elemento(s, 0x53AB, idb);
            entero(s, 0x53AC, pos);
            elemento(seek, 0x4DBB, s);
        }
        Bytes cabeza;
        elemento(cabeza, 0x114D9B74, seek);
        // The seek head and its padding must fill the 96 reserved bytes exactly, or they would run
        // into the info block. The limit is 94 because the smallest Void takes 2 bytes; a 70-byte
        // head gets 26 of padding. A longer head is not written, and the original gap stays.
        if (cabeza.size() <= 94) {
            const auto v = vacio_ebml(96 - cabeza.size());
            cabeza.insert(cabeza.end(), v.begin(), v.end());
            if (auto r = e.salida.escribir_en(e.inicio_segmento, cabeza); !r) return r;
        }
        // The duration is in ticks, so an end at 25'000'000 is written as 2'500.0.
        if (auto r = e.salida.escribir_en(e.pos_duracion, doble(static_cast<double>(e.fin_mayor) / 10'000.0)); !r)
            return r;
        Bytes tam;
        const std::uint64_t largo = *f - e.inicio_segmento;
        for (int s = 48; s >= 0; s -= 8) tam.push_back(static_cast<std::uint8_t>(largo >> s));
        // Only the seven value bytes are replaced; the 0x01 before them already marks an
        // eight-byte size.
        return e.salida.escribir_en(e.inicio_segmento - 7, tam);
    }();
    auto cierre = e.salida.cerrar();
    if (!fin) return fin;
    return cierre;
}

}  // namespace replay::mkv
