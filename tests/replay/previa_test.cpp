// The scene preview: letterboxing into 640×360, the JPEG, the slot's freshness, the previewed
// scene and the video thread's pace.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <chrono>
#include <string>
#include <vector>

#include "biblioteca/imagenes.hpp"
#include "nucleo/reloj.hpp"
#include "replay/estado.hpp"
#include "replay/previa.hpp"

namespace prueba_previa {
namespace {

using namespace std::chrono_literals;
using namespace replay::escena;
namespace di = replay::directo;

// The whole picture is scaled by the smaller of 640/w and 360/h, then centred. For 1080x1920 that
// is 360/1920 = 0.1875, so 202.5 wide and (640 - 202.5) / 2 = 218.75 from the left. For 2560x1080
// it is 0.25, so 270 high with 45 above. A zero size must give an empty rectangle.
TEST(RectanguloPrevia, se_ve_entera_y_centrada) {
    struct Caso {
        std::uint32_t w, h;
        float x, y, ancho, alto;
    };
    const Caso casos[] = {
        {1920, 1080, 0, 0, 640, 360},
        {1080, 1920, 218.75f, 0, 202.5f, 360},
        {1920, 1200, 32, 0, 576, 360},
        {2560, 1080, 0, 45, 640, 270},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : casos) {
        const auto r = rectangulo_previa(c.w, c.h);
        EXPECT_FLOAT_EQ(r.x, c.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.y, c.y) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.ancho, c.ancho) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.alto, c.alto) << c.w << "x" << c.h;
    }
}

std::vector<std::uint8_t> lleno(std::uint32_t w, std::uint32_t h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    // The product is widened to size_t before multiplying. Rows are packed with no padding, which
    // is why callers pass w * 4 as the stride.
    std::vector<std::uint8_t> v(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < v.size(); i += 4) v[i] = b, v[i + 1] = g, v[i + 2] = r, v[i + 3] = 0;  // alpha ignored
    return v;
}

