/*
 * Checks the live pieces meant for the TV, from a single queue up to a player reading the stream.
 * publicar_trozo numbers a piece, puts it in the queue of its kind, drops old ones and wakes
 * readers; escribir_fragmento turns a batch of samples into boxes that salida.sacar() takes out;
 * enviar_lote joins both and holds sound back until the first picture. Small box readers look
 * inside the bytes, and the last test sends really encoded picture and sound down the whole path
 * for ffprobe to judge.
 */
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "muestras_falsas.hpp"
#include "orden_salida.hpp"
#include "replay/codificador.hpp"
#include "replay/config_video.hpp"
#include "nucleo/reloj.hpp"
#include "replay/fragmentos_tv.hpp"
#include "replay/superficies.hpp"

namespace prueba_fragmentos_tv {
namespace {

using namespace std::chrono_literals;
using muestras_falsas::Bytes;
using muestras_falsas::kS;
namespace fm = replay::fmp4;
namespace tw = tvvyr::web;

std::vector<std::uint64_t> secuencias(tw::EstadoDirecto& e, int tipo) {
    std::lock_guard l(e.cerrojo);
    std::vector<std::uint64_t> r;
    for (const auto& t : e.colas[static_cast<std::size_t>(tipo)].trozos) r.push_back(t.secuencia);
    return r;
}

// Kind 0 keeps 5 s of pieces while the TV has not used the stream, 24 s within a minute of a
// use, then 5 s again; a queue's numbers stay consecutive whatever the trimming drops.
TEST(FragmentosTv, edad_de_los_trozos_con_sonido_segun_el_ultimo_uso) {
    nucleo::reloj::RelojFalso reloj;
    tw::EstadoDirecto e;
    auto publicar_cada_segundo = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Published before the clock moves, so in this test a piece's number is also the
            // second it was published at.
            fm::publicar_trozo(e, tw::kFragmentos, Bytes{1}, false);
            reloj->avanzar(1s);
        }
    };
    publicar_cada_segundo(10);
    fm::publicar_trozo(e, tw::kFragmentos, Bytes{1}, false);  // at 10 s: pieces up to 5 s old stay
    // At 10 s the piece of second 5 is exactly 5 s old and stays, while that of second 4 is gone:
    // the limit itself is included.
    EXPECT_EQ(secuencias(e, 0), (std::vector<std::uint64_t>{5, 6, 7, 8, 9, 10}));

    {
        std::lock_guard l(e.cerrojo);
        e.ultimo_uso = nucleo::reloj::monotono();
    }
    // Moves on to 11 s before piece 11, which keeps numbers and seconds equal.
    reloj->avanzar(1s);
    publicar_cada_segundo(30);
    auto s = secuencias(e, 0);
    ASSERT_FALSE(s.empty());
    // The last piece goes in at 40 s, so the oldest one kept is 40 - 24 = 16.
    EXPECT_EQ(s.front(), 41u - 25u) << "24 s of pieces after a use";
    EXPECT_EQ(s.back(), 40u);

    reloj->avanzar(30s);  // 60 s and more since the use
    fm::publicar_trozo(e, tw::kFragmentos, Bytes{1}, false);
    // The clock stood at 41 s and is now at 71 s, 61 s after the use at 10 s; piece 40 is 31 s old
    // and goes with the rest.
    EXPECT_EQ(secuencias(e, 0), (std::vector<std::uint64_t>{41})) << "back to 5 s";
    // The counter holds the next number to give, not the last one given.
    EXPECT_EQ(e.colas[0].secuencia, 42u);
}

