/*
 * Checks the conversion of a landscape clip into an upright 1080x1920 H.264 one, from its small
 * pure functions up to whole clips. Tables of cases go through the crop window, the output frame
 * rate, the sequence header and the start codes, and the scaler is compared with a plainly written
 * formula. Refusals are tested with a decoder factory that counts its calls in g_llamadas, which a
 * test must set to zero before it reads it. The last tests encode a generated clip, reopen it,
 * convert it and inspect the result.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "codificadores_falsos.hpp"
#include "idioma/idioma.hpp"
#include "muestras_falsas.hpp"
#include "orden_salida.hpp"
#include "replay/codificador.hpp"
#include "replay/fmp4.hpp"
#include "replay/leer_clip.hpp"
#include "replay/superficies.hpp"
#include "replay/vertical.hpp"

namespace prueba_vertical {
namespace {

namespace ve = replay::vertical;
namespace co = replay::codificador;
namespace ed = replay::editor;
namespace al = replay::almacen;
using Bytes = std::vector<std::uint8_t>;
using replay::mkv::CodecVideo;
// One second in the 100 ns units of the sample times. Divisions of it truncate: kS / 30 is
// 333,333, so thirty such frames end 10 units short of a full second.
constexpr std::int64_t kS = 10'000'000;

TEST(Vertical, ventana_de_recorte) {
    struct Caso {
        std::uint32_t w, h;
        double v;
        ve::Recorte esperado;
    };
    // The expected pair is width, then left edge, both rounded down to even numbers. For 1920x1080
    // the width is 1080 * 9 / 16 = 607.5, cut to 606; half of the 1314 spare columns is 657, cut
    // to 656. Positions outside 0 to 1 are clamped, as -0.3 and 7 show. The width never drops
    // below 2 (a height of 2 would give 1) nor exceeds the picture, so 3 columns give 2.
    const Caso casos[] = {
        {1920, 1080, 0.5, {606, 656}}, {1920, 1080, 0, {606, 0}},  {1920, 1080, 1, {606, 1314}},
        {2560, 1440, 0, {810, 0}},     {1280, 720, 0, {404, 0}},   {720, 1280, 0.5, {720, 0}},
        {1920, 1080, -0.3, {606, 0}},  {1920, 1080, 7, {606, 1314}}, {1920, 2, 0.5, {2, 958}},
        {3, 1080, 0.5, {2, 0}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.v);
        EXPECT_EQ(ve::ventana_recorte(c.w, c.h, c.v), c.esperado);
    }
}

// Builds n samples back to back, the first at desde and each lasting exactly until the next, so
// the run ends at desde + n * paso. Only time and duration are filled in.
std::vector<al::Muestra> muestras_cada(std::int64_t paso, int n, std::int64_t desde = 0) {
    std::vector<al::Muestra> r(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        r[static_cast<std::size_t>(i)].tiempo = desde + i * paso;
        r[static_cast<std::size_t>(i)].duracion = paso;
    }
    return r;
}

TEST(Vertical, cuadros_por_segundo_de_la_salida) {
    struct Caso {
        const char* que;
        std::vector<al::Muestra> m;
        std::uint32_t fps;
    };
    // N intervals need N + 1 samples, hence 31 for 30 fps. The choice is between two rates, and
    // the limit lies between 45 and 46 frames a second. With a single frame, or with all frames at
    // one time, there is no span to divide by, and the answer is 60.
    const Caso casos[] = {
        {"30 fps", muestras_cada(kS / 30, 31), 30},
        {"45 a second is still 30", muestras_cada(kS / 45, 46), 30},
        {"46 a second is 60", muestras_cada(kS / 46, 47), 60},
        {"60 fps", muestras_cada(kS / 60, 61), 60},
        {"one frame", muestras_cada(kS / 30, 1), 60},
        {"every frame at the same time", muestras_cada(0, 5), 60},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(ve::fps_de(c.m), c.fps);
    }
}

TEST(Vertical, cabecera_de_secuencia_desde_la_configuracion) {
    const Bytes sps = {0x67, 0x64, 0x00, 0x1F}, pps = {0x68, 0xEB};
    // Five fixed bytes, then 0xE1, whose low five bits count one SPS, its length in two bytes (4)
    // and its data, then a count of one PPS with length 2. The cut to 10 bytes below ends in the
    // middle of the SPS; the cut to 12 keeps all of it but loses the PPS count.
    const Bytes avcc = {1, 0x64, 0, 0x1F, 0xFF, 0xE1, 0, 4, 0x67, 0x64, 0x00, 0x1F, 1, 0, 2, 0x68, 0xEB};
    Bytes hvcc(22, 0);
    // After 22 fixed bytes come two arrays, each with a type byte, a two-byte unit count and
    // length-prefixed units. The first holds one unit of 2 bytes and the second two units of 1
    // byte, so the expected header has three start codes. Cutting at 24 leaves a type byte without
    // its unit count.
    hvcc.insert(hvcc.end(), {2, 0x20, 0, 1, 0, 2, 0x40, 0x01, 0x21, 0, 2, 0, 1, 0x42, 0, 1, 0x44});
    struct Caso {
        const char* que;
        CodecVideo codec;
        Bytes privado;
        std::optional<Bytes> esperado;
    };
    // Damaged H.264 and HEVC configurations must give nullopt, not the part read so far. AV1 has
    // no start codes: the four leading bytes are dropped and the rest is handed over unchanged.
    const Caso casos[] = {
        {"avcC", CodecVideo::H264, avcc, Bytes{0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0, 0, 0, 1, 0x68, 0xEB}},
        {"avcC too short", CodecVideo::H264, Bytes{1, 0x64, 0, 0x1F, 0xFF}, std::nullopt},
        {"avcC whose SPS runs past the end", CodecVideo::H264, Bytes(avcc.begin(), avcc.begin() + 10), std::nullopt},
        {"avcC without its PPS count", CodecVideo::H264, Bytes(avcc.begin(), avcc.begin() + 12), std::nullopt},
        {"hvcC", CodecVideo::Hevc, hvcc, Bytes{0, 0, 0, 1, 0x40, 0x01, 0, 0, 0, 1, 0x42, 0, 0, 0, 1, 0x44}},
        {"hvcC whose array header runs past the end", CodecVideo::Hevc, Bytes(hvcc.begin(), hvcc.begin() + 24), std::nullopt},
        {"hvcC too short", CodecVideo::Hevc, Bytes(22, 0), std::nullopt},
        {"av1C", CodecVideo::Av1, Bytes{0x81, 0, 0x0C, 0, 0x0A, 0x0B}, Bytes{0x0A, 0x0B}},
        {"av1C too short", CodecVideo::Av1, Bytes{0x81, 0, 0x0C}, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(ve::cabecera_secuencia(c.codec, c.privado), c.esperado);
    }
    (void)sps;
    (void)pps;
}

TEST(Vertical, longitudes_a_codigos_de_inicio) {
    struct Caso {
        const char* que;
        Bytes entrada, esperado;
    };
    // Each unit's four-byte big-endian length is replaced by 0, 0, 0, 1, so the size stays the
    // same. Here, unlike in the header, bad input isn't an error: the units before the break are
    // kept. The length 0xFFFFFFFF checks that the bounds test doesn't wrap around when the length
    // is added to the position.
    const Caso casos[] = {
        {"two units", {0, 0, 0, 2, 0x65, 1, 0, 0, 0, 1, 0x41}, {0, 0, 0, 1, 0x65, 1, 0, 0, 0, 1, 0x41}},
        {"a length past the end stops", {0, 0, 0, 1, 0x65, 0, 0, 0, 9, 1}, {0, 0, 0, 1, 0x65}},
        {"fewer than 4 bytes left", {0, 0, 0, 1, 0x65, 0, 0}, {0, 0, 0, 1, 0x65}},
        {"a huge length", {0xFF, 0xFF, 0xFF, 0xFF, 1}, {}},
        {"empty", {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(ve::a_codigos_inicio(c.entrada), c.esperado);
    }
}

// The scaler against the formula written out plainly, on generated gradients.
std::uint8_t referencia(const Bytes& plano, std::uint32_t paso, std::uint32_t x0, std::uint32_t sx, std::uint32_t sy,
                        std::uint32_t nx, std::uint32_t ny, std::uint32_t ox, std::uint32_t oy, std::uint32_t esc, std::uint32_t desp) {
    // Maps output i of n onto s source pixels in 1/256 steps, so that both ends meet exactly. For
    // s = 606 and n = 1080, i = 1 gives 154,880 / 1079 = 143: pixel 0 with weight 143. The last, i
    // = 1079, gives 154,880: pixel 605 with weight 0, where b is held at 605 to stay inside the
    // window.
    auto mapa = [](std::uint32_t s, std::uint32_t n, std::uint32_t i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& w) {
        const std::uint64_t g = n < 2 ? 0 : (std::uint64_t(s) * 256 - 256) * i / (n - 1);
        a = static_cast<std::uint32_t>(g / 256);
        b = std::min(a + 1, s - 1);
        w = static_cast<std::uint32_t>(g % 256);
    };
    std::uint32_t c0, c1, wx, r0, r1, wy;
    mapa(sx, nx, ox, c0, c1, wx);
    mapa(sy, ny, oy, r0, r1, wy);
    // esc is the distance in bytes between neighbouring samples and desp the byte within the
    // group: 1 and 0 for luma, 2 and 0 or 1 for the interleaved chroma. x0 is a byte offset and
    // isn't multiplied by esc.
    auto p = [&](std::uint32_t r, std::uint32_t c) -> std::uint32_t { return plano[std::size_t(r) * paso + x0 + c * esc + desp]; };
    // The four weights add up to 256 * 256 = 65,536, and adding half of that rounds to nearest.
    // Rounding happens once, after both directions; rounding each direction separately could
    // differ by one and fail the exact comparison.
    const std::uint32_t v = ((p(r0, c0) * (256 - wx) + p(r0, c1) * wx) * (256 - wy) +
                             (p(r1, c0) * (256 - wx) + p(r1, c1) * wx) * wy + 32'768) / 65'536;
    return static_cast<std::uint8_t>(v);
}

TEST(Vertical, el_escalador_es_la_formula_byte_a_byte) {
    for (auto [w, h, v] : {std::tuple{1920u, 1080u, 0.37}, {640u, 360u, 1.0}, {720u, 1280u, 0.0}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const ve::Disposicion d{w + 64, h + 8, w, h};  // padded stride and rows, as decoders give
        // The chroma plane starts after all the padded rows, not after the h visible ones, and has
        // h / 2 rows of the same stride.
        Bytes cuadro(std::size_t(d.paso) * d.filas + std::size_t(d.paso) * h / 2);
        for (std::uint32_t y = 0; y < d.filas; ++y)
            for (std::uint32_t x = 0; x < d.paso; ++x) cuadro[std::size_t(y) * d.paso + x] = static_cast<std::uint8_t>((x * 7 + y * 3) & 0xFF);
        // The two chroma channels get different patterns, one running across and the other down,
        // so that swapped channels or axes show up as differences.
        for (std::uint32_t y = 0; y < h / 2; ++y)
            for (std::uint32_t x = 0; x < d.paso; ++x)
                cuadro[std::size_t(d.filas) * d.paso + std::size_t(y) * d.paso + x] =
                    static_cast<std::uint8_t>(x % 2 ? 255 - y % 256 : (x * 5) & 0xFF);
        const auto r = ve::ventana_recorte(w, h, v);
        Bytes salida(ve::kBytesCuadro, 0);
        ve::escalar(ve::crear_escalador(r, h), cuadro, d, salida);
        const Bytes croma(cuadro.begin() + static_cast<std::ptrdiff_t>(std::size_t(d.filas) * d.paso), cuadro.end());
        // Differences are counted and checked once, since one expectation per byte would mean
        // about three million of them for each picture.
        std::size_t distintos = 0;
        for (std::uint32_t oy = 0; oy < ve::kAlto; ++oy)
            for (std::uint32_t ox = 0; ox < ve::kAncho; ++ox)
                distintos += salida[std::size_t(oy) * ve::kAncho + ox] != referencia(cuadro, d.paso, r.x, r.ancho, h, ve::kAncho, ve::kAlto, ox, oy, 1, 0);
        // In chroma a column pair takes two bytes, so the even luma column r.x is also the right
        // byte offset, while the width in pairs is halved.
        for (std::uint32_t oy = 0; oy < ve::kAlto / 2; ++oy)
            for (std::uint32_t p = 0; p < ve::kAncho / 2; ++p)
                for (std::uint32_t k = 0; k < 2; ++k)
                    distintos += salida[std::size_t(ve::kAncho) * ve::kAlto + std::size_t(oy) * ve::kAncho + 2 * p + k] !=
                                 referencia(croma, d.paso, r.x & ~1u, r.ancho / 2, h / 2, ve::kAncho / 2, ve::kAlto / 2, p, oy, 2, k);
        EXPECT_EQ(distintos, 0u);
    }
}

// A decoder factory that counts its calls and makes none.
int g_llamadas = 0;
// Always fails, so a conversion that gets here stops without decoding anything, and the counter
// tells that it got this far.
nucleo::Resultado<std::unique_ptr<ed::Decodificador>> sin_decodificador(const co::Descripcion&) {
    ++g_llamadas;
    return nucleo::fallo("no hay decodificador para este vídeo");
}

// A valid one-second input whose times start at 5 s, so the conversion can't take for granted that
// a clip begins at zero.
ve::Entrada entrada_h264(std::uint32_t w, std::uint32_t h) {
    ve::Entrada e;
    e.codec = CodecVideo::H264;
    e.privado = *replay::mkv::config_avc(muestras_falsas::clave_h264());
    e.ancho = w;
    e.alto = h;
    e.muestras = muestras_cada(kS / 30, 30, 5 * kS);
    e.inicio = 5 * kS;
    e.fin = 6 * kS;
    return e;
}

TEST(Vertical, rechazos_antes_de_decodificar) {
    idioma::poner_idioma("es");
    const std::string largo = "En vertical, como mucho 10 minutos: corta un trozo más corto";
    const std::string no_vale = "Este clip no se puede pasar a vertical";
    const std::string sin_dec = "Este equipo no puede descomprimir este clip: falta el decodificador de HEVC o AV1 (el de AV1 es libdav1d).";
    struct Caso {
        const char* que;
        ve::Entrada e;
        std::string mensaje;
        bool decodificador;  // the step got as far as asking for one
    };
    // Six hundred one-second samples end at exactly 600 s, and mas lengthens the last one. The cut
    // asks for 700 s, so it is the end of the samples that sets the length, unless a case lowers
    // fin.
    auto de_600 = [](std::int64_t mas) {
        auto e = entrada_h264(1920, 1080);
        e.muestras = muestras_cada(kS, 600, 0);  // ends at exactly 600 s
        e.muestras.back().duracion += mas;
        e.inicio = 0;
        e.fin = 700 * kS;
        return e;
    };
    auto con = [](ve::Entrada e, auto cambio) {
        cambio(e);
        return e;
    };
    // Cases that pass the early checks still end in an error, the one for a missing decoder, so
    // the message together with the counter tells which step stopped them. Both limits are
    // inclusive: 600 s and 8192 pass, one unit more and 8194 don't.
    const Caso casos[] = {
        {"exactly 600 s passes", de_600(0), sin_dec, true},
        {"one unit more is refused", de_600(1), largo, false},
        {"the end time shortens the cut", con(de_600(1), [](ve::Entrada& e) { e.fin = 600 * kS; }), sin_dec, true},
        {"a picture above 8192 on a side", entrada_h264(8194, 1080), no_vale, false},
        {"a picture of 8192 is fine", entrada_h264(8192, 4320), sin_dec, true},
        {"a malformed avcC", con(entrada_h264(1920, 1080), [](ve::Entrada& e) { e.privado.resize(9); }), no_vale, false},
        {"no decoder", entrada_h264(1920, 1080), sin_dec, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        g_llamadas = 0;
        auto r = ve::pasar_a_vertical(c.e, &sin_decodificador);
        EXPECT_EQ(r.mensaje(), c.mensaje);
        EXPECT_EQ(g_llamadas > 0, c.decodificador);
    }
    idioma::poner_idioma("en");
    EXPECT_EQ(ve::pasar_a_vertical(entrada_h264(9000, 1080), &sin_decodificador).mensaje(), "This clip can't be made vertical");
    idioma::poner_idioma("es");
}

// ---- end to end on real clips -------------------------------------------------------------------

using prueba_replay::salida_de;

bool hay(const char* programa) { return std::system((std::string("command -v ") + programa + " >/dev/null 2>&1").c_str()) == 0; }

constexpr std::uint32_t kW = 320, kH = 180;
constexpr int kCuadros = 30;  // 1 s at 30 fps

// testsrc2 pictures (NV12), encoded by the recorder's encoder of the codec and written by its clip
// writer; the clip is read back as the editor opens it.
struct ClipFuente {
    apoyo::CarpetaTemporal dir;
    Bytes nv12;  // every picture
    std::optional<ed::ClipAbierto> clip;
    std::string error;
};

// Leaves either f.clip filled or f.error set. It returns nothing, so the caller has to check
// f.clip before using it.
void hacer_clip(ClipFuente& f, co::Codec codec, bool mkv) {
    const auto crudo = f.dir / "fuente.nv12";
    salida_de("ffmpeg -v error -f lavfi -i testsrc2=size=" + std::to_string(kW) + "x" + std::to_string(kH) +
              ":rate=30 -frames:v " + std::to_string(kCuadros) + " -pix_fmt nv12 -f rawvideo -y '" + crudo.string() + "'");
    const std::string t = apoyo::leer(crudo);
    f.nv12.assign(t.begin(), t.end());
    const std::size_t cuadro = std::size_t(kW) * kH * 3 / 2;
    if (f.nv12.size() != cuadro * kCuadros) {
        f.error = "ffmpeg gave no pictures";
        return;
    }
    co::AjustesCodificador a;
    a.dispositivo = {co::Dispositivo::Tipo::Cpu, 0};
    a.codec = codec;
    a.ancho = kW;
    a.alto = kH;
    a.fps = 30;
    a.bitrate = 4'000'000;
    auto e = co::crear_codificador(a);
    if (!e) {
        f.error = e.mensaje();
        return;
    }
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    // Times are computed from i, not by adding up durations, so the truncation doesn't accumulate:
    // frame 3 is at 1,000,000, not 999,999. Only the first picture is forced to be a key frame,
    // which gives the clip a point where decoding can start.
    for (int i = 0; i < kCuadros; ++i) {
        co::CuadroNv12 c;
        c.tiempo = i * kS / 30;
        c.duracion = kS / 30;
        c.y = f.nv12.data() + std::size_t(i) * cuadro;
        c.paso_y = kW;
        c.uv = c.y + std::size_t(kW) * kH;
        c.paso_uv = kW;
        c.forzar_clave = i == 0;
        if (!ed::procesar_muestra(*e, c, *almacen, celda)) {
            f.error = "encoding failed";
            return;
        }
    }
    (void)ed::vaciar_codificador(*e, *almacen, celda);
    ed::cerrar_codificador(*e);
    // Read after the flush and the close, when the encoder has delivered its stream description
    // and its last samples.
    const auto desc = *celda.bloquear()->descripcion;
    const auto muestras = al::copiar_ultimos(*almacen, al::kVentanaSinFin);
    const auto ruta = f.dir / (mkv ? "clip.mkv" : "clip.mp4");
    if (auto r = replay::fmp4::guardar_clip(ruta, desc, {}, *muestras, mkv); !r) {
        f.error = r.mensaje();
        return;
    }
    auto c = ed::abrir_clip(ruta);
    if (!c) {
        f.error = c.mensaje();
        return;
    }
    f.clip = std::move(*c);
}

ve::Entrada entrada_de(const ed::ClipAbierto& c, std::int64_t inicio, std::int64_t fin, double v) {
    ve::Entrada e;
    e.codec = c.codec;
    e.privado = c.privado;
    e.ancho = c.ancho;
    e.alto = c.alto;
    for (const auto& m : c.muestras)
        if (m.pista == 0) e.muestras.push_back(m);
    e.inicio = inicio;
    e.fin = fin;
    e.vertical = v;
    return e;
}

class VerticalReal : public testing::TestWithParam<std::tuple<co::Codec, bool>> {};

TEST_P(VerticalReal, recorta_escala_y_codifica_un_clip_del_grabador) {
    if (!hay("ffmpeg") || !hay("ffprobe")) GTEST_SKIP() << "ffmpeg missing";
    const auto [codec, mkv] = GetParam();
    if (codec == co::Codec::Av1 && !replay::hay_av1()) GTEST_SKIP() << "no AV1 decoder here";
    ClipFuente f;
    hacer_clip(f, codec, mkv);
    ASSERT_TRUE(f.clip) << f.error;
    // From the key frame at 0 to 0.5 s: the frames from 0.5 s on never reach the encoder.
    const std::int64_t fin = kS / 2;
    // In the source, frame 14 is at 4,666,666 and frame 15 at 5,000,000, which is the end itself
    // and is left out: 15 frames remain.
    auto r = ve::pasar_a_vertical(entrada_de(*f.clip, 0, fin, 0.5));
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(r->muestras.size(), 15u);
    for (const auto& m : r->muestras) EXPECT_LT(m.tiempo, fin);
    const auto salida = f.dir / "vertical.mp4";
    ASSERT_TRUE(replay::fmp4::guardar_clip(salida, r->descripcion, {}, r->muestras, false).ok());
    const std::string q = "'" + salida.string() + "'";
    EXPECT_EQ(salida_de("ffprobe -v error -show_entries stream=codec_type,codec_name,width,height -of csv=p=0 " + q),
              "h264,video,1080,1920\n");
    const double largo = std::atof(salida_de("ffprobe -v error -show_entries format=duration -of csv=p=0 " + q).c_str());
    EXPECT_NEAR(largo, 0.5, 1.0 / 30 + 0.001);

    // The middle frame shows the source's columns at the crop window, within tolerance.
    const auto crudo = f.dir / "medio.y";
    salida_de("ffmpeg -v error -i " + q + " -vf 'select=eq(n\\,7)' -frames:v 1 -pix_fmt gray -f rawvideo -y '" +
              crudo.string() + "'");
    const std::string medio = apoyo::leer(crudo);
    ASSERT_EQ(medio.size(), std::size_t(ve::kAncho) * ve::kAlto);
    // For 320x180 the window is 100 columns wide from column 110. Output column 20 comes from 110
    // + 20 * 99 / 1079 = 111. The source frame has index 7, the same zero-based number ffmpeg
    // selects above.
    const auto ventana = ve::ventana_recorte(kW, kH, 0.5);
    const std::uint8_t* fuente = f.nv12.data() + std::size_t(7) * kW * kH * 3 / 2;
    int lejos = 0, total = 0;
    for (std::uint32_t oy = 100; oy < ve::kAlto; oy += 173)
        for (std::uint32_t ox = 20; ox < ve::kAncho; ox += 97) {
            const std::uint32_t sx = ventana.x + ox * (ventana.ancho - 1) / (ve::kAncho - 1);
            const std::uint32_t sy = oy * (kH - 1) / (ve::kAlto - 1);
            // Without the cast, a luma above 127 would be negative where char is signed.
            const int a = static_cast<std::uint8_t>(medio[std::size_t(oy) * ve::kAncho + ox]);
            const int b = fuente[std::size_t(sy) * kW + sx];
            ++total;
            if (std::abs(a - b) > 40) ++lejos;
        }
    // The 11 x 11 grid gives 121 points, so up to 12 may be off by more than 40. Two lossy
    // encodings and the nearest-pixel lookup used here rule out an exact match near sharp edges.
    EXPECT_LE(lejos, total / 10) << lejos << " of " << total << " points differ";
}

INSTANTIATE_TEST_SUITE_P(Clips, VerticalReal,
                         testing::Values(std::tuple{co::Codec::H264, true}, std::tuple{co::Codec::Hevc, false},
                                         std::tuple{co::Codec::Av1, true}));

TEST(Vertical, sin_decodificador_av1_la_frase_del_decodificador) {
    if (!hay("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    idioma::poner_idioma("es");
    ClipFuente f;
    hacer_clip(f, co::Codec::Av1, true);
    ASSERT_TRUE(f.clip) << f.error;
    g_llamadas = 0;
    auto r = ve::pasar_a_vertical(entrada_de(*f.clip, 0, kS, 0.5), &sin_decodificador);
    EXPECT_EQ(r.mensaje(), "Este equipo no puede descomprimir este clip: falta el decodificador de HEVC o AV1 (el de AV1 es libdav1d).");
    // One call means the conversion gives up at the first refusal and doesn't ask again for every
    // sample.
    EXPECT_EQ(g_llamadas, 1);
}

}  // namespace
}  // namespace prueba_vertical
