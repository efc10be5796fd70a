#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>

#include "replay/decodificador.hpp"
#include "replay/superficies.hpp"

namespace prueba_decodificador {
namespace {

namespace al = replay::almacen;
namespace co = replay::codificador;
namespace ed = replay::editor;

constexpr std::int64_t kSeg = 10'000'000;

// Luma and chroma both move, so a decoder that swaps or drops a chroma plane is caught.
struct Imagen {
    int w, h;
    std::vector<std::uint8_t> y, uv;
    Imagen(int w_, int h_, int n) : w(w_), h(h_), y(std::size_t(w_ * h_)), uv(std::size_t(w_ * h_ / 2)) {
        for (int f = 0; f < h; ++f)
            for (int x = 0; x < w; ++x) y[std::size_t(f * w + x)] = std::uint8_t(16 + (x * 2 + f + n * 3) % 200);
        for (int f = 0; f < h / 2; ++f)
            for (int x = 0; x < w / 2; ++x) {
                uv[std::size_t(f * w + 2 * x)] = std::uint8_t(60 + (x + n) % 40);
                uv[std::size_t(f * w + 2 * x + 1)] = std::uint8_t(200 - (f + n) % 40);
            }
    }
};

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double se = 0;
    for (std::size_t i = 0; i < a.size(); ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = se / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Encodes `n` frames of w×h into a fresh store; the samples and the encoder's description.
struct Codificado {
    std::vector<al::Muestra> muestras;
    std::vector<std::uint8_t> descripcion;
    std::vector<Imagen> imagenes;
};
Codificado codificar(co::Codec codec, int w, int h, int n, std::int64_t inicio = 0) {
    Codificado r;
    co::AjustesCodificador a;
    a.ancho = std::uint32_t(w);
    a.alto = std::uint32_t(h);
    a.fps = 30;
    a.bitrate = 4'000'000;
    a.qp_constante = codec != co::Codec::Av1;
    a.qp = 18;
    a.baja_latencia = true;
    a.codec = codec;
    auto e = co::crear(a);
    EXPECT_TRUE(e.ok()) << e.mensaje();
    if (!e) return r;
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    for (int i = 0; i < n; ++i) r.imagenes.emplace_back(w, h, i);
    for (int i = 0; i < n; ++i) {
        const auto& im = r.imagenes[std::size_t(i)];
        co::CuadroNv12 c{inicio + i * kSeg / 30, kSeg / 30, im.y.data(), w, im.uv.data(), w, false};
        EXPECT_TRUE(ed::procesar_muestra(*e, c, *almacen, celda).ok());
    }
    EXPECT_TRUE(ed::vaciar_codificador(*e, *almacen, celda).ok());
    ed::cerrar_codificador(*e);
    r.descripcion = *celda.bloquear()->descripcion;
    r.muestras = *al::copiar_ultimos(*almacen, al::kVentanaSinFin);
    return r;
}

// Every picture the decoder gives, following format changes as the replay does.
std::vector<ed::ImagenNv12> recoger(ed::Decodificador& d, int* cambios = nullptr) {
    std::vector<ed::ImagenNv12> r;
    for (;;) {
        auto s = ed::recibir_imagen(d);
        EXPECT_TRUE(s.ok()) << s.mensaje();
        if (!s || s->tipo == ed::Salida::NecesitaEntrada) return r;
        if (s->tipo == ed::Salida::CambioDeFormato) {
            if (cambios) ++*cambios;
            auto e = ed::elegir_salida_nv12(d);
            EXPECT_TRUE(e.ok()) << e.mensaje();
            if (!e) return r;
            continue;
        }
        r.push_back(std::move(*s->imagen));
    }
}

TEST(Decodificador, ida_y_vuelta_de_cada_codec_en_nv12) {
    const struct {
        const char* nombre;
        co::Codec codec;
    } casos[] = {{"h264", co::Codec::H264}, {"hevc", co::Codec::Hevc}, {"av1", co::Codec::Av1}};
    const int w = 128, h = 96, n = 20;
    const std::int64_t inicio = 3 * kSeg;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto cod = codificar(c.codec, w, h, n, inicio);
        ASSERT_FALSE(cod.muestras.empty());
        auto desc = co::leer_descripcion(cod.descripcion);
        ASSERT_TRUE(desc.ok()) << desc.mensaje();
        EXPECT_EQ(desc->codec, c.codec);
        EXPECT_EQ(desc->ancho, std::uint32_t(w));
        EXPECT_EQ(desc->alto, std::uint32_t(h));
        auto d = ed::crear_decodificador(*desc);
        ASSERT_TRUE(d.ok()) << d.mensaje();
        ASSERT_TRUE(ed::elegir_salida_nv12(**d).ok());
        EXPECT_EQ((*d)->ancho, std::uint32_t(w));
        std::vector<ed::ImagenNv12> imagenes;
        for (const auto& m : cod.muestras) {
            ASSERT_EQ(m.pista, 0);
            auto bytes = al::leer_trozo(m);
            ASSERT_TRUE(bytes.ok());
            ASSERT_TRUE(ed::decodificar(**d, *bytes, m.tiempo).ok());
            for (auto& im : recoger(**d)) imagenes.push_back(std::move(im));
        }
        ASSERT_TRUE(ed::fin_de_decodificacion(**d).ok());
        for (auto& im : recoger(**d)) imagenes.push_back(std::move(im));
        ASSERT_EQ(imagenes.size(), std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const auto& im = imagenes[std::size_t(i)];
            const auto& orig = cod.imagenes[std::size_t(i)];
            EXPECT_EQ(im.tiempo, inicio + i * kSeg / 30) << i;
            ASSERT_EQ(im.ancho, std::uint32_t(w));
            EXPECT_GE(psnr(im.y, orig.y), 35.0) << "luma " << i;
            EXPECT_GE(psnr(im.uv, orig.uv), 35.0) << "chroma " << i;
        }
    }
}

TEST(Decodificador, un_cambio_de_tamano_pide_elegir_la_salida_otra_vez) {
    auto a = codificar(co::Codec::H264, 64, 48, 3);
    auto b = codificar(co::Codec::H264, 96, 64, 3, kSeg);
    auto d = ed::crear_decodificador(*co::leer_descripcion(a.descripcion));
    ASSERT_TRUE(d.ok());
    ASSERT_TRUE(ed::elegir_salida_nv12(**d).ok());
    int cambios = 0;
    std::vector<ed::ImagenNv12> imagenes;
    for (const auto* cod : {&a, &b})
        for (const auto& m : cod->muestras) {
            ASSERT_TRUE(ed::decodificar(**d, *al::leer_trozo(m), m.tiempo).ok());
            for (auto& im : recoger(**d, &cambios)) imagenes.push_back(std::move(im));
        }
    ASSERT_TRUE(ed::fin_de_decodificacion(**d).ok());
    for (auto& im : recoger(**d, &cambios)) imagenes.push_back(std::move(im));
    ASSERT_EQ(imagenes.size(), 6u);
    EXPECT_EQ(imagenes[2].ancho, 64u);
    // The picture that raised the change is not lost: it comes out at the new size.
    EXPECT_EQ(imagenes[3].ancho, 96u);
    EXPECT_EQ(imagenes[3].alto, 64u);
    EXPECT_EQ(imagenes[3].tiempo, kSeg);
    EXPECT_GE(psnr(imagenes[3].y, b.imagenes[0].y), 35.0);
    EXPECT_GE(cambios, 1);
}

TEST(Decodificador, descripciones_que_no_valen) {
    auto desc = [](std::uint32_t codec, std::uint32_t w, std::uint32_t h, std::uint32_t largo, std::size_t extra) {
        std::vector<std::uint8_t> r;
        for (std::uint32_t v : {codec, w, h, largo})
            for (int i = 0; i < 4; ++i) r.push_back(std::uint8_t(v >> (8 * i)));
        r.resize(r.size() + extra, 0x01);
        return r;
    };
    const struct {
        const char* nombre;
        std::vector<std::uint8_t> bytes;
        bool vale;
    } casos[] = {
        {"vacía", {}, false},
        {"cortada en la cabecera", std::vector<std::uint8_t>(15, 0), false},
        {"h264 sin extra", desc(AV_CODEC_ID_H264, 64, 48, 0, 0), true},
        {"av1 con extra", desc(AV_CODEC_ID_AV1, 64, 48, 4, 4), true},
        {"extra más largo que lo que hay", desc(AV_CODEC_ID_HEVC, 64, 48, 9, 4), false},
        {"bytes sobrantes", desc(AV_CODEC_ID_HEVC, 64, 48, 2, 4), false},
        {"un códec que la captura no escribe", desc(AV_CODEC_ID_MPEG2VIDEO, 64, 48, 0, 0), false},
        {"tamaño imposible", desc(AV_CODEC_ID_H264, 0x10000000, 48, 0, 0), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(co::leer_descripcion(c.bytes).ok(), c.vale);
    }
}

TEST(Decodificador, basura_da_un_error_y_no_una_imagen) {
    auto d = ed::crear_decodificador(co::Descripcion{co::Codec::H264, 64, 48, {}});
    ASSERT_TRUE(d.ok());
    ASSERT_TRUE(ed::elegir_salida_nv12(**d).ok());
    const std::vector<std::uint8_t> basura(300, 0xFF);
    (void)ed::decodificar(**d, basura, 0);
    (void)ed::fin_de_decodificacion(**d);
    for (;;) {
        auto s = ed::recibir_imagen(**d);
        if (!s || s->tipo == ed::Salida::NecesitaEntrada) break;
        ADD_FAILURE() << "garbage gave a picture";
        break;
    }
}

TEST(Decodificador, la_prueba_de_1080p_de_cada_codec) {
    for (auto c : {co::Codec::H264, co::Codec::Hevc, co::Codec::Av1}) EXPECT_TRUE(ed::probar_decodificador(c)) << int(c);
}

}  // namespace
}  // namespace prueba_decodificador