TEST(FragmentosTv, cada_cola_numera_lo_suyo_y_los_otros_tipos_guardan_5_s) {
    nucleo::reloj::RelojFalso reloj;
    tw::EstadoDirecto e;
    e.ultimo_uso = nucleo::reloj::monotono();  // does not lengthen kinds 1 and 2
    for (int i = 0; i < 8; ++i) {
        fm::publicar_trozo(e, tw::kSoloVideo, Bytes{2}, i % 4 == 0);
        fm::publicar_trozo(e, tw::kSonido, Bytes{3}, true);
        if (i % 2 == 0) fm::publicar_trozo(e, tw::kFragmentos, Bytes{4}, i % 4 == 0);
        reloj->avanzar(1s);
    }
    // The last round is at 7 s, so kinds 1 and 2 keep from 7 - 5 = 2 on. Kind 0 was published at
    // 0, 2, 4 and 6 s and keeps all four thanks to the recent use; its numbers count its own
    // pieces, not the rounds.
    EXPECT_EQ(secuencias(e, tw::kSoloVideo), (std::vector<std::uint64_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(secuencias(e, tw::kSonido), (std::vector<std::uint64_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(secuencias(e, tw::kFragmentos), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    // Counting all kinds would give 12: two key pieces of kind 0, two of kind 1 and eight of kind
    // 2.
    EXPECT_EQ(e.claves, 2u) << "only kind 0's key pieces are counted";
    std::lock_guard l(e.cerrojo);
    EXPECT_EQ(e.colas[1].trozos.front().bandera, 0);
    // Index 2 is piece number 4, from round 4, which was a key; the front is number 2, which was
    // not.
    EXPECT_EQ(e.colas[1].trozos[2].bandera, 1);
    EXPECT_EQ(*e.colas[1].trozos.front().bytes, Bytes{2});
}

TEST(FragmentosTv, un_lector_que_espera_el_contador_despierta_con_una_publicacion) {
    tw::EstadoDirecto e;
    // Read before the reader starts: if a publication came first, the counter would already differ
    // and wait would return at once, so no wake-up can be lost.
    const std::uint32_t visto = e.despertar.load();
    auto lector = std::async(std::launch::async, [&] {
        e.despertar.wait(visto);
        std::lock_guard l(e.cerrojo);
        return e.colas[tw::kSoloVideo].trozos.size();
    });
    EXPECT_EQ(lector.wait_for(50ms), std::future_status::timeout) << "nothing published yet";
    fm::publicar_trozo(e, tw::kSoloVideo, Bytes{9}, true);
    // The 10 s are only a ceiling for a loaded machine; the wait ends as soon as the reader does.
    ASSERT_EQ(lector.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(lector.get(), 1u);
    EXPECT_EQ(e.despertar.load(), visto + 1);
}

// The boxes of a fragment stream: (type, body) at the top level, and inside moof/traf.
struct Caja {
    std::string tipo;
    // A view without the 8 header bytes; the buffer that was parsed must outlive it.
    std::span<const std::uint8_t> cuerpo;
};
// Big-endian, as MP4 stores its numbers. It checks no bounds: the caller must have four bytes from
// i on.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t i) {
    return std::uint32_t(b[i]) << 24 | std::uint32_t(b[i + 1]) << 16 | std::uint32_t(b[i + 2]) << 8 | b[i + 3];
}
// Reads one level only; calling it again on a cuerpo goes one level down, as duraciones_trun does.
// The size counts the header, so a box of size 20 has a body of 12 bytes.
std::vector<Caja> cajas(std::span<const std::uint8_t> b) {
    std::vector<Caja> r;
    for (std::size_t i = 0; i + 8 <= b.size();) {
        const std::uint32_t n = be32(b, i);
        // A size of 0 would keep i in place for ever, and one past the end would make subspan
        // reach outside. The walk stops there with the boxes found so far, as it does at a 1,
        // which announces a 64-bit size.
        if (n < 8 || i + n > b.size()) break;
        r.push_back({std::string(b.begin() + static_cast<std::ptrdiff_t>(i + 4), b.begin() + static_cast<std::ptrdiff_t>(i + 8)),
                     b.subspan(i + 8, n - 8)});
        i += n;
    }
    return r;
}
// Sample durations of each trun in the piece.
std::vector<std::vector<std::uint32_t>> duraciones_trun(std::span<const std::uint8_t> trozo) {
    std::vector<std::vector<std::uint32_t>> r;
    for (const auto& moof : cajas(trozo)) {
        if (moof.tipo != "moof") continue;
        for (const auto& traf : cajas(moof.cuerpo)) {
            if (traf.tipo != "traf") continue;
            for (const auto& trun : cajas(traf.cuerpo)) {
                if (trun.tipo != "trun") continue;
                const auto b = trun.cuerpo;
                // The top byte of the first word is the version, so it is masked off the flags;
                // the sample count follows.
                const std::uint32_t flags = be32(b, 0) & 0xFFFFFF, n = be32(b, 4);
                // Flag 1 adds a data offset and flag 4 the first sample's flags, 4 bytes each:
                // with both, the entries begin at byte 16.
                std::size_t i = 8 + (flags & 1 ? 4 : 0) + (flags & 4 ? 4 : 0);
                std::vector<std::uint32_t> d;
                for (std::uint32_t k = 0; k < n; ++k) {
                    if (flags & 0x100) d.push_back(be32(b, i));
                    // Each bit under 0xF00 stands for one 4-byte field per sample, the duration
                    // being the first: flags 0x700 make entries of 12 bytes.
                    i += 4u * static_cast<unsigned>(std::popcount(flags & 0xF00));
                }
                r.push_back(d);
            }
        }
    }
    return r;
}

replay::mkv::PistaVideo pista_h264() {
    replay::mkv::PistaVideo p;
    p.privado = *replay::mkv::config_avc(muestras_falsas::clave_h264());
    p.ancho = 64;
    p.alto = 48;
    return p;
}

TEST(FragmentosTv, un_lote_de_un_cuadro_da_un_fragmento_con_su_duracion) {
    muestras_falsas::Tienda t;
    t.meter(0, 5 * kS, true, muestras_falsas::clave_h264(), 333'667);
    auto w = fm::abrir_fragmentos(pista_h264(), {});
    // Opening already writes the head of the stream; taking it out now leaves just the fragment
    // for the next sacar().
    const auto inicio = w.salida.sacar();
    ASSERT_EQ(cajas(inicio).size(), 2u);
    EXPECT_EQ(cajas(inicio)[0].tipo, "ftyp");
    EXPECT_EQ(cajas(inicio)[1].tipo, "moov");
    ASSERT_TRUE(fm::escribir_fragmento(w, t.todas()).ok());
    const auto trozo = w.salida.sacar();
    const auto c = cajas(trozo);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].tipo, "moof");
    EXPECT_EQ(c[1].tipo, "mdat");
    // With a single frame there is no next one to measure against, so the duration has to come
    // from the sample itself.
    EXPECT_EQ(duraciones_trun(trozo), (std::vector<std::vector<std::uint32_t>>{{333'667}}));
    // The next batch cannot change what was taken out; its own fragment comes whole.
    muestras_falsas::Tienda t2;
    t2.meter(0, 5 * kS + 400'000, false, muestras_falsas::no_clave_h264());
    ASSERT_TRUE(fm::escribir_fragmento(w, t2.todas()).ok());
    EXPECT_EQ(cajas(w.salida.sacar()).size(), 2u);
}

// With sound: a batch of sound alone waits until the stream has begun; once it has, such a batch
// is written as a sound-only fragment. Pieces are flagged when their first video is a key frame.
TEST(FragmentosTv, el_sonido_antes_del_primer_cuadro_queda_pendiente) {
    nucleo::reloj::RelojFalso reloj;
    tw::EstadoDirecto e;
    auto w = fm::abrir_fragmentos(pista_h264(), {"Juego"});
    (void)w.salida.sacar();
    bool empezado = false;
    muestras_falsas::Tienda t;
    t.meter(1, kS, true, Bytes{0x21, 0x10});
    // enviar_lote takes this list by reference: it empties it when the batch is written and leaves
    // it untouched when the batch must wait.
    std::vector<replay::almacen::Muestra> pendiente = t.todas();
    fm::enviar_lote(e, w, pendiente, empezado);
    EXPECT_FALSE(empezado);
    EXPECT_EQ(pendiente.size(), 1u) << "kept for the next round";
    EXPECT_EQ(e.colas[0].secuencia, 0u);

    t.meter(0, kS + 100'000, true, muestras_falsas::clave_h264());
    // t still holds the sound, so this is the batch a caller has after adding the new picture to
    // what was kept.
    pendiente = t.todas();
    fm::enviar_lote(e, w, pendiente, empezado);
    EXPECT_TRUE(empezado);
    EXPECT_TRUE(pendiente.empty());
    ASSERT_EQ(e.colas[0].trozos.size(), 1u);
    EXPECT_EQ(e.colas[0].trozos[0].bandera, 1);
    EXPECT_EQ(e.claves, 1u);

    muestras_falsas::Tienda s;
    s.meter(1, kS + 400'000, true, Bytes{0x21, 0x11});
    pendiente = s.todas();
    fm::enviar_lote(e, w, pendiente, empezado);
    ASSERT_EQ(e.colas[0].trozos.size(), 2u) << "after the start, sound alone is written";
    // The sound sample is itself marked as key, which must not flag the piece.
    EXPECT_EQ(e.colas[0].trozos[1].bandera, 0);
    EXPECT_EQ(duraciones_trun(*e.colas[0].trozos[1].bytes).size(), 1u);
}

using prueba_replay::salida_de;

// One number per non-empty line, with or without a final line break; atof ignores whatever follows
// the number, such as a trailing comma.
std::vector<double> numeros(const std::string& texto) {
    std::vector<double> r;
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t fin = texto.find('\n', i);
        const std::string linea = texto.substr(i, fin == std::string::npos ? std::string::npos : fin - i);
        if (!linea.empty()) r.push_back(std::atof(linea.c_str()));
        if (fin == std::string::npos) break;
        i = fin + 1;
    }
    return r;
}

// Three seconds of the recorder's own H.264 and AAC, published a second at a time as kind-0
// pieces, then served over loopback as an HLS playlist of fMP4 segments that ffprobe reads.
TEST(FragmentosTv, ffprobe_lee_la_lista_hls_de_los_trozos) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe missing";
    namespace co = replay::codificador;
    namespace ed = replay::editor;
    namespace al = replay::almacen;
    co::AjustesCodificador a;
    a.dispositivo = {co::Dispositivo::Tipo::Cpu, 0};
    a.ancho = 160;
    a.alto = 96;
    a.fps = 30;
    a.bitrate = 500'000;
    auto enc = co::crear_codificador(a);
    ASSERT_TRUE(enc.ok()) << enc.mensaje();
    auto aac = ed::crear_codificador_aac();
    ASSERT_TRUE(aac.ok()) << aac.mensaje();
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    // NV12: a full-size brightness plane, then the two colour planes interleaved at half height,
    // where 128 is neutral grey.
    Bytes y(160 * 96), uv(160 * 48, 128);
    // 1600 stereo pairs per picture, which at 30 pictures a second makes 48'000 a second.
    std::vector<std::int16_t> pcm(2 * 1600);
    for (int i = 0; i < 90; ++i) {
        std::fill(y.begin(), y.end(), static_cast<std::uint8_t>(16 + 2 * i));
        co::CuadroNv12 c{i * kS / 30, kS / 30, y.data(), 160, uv.data(), 160, i == 0};
        ASSERT_TRUE(ed::procesar_muestra(*enc, c, *almacen, celda).ok());
        for (std::size_t k = 0; k < pcm.size(); ++k) pcm[k] = static_cast<std::int16_t>((k * 97 + i * 13) % 2000 - 1000);
        ASSERT_TRUE(ed::codificar_audio(**aac, pcm, i * kS / 30, *almacen, 1).ok());
    }
    // The encoder may still hold pictures; they have to reach the store before it is closed and
    // the samples are copied.
    ASSERT_TRUE(ed::vaciar_codificador(*enc, *almacen, celda).ok());
    ed::cerrar_codificador(*enc);
    const auto muestras = *al::copiar_ultimos(*almacen, al::kVentanaSinFin);
    // Points into muestras, which must stay alive and unchanged while it is used; it stays null if
    // no key frame is found.
    const al::Muestra* primera = nullptr;
    for (const auto& m : muestras)
        if (m.pista == 0 && m.clave) {
            primera = &m;
            break;
        }
    auto pista = replay::mkv::pista_desde_descripcion(*celda.bloquear()->descripcion, primera);
    ASSERT_TRUE(pista.ok()) << pista.mensaje();

    tw::EstadoDirecto estado;
    auto w = fm::abrir_fragmentos(*pista, {"Juego"});
    const auto inicio = w.salida.sacar();
    bool empezado = false;
    for (std::int64_t s = 0; s < 3; ++s) {
        std::vector<al::Muestra> lote;
        // Half-open seconds: a sample at exactly kS goes into the second batch and into no other.
        for (const auto& m : muestras)
            if (m.tiempo >= s * kS && m.tiempo < (s + 1) * kS) lote.push_back(m);
        fm::enviar_lote(estado, w, lote, empezado);
        EXPECT_TRUE(lote.empty());
    }
    std::vector<tw::Trozo> trozos;
    {
        std::lock_guard l(estado.cerrojo);
        trozos.assign(estado.colas[0].trozos.begin(), estado.colas[0].trozos.end());
    }
    ASSERT_EQ(trozos.size(), 3u);
    EXPECT_EQ(trozos[0].bandera, 1) << "the first piece starts on a key frame";

    apoyo::ServidorHttp http;
    auto binario = [](const Bytes& b) {
        return apoyo::RespuestaFalsa{200, {{"Content-Type", "video/mp4"}}, std::string(b.begin(), b.end())};
    };
    http.ruta("GET", "/init.mp4", [&](const apoyo::PeticionRecibida&) { return binario(inicio); });
    // The segments hold no track description of their own, so EXT-X-MAP must send the player to
    // init.mp4 first.
    std::string lista = "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-MAP:URI=\"init.mp4\"\n";
    for (const auto& t : trozos) {
        const std::string nombre = "/trozo" + std::to_string(t.secuencia) + ".m4s";
        // The handler answers long after this turn of the loop, so it keeps its own hold on the
        // bytes.
        auto bytes = t.bytes;
        http.ruta("GET", nombre, [bytes, binario](const apoyo::PeticionRecibida&) { return binario(*bytes); });
        lista += "#EXTINF:1.0,\n" + nombre.substr(1) + "\n";
    }
    // Marks the list as complete; without it a player would take the stream for live and ask again
    // for more.
    lista += "#EXT-X-ENDLIST\n";
    http.responder("GET", "/index.m3u8", 200, lista, "application/vnd.apple.mpegurl");
    const std::string url = http.url("/index.m3u8");
    // The playlist's program lists the streams once more.
    const auto tipos = salida_de("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " + url);
    EXPECT_TRUE(tipos.starts_with("video\naudio\n")) << tipos;
    for (const char* flujo : {"v", "a"}) {
        SCOPED_TRACE(flujo);
        const auto t = numeros(salida_de(std::string("ffprobe -v error -select_streams ") + flujo +
                                         " -show_entries packet=pts_time -of csv=p=0 " + url));
        ASSERT_GE(t.size(), 60u);
        // Times must also rise across segment borders: a fragment that started again at 0 would
        // fail here.
        for (std::size_t i = 1; i < t.size(); ++i) EXPECT_GT(t[i], t[i - 1]) << i;
    }
}

}  // namespace
}  // namespace prueba_fragmentos_tv
