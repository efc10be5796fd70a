// The scene drawing painted by cairo and Pango: a scene with every layer kind compared with its
// committed picture, and texts that must reach Pango as plain text.
#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/composicion.hpp"
#include "apoyo/rutas.hpp"

namespace {

using namespace replay::escena;
using replay::MensajeCapa;
using reloj = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Layer rectangles are fractions of this canvas: the screen's 0.5 by 0.5 covers 320x180 pixels.
constexpr std::uint32_t W = 640, H = 360;

// A 160×90 "screen": four coloured quarters.
std::vector<std::uint8_t> pantalla_de_prueba() {
    std::vector<std::uint8_t> p(160 * 90 * 4);
    for (std::uint32_t y = 0; y < 90; ++y)
        for (std::uint32_t x = 0; x < 160; ++x) {
            // Colours are written as 0xRRGGBB and stored below as blue, green, red, alpha.
            const std::uint32_t c = y < 45 ? (x < 80 ? 0xE53935 : 0x43A047) : (x < 80 ? 0x1E88E5 : 0xFDD835);
            std::uint8_t* px = &p[(y * 160 + x) * 4];
            px[0] = c & 0xFF;
            px[1] = (c >> 8) & 0xFF;
            px[2] = (c >> 16) & 0xFF;
            px[3] = 255;
        }
    return p;
}

// A 32×32 picture: an opaque magenta disc on a transparent ground, premultiplied.
std::vector<std::uint8_t> imagen_de_prueba() {
    // Zero-filled, so pixels outside the disc stay fully transparent without being touched.
    std::vector<std::uint8_t> p(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // 15.5 is the exact middle of pixels 0 to 31, which keeps the disc symmetric.
            const double d = std::hypot(x - 15.5, y - 15.5);
            if (d > 14) continue;
            std::uint8_t* px = &p[static_cast<std::size_t>(y * 32 + x) * 4];
            px[0] = 0xC0;
            px[1] = 0x20;
            px[2] = 0xC0;
            px[3] = 0xFF;
        }
    return p;
}

// Owns the pixel buffers that the image layer and the screen point into, so it must outlive the
// call that composes them.
struct Escena {
    std::vector<std::uint8_t> pantalla = pantalla_de_prueba();
    std::vector<std::uint8_t> imagen = imagen_de_prueba();
    // A fixed instant, so message ages do not depend on when the test runs. It has to be declared
    // before chat, whose initialiser subtracts from it.
    reloj::time_point ahora{std::chrono::hours(5)};
    std::shared_ptr<const std::vector<MensajeCapa>> chat = std::make_shared<const std::vector<MensajeCapa>>(
        std::vector<MensajeCapa>{{"twitch", "Mod", "ana", "hola a todos", ahora - std::chrono::seconds(3), 0},
                                 {"kick", "", "beto", "¡buen directo!", ahora - std::chrono::seconds(2), 0x00BFFF},
                                 {"youtube", "", "carla", "<b>sin marcas</b>", ahora, 0}});

