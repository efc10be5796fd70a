// Scene pictures: real PNG, JPEG and WebP files decoded, fitted within 2048 and premultiplied; the
// registry a scene set fills when it is applied, and the video thread's canvases taking their
// pictures from it.
#include <gtest/gtest.h>

#include "apoyo/grabador.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/imagenes_apoyo.hpp"
#include "nucleo/base64.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/escena.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/escena_video.hpp"
#include "replay/estado.hpp"

namespace prueba_imagen_escena {
namespace {

namespace fs = std::filesystem;
namespace aj = replay::ajustes;
namespace es = replay::escena;
namespace ai = apoyo_imagenes;

// A pixel of a decoded picture as 0xBBGGRRAA.
std::uint32_t bgra(const es::ImagenEscena& im, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &im.bgra.at((std::size_t(y) * im.ancho + x) * 4);
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Noise (no codec squeezes it under the 64 bytes a picture needs) with `rgba` in its first pixel.
std::vector<std::uint8_t> ruido_con(std::uint32_t ancho, std::uint32_t alto, std::uint32_t rgba) {
    auto p = apoyo_imagenes::pixeles(ancho, alto, true, static_cast<std::uint8_t>(rgba));
    for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(rgba >> (24 - 8 * c));
    return p;
}

bool cerca(std::uint32_t a, std::uint32_t b, int tol) {
    for (int d : {0, 8, 16, 24})
        if (std::abs(int((a >> d) & 0xFF) - int((b >> d) & 0xFF)) > tol) return false;
    return true;
}

TEST(CargarImagen, archivos_reales_de_cada_clase) {
    apoyo::CarpetaTemporal t;
    // Straight (R 200, G 100, B 50, A 128) is stored premultiplied as blue 25, green 50, red 100.
    const std::uint32_t media_luz = 0xC8643280, premultiplicada = 0x19326480;
    struct Caso {
        const char* nombre;
        std::string bytes;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> tamano;  // nothing: no picture
        std::uint32_t color = 0;  // the first pixel, 0xBBGGRRAA
        int tolerancia = 0;
    };
    const Caso casos[] = {
        {"translucida.png", ai::png_rgba(3, 2, ai::liso(3, 2, media_luz)), std::pair(3u, 2u), premultiplicada},
        {"foto.jpg", ai::jpeg_rgba(16, 8, ai::liso(16, 8, 0xC82828FF)), std::pair(16u, 8u), 0x2828C8FF, 6},
        {"translucida.webp", ai::webp_rgba(16, 4, ruido_con(16, 4, media_luz)), std::pair(16u, 4u), premultiplicada},
        {"ancha.png", ai::png_rgba(4000, 100, ai::liso(4000, 100, 0x10E030FF)), std::pair(2048u, 51u), 0x30E010FF},
        {"4096x64.png", ai::png(4096, 64, false), std::pair(2048u, 32u)},
        {"alta.webp", ai::webp_rgba(3, 5000, ruido_con(3, 5000, media_luz)), std::pair(1u, 2048u)},
        {"cortada.png", ai::png(64, 64, true, true).substr(0, 2000), std::nullopt},
        {"cabecera_cortada.jpg", ai::jpeg(64, 64, 90).substr(0, 100), std::nullopt},
        {"texto.png", std::string(300, 'x'), std::nullopt},
        {"vacia.png", std::string(), std::nullopt},
        {"cabecera_enorme.png", ai::png_que_dice(20000, 10), std::nullopt},
        {"gif.gif", "GIF89a" + std::string(100, '\0'), std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const fs::path ruta = t / c.nombre;
        apoyo::escribir(ruta, c.bytes);
        const auto im = es::cargar_imagen(ruta);
        ASSERT_EQ(im.has_value(), c.tamano.has_value());
        if (!im) continue;
        EXPECT_EQ(std::pair(im->ancho, im->alto), *c.tamano);
        ASSERT_EQ(im->bgra.size(), std::size_t(im->ancho) * im->alto * 4);
        if (c.color) EXPECT_TRUE(cerca(bgra(*im, 0, 0), c.color, c.tolerancia)) << std::hex << bgra(*im, 0, 0);
    }
    EXPECT_FALSE(es::cargar_imagen(t / "no_existe.png"));
    EXPECT_FALSE(es::cargar_imagen(t.ruta()));
}

// The editor's picture is the one the stream draws: the same files refused, a transparent one
// kept transparent (PNG), a photo as JPEG, and a large one within the editor's 640 on its side.
TEST(MiniaturaEditor, la_misma_foto_que_dibuja_el_directo_en_pequeno) {
    apoyo::CarpetaTemporal t;
    struct Caso {
        const char* nombre;
        std::string bytes;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> tamano;  // nothing: no picture
        const char* tipo = "";
    };
    const Caso casos[] = {
        {"logo.png", ai::png(40, 20, true), std::pair(40u, 20u), "image/png"},
        {"ancha.png", ai::png_rgba(4000, 100, ai::liso(4000, 100, 0x10E03080)), std::pair(640u, 16u), "image/png"},
        {"foto.jpg", ai::jpeg(1280, 1280, 90, true), std::pair(640u, 640u), "image/jpeg"},
        {"cortada.png", ai::png(64, 64, true, true).substr(0, 2000), std::nullopt},
        {"cabecera_enorme.png", ai::png_que_dice(20000, 10), std::nullopt},
        {"gif.gif", "GIF89a" + std::string(100, '\0'), std::nullopt},
        {"texto.png", std::string(300, 'x'), std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const fs::path ruta = t / c.nombre;
        apoyo::escribir(ruta, c.bytes);
        const auto url = es::miniatura(ruta);
        ASSERT_EQ(url.has_value(), c.tamano.has_value());
        EXPECT_EQ(url.has_value(), es::cargar_imagen(ruta).has_value());
        if (!url) continue;
        const std::string cabeza = std::string("data:") + c.tipo + ";base64,";
        ASSERT_TRUE(url->starts_with(cabeza)) << url->substr(0, 40);
        const auto bytes = nucleo::decodificar_base64(std::string_view(*url).substr(cabeza.size()));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(ai::medidas(*bytes), c.tamano);
    }
    EXPECT_FALSE(es::miniatura(t / "no_existe.png"));
    EXPECT_FALSE(es::miniatura(t.ruta()));
    // One byte over the stream's bound is refused before anything is read.
    const fs::path grande = t / "grande.png";
    apoyo::escribir(grande, ai::png(8, 8, false));
    fs::resize_file(grande, es::kBytesImagen + 1);
    EXPECT_FALSE(es::miniatura(grande));
}

TEST(CargarImagen, un_lado_de_2048_no_se_toca_y_al_reducir_no_se_cuela_el_color_transparente) {
    // At the limit the pixels come out as they were, premultiplied.
    const auto degradado = ai::pixeles(2048, 8, false, 128);
    const auto igual = es::imagen_de_bytes(ai::png_rgba(2048, 8, degradado));
    ASSERT_TRUE(igual);
    ASSERT_EQ(std::pair(igual->ancho, igual->alto), std::pair(2048u, 8u));
    for (std::uint32_t x : {0u, 700u, 2047u}) {
        const std::uint8_t* o = &degradado[(std::size_t(5) * 2048 + x) * 4];
        const std::uint32_t esperado = std::uint32_t(o[2] * 128 / 255) << 24 | std::uint32_t(o[1] * 128 / 255) << 16 |
                                       std::uint32_t(o[0] * 128 / 255) << 8 | 128;
        EXPECT_EQ(bgra(*igual, x, 5), esperado) << x;
    }
    // Halved: columns of transparent white between opaque red ones stay red at half light, never
    // pink; the left and right halves of another picture keep their own colours.
    auto rayas = ai::liso(4096, 2, 0xFF0000FF);
    for (std::size_t i = 0; i < rayas.size(); i += 8) rayas[i] = rayas[i + 1] = rayas[i + 2] = 255, rayas[i + 3] = 0;
    const auto rojas = es::imagen_de_bytes(ai::png_rgba(4096, 2, rayas));
    ASSERT_TRUE(rojas);
    ASSERT_EQ(std::pair(rojas->ancho, rojas->alto), std::pair(2048u, 1u));
    for (std::uint32_t x : {1u, 1000u, 2046u}) EXPECT_TRUE(cerca(bgra(*rojas, x, 0), 0x00008080, 2)) << std::hex << bgra(*rojas, x, 0);
    auto mitades = ai::liso(6000, 10, 0xFF0000FF);
    for (std::size_t i = 3000 * 4; i < mitades.size(); i += 4)
        if (i / 4 % 6000 >= 3000) mitades[i] = 0, mitades[i + 2] = 255;
    const auto dos = es::imagen_de_bytes(ai::png_rgba(6000, 10, mitades));
    ASSERT_TRUE(dos);
    EXPECT_EQ(std::pair(dos->ancho, dos->alto), std::pair(2048u, 3u));
    EXPECT_EQ(bgra(*dos, 10, 1), 0x0000FFFFu);
    EXPECT_EQ(bgra(*dos, 2040, 1), 0xFF0000FFu);
}

class RegistroImagenes : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(carpeta()); }
    void TearDown() override {
        *g.escenas_directo.bloquear() = std::nullopt;
        g.imagenes_escena.bloquear()->clear();
    }
    fs::path carpeta() const { return *es::carpeta_escenas(); }
    fs::path foto(const fs::path& ruta, std::uint32_t rgba) {
        fs::create_directories(ruta.parent_path());
        apoyo::escribir(ruta, ai::png_rgba(8, 8, ai::liso(8, 8, rgba)));
        return ruta;
    }
    // One scene "s" showing these pictures over the whole frame, on black.
    aj::Escenas escenas_con(const std::vector<fs::path>& fotos, const std::string& fondo = "#000000") {
        aj::Escenas e;
        e.version = 2;
        aj::EscenaPropia s;
        s.id = "s";
        s.nombre = "Con fotos";
        s.fondo = fondo;
        for (const auto& f : fotos) {
            aj::Elemento el;
            el.tipo = "imagen";
            el.imagen = f.string();
            el.x = el.y = 0;
            el.ancho = el.alto = 1;
            s.elementos.push_back(el);
        }
        e.propias = {s};
        return es::normalizar_escenas(e);
    }

    plataforma::prueba::Maquina maquina;
    replay::Grabador& g = apoyo::grabador();
};

TEST_F(RegistroImagenes, solo_las_de_la_carpeta_una_vez_y_se_van_las_que_ya_no_se_usan) {
    const auto roja = foto(carpeta() / "1-0.png", 0xFF0000FF);
    const auto verde = carpeta() / "2-0.jpg";
    apoyo::escribir(verde, ai::jpeg_rgba(8, 8, ai::liso(8, 8, 0x00FF00FF)));
    const auto fuera = foto(maquina.raiz() / "fuera" / "3-0.png", 0x0000FFFF);
    const auto subiendo = carpeta() / ".." / "fuera" / "3-0.png";
    const auto enlace = carpeta() / "4-0.png";
    fs::create_symlink(fuera, enlace);
    const auto antes = g.cambios_escenas.load();

    replay::chat::aplicar_escenas(g, escenas_con({roja, fuera, subiendo, enlace, carpeta() / "5-0.png"}));
    EXPECT_EQ(g.cambios_escenas.load(), antes + 1);
    const auto primera = es::fuente_registrada(g, roja.string());
    ASSERT_TRUE(primera);
    EXPECT_EQ(std::pair(primera->ancho, primera->alto), std::pair(8u, 8u));
    EXPECT_EQ(primera->bgra.at(2), 255);
    for (const auto& p : {fuera, subiendo, enlace, carpeta() / "5-0.png"}) EXPECT_FALSE(es::fuente_registrada(g, p.string())) << p;

    // The same set again: nothing decoded, nothing replaced, the generation kept; even a changed
    // file keeps its first picture while the set uses it.
    foto(roja, 0x0000FFFF);
    replay::chat::aplicar_escenas(g, escenas_con({roja, fuera, subiendo, enlace, carpeta() / "5-0.png"}));
    EXPECT_EQ(g.cambios_escenas.load(), antes + 1);
    EXPECT_EQ(es::fuente_registrada(g, roja.string()), primera);
    // Another set: the red picture stays the same object, the green one joins.
    replay::chat::aplicar_escenas(g, escenas_con({verde, roja}, "#101010"));
    EXPECT_EQ(g.cambios_escenas.load(), antes + 2);
    EXPECT_EQ(es::fuente_registrada(g, roja.string()), primera);
    ASSERT_TRUE(es::fuente_registrada(g, verde.string()));
    // A set without them: both leave the registry.
    replay::chat::aplicar_escenas(g, escenas_con({}));
    EXPECT_EQ(g.cambios_escenas.load(), antes + 3);
    EXPECT_FALSE(es::fuente_registrada(g, roja.string()));
    EXPECT_FALSE(es::fuente_registrada(g, verde.string()));
    EXPECT_TRUE(g.imagenes_escena.bloquear()->empty());
}

TEST_F(RegistroImagenes, los_lienzos_toman_la_foto_del_registro_y_la_cambian_con_el_conjunto) {
    const auto roja = foto(carpeta() / "1-0.png", 0xFF0000FF);
    const auto azul = carpeta() / "2-0.jpg";
    apoyo::escribir(azul, ai::jpeg_rgba(8, 8, ai::liso(8, 8, 0x0000FFFF)));
    const auto fuera = foto(maquina.raiz() / "fuera" / "3-0.png", 0x00FF00FF);
    replay::video::Escenario e;
    const auto centro = [&]() -> std::uint32_t {
        e.empezar(g);
        auto l = e.pintura(g, {"s", false, 16, 16}, nullptr);
        EXPECT_TRUE(l && *l && **l);
        if (!l || !*l || !**l) return 0;
        const std::uint8_t* p = &(**l)->bgra[(8 * 16 + 8) * 4];
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    replay::chat::aplicar_escenas(g, escenas_con({roja}));
    EXPECT_EQ(centro(), 0xFF0000u);
    replay::chat::aplicar_escenas(g, escenas_con({azul}));
    const auto azulado = centro();
    EXPECT_TRUE(cerca(azulado, 0x0000FFu, 8)) << std::hex << azulado;
    // A picture from outside the folder is never read: the background shows.
    replay::chat::aplicar_escenas(g, escenas_con({fuera}, "#202020"));
    EXPECT_EQ(centro(), 0x202020u);
    // The red picture's file rewritten green while no set used it, then shown again: the canvas
    // shows the new picture, not the one it drew before under that path.
    replay::chat::aplicar_escenas(g, escenas_con({roja}));
    EXPECT_EQ(centro(), 0xFF0000u);
    replay::chat::aplicar_escenas(g, escenas_con({}));
    foto(roja, 0x00FF00FF);
    replay::chat::aplicar_escenas(g, escenas_con({roja}));
    EXPECT_EQ(centro(), 0x00FF00u);
    e.soltar(g);
}

}  // namespace
}  // namespace prueba_imagen_escena
