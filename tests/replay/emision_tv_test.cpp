// The TV server's stream store: how long its pieces stay, their numbers through trimming and a
// capture restart, the codecs texts, the box readers on a real fragmented MP4, and the init
// segment with published fragments read back as one H.264 stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "apoyo/temporal.hpp"
#include "muestras_falsas.hpp"
#include "orden_salida.hpp"
#include "nucleo/reloj.hpp"
#include "replay/codificador.hpp"
#include "replay/fragmentos_tv.hpp"
#include "replay/superficies.hpp"
#include "tvvyr/web/emision.hpp"
#include "tvvyr/web/servidor.hpp"

namespace prueba_emision_tv {
namespace {

using namespace std::chrono_literals;
using muestras_falsas::Bytes;
using muestras_falsas::kS;
namespace fm = replay::fmp4;
namespace tw = tvvyr::web;

// Takes the lock itself, so it must be called while the caller does not hold it; the tests close
// their locked blocks first.
std::vector<std::uint64_t> numeros(tw::EstadoDirecto& e, int tipo) {
    std::lock_guard l(e.cerrojo);
    std::vector<std::uint64_t> r;
    for (const auto& t : e.colas[static_cast<std::size_t>(tipo)].trozos) r.push_back(t.secuencia);
    return r;
}

TEST(EmisionTv, un_trozo_de_5_0_s_se_queda_y_uno_de_5_001_s_se_va) {
    // Time moves only when the test advances it, so the limits can be checked to the millisecond.
    nucleo::reloj::RelojFalso reloj;
    for (int tipo : {tw::kFragmentos, tw::kSoloVideo, tw::kSonido}) {
        SCOPED_TRACE(tipo);
        // A new store for each queue type, so the numbers start again at 0.
        tw::EstadoDirecto e;
        fm::publicar_trozo(e, tipo, {1}, true);
        // Piece 0 is now exactly 5 s old: the limit itself still counts as inside.
        reloj->avanzar(5000ms);
        fm::publicar_trozo(e, tipo, {2}, false);
        EXPECT_EQ(numeros(e, tipo), (std::vector<std::uint64_t>{0, 1}));
        // Piece 0 reaches 5.001 s and goes, while piece 1 is 1 ms old. The rest keep their
        // numbers.
        reloj->avanzar(1ms);
        fm::publicar_trozo(e, tipo, {3}, false);
        EXPECT_EQ(numeros(e, tipo), (std::vector<std::uint64_t>{1, 2}));
    }
}

TEST(EmisionTv, tras_pedir_la_lista_los_trozos_con_sonido_duran_24_s) {
    nucleo::reloj::RelojFalso reloj;
    tw::EstadoDirecto e;
    {
        std::lock_guard l(e.cerrojo);
        // Stands for a request of the playlist at this moment; it is written under the lock, which
        // is released before anything is published.
        e.ultimo_uso = nucleo::reloj::monotono();
    }
    fm::publicar_trozo(e, tw::kFragmentos, {0}, true);
    // Well past the usual 5 s, and exactly at the longer limit, so piece 0 must still be there.
    reloj->avanzar(24000ms);
    fm::publicar_trozo(e, tw::kFragmentos, {1}, false);
    EXPECT_EQ(numeros(e, tw::kFragmentos).front(), 0u);
    reloj->avanzar(1ms);
    fm::publicar_trozo(e, tw::kFragmentos, {2}, false);
    EXPECT_EQ(numeros(e, tw::kFragmentos).front(), 1u);
    // A minute after the request, 5 s again.
    reloj->avanzar(36000ms);
    // The request is now 60.001 s old, so the 5 s limit is back. Pieces 1 and 2, both about 36 s
    // old, go together and only the new one stays.
    fm::publicar_trozo(e, tw::kFragmentos, {3}, false);
    EXPECT_EQ(numeros(e, tw::kFragmentos), (std::vector<std::uint64_t>{3}));
}

TEST(EmisionTv, vaciar_el_almacen_vuelve_a_numerar_desde_cero) {
    nucleo::reloj::RelojFalso reloj;
    tw::EstadoDirecto e;
    // One piece a second, with key frames at 0, 3, 6 and 9. When piece 11 arrives, piece 6 is
    // exactly 5 s old and is the oldest to stay.
    for (int i = 0; i < 12; ++i) {
        fm::publicar_trozo(e, tw::kFragmentos, {static_cast<std::uint8_t>(i)}, i % 3 == 0);
        fm::publicar_trozo(e, tw::kSonido, {static_cast<std::uint8_t>(i)}, true);
        reloj->avanzar(1000ms);
    }
    // Trimming drops the oldest and keeps the numbers consecutive.
    EXPECT_EQ(numeros(e, tw::kFragmentos), (std::vector<std::uint64_t>{6, 7, 8, 9, 10, 11}));
    {
        std::lock_guard l(e.cerrojo);
        // Counts the key frames published so far, including 0 and 3, which are already trimmed.
        // The sound pieces were published with the flag too and do not add to it.
        EXPECT_EQ(e.claves, 4u);
        e.inicio = std::make_shared<const Bytes>(Bytes{1});
        e.inicio_imagen = std::make_shared<const Bytes>(Bytes{2});
        e.codecs = "avc1.640028,mp4a.40.2";
        e.error = nucleo::fallo("x");
        e.pcm = true;
    }
    tw::vaciar_almacen(e);
    // The first piece after emptying gets number 0, not 12.
    fm::publicar_trozo(e, tw::kFragmentos, {9}, false);
    EXPECT_EQ(numeros(e, tw::kFragmentos), (std::vector<std::uint64_t>{0}));
    EXPECT_TRUE(numeros(e, tw::kSonido).empty());
    // Locked only now, because numeros takes the same lock in the lines above.
    std::lock_guard l(e.cerrojo);
    EXPECT_EQ(e.claves, 0u);
    EXPECT_FALSE(e.inicio);
    EXPECT_FALSE(e.inicio_imagen);
    EXPECT_FALSE(e.pcm);
    EXPECT_EQ(e.codecs, "avc1.640028,mp4a.40.2") << "the texts stay";
    EXPECT_EQ(e.error->mensaje, "x");
    // Nothing was published to the sound queue after emptying, so this shows its counter went back
    // to 0 and was not just overwritten.
    EXPECT_EQ(e.colas[tw::kSonido].secuencia, 0u);
}

TEST(EmisionTv, la_clave_con_margen_tiene_al_menos_dos_segundos) {
    nucleo::reloj::RelojFalso reloj;
    tw::EstadoDirecto e;
    fm::publicar_trozo(e, tw::kSoloVideo, {1}, true);
    reloj->avanzar(500ms);
    fm::publicar_trozo(e, tw::kSoloVideo, {2}, true);
    fm::publicar_trozo(e, tw::kSoloVideo, {3}, false);
    // Piece 0 is 1.999 s old and piece 1 1.499 s, so neither key frame is old enough.
    reloj->avanzar(1499ms);
    EXPECT_FALSE(tw::clave_con_margen(e.colas[tw::kSoloVideo]));
    reloj->avanzar(1ms);
    auto c = tw::clave_con_margen(e.colas[tw::kSoloVideo]);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->numero, 0u);
    EXPECT_EQ(c->edad_s, 2);
    // Key frames 0 and 1 now both qualify, at 2.5 s and 2 s. Piece 2 is as old as piece 1 but is
    // not a key frame, so it is passed over.
    reloj->avanzar(500ms);
    EXPECT_EQ(tw::clave_con_margen(e.colas[tw::kSoloVideo])->numero, 1u) << "the newest one old enough";
}

TEST(EmisionTv, cadena_de_codecs) {
    using C = replay::mkv::CodecVideo;
    struct Caso {
        C codec;
        Bytes registro;
        bool sonido;
        const char* esperado;
    };
    // Byte 1 holds profile space, tier and profile, bytes 2 to 5 the compatibility flags, bytes 6
    // to 11 the constraints and byte 12 the level. The flags are written with their bits reversed,
    // so 0x60000000 becomes 6; level 120 becomes L120.
    const Bytes hevc = {0x01, 0x01, 0x60, 0, 0, 0, 0x90, 0, 0, 0, 0, 0, 120};
    Bytes hevc_alto = hevc;
    // 0x22 is the tier bit plus profile 2, which gives "2" and an H before the level.
    hevc_alto[1] = 0x22;
    hevc_alto[12] = 153;
    Bytes hevc_restr = hevc;
    hevc_restr[1] = 0x41;  // profile space 1
    // With zeros before 0xB0 the text must keep them, "00.00.B0"; only the zeros after the last
    // non-zero constraint byte are dropped.
    hevc_restr[6] = 0;
    hevc_restr[8] = 0xB0;
    // A record that is too short gives a fixed text for its codec: H.264 with 3 bytes instead of
    // 4, HEVC with 12 instead of 13, AV1 with 2 instead of 3. In AV1, 0x2D splits into profile 1
    // and level 13, and 0xC0 sets the high tier and 10 bits; 0x60 means 12 bits in the main tier.
    const Caso casos[] = {
        {C::H264, {0x01, 0x64, 0x00, 0x28, 0xFF}, false, "avc1.640028"},
        {C::H264, {0x01, 0x4D, 0x40, 0x1F}, false, "avc1.4D401F"},
        {C::H264, {0x01, 0x4D, 0x40}, false, "avc1.640028"},
        {C::H264, {0x01, 0x64, 0x00, 0x28}, true, "avc1.640028,mp4a.40.2"},
        {C::Hevc, hevc, false, "hvc1.1.6.L120.90"},
        {C::Hevc, hevc_alto, false, "hvc1.2.6.H153.90"},
        {C::Hevc, hevc_restr, false, "hvc1.A1.6.L120.00.00.B0"},
        {C::Hevc, Bytes(12, 0), true, "hvc1.1.6.L123.B0,mp4a.40.2"},
        {C::Av1, {0x81, 0x08, 0x0C}, false, "av01.0.08M.08"},
        {C::Av1, {0x81, 0x2D, 0xC0}, false, "av01.1.13H.10"},
        {C::Av1, {0x81, 0x4D, 0x60}, false, "av01.2.13M.12"},
        {C::Av1, {0x81, 0x08}, false, "av01.0.08M.08"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(tw::cadena_codecs(c.codec, c.registro, c.sonido), c.esperado);
    }
}

TEST(EmisionTv, cajas_en_los_bordes) {
    // A size of 4 is smaller than the 8-byte header itself. Reading stops there, so the valid box
    // behind it is not listed either.
    const Bytes corta = {0, 0, 0, 4, 'f', 'r', 'e', 'e', 0, 0, 0, 8, 'f', 'r', 'e', 'e'};
    EXPECT_TRUE(tw::leer_cajas(corta, 0, corta.size()).empty());
    // The first box is a bare header, valid with no contents. The second claims 9 bytes where 8
    // are left.
    const Bytes vacia = {0, 0, 0, 8, 'f', 'r', 'e', 'e', 0, 0, 0, 9, 'm', 'd', 'a', 't'};
    auto c = tw::leer_cajas(vacia, 0, vacia.size());
    ASSERT_EQ(c.size(), 1u) << "the second box would end past the range";
    EXPECT_EQ(c[0].tipo, "free");
    EXPECT_EQ(c[0].datos, c[0].fin);
    // Seven bytes cannot hold a header.
    EXPECT_TRUE(tw::leer_cajas(vacia, 0, 7).empty());
    // The range starts and ends beyond the 16 bytes of the buffer; the answer is an empty list,
    // not a read outside it.
    EXPECT_TRUE(tw::leer_cajas(vacia, 20, 100).empty());
    EXPECT_FALSE(tw::tiempo_base(vacia));
}

// A fragmented MP4 as ffmpeg writes one, a fragment per key frame: its boxes, and the decode time
// of each fragment one GOP after the last.
TEST(EmisionTv, cajas_y_tiempo_base_de_un_mp4_de_ffmpeg) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
    apoyo::CarpetaTemporal tmp;
    const auto ruta = tmp / "f.mp4";
    // Three seconds at 15 fps with a key frame every 15 frames make three fragments of one second
    // each.
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc2=size=96x64:rate=15 -t 3 -c:v libx264 -g 15 -f mp4 "
                           "-movflags frag_keyframe+empty_moov -y " + ruta.string()).c_str()),
              0);
    std::ifstream f(ruta, std::ios::binary);
    const Bytes b((std::istreambuf_iterator<char>(f)), {});
    const auto cajas = tw::leer_cajas(b, 0, b.size());
    // ftyp, moov and three pairs of moof and mdat make eight; a closing box may follow them.
    ASSERT_GE(cajas.size(), 8u);
    EXPECT_EQ(cajas[0].tipo, "ftyp");
    EXPECT_EQ(cajas[1].tipo, "moov");
    EXPECT_EQ(cajas.back().fin, b.size()) << "the list reaches the end of the file";
    std::vector<std::uint64_t> tiempos;
    // Starts after ftyp and moov and goes pair by pair. The condition needs both boxes of a pair,
    // so a single closing box is left out.
    for (std::size_t i = 2; i + 1 < cajas.size(); i += 2) {
        ASSERT_EQ(cajas[i].tipo, "moof");
        ASSERT_EQ(cajas[i + 1].tipo, "mdat");
        // A box's data starts after its 8-byte header, so going back 8 gives the start of the
        // moof. The span then covers moof and mdat together, the shape of one published fragment.
        const auto desde = cajas[i].datos - 8;
        auto t = tw::tiempo_base(std::span<const std::uint8_t>(b).subspan(desde, cajas[i + 1].fin - desde));
        ASSERT_TRUE(t);
        tiempos.push_back(*t);
    }
    ASSERT_EQ(tiempos.size(), 3u);
    EXPECT_EQ(tiempos[0], 0u);
    EXPECT_GT(tiempos[1], 0u);
    // Equal steps: the third fragment starts as far from the second as the second from the first.
    EXPECT_EQ(tiempos[2], 2 * tiempos[1]);
}

