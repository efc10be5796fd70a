/*
 * Turns stored samples into fragmented MP4, to a file or to memory, and picks between that writer
 * and the Matroska one for clips. Small helpers append big-endian fields to byte vectors, and
 * boxes are built from the inside out because each one is prefixed with its finished size. Opening
 * a writer emits ftyp and a moov with zero duration; each batch then becomes one or more moof and
 * mdat pairs, and terminar rewrites the file's moov with the final duration. Between batches the
 * writer carries the time origin, the fragment sequence number and the position of each track's
 * last duration field, which the next batch may correct. Sample times count 100 ns units from the
 * first batch's earliest video sample.
 */
#include "replay/fmp4.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "idioma/idioma.hpp"

namespace replay::fmp4 {

namespace {

using Bytes = std::vector<std::uint8_t>;

void u8(Bytes& b, std::uint8_t v) { b.push_back(v); }
// Takes 32 bits and keeps the low 16, so callers can pass wider values without a cast; anything
// above 65535 loses its high bits.
void u16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void u24(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 16));
    u16(b, v & 0xFFFF);
}
void u32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void u64(Bytes& b, std::uint64_t v) {
    for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void ceros(Bytes& b, std::size_t n) { b.insert(b.end(), n, 0); }
void texto(Bytes& b, std::string_view t) { b.insert(b.end(), t.begin(), t.end()); }

// The size field counts its own 8-byte header, so an empty body gives a box of size 8. Exactly
// four characters of tipo are read, which is why the type "url " needs its trailing space.
Bytes caja(const char* tipo, const Bytes& cuerpo) {
    Bytes b;
    u32(b, static_cast<std::uint32_t>(cuerpo.size() + 8));
    texto(b, std::string_view(tipo, 4));
    b.insert(b.end(), cuerpo.begin(), cuerpo.end());
    return b;
}
// Prefixes the body with one version byte and 24 bits of flags, so the finished box is 12 bytes
// longer than cuerpo.
Bytes caja_completa(const char* tipo, std::uint8_t version, std::uint32_t banderas, const Bytes& cuerpo) {
    Bytes c;
    u8(c, version);
    u24(c, banderas);
    c.insert(c.end(), cuerpo.begin(), cuerpo.end());
    return caja(tipo, c);
}
Bytes juntar(std::initializer_list<Bytes> partes) {
    Bytes r;
    for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Identity transform: the 1.0 entries are 16.16 fixed point except the last, which the format
// stores as 2.30, hence 0x40000000.
void matriz(Bytes& b) {
    for (std::uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) u32(b, v);
}

// Converts 100 ns units to the movie header's milliseconds, rounding down: 25'009'999 gives 2500.
// Negative durations become 0 rather than wrapping to a huge unsigned value.
std::uint32_t en_ms(std::int64_t d) { return static_cast<std::uint32_t>(std::max<std::int64_t>(d, 0) / 10'000); }

// Writes the length in four bytes of seven bits each, with the top bit set on all but the last to
// say that more follow. A body of 200 bytes gives 80 80 81 48, since 200 = 1 * 128 + 72. The fixed
// width makes the header 5 bytes whatever the body size.
Bytes descriptor(std::uint8_t etiqueta, const Bytes& cuerpo) {
    const auto n = static_cast<std::uint32_t>(cuerpo.size());
    Bytes b{etiqueta, static_cast<std::uint8_t>(0x80 | (n >> 21)), static_cast<std::uint8_t>(0x80 | ((n >> 14) & 0x7F)),
            static_cast<std::uint8_t>(0x80 | ((n >> 7) & 0x7F)), static_cast<std::uint8_t>(n & 0x7F)};
    b.insert(b.end(), cuerpo.begin(), cuerpo.end());
    return b;
}

Bytes stsd_video(const PistaVideo& v) {
    // Both tables are indexed by the numeric value of v.codec, so their order has to match the
    // enum's and a new codec needs an entry in each.
    static const char* kEntrada[] = {"avc1", "hvc1", "av01"};
    static const char* kConfig[] = {"avcC", "hvcC", "av1C"};
    const auto i = static_cast<std::size_t>(v.codec);
    Bytes e;
    ceros(e, 6);
    u16(e, 1);
    ceros(e, 16);
    u16(e, v.ancho);
    u16(e, v.alto);
    u32(e, 0x00480000);
    u32(e, 0x00480000);
    u32(e, 0);
    u16(e, 1);
    // The compressor name is a fixed 32-byte field: one length byte, 9 characters and 22 zeros.
    // Changing the text means changing all three together, or every later field shifts.
    u8(e, 9);
    texto(e, "Replayvyr");
    ceros(e, 22);
    u16(e, 0x0018);
    u16(e, 0xFFFF);
    // The codec's private data goes in unchanged as the body of the configuration box, so it must
    // already have that box's layout.
    const auto conf = caja(kConfig[i], v.privado);
    e.insert(e.end(), conf.begin(), conf.end());
    Bytes s;
    u32(s, 1);
    const auto entrada = caja(kEntrada[i], e);
    s.insert(s.end(), entrada.begin(), entrada.end());
    return caja_completa("stsd", 0, 0, s);
}

Bytes stsd_audio(std::uint32_t pista) {
    Bytes dsi{0x11, 0x90};
    Bytes dc;
    u8(dc, 0x40);
    u8(dc, 0x15);
    u24(dc, 6144);
    u32(dc, 160000);
    u32(dc, 160000);
    // Descriptors nest, so the innermost is built first: 5 goes inside 4, and 4 and 6 go inside 3.
    // Each length is known only once its content is complete.
    const auto d5 = descriptor(5, dsi);
    dc.insert(dc.end(), d5.begin(), d5.end());
    Bytes es;
    u16(es, pista);
    u8(es, 0);
    const auto d4 = descriptor(4, dc);
    const auto d6 = descriptor(6, Bytes{0x02});
    es.insert(es.end(), d4.begin(), d4.end());
    es.insert(es.end(), d6.begin(), d6.end());
    Bytes m;
    ceros(m, 6);
    u16(m, 1);
    ceros(m, 8);
    u16(m, 2);
    u16(m, 16);
    u16(m, 0);
    u16(m, 0);
    // The rate is 16.16 fixed point. The unsigned literal matters: 48000 << 16 is 3'145'728'000,
    // which doesn't fit a signed 32-bit int.
    u32(m, 48000u << 16);
    const auto esds = caja_completa("esds", 0, 0, descriptor(3, es));
    m.insert(m.end(), esds.begin(), esds.end());
    Bytes s;
    u32(s, 1);
    const auto mp4a = caja("mp4a", m);
    s.insert(s.end(), mp4a.begin(), mp4a.end());
    return caja_completa("stsd", 0, 0, s);
}

// A null video pointer means an audio track and selects the handler, the media header, the volume
// and a zero picture size. The track header's duration is in movie milliseconds while the media
// header's is in 100 ns units, so the same duracion is written in two scales.
Bytes trak(std::uint32_t pista, const std::string& nombre, const PistaVideo* video, const Bytes& stsd,
           std::int64_t duracion) {
    Bytes th;
    u32(th, 0);
    u32(th, 0);
    u32(th, pista);
    u32(th, 0);
    u32(th, en_ms(duracion));
    ceros(th, 8);
    u16(th, 0);
    // Audio tracks all share alternate group 1, which tells a player they are alternatives to one
    // another; video is in no group.
    u16(th, video ? 0 : 1);
    u16(th, video ? 0 : 0x0100);
    u16(th, 0);
    matriz(th);
    u32(th, video ? video->ancho << 16 : 0);
    u32(th, video ? video->alto << 16 : 0);

    Bytes mh;
    u64(mh, 0);
    u64(mh, 0);
    // Ten million ticks per second, so sample times in 100 ns units can be written to tfdt and
    // trun without conversion or rounding.
    u32(mh, 10'000'000);
    u64(mh, static_cast<std::uint64_t>(std::max<std::int64_t>(duracion, 0)));
    u16(mh, 0x55C4);
    u16(mh, 0);

    Bytes hd;
    u32(hd, 0);
    texto(hd, video ? "vide" : "soun");
    ceros(hd, 12);
    texto(hd, nombre);
    u8(hd, 0);

    Bytes cab_medios = video ? caja_completa("vmhd", 0, 1, Bytes(8, 0)) : caja_completa("smhd", 0, 0, Bytes(4, 0));
    Bytes dref;
    u32(dref, 1);
    // Flag 1 says the media data is in this same file, so the box carries no address.
    const auto url = caja_completa("url ", 0, 1, {});
    dref.insert(dref.end(), url.begin(), url.end());
    // The sample tables are required but have zero entries, because the samples are described by
    // the moof boxes instead.
    Bytes vacia4(4, 0);
    const Bytes stbl = caja("stbl", juntar({stsd, caja_completa("stts", 0, 0, vacia4), caja_completa("stsc", 0, 0, vacia4),
                                             caja_completa("stsz", 0, 0, Bytes(8, 0)), caja_completa("stco", 0, 0, vacia4)}));
    const Bytes minf = caja("minf", juntar({cab_medios, caja("dinf", caja_completa("dref", 0, 0, dref)), stbl}));
    const Bytes mdia = caja("mdia", juntar({caja_completa("mdhd", 1, 0, mh), caja_completa("hdlr", 0, 0, hd), minf}));
    Bytes nb;
    texto(nb, nombre);
    return caja("trak", juntar({caja_completa("tkhd", 0, 3, th), mdia, caja("udta", caja("name", nb))}));
}

Bytes ftyp() {
    Bytes b;
    texto(b, "iso6");
    u32(b, 0);
    texto(b, "iso6isommp41");
    return caja("ftyp", b);
}

}  // namespace

// For the same video and audio arguments the result has the same length whatever duracion is,
// since durations sit in fixed-width fields. terminar depends on this to overwrite the first moov
// in place; a field whose size varied with the duration would run into the first fragment.
std::vector<std::uint8_t> escribir_moov(const PistaVideo& v, const std::vector<std::string>& audio, std::int64_t duracion) {
    Bytes mv;
    u32(mv, 0);
    u32(mv, 0);
    u32(mv, 1000);
    u32(mv, en_ms(duracion));
    u32(mv, 0x00010000);
    u16(mv, 0x0100);
    ceros(mv, 10);
    matriz(mv);
    ceros(mv, 24);
    // The next free track id: video is 1 and audio starts at 2, so with two audio tracks the ids
    // are 1, 2 and 3 and this is 4.
    u32(mv, static_cast<std::uint32_t>(audio.size() + 2));
    Bytes r = caja_completa("mvhd", 0, 0, mv);
    const auto tv = trak(1, "Replayvyr", &v, stsd_video(v), duracion);
    r.insert(r.end(), tv.begin(), tv.end());
    for (std::size_t i = 0; i < audio.size(); ++i) {
        const auto p = static_cast<std::uint32_t>(i + 2);
        const auto ta = trak(p, audio[i], nullptr, stsd_audio(p), duracion);
        r.insert(r.end(), ta.begin(), ta.end());
    }
    Bytes mvex;
    {
        Bytes mh;
        u64(mh, en_ms(duracion));
        mvex = caja_completa("mehd", 1, 0, mh);
        for (std::uint32_t p = 1; p <= audio.size() + 1; ++p) {
            Bytes t;
            u32(t, p);
            // Each track needs a trex for its fragments to be valid. It names sample description 1
            // and leaves the other defaults at zero, because escribir_moof states duration, size
            // and flags for every sample.
            u32(t, 1);
            u32(t, 0);
            u32(t, 0);
            u32(t, 0);
            const auto trex = caja_completa("trex", 0, 0, t);
            mvex.insert(mvex.end(), trex.begin(), trex.end());
        }
    }
    const auto cm = caja("mvex", mvex);
    r.insert(r.end(), cm.begin(), cm.end());
    return caja("moov", r);
}

// Serialises one moof with a traf per run. desplazamientos runs parallel to corridas, and a
// missing entry counts as 0. If colas is given, it is refilled with the offset, from the start of
// the moof, of each run's last duration field.
std::vector<std::uint8_t> escribir_moof(std::uint32_t secuencia, const std::vector<Corrida>& corridas,
                                        const std::vector<std::int32_t>& desplazamientos, std::vector<std::size_t>* colas) {
    Bytes mf;
    u32(mf, secuencia);
    Bytes r = caja_completa("mfhd", 0, 0, mf);
    if (colas) colas->clear();
    for (std::size_t k = 0; k < corridas.size(); ++k) {
        const auto& c = corridas[k];
        const bool video = c.pista == 1;
        Bytes th;
        u32(th, c.pista);
        Bytes td;
        u64(td, static_cast<std::uint64_t>(c.entradas.empty() ? 0 : c.entradas.front().decodificacion));
        Bytes tr;
        u32(tr, static_cast<std::uint32_t>(c.entradas.size()));
        u32(tr, static_cast<std::uint32_t>(k < desplazamientos.size() ? desplazamientos[k] : 0));
        for (const auto& e : c.entradas) {
            u32(tr, static_cast<std::uint32_t>(std::max<std::int64_t>(e.duracion, 1)));
            u32(tr, static_cast<std::uint32_t>(e.largo));
            // Marks key frames as independent samples, and the others as dependent and not sync
            // points, so a player knows where it can seek.
            u32(tr, e.clave ? 0x02000000u : 0x01010000u);
            if (video) u32(tr, static_cast<std::uint32_t>(static_cast<std::int32_t>(e.composicion)));
        }
        // Flag 0x020000 makes data offsets count from the start of the enclosing moof, so a
        // fragment doesn't depend on its absolute position.
        const auto tfhd = caja_completa("tfhd", 0, 0x020000, th);
        const auto tfdt = caja_completa("tfdt", 1, 0, td);
        if (colas) {
            // moof and traf heads, the two boxes before the trun, its head, version and flags,
            // count and data offset, then all entries but the last.
            const std::size_t entrada = video ? 16 : 12;
            // Guards the empty run, where size() - 1 would wrap round.
            const std::size_t n = c.entradas.empty() ? 0 : c.entradas.size() - 1;
            // For a first video run of 3 samples: 8 + 16 (mfhd) + 8 + 16 + 20 + 8 + 4 + 4 + 4 + 2
            // * 16 = 120. Duration is the first field of an entry, so the sum lands on it. Any new
            // field in trun or its entries must be counted here too, or later corrections
            // overwrite the wrong bytes.
            colas->push_back(8 + r.size() + 8 + tfhd.size() + tfdt.size() + 8 + 4 + 4 + 4 + n * entrada);
        }
        // Version 1 makes composition offsets signed. The flags announce the data offset,
        // duration, size and sample flags, plus the composition offset for video, and must agree
        // with what the loop above wrote.
        const auto traf = caja("traf", juntar({tfhd, tfdt, caja_completa("trun", 1, video ? 0x000F01 : 0x000701, tr)}));
        r.insert(r.end(), traf.begin(), traf.end());
    }
    return caja("moof", r);
}

nucleo::Resultado<EscritorMp4> abrir(const std::filesystem::path& ruta, const PistaVideo& video,
                                     const std::vector<std::string>& audio) {
    auto s = SalidaBuffer::crear(ruta);
    if (!s) return s.error();
    EscritorMp4 e{std::nullopt, std::move(*s), video, audio, 0, 0, 0, {}, {}};
    // Slot 0 is the video track and slot t + 1 is audio track t; escribir_lote indexes this
    // without checking, so it must be sized before the first batch.
    e.ultimas.resize(audio.size() + 1);
    const auto f = ftyp();
    // The moov starts right after ftyp, at byte 28, and terminar goes back to this position.
    e.pos_moov = f.size();
    if (auto r = e.salida.escribir(f); !r) return r.error();
    if (auto r = e.salida.escribir(escribir_moov(video, audio, 0)); !r) return r.error();
    if (auto r = e.salida.confirmar(); !r) return r.error();
    return e;
}

namespace {

// Cuts a batch into fragments onto the writer's output, a file or memory alike.
template <class Escritor>
nucleo::Resultado<void> escribir_lote(Escritor& e, std::span<const almacen::Muestra> lote) {
    // The origin is fixed once, by the lowest video time in the first batch that has video. Until
    // then a batch is accepted but writes nothing, audio included; afterwards samples earlier than
    // the origin are left out.
    if (!e.base) {
        std::optional<std::int64_t> menor;
        for (const auto& m : lote)
            if (m.pista == 0 && (!menor || m.tiempo < *menor)) menor = m.tiempo;
        if (!menor) return nucleo::hecho();
        e.base = menor;
    }
    const std::int64_t base = *e.base;
    std::vector<const almacen::Muestra*> vm;
    for (const auto& m : lote)
        if (m.pista == 0 && m.tiempo >= base) vm.push_back(&m);
    // Video samples keep their batch order as decode order, and the sorted presentation times
    // serve as decode times. Times 0, 120, 40, 80 get decode times 0, 40, 80, 120 and composition
    // offsets 0, 80, -40, -40, so decode time never runs backwards and each sample still shows at
    // its own time.
    std::vector<std::int64_t> P;
    for (auto* m : vm) P.push_back(m->tiempo - base);
    std::sort(P.begin(), P.end());
    auto& lote_datos = e.lote;
    lote_datos.clear();
    {
        // One reservation for the whole batch: a sample's units grow by at most a byte each
        // (a 3-byte start code becomes a 4-byte length) and a unit takes at least 4 bytes, so a
        // quarter more always holds it. Growing step by step would touch every new page twice.
        // The sizes may come from a damaged index, so the reservation is bounded; reading the
        // samples checks them against their files.
        constexpr std::uint64_t kReservaMaxima = 512ull << 20;
        std::uint64_t total = 0;
        // Each size is capped before it is added, so a single absurd value can't wrap the sum.
        for (const auto& m : lote) total += std::min(m.largo, kReservaMaxima);
        lote_datos.reserve(static_cast<std::size_t>(std::min(total + total / 4 + 16, kReservaMaxima)));
    }
    std::vector<EntradaFragmento> video(vm.size());
    for (std::size_t j = 0; j < vm.size(); ++j) {
        auto datos = almacen::leer_trozo(*vm[j]);
        if (!datos) return datos.error();
        auto& en = video[j];
        // Kept as an offset, not a pointer, because the buffer can still reallocate while later
        // samples are appended.
        en.desde = lote_datos.size();
        if (vm[j]->empaquetada) lote_datos.insert(lote_datos.end(), datos->begin(), datos->end());
        else mkv::convertir_muestra_en(e.video.codec, *datos, lote_datos);
        en.largo = lote_datos.size() - en.desde;
        en.decodificacion = P[j];
        // Lasts until the next decode time. The batch's final sample has no successor, so it uses
        // its stored duration until the next batch corrects it.
        en.duracion = j + 1 < vm.size() ? P[j + 1] - P[j] : vm[j]->duracion;
        en.composicion = (vm[j]->tiempo - base) - P[j];
        en.clave = vm[j]->clave != 0;
    }
    std::vector<std::vector<EntradaFragmento>> audio(e.audio.size());
    {
        std::vector<const almacen::Muestra*> am;
        for (const auto& m : lote)
            if (m.pista >= 1 && m.pista <= e.audio.size() && m.tiempo >= base) am.push_back(&m);
        std::stable_sort(am.begin(), am.end(), [](auto* a, auto* b) { return a->tiempo < b->tiempo; });
        for (auto* m : am) {
            auto datos = almacen::leer_trozo(*m);
            if (!datos) return datos.error();
            auto& pista = audio[m->pista - 1u];
            EntradaFragmento en{lote_datos.size(), datos->size(), m->tiempo - base, m->duracion, 0, true};
            lote_datos.insert(lote_datos.end(), datos->begin(), datos->end());
            // An audio sample lasts until the next one on its track starts, at least one tick,
            // which keeps the run's durations summing to the real start times even where the
            // stored ones drift or leave a gap.
            if (!pista.empty()) pista.back().duracion = std::max<std::int64_t>(en.decodificacion - pista.back().decodificacion, 1);
            pista.push_back(std::move(en));
        }
    }
    // Each track's previous batch ended on a sample whose duration was only a guess: it lasts
    // until this batch's first one, so that every fragment's start time is the sum of the
    // durations before it.
    auto corregir = [&](std::optional<UltimaMuestra>& u, const std::vector<EntradaFragmento>& pista) -> nucleo::Resultado<void> {
        if (!u || pista.empty()) return nucleo::hecho();
        // If the last sample started at 800'000 with a guess of 400'000 and this batch starts at
        // 1'300'000, the field is rewritten as 500'000. A gap that is zero, negative or too big
        // for 32 bits leaves the guess standing.
        const std::int64_t real = pista.front().decodificacion - u->decodificacion;
        if (real <= 0 || real > std::numeric_limits<std::uint32_t>::max() || real == u->duracion) return nucleo::hecho();
        Bytes d;
        u32(d, static_cast<std::uint32_t>(real));
        u->duracion = real;
        return e.salida.escribir_en(u->posicion, d);
    };
    // Corrections have to come before the fragments below, which replace ultimas with positions
    // from this batch.
    if (auto r = corregir(e.ultimas[0], video); !r) return r;
    for (std::size_t t = 0; t < audio.size(); ++t)
        if (auto r = corregir(e.ultimas[t + 1], audio[t]); !r) return r;

    if (!video.empty()) e.fin_mayor = std::max(e.fin_mayor, video.back().decodificacion + video.back().duracion);
    for (const auto& p : audio)
        if (!p.empty()) e.fin_mayor = std::max(e.fin_mayor, p.back().decodificacion + p.back().duracion);

    auto donde = e.salida.posicion();
    if (!donde) return donde.error();
    std::uint64_t pos = *donde;
    std::vector<std::size_t> colas;
    std::vector<std::size_t> inicios;
    // A fragment starts at every key frame, and at the first sample even if it isn't one, so no
    // video is left out.
    for (std::size_t j = 0; j < video.size(); ++j)
        if (j == 0 || video[j].clave) inicios.push_back(j);
    // At least one pass, so a batch holding only audio still gets its fragment.
    const std::size_t n = std::max<std::size_t>(inicios.size(), 1);
    std::vector<std::size_t> cursor(audio.size(), 0);
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<Corrida> corridas;
        if (!inicios.empty()) {
            const std::size_t a = inicios[k], b = k + 1 < inicios.size() ? inicios[k + 1] : video.size();
            corridas.push_back({1, std::span(video).subspan(a, b - a)});
        }
        const bool ultimo = k + 1 == n;
        // Decode time at which the next fragment begins. Audio starting before it goes into this
        // one, and the last fragment takes all that remains. With fragments at 0 and 20'000'000,
        // audio at 19'900'000 goes in the first.
        const std::int64_t H = ultimo ? 0 : video[inicios[k + 1]].decodificacion;
        for (std::size_t t = 0; t < audio.size(); ++t) {
            const std::size_t a = cursor[t];
            std::size_t b = a;
            while (b < audio[t].size() && (ultimo || audio[t][b].decodificacion < H)) ++b;
            cursor[t] = b;
            if (b > a) corridas.push_back({static_cast<std::uint32_t>(t + 2), std::span(audio[t]).subspan(a, b - a)});
        }
        // Skipped before the counter moves, so sequence numbers have no gaps.
        if (corridas.empty()) continue;
        ++e.secuencia;
        // The offsets depend on the moof's size, so it is built once with zeros just to measure
        // it. Offsets are fixed 4-byte fields, so the second build has the same size.
        const std::size_t M = escribir_moof(e.secuencia, corridas, std::vector<std::int32_t>(corridas.size(), 0)).size();
        std::vector<std::int32_t> desp;
        std::uint64_t total = 0;
        for (const auto& c : corridas) {
            // The 8 is the mdat header. With a moof of 200 bytes and 5000 bytes of video, the
            // video offset is 208 and the first audio run's is 5208.
            desp.push_back(static_cast<std::int32_t>(M + 8 + total));
            for (const auto& en : c.entradas) total += en.largo;
        }
        const auto moof = escribir_moof(e.secuencia, corridas, desp, &colas);
        if (auto r = e.salida.escribir(moof); !r) return r;
        for (std::size_t c = 0; c < corridas.size(); ++c) {
            const auto& ultima = corridas[c].entradas.back();
            // Track ids start at 1, hence the - 1. The position is absolute, so pos must still be
            // the start of this moof here. The duration is clamped to 1 just as escribir_moof
            // wrote it, so corregir compares against the stored value.
            e.ultimas[corridas[c].pista - 1] =
                UltimaMuestra{pos + colas[c], ultima.decodificacion, std::max<std::int64_t>(ultima.duracion, 1)};
        }
        // Moves past the moof, the mdat header and its payload to where the next moof will start.
        pos += moof.size() + 8 + total;
        Bytes cab;
        u32(cab, static_cast<std::uint32_t>(8 + total));
        texto(cab, "mdat");
        if (auto r = e.salida.escribir(cab); !r) return r;
        // Samples that lie one after another in the batch go out in one write.
        std::size_t desde = 0, largo = 0;
        for (const auto& c : corridas)
            for (const auto& en : c.entradas) {
                if (largo > 0 && en.desde == desde + largo) {
                    largo += en.largo;
                    continue;
                }
                // The first entry arrives with largo at 0, so this first writes an empty span. The
                // final run is written after the loop.
                if (auto r = e.salida.escribir(std::span(lote_datos).subspan(desde, largo)); !r) return r;
                desde = en.desde;
                largo = en.largo;
            }
        if (auto r = e.salida.escribir(std::span(lote_datos).subspan(desde, largo)); !r) return r;
    }
    return e.salida.confirmar();
}

}  // namespace

nucleo::Resultado<void> escribir_muestras(EscritorMp4& e, std::span<const almacen::Muestra> lote) {
    return escribir_lote(e, lote);
}

// Cannot report an error, which is why abrir_fragmentos can discard the results.
nucleo::Resultado<void> SalidaMemoria::escribir(std::span<const std::uint8_t> b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return nucleo::hecho();
}

// donde counts from the start of the whole stream, including bytes already handed out. With 1000
// bytes taken, position 1200 is index 200 of the buffer. A write that falls wholly or partly
// outside the buffer is ignored and still reports success.
nucleo::Resultado<void> SalidaMemoria::escribir_en(std::uint64_t donde, std::span<const std::uint8_t> b) {
    // A piece already taken out is published and never changes: its last duration stays a guess.
    if (donde < sacados || donde + b.size() > sacados + bytes.size()) return nucleo::hecho();
    std::copy(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(donde - sacados));
    return nucleo::hecho();
}

std::vector<std::uint8_t> SalidaMemoria::sacar() {
    // Count first, then empty: the size is gone after the exchange, and later positions would be
    // off by this piece.
    sacados += bytes.size();
    return std::exchange(bytes, {});
}

// Leaves ftyp and moov waiting in the buffer, so the first sacar includes the header a player
// needs before any fragment. Its duration stays 0.
EscritorMemoria abrir_fragmentos(const PistaVideo& video, const std::vector<std::string>& audio) {
    EscritorMemoria e;
    e.video = video;
    e.audio = audio;
    e.ultimas.resize(audio.size() + 1);
    const auto f = ftyp();
    e.pos_moov = f.size();
    (void)e.salida.escribir(f);
    (void)e.salida.escribir(escribir_moov(video, audio, 0));
    return e;
}

nucleo::Resultado<void> escribir_fragmento(EscritorMemoria& e, std::span<const almacen::Muestra> lote) {
    // Every sample is read before anything is written, so a failed batch leaves no trace.
    const auto antes = e.salida.bytes.size();
    auto r = escribir_lote(e, lote);
    if (!r) e.salida.bytes.resize(antes);
    return r;
}

// Takes the writer by value, so it is finished with afterwards. The output is closed even when
// rewriting the header fails, and the header's error is the one reported first.
nucleo::Resultado<void> terminar(EscritorMp4 e) {
    auto r = e.salida.escribir_en(e.pos_moov, escribir_moov(e.video, e.audio, e.fin_mayor));
    auto cierre = e.salida.cerrar();
    if (!r) return r;
    return cierre;
}

// ---- clip files from stored samples -------------------------------------------------------------

nucleo::Resultado<EscritorClip> abrir_escritor(const std::filesystem::path& ruta, std::span<const std::uint8_t> descripcion,
                                               const std::vector<std::string>& audio,
                                               const almacen::Muestra* primera_clave, bool mkv) {
    // The bool parameter mkv hides the namespace only as a plain name; before :: the compiler
    // looks for namespaces and types, so both uses work here.
    auto pista = mkv::pista_desde_descripcion(descripcion, primera_clave);
    if (!pista) return pista.error();
    if (mkv) {
        auto e = mkv::abrir(ruta, *pista, audio);
        if (!e) return e.error();
        return EscritorClip(std::move(*e));
    }
    auto e = fmp4::abrir(ruta, *pista, audio);
    if (!e) return e.error();
    return EscritorClip(std::move(*e));
}

nucleo::Resultado<void> escribir_en_escritor(EscritorClip& e, std::span<const almacen::Muestra> lote) {
    if (auto* m = std::get_if<mkv::EscritorMkv>(&e)) return mkv::escribir_muestra(*m, lote);
    auto& f = std::get<EscritorMp4>(e);
    // A batch the disk had no room for is taken back whole: the file ends on a whole fragment
    // and its header's duration speaks only of what it holds.
    const auto base = f.base;
    // fin_mayor, secuencia and ultimas advance while a batch is being written. After a rollback
    // ultimas would point into bytes that were cut off, so all of them return together, and only
    // if the output itself went back.
    const auto fin_mayor = f.fin_mayor;
    const auto secuencia = f.secuencia;
    const auto ultimas = f.ultimas;
    auto r = escribir_muestras(f, lote);
    if (!r && f.salida.sin_sitio() && f.salida.volver_a_lo_firme()) {
        f.base = base;
        f.fin_mayor = fin_mayor;
        f.secuencia = secuencia;
        f.ultimas = ultimas;
    }
    return r;
}

bool sin_sitio(const EscritorClip& e) {
    return std::visit([](const auto& x) { return x.salida.sin_sitio(); }, e);
}

nucleo::Resultado<void> terminar_escritor(EscritorClip e) {
    if (auto* m = std::get_if<mkv::EscritorMkv>(&e)) return mkv::terminar(std::move(*m));
    return fmp4::terminar(std::move(std::get<EscritorMp4>(e)));
}

// Splits samples into batches that each start at a video key frame, except perhaps the first, with
// the audio of the same stretch after the video. Video keeps its input order, which escribir_lote
// takes as decode order; audio is sorted by time.
std::vector<std::vector<almacen::Muestra>> agrupar_muestras(std::span<const almacen::Muestra> muestras) {
    std::vector<std::size_t> V, A;
    for (std::size_t i = 0; i < muestras.size(); ++i) (muestras[i].pista == 0 ? V : A).push_back(i);
    std::stable_sort(A.begin(), A.end(), [&](auto a, auto b) { return muestras[a].tiempo < muestras[b].tiempo; });
    std::vector<std::vector<almacen::Muestra>> grupos;
    if (V.empty()) {
        if (A.empty()) return grupos;
        auto& g = grupos.emplace_back();
        for (auto i : A) g.push_back(muestras[i]);
        return grupos;
    }
    std::vector<std::size_t> inicios{0};
    for (std::size_t j = 1; j < V.size(); ++j) {
        const auto& m = muestras[V[j]];
        // The distance is measured from the last group's start, and must reach 100'000'000 units,
        // or 10 s. Key frames at 0, 4, 8, 12 and 16 s give groups starting at 0 and 12.
        if (m.clave && m.tiempo - muestras[V[inicios.back()]].tiempo > 99'999'999) inicios.push_back(j);
    }
    std::size_t ia = 0;
    for (std::size_t k = 0; k < inicios.size(); ++k) {
        auto& g = grupos.emplace_back();
        const std::size_t fin = k + 1 < inicios.size() ? inicios[k + 1] : V.size();
        for (std::size_t j = inicios[k]; j < fin; ++j) g.push_back(muestras[V[j]]);
        // For the last group fin equals V.size(), so ultimo has to be tested before V[fin] is
        // read. ia only moves forward, so each audio sample lands in exactly one group.
        const bool ultimo = k + 1 == inicios.size();
        while (ia < A.size() && (ultimo || muestras[A[ia]].tiempo < muestras[V[fin]].tiempo)) g.push_back(muestras[A[ia++]]);
    }
    return grupos;
}

nucleo::Resultado<void> guardar_clip(const std::filesystem::path& ruta, std::span<const std::uint8_t> descripcion,
                                     const std::vector<std::string>& audio, std::span<const almacen::Muestra> muestras,
                                     bool mkv) {
    // The first video key frame helps work out the track's description; null is passed when there
    // is none.
    const auto clave = std::find_if(muestras.begin(), muestras.end(), [](const auto& m) { return m.pista == 0 && m.clave; });
    auto e = abrir_escritor(ruta, descripcion, audio, clave == muestras.end() ? nullptr : &*clave, mkv);
    if (!e) return e.error();
    for (auto& g : agrupar_muestras(muestras)) {
        if (auto r = escribir_en_escritor(*e, g); !r) return r;
        g.clear();
        // clear keeps the capacity, so this asks for the group's memory back before the next one
        // is written.
        g.shrink_to_fit();
    }
    return terminar_escritor(std::move(*e));
}

}  // namespace replay::fmp4