    // Layers are painted in list order, so the background colour comes first and the rest is drawn
    // over it.
    std::vector<Capa> capas() const {
        std::vector<Capa> c;
        c.push_back({Capa::Color{0x202040}});
        c.push_back({Capa::Pantalla{{0, 0, 0.5f, 0.5f}, {0, 0, 0, 0}, false}});
        Capa::Imagen im;
        im.nombre = "disco";
        im.pixeles = imagen.data();
        im.bytes = imagen.size();
        im.version = 1;
        // On this canvas the rectangle starts at (352, 18) and measures 128x108. The square
        // picture fits as 108x108, leaving 10 pixels free on each side.
        im.rect = {0.55f, 0.05f, 0.2f, 0.3f};
        im.ancho_px = im.alto_px = 32;
        im.alfa = true;
        im.redonda = true;
        im.marco = 0xFFFFFF;
        c.push_back({im});
        c.push_back({Capa::Texto{{0.55f, 0.38f, 0.4f, 0.1f}, "Vornelle Kestrun", 0x00FF88, 0.06f, 1, true}});
        Capa::Chat ch;
        ch.rect = {0.02f, 0.52f, 0.46f, 0.45f};
        ch.mensajes = chat;
        ch.tam = 0.04f;
        ch.segundos = 0;
        c.push_back({ch});
        c.push_back({Capa::Alerta{"twitch", "Nuevo seguidor", "ana", {0.52f, 0.52f, 0.46f, 0.14f}, 0.05f, 0xFFFFFF, 1, true}});
        Capa::Cartel cartel;
        cartel.titulo = "Ahora vuelvo";
        cartel.cuenta = "4:59";
        cartel.mensaje = "Un momento";
        cartel.pie = "Directo hecho con Vornelle Kestrun";
        cartel.rect = {0.52f, 0.7f, 0.46f, 0.28f};
        c.push_back({cartel});
        return c;
    }
};

// Gives the colour as 0xRRGGBB, dropping alpha, so it compares directly with the constants used
// for the layers.
std::uint32_t pixel(const Lienzo& l, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &l.bgra[(std::size_t{y} * l.ancho + x) * 4];
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

int canal(std::uint32_t c, int d) { return static_cast<int>((c >> d) & 0xFF); }
bool cerca(std::uint32_t a, std::uint32_t b, int tol = 6) {
    return std::abs(canal(a, 16) - canal(b, 16)) <= tol && std::abs(canal(a, 8) - canal(b, 8)) <= tol &&
           std::abs(canal(a, 0) - canal(b, 0)) <= tol;
}

TEST(ComponerCairo, una_escena_con_cada_capa_se_parece_a_su_referencia) {
    Escena e;
    Lienzo l(motor_cairo());
    const Pixeles pantalla{e.pantalla.data(), 160 * 4, 160, 90, false};
    auto r = componer(l, W, H, &pantalla, e.capas(), e.ahora);
    ASSERT_TRUE(r) << r.mensaje();
    // What the layers must leave wherever fonts fall.
    EXPECT_TRUE(cerca(pixel(l, 40, 40), 0xE53935));    // the screen's quarters in its rectangle
    // The quarters meet at (160, 90) on the canvas, so this point lies in the lower right one.
    EXPECT_TRUE(cerca(pixel(l, 280, 130), 0xFDD835));
    EXPECT_TRUE(cerca(pixel(l, 400, 72), 0xC020C0));   // the disc, fitted
    EXPECT_TRUE(cerca(pixel(l, 630, 10), 0x202040));   // the background
    // The fitted picture begins at x = 362, so at 356 the background must still show inside the
    // layer's rectangle.
    EXPECT_TRUE(cerca(pixel(l, 356, 70), 0x202040));   // beside the fitted picture

    const fs::path referencia = fs::path(apoyo::carpeta_fixtures()) / "escenas" / "todas_las_capas.png";
    // The surface borrows the canvas bytes without copying them, and RGB24 leaves the fourth byte
    // out of the picture.
    cairo_surface_t* hecha = cairo_image_surface_create_for_data(l.bgra.data(), CAIRO_FORMAT_RGB24, W, H, W * 4);
    // With this variable set, the picture just drawn replaces the reference and is then compared
    // with itself, so such a run cannot detect a change.
    if (std::getenv("KESTRUN_ESCRIBIR_REFERENCIAS")) {
        fs::create_directories(referencia.parent_path());
        ASSERT_EQ(cairo_surface_write_to_png(hecha, referencia.c_str()), CAIRO_STATUS_SUCCESS);
    }
    cairo_surface_destroy(hecha);
    cairo_surface_t* ref = cairo_image_surface_create_from_png(referencia.c_str());
    // On failure cairo returns a surface in an error state instead of null, so the status is what
    // must be checked.
    ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS) << referencia;
    ASSERT_EQ(cairo_image_surface_get_width(ref), static_cast<int>(W));
    ASSERT_EQ(cairo_image_surface_get_height(ref), static_cast<int>(H));
    // Cairo asks for a flush before a surface's pixels are read directly.
    cairo_surface_flush(ref);
    const unsigned char* datos = cairo_image_surface_get_data(ref);
    const int paso = cairo_image_surface_get_stride(ref);
    // Text edges may move a little with another font version: most pixels must match closely.
    std::size_t lejos = 0;
    double suma = 0;
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            const unsigned char* p = datos + y * paso + x * 4;
            const std::uint32_t esperado = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            const std::uint32_t visto = pixel(l, x, y);
            int d = 0;
            // A pixel's difference is that of its worst channel, so a change of hue is not
            // averaged away.
            for (int k : {0, 8, 16}) d = std::max(d, std::abs(canal(esperado, k) - canal(visto, k)));
            suma += d;
            if (d > 48) ++lejos;
        }
    cairo_surface_destroy(ref);
    // At most 2% of the 230,400 pixels, under 4,608, may be far off. The mean below also catches a
    // slight shift spread over the whole picture.
    EXPECT_LT(static_cast<double>(lejos) / (W * H), 0.02);
    EXPECT_LT(suma / (W * H), 3.0);
}

