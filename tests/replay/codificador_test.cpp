/*
 * Drives encoders from raw NV12 pictures to whatever comes out of them. Frames enter through
 * procesar_muestra, and the packets that come back land in a sample store, in live outputs or in
 * both, while a shared cell receives the output description. Some tests run real encoders and
 * check the result by decoding it, timing it or weighing its bytes; others put a scripted engine
 * behind the same encoder type, so the test decides when an output appears. The live tests use the
 * recorder from apoyo::grabador(), fill its output list at the start and empty it at the end.
 * Audio packets, OBU parsing and rate changes are checked with small direct calls.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "apoyo/grabador.hpp"
#include "plataforma/codificadores.hpp"
#include "replay/codificador.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "replay/mp4.hpp"
#include "replay/registro.hpp"
#include "replay/video.hpp"
#include "replay/config_video.hpp"
#include "salida_recogida.hpp"

namespace {

namespace al = replay::almacen;
namespace co = replay::codificador;
namespace ed = replay::editor;

// Time units in one second, so a unit is 100 ns. Times are written as i * kSeg / 30, multiplying
// first, so rounding never builds up: frame 1 is at 333,333 and frame 30 at exactly 10,000,000.
constexpr std::int64_t kSeg = 10'000'000;

// A moving gradient: smooth enough for a fair PSNR, changing so every frame codes something.
struct Imagen {
    int w, h;
    std::vector<std::uint8_t> y, uv;
    // A full-size luma plane plus half as many bytes of interleaved chroma: 128x96 gives 12,288
    // and 6,144 bytes.
    Imagen(int w_, int h_, int n) : w(w_), h(h_), y(static_cast<std::size_t>(w_ * h_)), uv(static_cast<std::size_t>(w_ * h_ / 2)) {
        // Luma stays within 16 to 215, and each step of n shifts the pattern by 3 levels, wrapping
        // at 200.
        for (int f = 0; f < h; ++f)
            for (int x = 0; x < w; ++x) y[static_cast<std::size_t>(f * w + x)] = static_cast<std::uint8_t>(16 + (x * 2 + f + n * 3) % 200);
        // Chroma has half the rows and half the columns, but its two components share a row, so
        // the row step is still w. The first component spans 100 to 149 and the second 91 to 140.
        for (int f = 0; f < h / 2; ++f)
            for (int x = 0; x < w / 2; ++x) {
                uv[static_cast<std::size_t>(f * w + 2 * x)] = static_cast<std::uint8_t>(100 + (x + n) % 50);
                uv[static_cast<std::size_t>(f * w + 2 * x + 1)] = static_cast<std::uint8_t>(140 - (f + n) % 50);
            }
    }
    // The frame is built from pointers into this picture's own vectors, so the Imagen has to stay
    // alive while the frame is in use. Both planes have a row step of w bytes.
    co::CuadroNv12 cuadro(std::int64_t t, std::int64_t d, bool clave = false) const {
        return {t, d, y.data(), w, uv.data(), w, clave};
    }
};

// Each picture has its own row step because a decoder may pad its rows while Imagen does not. Only
// the w visible bytes of a row are compared.
double psnr(const std::uint8_t* a, int paso_a, const std::uint8_t* b, int paso_b, int w, int h) {
    double se = 0;
    for (int f = 0; f < h; ++f)
        for (int x = 0; x < w; ++x) {
            const double d = double(a[f * paso_a + x]) - double(b[f * paso_b + x]);
            se += d * d;
        }
    const double mse = se / (w * h);
    // Equal pictures would divide by zero, so they score a fixed 99. For scale, the 35 dB asked
    // for below allows a mean squared error of about 20.6.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Encodes 30 pictures, reads them back from the store and decodes them, for both codecs under a
// target rate and under a constant quantiser.
TEST(Codificador, ida_y_vuelta_de_video_por_el_almacen) {
    struct Caso {
        const char* nombre;
        co::Codec codec;
        AVCodecID decodificador;
        bool qp_constante;
    };
    const Caso casos[] = {
        {"h264 con tasa", co::Codec::H264, AV_CODEC_ID_H264, false},
        {"h264 con qp", co::Codec::H264, AV_CODEC_ID_H264, true},
        {"hevc con tasa", co::Codec::Hevc, AV_CODEC_ID_HEVC, false},
        {"hevc con qp", co::Codec::Hevc, AV_CODEC_ID_HEVC, true},
    };
    const int w = 128, h = 96, n = 30;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        co::AjustesCodificador a;
        a.ancho = w;
        a.alto = h;
        a.fps = 30;
        a.bitrate = 4'000'000;
        a.qp_constante = c.qp_constante;
        a.qp = 20;
        a.baja_latencia = true;  // no lookahead: each frame comes out as it goes in
        a.codec = c.codec;
        auto e = co::crear(a);
        ASSERT_TRUE(e.ok()) << e.mensaje();
        // A new encoder starts with one input credit, so the first frame can go in without pumping
        // events first.
        EXPECT_EQ(e->entradas, 1);
        auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
        co::CeldaCompartida celda;
        // Every picture is kept until the decoding loop, which compares the decoded frames with
        // these originals.
        std::vector<Imagen> imagenes;
        for (int i = 0; i < n; ++i) imagenes.emplace_back(w, h, i);
        for (int i = 0; i < n; ++i) {
            // Frame 17 is the only one that asks for a key frame; the checks below look for it at
            // that index as well as at 0.
            auto r = ed::procesar_muestra(*e, imagenes[static_cast<std::size_t>(i)].cuadro(i * kSeg / 30, kSeg / 30, i == 17), *almacen, celda);
            ASSERT_TRUE(r.ok()) << r.mensaje();
        }
        // Without lookahead each call has already collected its own packet, so nothing may be
        // pending before the encoder is closed.
        EXPECT_EQ(e->en_vuelo, 0u);
        ed::cerrar_codificador(*e);
        ASSERT_TRUE(celda.bloquear()->descripcion.has_value());

        auto muestras = al::copiar_ultimos(*almacen, al::kVentanaSinFin);
        ASSERT_TRUE(muestras.ok());
        ASSERT_EQ(muestras->size(), static_cast<std::size_t>(n));
        const AVCodec* dec = avcodec_find_decoder(c.decodificador);
        ASSERT_NE(dec, nullptr);
        AVCodecContext* d = avcodec_alloc_context3(dec);
        // The decoder gets no extradata, so the stored samples themselves must carry the parameter
        // sets, or no frame would decode.
        ASSERT_EQ(avcodec_open2(d, dec, nullptr), 0);
        AVPacket* p = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        int decodificadas = 0;
        for (int i = 0; i < n; ++i) {
            const auto& m = (*muestras)[static_cast<std::size_t>(i)];
            // Times and durations must survive to the exact unit: frame 17 is at 5,666,666 and
            // lasts 333,333.
            EXPECT_EQ(m.tiempo, i * kSeg / 30);
            EXPECT_EQ(m.duracion, kSeg / 30);
            EXPECT_EQ(m.pista, 0);
            if (i == 0 || i == 17) EXPECT_EQ(m.clave, 1) << "frame " << i;
            if (i == 1) EXPECT_EQ(m.clave, 0);
            auto bytes = al::leer_trozo(m);
            ASSERT_TRUE(bytes.ok());
            // av_new_packet adds the zeroed padding that libavcodec decoders need after the data,
            // which the bytes read from the store are not known to have.
            ASSERT_EQ(av_new_packet(p, static_cast<int>(bytes->size())), 0);
            std::memcpy(p->data, bytes->data(), bytes->size());
            ASSERT_EQ(avcodec_send_packet(d, p), 0);
            // The decoder keeps its own reference to what it was sent, so the packet can be
            // emptied here and filled again on the next turn.
            av_packet_unref(p);
            while (avcodec_receive_frame(d, f) == 0) {
                // Indexed by frames received, not by packets sent, because a decoder may hold
                // frames back and deliver them on a later turn.
                const auto& im = imagenes[static_cast<std::size_t>(decodificadas)];
                EXPECT_GE(psnr(f->data[0], f->linesize[0], im.y.data(), w, w, h), 35.0) << "frame " << decodificadas;
                ++decodificadas;
            }
        }
        // A null packet starts draining: frames the decoder still holds come out now and count
        // towards the total, though their picture is not compared.
        avcodec_send_packet(d, nullptr);
        while (avcodec_receive_frame(d, f) == 0) ++decodificadas;
        EXPECT_EQ(decodificadas, n);
        av_frame_free(&f);
        av_packet_free(&p);
        avcodec_free_context(&d);
    }
}

// Asking for an adapter that cannot be found must still give a working encoder, the CPU one for
// the chosen codec, and leave a line in the log saying so.
TEST(Codificador, una_grafica_que_no_se_puede_usar_deja_la_cpu_y_lo_anota) {
    // Emptied first so that the text found at the end can only come from the encoders created
    // here.
    replay::borrar_registro();
    co::AjustesCodificador a;
    a.ancho = 128;
    a.alto = 96;
    a.fps = 30;
    a.dispositivo = {co::Dispositivo::Tipo::Adaptador, 0xFFFF'FFFF};  // no device has this address
    for (auto [codec, nombre] : {std::pair{co::Codec::H264, "libx264"}, {co::Codec::Hevc, "libx265"}}) {
        SCOPED_TRACE(nombre);
        a.codec = codec;
        auto e = co::crear(a);
        ASSERT_TRUE(e.ok()) << e.mensaje();
        EXPECT_EQ(e->nombre, nombre);
        ed::cerrar_codificador(*e);
    }
    const std::string registro = replay::texto_registro();
    EXPECT_NE(registro.find("la gráfica no codifica (no hay codificador): con la CPU"),
              std::string::npos)
        << registro;
}

TEST(Codificador, la_grafica_codifica_por_vaapi_donde_un_nodo_la_ofrece) {
    // Kept in a local because g is an iterator into this list and is still read when the device is
    // chosen.
    const auto graficas = plataforma::codificadores()->graficas();
    const auto g = std::find_if(graficas.begin(), graficas.end(), [](const auto& x) {
        return std::any_of(x.codificadores.begin(), x.codificadores.end(), [](const auto& c) { return c.formato == "h264"; });
    });
    if (g == graficas.end()) GTEST_SKIP() << "no render node here offers a VAAPI H.264 encoder";
    co::AjustesCodificador a;
    a.ancho = 128;
    a.alto = 96;
    a.fps = 30;
    a.baja_latencia = true;
    a.dispositivo = {co::Dispositivo::Tipo::Adaptador, g->id};
    auto e = co::crear(a);
    ASSERT_TRUE(e.ok()) << e.mensaje();
    // The name tells the hardware encoder from the CPU fallback, which would also create an
    // encoder without error.
    EXPECT_EQ(e->nombre, "h264_vaapi");
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    std::vector<Imagen> imagenes;
    for (int i = 0; i < 10; ++i) imagenes.emplace_back(128, 96, i);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(ed::procesar_muestra(*e, imagenes[static_cast<std::size_t>(i)].cuadro(i * kSeg / 30, kSeg / 30, i == 0), *almacen, celda));
    // The store is read only after closing, and the test asks for some samples rather than for
    // exactly ten.
    ed::cerrar_codificador(*e);
    EXPECT_TRUE(celda.bloquear()->descripcion.has_value());
    EXPECT_FALSE(al::copiar_ultimos(*almacen, al::kVentanaSinFin)->empty());
}

TEST(Codificador, tamanos_que_no_sirven_se_rechazan) {
    // Each case spoils one value and leaves the other two usable: zero width, odd width, zero
    // rate. An odd width cannot be halved evenly for the chroma plane. The first tuple fixes the
    // element type, and the braces after it convert to it.
    for (auto [w, h, fps] : {std::tuple{0u, 96u, 30u}, {127u, 96u, 30u}, {128u, 96u, 0u}}) {
        co::AjustesCodificador a;
        a.ancho = w;
        a.alto = h;
        a.fps = fps;
        EXPECT_FALSE(co::crear(a).ok()) << w << "x" << h << "@" << fps;
    }
}

// An engine with a queue of `capacidad` frames whose outputs come only when the test says.
// A start-code access unit with its parameter sets: SPS (High profile), PPS, then an IDR slice.
std::vector<std::uint8_t> h264_clave(std::uint8_t marca = 0x80) {
    // The argument changes a single byte of the last unit, so two calls with different marks give
    // different frames with the same parameter sets. The whole unit is 35 bytes long.
    return {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0xAC, 0xD9, 0x40, 0x50, 0x05, 0xBB, 0x01, 0x10,
            0, 0, 0, 1, 0x68, 0xEB, 0xE3, 0xCB, 0x22, 0xC0,
            0, 0, 0, 1, 0x65, 0x88, 0x84, marca, 0x33};
}

// Accepted frames wait in a queue and leave it oldest first, one for each unit of listos. Tests
// keep a raw pointer to the engine and change its public fields between calls.
class MotorGuionado final : public co::Motor {
public:
    explicit MotorGuionado(std::size_t capacidad) : capacidad_(capacidad) {}
    // Only the time is kept; the pixels are never read. A full queue answers EAGAIN and stays as
    // it was, so with capacity 2 a third frame is refused until an output is taken.
    int enviar(const co::CuadroNv12& c) override {
        if (cola.size() >= capacidad_) return AVERROR(EAGAIN);
        cola.push_back(c.tiempo);
        return 0;
    }
    int recibir(AVPacket* p) override {
        // Both conditions are tested before listos goes down, so a permission given while the
        // queue is empty is still there for the next frame.
        if (listos == 0 || cola.empty()) return AVERROR(EAGAIN);
        --listos;
        // The flag is read before it is popped. With nothing scripted every output is a key frame,
        // and the flag chooses both the bytes and the packet mark.
        const bool clave = claves.empty() || claves.front();
        if (!claves.empty()) claves.pop_front();
        const auto& datos = clave ? bytes : bytes_p;
        // This call resets the packet's fields, so the time and the flags have to be set after it.
        av_new_packet(p, static_cast<int>(datos.size()));
        std::copy(datos.begin(), datos.end(), p->data);
        p->pts = cola.front();
        p->flags = clave ? AV_PKT_FLAG_KEY : 0;
        cola.pop_front();
        return 0;
    }
    // Read from the field on every call, which lets a test change the description while the
    // encoder is running.
    std::vector<std::uint8_t> descripcion() override { return desc; }
    void poner_bitrate(std::uint32_t b) override { tasas.push_back(b); }
    std::deque<std::int64_t> cola;
    int listos = 0;
    // Parentheses matter: this is four bytes of 0x42, where braces would make a vector of the two
    // values 4 and 0x42. The credits test counts these four bytes in the store.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(4, 0x42);  // a key frame's
    std::vector<std::uint8_t> bytes_p = {0, 0, 0, 1, 0x41, 0x9A, 0x01};  // another frame's
    std::deque<bool> claves;  // per output; key when empty
    std::vector<std::uint8_t> desc = {1, 2, 3};
    std::vector<std::uint32_t> tasas;

private:
    std::size_t capacidad_;
};

// Follows the two counters through a full queue: entradas tells whether another frame may go in,
// and en_vuelo how many were accepted and have not come out.
TEST(Codificador, los_creditos_de_entrada_de_un_motor_asincrono) {
    auto motor = std::make_unique<MotorGuionado>(2);
    // Taken before the move; the pointer stays good because the encoder then owns the same engine
    // object.
    MotorGuionado* m = motor.get();
    // The frames below are sent with duration 0, so the 166,666 units given here are what the
    // stored sample must show.
    auto e = co::con_motor("guion", std::move(motor), kSeg / 60);
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    Imagen im(4, 4, 0);

    ASSERT_TRUE(ed::procesar_muestra(e, im.cuadro(0, 0), *almacen, celda).ok());
    ASSERT_TRUE(ed::procesar_muestra(e, im.cuadro(1, 0), *almacen, celda).ok());
    EXPECT_EQ(e.en_vuelo, 2u);
    EXPECT_EQ(e.entradas, 1);
    // A full queue takes the credit away and the frame is not counted in flight.
    ASSERT_TRUE(ed::procesar_muestra(e, im.cuadro(2, 0), *almacen, celda).ok());
    EXPECT_EQ(e.entradas, 0);
    EXPECT_EQ(e.en_vuelo, 2u);
    // Nothing ready: pumping gives nothing back.
    ASSERT_TRUE(co::atender_eventos(e, *almacen, celda).ok());
    EXPECT_EQ(e.entradas, 0);
    // One output returns the credit and lands in the store with the frame's own duration.
    m->listos = 1;
    ASSERT_TRUE(co::atender_eventos(e, *almacen, celda).ok());
    EXPECT_EQ(e.entradas, 1);
    EXPECT_EQ(e.en_vuelo, 1u);
    {
        // The inner block ends the lock's life before the store is used again further down.
        auto g = almacen->cerrojo.bloquear();
        ASSERT_EQ(g->muestras.size(), 1u);
        EXPECT_EQ(g->muestras[0].tiempo, 0);
        EXPECT_EQ(g->muestras[0].duracion, kSeg / 60);
    }
    EXPECT_EQ(celda.bloquear()->descripcion, (std::vector<std::uint8_t>{1, 2, 3}));
    // An encoder whose owner keeps it out of the store still gives credits back.
    e.sin_almacen = true;
    m->listos = 1;
    ASSERT_TRUE(co::atender_eventos(e, *almacen, celda).ok());
    EXPECT_EQ(e.en_vuelo, 0u);
    // Still the four bytes of the first output: the second was taken from the engine but not
    // stored.
    EXPECT_EQ(almacen->bytes_muestras(), 4u);
    ed::cerrar_codificador(e);
    // A closed encoder refuses further frames with an error.
    EXPECT_FALSE(ed::procesar_muestra(e, im.cuadro(3, 0), *almacen, celda).ok());
}

using prueba_replay::Recogida;

// Runs one frame through an encoder for each combination of live quality and store mark, then
// counts what every output and the store received.
TEST(Codificador, cada_salida_de_un_codificador_va_a_su_destino) {
    namespace di = replay::directo;
    // The bitrate is the same in both qualities, so the resolution is all that separates them.
    auto calidad = [](std::string res) {
        di::CalidadPedida c;
        c.resolucion = std::move(res);
        c.bitrate = 6'000'000;
        return c;
    };
    const auto q720 = calidad("720"), q1080 = calidad("1080");
    auto& g = apoyo::grabador();
    // Two outputs ask for the same quality, to check that a single encoder serves both, and a
    // third asks for another, to check that it gets nothing.
    auto de720 = std::make_shared<Recogida>(), otra720 = std::make_shared<Recogida>(), de1080 = std::make_shared<Recogida>();
    auto salida = [](std::uint64_t id, di::CalidadPedida c, std::shared_ptr<Recogida> r) {
        return prueba_replay::salida_a("twitch", id, std::move(c), r);
    };
    *g.salidas_directo.bloquear() = {salida(1, q720, de720), salida(2, q720, otra720), salida(3, q1080, de1080)};
    struct Caso {
        const char* que;
        std::optional<di::CalidadPedida> directo;
        bool tambien_almacen;
        std::size_t a_720, a_1080;  // packets each 720 output and the 1080 one get
        bool al_almacen;
    };
    const Caso casos[] = {
        {"the recording encoder: the store only", std::nullopt, false, 0, 0, true},
        {"a live encoder: its quality's outputs only", q720, false, 1, 0, false},
        {"the live encoder that feeds the store: its outputs and the store", q720, true, 1, 0, true},
        {"the feeds-the-store mark means nothing without a live quality", std::nullopt, true, 0, 0, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        for (auto* r : {de720.get(), otra720.get(), de1080.get()}) r->copia();
        // The outputs live through all the cases, so each case measures only the growth: by the
        // third case a 720 output already holds one frame from the second.
        const auto antes720 = de720->videos().size(), antes_otra = otra720->videos().size(), antes1080 = de1080->videos().size();
        auto motor = std::make_unique<MotorGuionado>(4);
        MotorGuionado* m = motor.get();
        // The default four bytes hold no parameter sets, and a live header is made from those.
        m->bytes = h264_clave();
        auto e = co::con_motor("guion", std::move(motor), kSeg / 30);
        e.directo = c.directo;
        e.grabador = &g;
        e.tambien_almacen = c.tambien_almacen;
        auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
        co::CeldaCompartida celda;
        Imagen im(4, 4, 0);
        // Allowed before the frame is sent, so the packet comes back and is delivered within the
        // same procesar_muestra call.
        m->listos = 1;
        ASSERT_TRUE(ed::procesar_muestra(e, im.cuadro(kSeg, kSeg / 30), *almacen, celda).ok());
        const auto v720 = de720->videos();
        EXPECT_EQ(v720.size() - antes720, c.a_720);
        EXPECT_EQ(otra720->videos().size() - antes_otra, c.a_720) << "every output of the quality, from one encoder";
        EXPECT_EQ(de1080->videos().size() - antes1080, c.a_1080);
        if (c.a_720) {
            const auto& p = v720.back();
            EXPECT_TRUE(p.clave);
            EXPECT_EQ(p.tiempo, kSeg);
            EXPECT_EQ(*p.datos, replay::mkv::a_longitudes(h264_clave(), false)) << "in container form";
        }
        // All 35 bytes of the unit when the store is a destination, and nothing at all otherwise.
        EXPECT_EQ(almacen->bytes_muestras(), c.al_almacen ? h264_clave().size() : 0u);
        EXPECT_EQ(celda.bloquear()->descripcion.has_value(), c.al_almacen)
            << "the clip writers' description comes only with the store's samples";
        EXPECT_EQ(e.entradas, 1) << "the output gave its credit back wherever it went";
        ed::cerrar_codificador(e);
    }
    // Leaves no outputs and no kept headers behind in the recorder.
    g.salidas_directo.bloquear()->clear();
    g.cabeceras_directo.bloquear()->clear();
}

TEST(Codificador, aac_guarda_un_paquete_cada_1024_muestras_con_su_tiempo) {
    auto aac = ed::crear_codificador_aac();
    ASSERT_TRUE(aac.ok()) << aac.mensaje();
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    // Starting at 5 s shows that packet times follow the time given with the blocks instead of
    // counting from zero.
    const std::int64_t origen = 5 * kSeg;
    // One second in the audio thread's 20 ms blocks.
    for (int b = 0; b < 50; ++b) {
        // 960 samples for each of two channels, which is 20 ms at 48 kHz.
        std::vector<std::int16_t> bloque(960 * 2);
        for (int i = 0; i < 960; ++i) {
            // The sample count runs across blocks, so the sine has no jump where one block meets
            // the next. Each channel has its own tone.
            const double t = (b * 960 + i) / 48000.0;
            bloque[2 * static_cast<std::size_t>(i)] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
            bloque[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 660 * t));
        }
        auto r = ed::codificar_audio(**aac, bloque, origen + b * kSeg / 50, *almacen, 2);
        ASSERT_TRUE(r.ok()) << r.mensaje();
    }
    auto g = almacen->cerrojo.bloquear();
    // 48,000 samples make 46 whole frames; the encoder holds one back for its priming.
    ASSERT_GE(g->muestras.size(), 44u);
    ASSERT_LE(g->muestras.size(), 46u);
    for (std::size_t i = 0; i < g->muestras.size(); ++i) {
        const auto& m = g->muestras[i];
        EXPECT_EQ(m.pista, 2);
        EXPECT_EQ(m.clave, 1);
        EXPECT_EQ(m.duracion, ed::kDuracionAac);
        // Computed from the packet index, so rounding does not build up: packet 3 starts 3,072
        // samples in, 64 ms or 640,000 units after the origin.
        EXPECT_EQ(m.tiempo, origen + static_cast<std::int64_t>(i) * 1024 * kSeg / 48000) << i;
        EXPECT_GT(m.largo, 0u);
    }
    // Audio packets are marked as key, yet they must add nothing to the store's list of key
    // frames.
    EXPECT_TRUE(g->claves.empty());
}

TEST(Codificador, aac_tras_un_tramo_saltado_sigue_con_sus_tiempos_verdaderos) {
    auto aac = ed::crear_codificador_aac();
    ASSERT_TRUE(aac.ok()) << aac.mensaje();
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    std::vector<std::int16_t> bloque(960 * 2, 1000);
    // Half a second, then the mixing thread skips 2 s, then another second.
    for (int b = 0; b < 25; ++b) ASSERT_TRUE(ed::codificar_audio(**aac, bloque, b * kSeg / 50, *almacen, 1));
    // The first run ends at 0.5 s and this one starts at 2.5 s, so its last block ends at 3.5 s.
    for (int b = 0; b < 50; ++b) ASSERT_TRUE(ed::codificar_audio(**aac, bloque, 25 * kSeg / 10 + b * kSeg / 50, *almacen, 1));
    auto g = almacen->cerrojo.bloquear();
    ASSERT_FALSE(g->muestras.empty());
    // The packets run on without a gap and the last ends where the last block did, to a frame.
    for (std::size_t i = 0; i < g->muestras.size(); ++i)
        EXPECT_EQ(g->muestras[i].tiempo, static_cast<std::int64_t>(i) * 1024 * kSeg / 48000) << i;
    const auto& ultima = g->muestras.back();
    // The margin of 0.05 s is a little over two packets of 21.3 ms. Had the skipped 2 s been lost,
    // the end would fall near 1.5 s.
    EXPECT_NEAR(static_cast<double>(ultima.tiempo + ultima.duracion) / kSeg, 3.5, 0.05);
}

TEST(Mp4, recorrer_obus_encuentra_la_cabecera_de_secuencia) {
    using B = std::vector<std::uint8_t>;
    struct Caso {
        const char* nombre;
        B entrada;
        // The whole unit, with its header and size bytes, or nothing when no sequence header can
        // be reached.
        std::optional<B> esperado;
    };
    const B cabecera = {0x0A, 0x03, 0x00, 0x00, 0x00};  // type 1, size field 3
    auto unir = [](std::initializer_list<B> partes) {
        B r;
        for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
        return r;
    };
    // Sizes carry seven bits per byte, lowest first: 0x81 0x01 is 1 + 128 = 129, matching the 129
    // filler bytes before the header. In the malformed cases a bad size ends the walk, even when a
    // good header follows, as after the nine-byte size.
    const Caso casos[] = {
        {"vacío", {}, std::nullopt},
        {"delimitador y cabecera", unir({{0x12, 0x00}, cabecera, {0x32, 0x01, 0xFF}}), cabecera},
        {"con byte de extensión", unir({{0x12, 0x00}, {0x0E, 0x00, 0x02, 0xAA, 0xBB}}), B{0x0E, 0x00, 0x02, 0xAA, 0xBB}},
        {"tamaño en dos bytes", unir({{0x32, 0x81, 0x01}, B(129, 0), cabecera}), cabecera},
        {"sin campo de tamaño llega al final", {0x08, 1, 2, 3}, B{0x08, 1, 2, 3}},
        {"un OBU sin tamaño se come lo demás", unir({{0x30, 1, 2}, cabecera}), std::nullopt},
        {"tamaño más allá del final", {0x12, 0x05, 0x00, 0x0A, 0x00}, std::nullopt},
        {"tamaño de nueve bytes", unir({{0x12, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, cabecera}), std::nullopt},
        {"tamaño cortado", {0x12, 0x80}, std::nullopt},
        {"extensión cortada", {0x16}, std::nullopt},
        {"solo otros tipos", {0x12, 0x00, 0x32, 0x00}, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(replay::mp4::recorrer_obus(c.entrada), c.esperado);
    }
}

TEST(Codificador, la_tasa_pedida_por_la_tv_se_aplica_una_vez_y_el_cero_no_pide_nada) {
    auto motor = std::make_unique<MotorGuionado>(1);
    MotorGuionado* m = motor.get();
    auto e = co::con_motor("guion", std::move(motor), kSeg / 30);
    std::uint32_t actual = 4'000'000;
    // The steps share one encoder and one current rate, so each row starts where the previous one
    // ended. A zero or a repeated request must leave both the rate and the engine's list
    // untouched.
    const struct {
        std::uint32_t pedido;
        std::vector<std::uint32_t> aplicadas;  // every rate the engine was given so far
        std::uint32_t actual;
    } pasos[] = {
        {0, {}, 4'000'000},
        {4'000'000, {}, 4'000'000},
        {6'000'000, {6'000'000}, 6'000'000},
        {6'000'000, {6'000'000}, 6'000'000},
        {0, {6'000'000}, 6'000'000},
        {2'500'000, {6'000'000, 2'500'000}, 2'500'000},
    };
    for (const auto& p : pasos) {
        SCOPED_TRACE(p.pedido);
        replay::video::seguir_bitrate_tv(e, actual, p.pedido);
        EXPECT_EQ(m->tasas, p.aplicadas);
        EXPECT_EQ(actual, p.actual);
    }
}

// A running low-latency x264 encoder takes a new rate from its next frames on: the same noisy
// pictures cost far fewer bytes once the rate is lowered. (libx264 lets the peak and buffer fall
// at once; its mean target stays the one it was opened with, so a raise only lifts the peak.)
TEST(Codificador, x264_en_marcha_cambia_de_tasa) {
    co::AjustesCodificador a;
    a.ancho = 320;
    a.alto = 240;
    a.fps = 30;
    a.bitrate = 3'000'000;
    a.baja_latencia = true;
    auto e = co::crear(a);
    ASSERT_TRUE(e.ok()) << e.mensaje();
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    std::uint32_t semilla = 12345;
    // Fresh noise in every luma plane, which compresses badly, so the rate limit decides the size.
    // The seed is fixed and carries on between pictures: they all differ, but each run encodes the
    // same ones. The top byte of the 32-bit state is used.
    auto ruido = [&](int n) {
        Imagen im(a.ancho, a.alto, n);
        for (auto& v : im.y) v = static_cast<std::uint8_t>((semilla = semilla * 1103515245 + 12345) >> 24);
        return im;
    };
    // Encodes the frames from desde up to but not including hasta, then adds up the stored bytes
    // and empties the store under the same lock, so each call counts only its own frames.
    auto bytes = [&](int desde, int hasta) {
        for (int n = desde; n < hasta; ++n) {
            auto im = ruido(n);
            EXPECT_TRUE(ed::procesar_muestra(*e, im.cuadro(n * kSeg / 30, kSeg / 30), *almacen, celda).ok());
        }
        EXPECT_TRUE(co::atender_eventos(*e, *almacen, celda).ok());
        std::uint64_t total = 0;
        auto g = almacen->cerrojo.bloquear();
        for (const auto& m : g->muestras) total += m.largo;
        al::vaciar(*g);
        return total;
    };
    bytes(0, 30);  // the first second settles the rate control
    const auto alto = bytes(30, 60);
    std::uint32_t actual = a.bitrate;
    replay::video::seguir_bitrate_tv(*e, actual, 300'000);
    // Half a second at the new rate is encoded and left out of the comparison, so the change
    // itself does not weigh on the result.
    bytes(60, 75);
    const auto bajo = bytes(75, 105);
    // Both sums cover 30 frames. The rate fell to a tenth, but the test asks only for less than a
    // third, which leaves room for overshoot.
    EXPECT_LT(3 * bajo, alto) << alto << " → " << bajo;
    ed::cerrar_codificador(*e);
}

// A live encoder: one header before its first frame, none again until the output description
// changes; then the clip writers' slot is emptied and the next frame brings a fresh header.
TEST(Codificador, un_cambio_de_formato_vacia_la_descripcion_y_manda_otra_cabecera) {
    namespace di = replay::directo;
    di::CalidadPedida q;
    q.resolucion = "720";
    auto& g = apoyo::grabador();
    auto r = std::make_shared<Recogida>();
    *g.salidas_directo.bloquear() = {prueba_replay::salida_a("twitch", 1, q, r)};
    auto motor = std::make_unique<MotorGuionado>(8);
    MotorGuionado* m = motor.get();
    m->bytes = h264_clave();
    auto e = co::con_motor("guion", std::move(motor), kSeg / 30);
    e.directo = q;
    e.grabador = &g;
    e.tambien_almacen = true;
    // Set by hand because con_motor receives no size; the header must show these values, not the
    // 4x4 of the test picture.
    e.ancho = 1280;
    e.alto = 720;
    e.fps = 30;
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    Imagen im(4, 4, 0);
    // Scripts one output and sends one frame, so the packet is delivered before the lambda
    // returns.
    auto cuadro = [&](int i, bool clave) {
        m->claves.push_back(clave);
        m->listos = 1;
        ASSERT_TRUE(ed::procesar_muestra(e, im.cuadro(i * kSeg / 30, kSeg / 30), *almacen, celda).ok());
    };
    cuadro(0, true);
    cuadro(1, false);
    EXPECT_EQ(r->cabeceras().size(), 1u);
    EXPECT_TRUE(celda.bloquear()->descripcion.has_value());
    const auto primera = r->cabeceras().front();
    EXPECT_EQ(primera, (di::Cabecera{*replay::mkv::config_avc(h264_clave()), "avc1", 1280, 720, 30}));
    EXPECT_EQ(di::ultima_cabecera(g, q), primera) << "kept for an output that joins later";

    // The encoder changes its output description: its next frame is not a key frame, so it can
    // give no header and goes nowhere; the slot is empty until a frame is stored again.
    m->desc = {4, 5, 6};
    m->bytes = h264_clave(0x90);
    // With the store no longer a destination, no later frame refills the slot, and its emptying
    // can be observed.
    e.tambien_almacen = false;
    cuadro(2, false);
    EXPECT_FALSE(celda.bloquear()->descripcion.has_value());
    EXPECT_EQ(r->videos().size(), 2u) << "no frame without the new header";
    cuadro(3, true);
    const auto cabeceras = r->cabeceras();
    ASSERT_EQ(cabeceras.size(), 2u);
    const auto todo = r->copia();
    // In order: header, two frames, header, one frame. The frame sent while no header could be
    // made is absent.
    ASSERT_EQ(todo.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<di::Cabecera>(todo[3])) << "the header comes right before the frame";
    EXPECT_TRUE(std::get<di::Video>(todo[4]).clave);
    g.salidas_directo.bloquear()->clear();
    g.cabeceras_directo.bloquear()->clear();
}

}  // namespace