TEST(RgbPrevia, llena_lo_apaisado_y_deja_bandas_en_lo_vertical) {
    const auto ancha = lleno(1920, 1080, 10, 20, 200);
    const auto rgb = rgb_previa(ancha.data(), 1920 * 4, 1920, 1080);
    // 640 x 360 pixels of 3 bytes. The input puts blue first and the output red first, so 10, 20,
    // 200 must come back as 200, 20, 10.
    ASSERT_EQ(rgb.size(), 691'200u);
    // Byte offsets of the first pixel, the last one and the centre: a 16:9 source has to reach
    // both corners.
    for (std::size_t i : {std::size_t(0), rgb.size() - 3, std::size_t(180 * 640 + 320) * 3}) {
        EXPECT_NEAR(rgb[i], 200, 1);
        EXPECT_NEAR(rgb[i + 1], 20, 1);
        EXPECT_NEAR(rgb[i + 2], 10, 1);
    }
    const auto alta = lleno(1080, 1920, 0, 255, 0);
    const auto v = rgb_previa(alta.data(), 1080 * 4, 1080, 1920);
    // The upright picture covers x from 218.75 to 421.25, so 100 and 540 fall in the bands while
    // 220 is just inside its left edge.
    auto px = [&](int x, int y) { return &v[(std::size_t(y) * 640 + x) * 3]; };
    EXPECT_EQ(px(100, 180)[1], 0);   // band
    EXPECT_EQ(px(540, 180)[1], 0);   // band
    EXPECT_EQ(px(320, 180)[1], 255);  // picture
    EXPECT_EQ(px(220, 10)[1], 255);
    // No picture at all: black.
    const auto negro = rgb_previa(nullptr, 0, 0, 0);
    // A null source with zero sizes still yields a full-size black frame, not an empty buffer.
    EXPECT_EQ(negro, std::vector<std::uint8_t>(691'200, 0));
}

TEST(CapturaPrevia, un_jpeg_de_640x360) {
    const auto px = lleno(1280, 720, 30, 60, 90);
    auto j = captura_previa(px.data(), 1280 * 4, 1280, 720);
    ASSERT_TRUE(j) << j.mensaje();
    const auto t = imagenes::tamano_decodificado(*j);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ancho, 640u);
    EXPECT_EQ(t->alto, 360u);
    // A buffer too short for the stated size is an error.
    EXPECT_FALSE(jpeg_rgb({}, 640, 360, 72));
}

TEST(PedirPrevia, responde_la_foto_mientras_tiene_menos_de_3_s) {
    nucleo::reloj::RelojFalso reloj;
    replay::Grabador g;
    // Nothing has been stored yet, so there is no answer, but the call still records "a" as the
    // wanted scene; the last check of this test relies on it.
    EXPECT_FALSE(replay::video::pedir_previa(g, std::string("a")));
    guardar_previa(g, "JPEG");
    const auto url = replay::video::pedir_previa(g, std::nullopt);
    ASSERT_TRUE(url);
    // The slot's bytes are encoded as they are, which lets four letters stand in for a real JPEG.
    EXPECT_EQ(*url, "data:image/jpeg;base64,SlBFRw==");
    // The limit is strict: at 2999 ms the picture is served, at 3000 ms it is not. The request
    // made in between does not renew its age.
    reloj->avanzar(2999ms);
    EXPECT_TRUE(replay::video::pedir_previa(g, std::nullopt));
    reloj->avanzar(1ms);
    EXPECT_FALSE(replay::video::pedir_previa(g, std::nullopt));
    // The scene asked for is kept; a request without one leaves it.
    EXPECT_EQ(*g.escena_previa.bloquear(), "a");
}

TEST(PedirPrevia, cada_peticion_mantiene_viva_la_prueba) {
    nucleo::reloj::RelojFalso reloj;
    replay::Grabador g;
    g.captura_pedida = true;
    // An old time, so that the request below visibly moves it forward to the same instant as the
    // preview's own.
    g.captura_pedida_ms = 1;
    (void)replay::video::pedir_previa(g, std::nullopt);
    EXPECT_EQ(g.captura_pedida_ms.load(), g.previa_pedida_ms.load());
    EXPECT_GT(g.captura_pedida_ms.load(), 1);
}

TEST(PreviaATiempo, solo_con_peticiones_recientes_y_cada_66_ms) {
    replay::Grabador g;
    EXPECT_FALSE(replay::video::previa_a_tiempo(g, 0, 10'000));  // never asked
    g.previa_pedida_ms = 10'000;
    struct Caso {
        std::int64_t ultima, ahora;
        bool toca;
    };
    // With the request at 10'000, time 11'999 is 1999 ms later and still counts, while 12'000 is
    // 2000 ms later and does not. The last two cases fix the pace: 65 ms after the previous
    // picture is too soon, 66 ms is enough.
    const Caso casos[] = {{0, 10'000, true},     {0, 11'999, true},       {0, 12'000, false},
                          {10'000, 10'065, false}, {10'000, 10'066, true}};
    for (const auto& c : casos) EXPECT_EQ(replay::video::previa_a_tiempo(g, c.ultima, c.ahora), c.toca) << c.ultima << " " << c.ahora;
}

TEST(EscenaPrevia, la_pedida_si_existe_y_si_no_la_del_aire) {
    replay::Grabador g;
    di::Escenas e;
    di::Escena a, m;
    a.nombre = "a";
    m.nombre = "m";
    m.vertical = true;
    // Only "m" is vertical, so the flag in the result shows which scene it was taken from.
    e.propias = {a, m};
    *g.escenas_directo.bloquear() = e;
    *g.escena_directo.bloquear() = "a";
    *g.escena_previa.bloquear() = "m";
    EXPECT_EQ(replay::video::escena_previa(g), (std::pair<std::string, bool>{"m", true}));
    *g.escena_previa.bloquear() = "no-existe";
    // An unknown name falls back to the scene on the air, and the vertical flag comes from that
    // scene too.
    EXPECT_EQ(replay::video::escena_previa(g), (std::pair<std::string, bool>{"a", false}));
    *g.escena_previa.bloquear() = "";
    EXPECT_EQ(replay::video::escena_previa(g), (std::pair<std::string, bool>{"a", false}));
}

}  // namespace
}  // namespace prueba_previa