// The recorder's own H.264 through the store: its init segment and the fragments published from
// its samples, written one after the other, are one stream ffprobe reads whole.
TEST(EmisionTv, ffprobe_lee_el_inicio_y_los_trozos_como_un_solo_h264) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe missing";
    namespace co = replay::codificador;
    namespace ed = replay::editor;
    namespace al = replay::almacen;
    co::AjustesCodificador a;
    a.dispositivo = {co::Dispositivo::Tipo::Cpu, 0};
    a.ancho = 160;
    a.alto = 96;
    a.fps = 30;
    a.bitrate = 400'000;
    auto enc = co::crear_codificador(a);
    ASSERT_TRUE(enc.ok()) << enc.mensaje();
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    Bytes y(160 * 96), uv(160 * 48, 128);
    for (int i = 0; i < 60; ++i) {
        // The brightness climbs from 16 to 193, so it never overflows the byte.
        std::fill(y.begin(), y.end(), static_cast<std::uint8_t>(16 + 3 * i));
        co::CuadroNv12 c{i * kS / 30, kS / 30, y.data(), 160, uv.data(), 160, i == 0};
        ASSERT_TRUE(ed::procesar_muestra(*enc, c, *almacen, celda).ok());
    }
    ASSERT_TRUE(ed::vaciar_codificador(*enc, *almacen, celda).ok());
    ed::cerrar_codificador(*enc);
    const auto muestras = *al::copiar_ultimos(*almacen, al::kVentanaSinFin);
    // Points into muestras, which stays alive and unchanged for the rest of the test.
    const al::Muestra* primera = nullptr;
    for (const auto& m : muestras)
        if (m.pista == 0 && m.clave) {
            primera = &m;
            break;
        }
    auto pista = replay::mkv::pista_desde_descripcion(*celda.bloquear()->descripcion, primera);
    ASSERT_TRUE(pista.ok()) << pista.mensaje();
    EXPECT_TRUE(tw::cadena_codecs(pista->codec, pista->privado, false).starts_with("avc1."));

    tw::Compartido c;
    // The writer that made the init segment also makes the fragments. Its output is taken out
    // here, so the init bytes do not end up in the first fragment.
    auto w = tw::segmento_inicial(*pista, {});
    const auto inicio = w.salida.sacar();
    EXPECT_EQ(tw::leer_cajas(inicio, 0, inicio.size()).size(), 2u);
    // Lives outside the loop because it carries over from one batch to the next.
    bool publicado = false;
    for (std::int64_t parte = 0; parte < 4; ++parte) {
        std::vector<al::Muestra> lote;
        // Each batch covers half a second, open at its end, so a sample on a boundary belongs to
        // one batch only.
        for (const auto& m : muestras)
            if (m.tiempo >= parte * kS / 2 && m.tiempo < (parte + 1) * kS / 2) lote.push_back(m);
        tw::publicar_pendientes(c, w, lote, publicado);
        // Publishing consumes the batch; anything left would be a sample that never reached the
        // store.
        EXPECT_TRUE(lote.empty());
    }
    ASSERT_TRUE(publicado);
    apoyo::CarpetaTemporal tmp;
    const auto ruta = tmp / "tv.mp4";
    {
        std::ofstream f(ruta, std::ios::binary);
        // The init segment goes first, as the fragments cannot be decoded without the track
        // description in it.
        f.write(reinterpret_cast<const char*>(inicio.data()), static_cast<std::streamsize>(inicio.size()));
        std::lock_guard l(c.emision.cerrojo);
        ASSERT_EQ(c.emision.colas[tw::kFragmentos].trozos.size(), 4u);
        std::uint64_t antes = 0;
        for (const auto& t : c.emision.colas[tw::kFragmentos].trozos) {
            auto base = tw::tiempo_base(*t.bytes);
            ASSERT_TRUE(base);
            // The first fragment may start at time 0, which is not greater than the initial 0, so
            // it is exempt; the later ones must move forward.
            EXPECT_TRUE(t.secuencia == 0 || *base > antes);
            antes = *base;
            f.write(reinterpret_cast<const char*>(t.bytes->data()), static_cast<std::streamsize>(t.bytes->size()));
        }
        EXPECT_EQ(c.emision.colas[tw::kFragmentos].trozos.front().bandera, 1);
    }
    // The block above has closed the file, so ffprobe sees it whole. Counting frames makes it
    // decode them: a fragment lost or out of place would give fewer than the 60 that went in.
    const auto salida = prueba_replay::salida_de("ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 " +
                                                 ruta.string());
    EXPECT_EQ(salida, "h264,60\n");
}

}  // namespace
}  // namespace prueba_emision_tv
