// Saved clips read back: the index of the recorder's MKV and MP4 files, hand-made and damaged
// files, and the audio tracks decoded back into the tones that were recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "apoyo/clip_grabado.hpp"
#include "apoyo/temporal.hpp"
#include "puente/esquema.hpp"
#include "replay/leer_clip.hpp"
#include "replay/sonido_clip.hpp"

namespace prueba_leer_clip {
namespace {

namespace fs = std::filesystem;
namespace ed = replay::editor;
namespace al = replay::almacen;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t MS = 10'000;

std::string como_texto(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes de_texto(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes cat(std::initializer_list<Bytes> partes) {
    Bytes r;
    for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
    return r;
}
// An EBML element with a one- or two-byte size.
Bytes el(Bytes id, const Bytes& datos) {
    if (datos.size() < 127) {
        id.push_back(static_cast<std::uint8_t>(0x80 | datos.size()));
    } else {
        id.push_back(static_cast<std::uint8_t>(0x40 | (datos.size() >> 8)));
        id.push_back(static_cast<std::uint8_t>(datos.size() & 0xFF));
    }
    id.insert(id.end(), datos.begin(), datos.end());
    return id;
}

// A small Matroska file by hand: a video track of the given codec, an audio track "Micro" and a
// subtitle track, a Segment of unknown size and one cluster at 100 ms whose blocks are video at
// +0 (key), audio at -10, video twice at +40, a subtitle block, and video at +100.
Bytes mkv_a_mano(const std::string& codec) {
    const Bytes cabeza = el({0x1A, 0x45, 0xDF, 0xA3}, el({0x42, 0x82}, de_texto("matroska")));
    const Bytes pistas = el({0x16, 0x54, 0xAE, 0x6B},
                            cat({el({0xAE}, cat({el({0xD7}, {1}), el({0x83}, {1}), el({0x86}, de_texto(codec)),
                                                 el({0x63, 0xA2}, {1, 2, 3}),
                                                 el({0xE0}, cat({el({0xB0}, {0, 64}), el({0xBA}, {0, 48})}))})),
                                 el({0xAE}, cat({el({0xD7}, {2}), el({0x83}, {2}), el({0x53, 0x6E}, de_texto("Micro")),
                                                 el({0x86}, de_texto("A_AAC"))})),
                                 el({0xAE}, cat({el({0xD7}, {3}), el({0x83}, {0x11})}))}));
    const Bytes cluster = el({0x1F, 0x43, 0xB6, 0x75},
                             cat({el({0xE7}, {100}), el({0xA3}, {0x81, 0x00, 0x00, 0x80, 0xAA}),
                                  el({0xA3}, {0x82, 0xFF, 0xF6, 0x80, 0xBB}), el({0xA3}, {0x81, 0x00, 40, 0x00, 0xAC}),
                                  el({0xA3}, {0x81, 0x00, 40, 0x00, 0xAD}), el({0xA3}, {0x83, 0x00, 0x00, 0x80, 0xCC}),
                                  el({0xA3}, {0x81, 0x00, 100, 0x00, 0xAE})}));
    return cat({cabeza, Bytes{0x18, 0x53, 0x80, 0x67, 0xFF}, pistas, cluster});
}

// The hand-made file with one block's lacing bits set: `bloque` is the block's first five bytes.
Bytes con_lazos(Bytes bloque, std::uint8_t lazos) {
    Bytes b = mkv_a_mano("V_MPEG4/ISO/AVC");
    auto it = std::search(b.begin(), b.end(), bloque.begin(), bloque.end());
    if (it != b.end()) it[3] = static_cast<std::uint8_t>(it[3] | lazos);
    return b;
}

struct Vista {
    std::int64_t tiempo, duracion;
    int pista, clave;
    std::string bytes;
    bool operator==(const Vista&) const = default;
};
std::vector<Vista> vistas(const ed::ClipAbierto& c) {
    std::vector<Vista> r;
    for (const auto& m : c.muestras) {
        auto b = al::leer_trozo(m);
        r.push_back({m.tiempo, m.duracion, m.pista, m.clave, b ? como_texto(*b) : "?"});
    }
    return r;
}

TEST(LeerClip, un_mkv_hecho_a_mano_da_sus_muestras_con_tiempos_y_duraciones) {
    apoyo::CarpetaTemporal tmp;
    const fs::path ruta = tmp / "a.MKV";
    apoyo::escribir(ruta, como_texto(mkv_a_mano("V_MPEG4/ISO/AVC")));
    auto c = ed::abrir_clip(ruta);
    ASSERT_TRUE(c.ok()) << c.mensaje();
    EXPECT_TRUE(c->mkv);
    EXPECT_EQ(c->codec, replay::mkv::CodecVideo::H264);
    EXPECT_EQ(c->privado, (Bytes{1, 2, 3}));
    EXPECT_EQ(c->ancho, 64u);
    EXPECT_EQ(c->alto, 48u);
    EXPECT_EQ(c->nombres_audio, (std::vector<std::string>{"Micro"}));
    // Each video frame lasts until the next later one; the last as long as the shortest gap. The
    // subtitle block is not there; the audio block before the cluster's time comes out earlier.
    const std::vector<Vista> esperadas = {
        {100 * MS, 40 * MS, 0, 1, "\xAA"}, {90 * MS, 213'333, 1, 1, "\xBB"}, {140 * MS, 60 * MS, 0, 0, "\xAC"},
        {140 * MS, 60 * MS, 0, 0, "\xAD"}, {200 * MS, 40 * MS, 0, 0, "\xAE"},
    };
    EXPECT_EQ(vistas(*c), esperadas);
    EXPECT_EQ(ed::tiempo_base(c->muestras), 100 * MS);

    // Cut inside the cluster: the blocks before the cut, no error.
    auto bytes = mkv_a_mano("V_MPEG4/ISO/AVC");
    bytes.resize(bytes.size() - 17);
    apoyo::escribir(ruta, como_texto(bytes));
    auto cortado = ed::abrir_clip(ruta);
    ASSERT_TRUE(cortado.ok()) << cortado.mensaje();
    ASSERT_EQ(cortado->muestras.size(), 3u);
    EXPECT_EQ(cortado->muestras[2].tiempo, 140 * MS);
}

const std::string kLazos = "Este clip no se puede editar: agrupa varios paquetes en un mismo bloque";

TEST(LeerClip, lo_que_no_es_un_clip_nuestro_se_rechaza_con_su_frase) {
    apoyo::CarpetaTemporal tmp;
    const Bytes ebml = el({0x1A, 0x45, 0xDF, 0xA3}, {});
    struct Caso {
        std::string nombre;
        Bytes contenido;
        std::string error;
    };
    const std::vector<Caso> casos = {
        {"a.mov", mkv_a_mano("V_MPEG4/ISO/AVC"), "Ese archivo no es un clip de Replayvyr"},
        {"sin_extension", mkv_a_mano("V_MPEG4/ISO/AVC"), "Ese archivo no es un clip de Replayvyr"},
        {"texto.mkv", de_texto("hola, mundo"), "no es un MKV"},
        {"id_roto.mkv", Bytes{0x05, 0x80}, "MKV roto"},
        {"cabecera_sin_fin.mkv", Bytes{0x1A, 0x45, 0xDF, 0xA3, 0xFF}, "MKV roto"},
        {"sin_segmento.mkv", cat({ebml, el({0x1F, 0x43, 0xB6, 0x75}, {})}), "MKV sin segmento"},
        {"vp9.mkv", mkv_a_mano("V_VP9"), "Este clip no tiene un vídeo que se pueda editar"},
        {"sin_pistas.mkv", cat({ebml, Bytes{0x18, 0x53, 0x80, 0x67, 0x80}}), "Este clip no tiene un vídeo que se pueda editar"},
        {"vacio.mp4", {}, "Este clip no tiene un vídeo que se pueda editar"},
        {"texto.mp4", de_texto("no es un mp4 en absoluto"), "Este clip no tiene un vídeo que se pueda editar"},
        // Laced blocks (Xiph, fixed-size, EBML) hold several frames behind one header.
        {"sonido_en_lazo.mkv", con_lazos({0x82, 0xFF, 0xF6, 0x80, 0xBB}, 0x02), kLazos},
        {"video_en_lazo.mkv", con_lazos({0x81, 0x00, 40, 0x00, 0xAC}, 0x04), kLazos},
        {"lazo_ebml.mkv", con_lazos({0x81, 0x00, 100, 0x00, 0xAE}, 0x06), kLazos},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        apoyo::escribir(tmp / c.nombre, como_texto(c.contenido));
        auto r = ed::abrir_clip(tmp / c.nombre);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), c.error);
    }
    EXPECT_FALSE(ed::abrir_clip(tmp / "no_existe.mkv").ok());
    // A laced block of a track the editor does not read changes nothing.
    apoyo::escribir(tmp / "subtitulo_en_lazo.mkv", como_texto(con_lazos({0x83, 0x00, 0x00, 0x80, 0xCC}, 0x02)));
    EXPECT_TRUE(ed::abrir_clip(tmp / "subtitulo_en_lazo.mkv").ok());
}

// ---- clips of the real encoders ---------------------------------------------------------------

const std::vector<double> kTonos = {440, 1000, 2500};
const std::vector<std::string> kNombres = {"Juego", "Micro", "Resto ñ"};

apoyo::ClipGrabado de_tres_pistas(bool mkv) {
    apoyo::ClipGrabado g;
    g.tonos = kTonos;
    g.nombres = kNombres;
    g.mkv = mkv;
    return g;
}

TEST(LeerClip, un_clip_grabado_se_lee_y_cada_pista_suena_a_su_tono) {
    apoyo::CarpetaTemporal tmp;
    for (bool mkv : {true, false}) {
        SCOPED_TRACE(mkv ? "mkv" : "mp4");
        const fs::path ruta = tmp / (mkv ? "c.mkv" : "c.Mp4");
        ASSERT_TRUE(apoyo::grabar_clip(ruta, de_tres_pistas(mkv)).ok());
        auto c = ed::abrir_clip(ruta);
        ASSERT_TRUE(c.ok()) << c.mensaje();
        EXPECT_EQ(c->mkv, mkv);
        EXPECT_EQ(c->codec, replay::mkv::CodecVideo::H264);
        EXPECT_EQ(c->ancho, 64u);
        EXPECT_EQ(c->alto, 48u);
        ASSERT_FALSE(c->privado.empty());
        EXPECT_EQ(c->privado[0], 1) << "an avcC record";
        EXPECT_EQ(c->nombres_audio, kNombres);
        std::vector<int> por_pista(4, 0);
        int claves = 0;
        for (const auto& m : c->muestras) {
            ++por_pista[m.pista];
            if (m.pista == 0) {
                claves += m.clave;
                // Matroska keeps milliseconds.
                EXPECT_NEAR(m.duracion, 333'333, mkv ? 10'000 : 1) << m.tiempo;
                // Length-prefixed NAL units: the first unit's length fits the sample.
                auto b = al::leer_trozo(m);
                ASSERT_TRUE(b.ok());
                ASSERT_GE(b->size(), 5u);
                EXPECT_LE((std::uint64_t{(*b)[0]} << 24 | (*b)[1] << 16 | (*b)[2] << 8 | (*b)[3]) + 4, b->size());
            }
        }
        EXPECT_EQ(por_pista[0], 60);
        EXPECT_EQ(claves, 2);
        EXPECT_GT(por_pista[1], 85);
        EXPECT_EQ(por_pista[1], por_pista[2]);
        EXPECT_EQ(por_pista[1], por_pista[3]);

        const auto p = ed::sonido_de(*c);
        ASSERT_EQ(p.pistas.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(kNombres[i]);
            EXPECT_NEAR(static_cast<double>(ed::cuadros_pista(p, i)), 96'000.0, 2'048.0);
            // Half a second from the middle of the clip.
            auto v = ed::leer_sonido(p, i, 24'000, 24'000);
            ASSERT_TRUE(v.ok()) << v.mensaje();
            ASSERT_EQ(v->size(), 48'000u);
            EXPECT_NEAR(apoyo::frecuencia(*v), kTonos[i], kTonos[i] * 0.02);
            // Both sides carry the same tone.
            for (std::size_t k = 0; k < 200; ++k) EXPECT_NEAR((*v)[2 * k], (*v)[2 * k + 1], 100) << k;
        }
        EXPECT_EQ(ed::cuadros_pista(p, 3), 0u);
        auto fuera = ed::leer_sonido(p, 3, 0, 100);
        ASSERT_TRUE(fuera.ok());
        EXPECT_EQ(*fuera, std::vector<std::int16_t>(200, 0));
    }
}

TEST(LeerClip, antes_del_primer_paquete_y_despues_del_ultimo_hay_silencio) {
    apoyo::CarpetaTemporal tmp;
    apoyo::ClipGrabado g;
    g.audio_desde = 5'000'000;  // the sound starts half a second after the picture
    const fs::path ruta = tmp / "tarde.mkv";
    ASSERT_TRUE(apoyo::grabar_clip(ruta, g).ok());
    auto c = ed::abrir_clip(ruta);
    ASSERT_TRUE(c.ok()) << c.mensaje();
    const auto p = ed::sonido_de(*c);
    // The first 0.4 s: nothing was recorded there.
    auto antes = ed::leer_sonido(p, 0, 0, 19'200);
    ASSERT_TRUE(antes.ok());
    EXPECT_EQ(*antes, std::vector<std::int16_t>(2 * 19'200, 0));
    // From 0.6 s the tone plays.
    auto luego = ed::leer_sonido(p, 0, 28'800, 9'600);
    ASSERT_TRUE(luego.ok());
    EXPECT_NEAR(apoyo::frecuencia(*luego), 440, 10);
    // Past the track's end.
    const auto fin = ed::cuadros_pista(p, 0);
    auto despues = ed::leer_sonido(p, 0, fin + 48'000, 100);
    ASSERT_TRUE(despues.ok());
    EXPECT_EQ(*despues, std::vector<std::int16_t>(200, 0));
}

TEST(LeerClip, indices_mp4_danados) {
    apoyo::CarpetaTemporal tmp;
    const fs::path ruta = tmp / "c.mp4";
    ASSERT_TRUE(apoyo::grabar_clip(ruta, de_tres_pistas(false)).ok());
    const std::string original = apoyo::leer(ruta);
    auto parchear = [&](std::string_view buscar, std::size_t desde_tipo, std::string_view poner) {
        std::string s = original;
        const auto i = s.find(buscar);
        EXPECT_NE(i, std::string::npos) << buscar;
        if (i != std::string::npos) s.replace(i + desde_tipo, poner.size(), poner);
        return s;
    };
    struct Caso {
        std::string nombre;
        std::string contenido;
        std::string error;
    };
    const std::vector<Caso> casos = {
        // A sample table that lists samples: a clip of an older recorder.
        {"stsz", parchear("stsz", 12, std::string("\0\0\0\1", 4)),
         "Este clip es de una versión anterior de Replayvyr: se puede ver, pero no editar"},
        {"mp4v", parchear("avc1", 0, "mp4v"), "Este clip no tiene un vídeo que se pueda editar"},
        {"sin vide", parchear("vide", 0, "text"), "Este clip no tiene un vídeo que se pueda editar"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        apoyo::escribir(ruta, c.contenido);
        auto r = ed::abrir_clip(ruta);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), c.error);
    }

    // Cut inside the last fragment's data: only samples wholly inside the file stay.
    std::string cortado = original.substr(0, original.size() * 3 / 4);
    apoyo::escribir(ruta, cortado);
    auto r = ed::abrir_clip(ruta);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_FALSE(r->muestras.empty());
    for (const auto& m : r->muestras) EXPECT_LE(m.posicion + m.largo, cortado.size());
    apoyo::escribir(ruta, original);
    auto entero = ed::abrir_clip(ruta);
    ASSERT_TRUE(entero.ok());
    EXPECT_LT(r->muestras.size(), entero->muestras.size());
}

// ---- the WAV of a track -----------------------------------------------------------------------

TEST(SonidoClip, cabecera_wav) {
    struct Caso {
        std::uint64_t cuadros;
        std::uint32_t riff, datos;
    };
    for (const auto& c : {Caso{0, 36, 0}, Caso{480'000, 1'920'036, 1'920'000}, Caso{std::uint64_t{1} << 31, 0xFFFFFFFF, 0xFFFFFFDB}}) {
        SCOPED_TRACE(c.cuadros);
        const auto h = ed::cabecera_wav(c.cuadros);
        auto u32 = [&](std::size_t i) { return std::uint32_t{h[i]} | h[i + 1] << 8 | h[i + 2] << 16 | std::uint32_t{h[i + 3]} << 24; };
        EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
        EXPECT_EQ(u32(4), c.riff);
        EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(u32(16), 16u);
        EXPECT_EQ(h[20] | h[21] << 8, 1);
        EXPECT_EQ(h[22] | h[23] << 8, 2);
        EXPECT_EQ(u32(24), 48'000u);
        EXPECT_EQ(u32(28), 192'000u);
        EXPECT_EQ(h[32] | h[33] << 8, 4);
        EXPECT_EQ(h[34] | h[35] << 8, 16);
        EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
        EXPECT_EQ(u32(40), c.datos);
    }
    // Ten seconds of sound: 44 + 1,920,000 bytes.
    ed::PistasSonido p;
    al::Muestra m;
    m.tiempo = 100'000'000 - 213'333;
    m.duracion = 213'333;
    p.pistas = {{m}};
    EXPECT_EQ(ed::cuadros_pista(p, 0), 480'000u);
    p.base = 200'000'000;  // a track that ends before second 0
    EXPECT_EQ(ed::cuadros_pista(p, 0), 0u);
}

std::string leer_fuente(puente::FuenteTramo& f, std::uint64_t desde, std::uint64_t hasta) {
    std::string r;
    std::vector<char> b(7'000);  // an odd piece size, so pieces end in the middle of frames
    while (desde + r.size() < hasta) {
        auto n = f.leer(desde + r.size(), b.data(), std::min<std::uint64_t>(b.size(), hasta - desde - r.size()));
        if (!n || *n == 0) break;
        r.append(b.data(), *n);
    }
    return r;
}

TEST(SonidoClip, la_pista_pedida_y_un_clip_guardado_de_nuevo_con_el_mismo_nombre) {
    apoyo::CarpetaTemporal tmp;
    const fs::path ruta = tmp / "Juego.mkv";
    ASSERT_TRUE(apoyo::grabar_clip(ruta, de_tres_pistas(true)).ok());
    ed::UltimoClip cache;
    for (std::uint64_t p : {0, 4}) EXPECT_EQ(ed::wav_de_pista(cache, ruta, p).estado, 404) << p;
    auto w = ed::wav_de_pista(cache, ruta, 2);
    ASSERT_EQ(w.estado, 0);
    ASSERT_TRUE(w.fuente);
    EXPECT_EQ(w.largo % 4, 0u);
    const std::string todo = leer_fuente(*w.fuente, 0, w.largo);
    ASSERT_EQ(todo.size(), w.largo);
    const auto h = ed::cabecera_wav((w.largo - 44) / 4);
    EXPECT_EQ(todo.substr(0, 44), std::string(h.begin(), h.end()));
    EXPECT_NEAR(apoyo::frecuencia(apoyo::valores_pcm(std::string_view(todo).substr(44 + 4 * 24'000, 4 * 48'000))), 1000, 20);
    // Pieces asked for on their own, from anywhere (inside a frame too), are the same sound: the
    // clip keeps milliseconds, so each window must still put every packet where the whole does
    // (one packet's slip is tens of units at these tones).
    for (std::uint64_t desde : {44 + 4 * 70'001 + 3, 44 + 4 * 24'989, 44 + 4 * 50'007 + 1, 44 + 4 * 1'500 + 2}) {
        SCOPED_TRACE(desde);
        auto otra = ed::wav_de_pista(cache, ruta, 2);
        ASSERT_EQ(otra.estado, 0);
        const std::uint64_t hasta = std::min<std::uint64_t>(desde + 40'000, w.largo);
        const std::string pieza = leer_fuente(*otra.fuente, desde, hasta);
        const int d = apoyo::diferencia_pcm(pieza, std::string_view(todo).substr(desde, hasta - desde), desde);
        EXPECT_TRUE(d >= 0 && d <= 2) << d;
    }

    // The clip is deleted and a new one saved under its name: its own sound is heard.
    fs::remove(ruta);
    apoyo::ClipGrabado otro;
    otro.tonos = {300, 3000};
    otro.nombres = {"A", "B"};
    ASSERT_TRUE(apoyo::grabar_clip(ruta, otro).ok());
    auto nueva = ed::wav_de_pista(cache, ruta, 2);
    ASSERT_EQ(nueva.estado, 0);
    const std::string pcm = leer_fuente(*nueva.fuente, 44 + 4 * 24'000, 44 + 4 * 72'000);
    EXPECT_NEAR(apoyo::frecuencia(apoyo::valores_pcm(pcm)), 3000, 60);
    EXPECT_EQ(ed::wav_de_pista(cache, ruta, 3).estado, 404);

    apoyo::escribir(tmp / "roto.mkv", "esto no es un clip");
    EXPECT_EQ(ed::wav_de_pista(cache, tmp / "roto.mkv", 1).estado, 500);
}

}  // namespace
}  // namespace prueba_leer_clip