TEST(ComponerCairo, el_marcado_de_un_texto_se_pinta_como_texto) {
    auto motor = motor_cairo();
    // A chat line asking for an enormous glyph is laid out at the line's own size.
    const std::string linea = "ana: <span size='99999999'>x</span>";
    auto m = motor->maqueta(linea, 0, 4, 600, 20, 360);
    ASSERT_TRUE(m);
    EXPECT_LT(m->alto, 60.f);
    EXPECT_GT(m->ancho, 200.f);  // the tags themselves are written
    // A scene text asking for red stays in its own colour.
    Lienzo l(motor);
    // White text on black has grey edges with equal channels, so a reddish pixel could come only
    // from obeying the markup.
    const std::vector<Capa> capas{{Capa::Color{0}},
                                  {Capa::Texto{{0, 0, 1, 1}, "<span foreground='red' size='400000'>X</span>", 0xFFFFFF, 0.1f, 1, true}}};
    ASSERT_TRUE(componer(l, 320, 180, nullptr, capas));
    std::size_t rojos = 0, blancos = 0;
    for (std::uint32_t y = 0; y < 180; ++y)
        for (std::uint32_t x = 0; x < 320; ++x) {
            const auto c = pixel(l, x, y);
            if (canal(c, 16) > 128 && canal(c, 8) < 64) ++rojos;
            if (canal(c, 16) > 200 && canal(c, 8) > 200 && canal(c, 0) > 200) ++blancos;
        }
    EXPECT_EQ(rojos, 0u);
    // Without this, a text that was not painted at all would also pass the red check.
    EXPECT_GT(blancos, 50u);
}

TEST(ComponerCairo, una_linea_que_se_desvanece_pinta_a_media_luz) {
    auto motor = motor_cairo();
    const reloj::time_point ahora{std::chrono::hours(1)};
    // Draws one message of the given age and returns the brightest red value on the canvas.
    auto pintar = [&](double edad) {
        Lienzo l(motor);
        Capa::Chat ch;
        ch.rect = {0, 0, 1, 1};
        ch.tam = 0.2f;
        ch.segundos = 6;
        // With the background, logo and name colours off, only the text lights the black canvas,
        // so the maximum measures its opacity.
        ch.fondo = false;
        ch.logo = false;
        ch.color_nombres = false;
        ch.mensajes = std::make_shared<const std::vector<MensajeCapa>>(std::vector<MensajeCapa>{
            {"twitch", "", "WWWW", "WWWWWWWW", ahora - std::chrono::duration_cast<reloj::duration>(std::chrono::duration<double>(edad)), 0}});
        EXPECT_TRUE(componer(l, 200, 100, nullptr, {{Capa::Color{0}}, {ch}}, ahora));
        int mas = 0;
        for (std::uint32_t y = 0; y < 100; ++y)
            for (std::uint32_t x = 0; x < 200; ++x) mas = std::max(mas, canal(pixel(l, x, y), 16));
        return mas;
    };
    EXPECT_GT(pintar(0), 240);
    // A quarter of a second before the 6 s limit the line should be at half strength, about 127 of
    // 255; values from 111 to 144 pass.
    const int media = pintar(5.75);
    EXPECT_GT(media, 110);
    EXPECT_LT(media, 145);
    // At exactly 6 s the line is already gone, so the limit itself is outside the visible time.
    EXPECT_EQ(pintar(6), 0);
}

}  // namespace
