#include <gtest/gtest.h>

#include <xcb/xcb.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "apoyo/grabador.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/captura_pantalla.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "replay/captura.hpp"
#include "replay/decodificador.hpp"
#include "replay/estado.hpp"
#include "replay/grabacion.hpp"
#include "replay/puntero.hpp"
#include "replay/superficies.hpp"
#include "replay/video.hpp"
#include "replay/vigia.hpp"
#include "replay/config_video.hpp"
#include "replay/vertical.hpp"
#include "orden_salida.hpp"
#include "salida_recogida.hpp"

namespace prueba_captura {
namespace {

namespace al = replay::almacen;
namespace fs = std::filesystem;
namespace co = replay::codificador;
namespace ed = replay::editor;
namespace vi = replay::video;
using co::Codec;

constexpr std::int64_t kSeg = 10'000'000;

TEST(CapturaCalculos, la_tasa_de_otro_codec_pasada_a_h264) {
    const struct {
        Codec codec;
        std::uint32_t entrada, esperado;
    } casos[] = {
        {Codec::H264, 20'000'000, 20'000'000},
        {Codec::Hevc, 12'000'000, 20'000'000},  // ÷ 0.6
        {Codec::Av1, 10'000'000, 20'000'000},   // ÷ 0.5
        {Codec::Hevc, 1'000'000, 1'666'666},    // truncated, not rounded
        {Codec::Av1, 0, 0},
        {Codec::Av1, 4'000'000'000u, 4'294'967'295u},  // clamped
    };
    for (const auto& c : casos) EXPECT_EQ(vi::bitrate_h264(c.codec, c.entrada), c.esperado) << vi::nombre_codec(c.codec) << " " << c.entrada;
}

TEST(CapturaCalculos, orden_de_codecs_y_textos) {
    EXPECT_EQ(vi::codecs_a_probar(Codec::Av1), (std::vector<Codec>{Codec::Av1, Codec::Hevc, Codec::H264}));
    EXPECT_EQ(vi::codecs_a_probar(Codec::Hevc), (std::vector<Codec>{Codec::Hevc, Codec::H264}));
    EXPECT_EQ(vi::codecs_a_probar(Codec::H264), (std::vector<Codec>{Codec::H264}));
    const std::pair<const char*, Codec> textos[] = {{"av1", Codec::Av1}, {"auto", Codec::Av1}, {"hevc", Codec::Hevc},
                                                    {"h264", Codec::H264}, {"HEVC", Codec::H264}, {"", Codec::H264}};
    for (auto [t, c] : textos) EXPECT_EQ(vi::codec_de_texto(t), c) << t;
}

TEST(CapturaCalculos, el_plazo_avanza_y_salta_los_plazos_cuyo_intervalo_ya_paso) {
    const std::int64_t i = kSeg / 60;
    const struct {
        const char* nombre;
        std::int64_t plazo, ahora;
        std::int64_t esperado;
        bool salto;
    } casos[] = {
        {"a tiempo", 0, 0, i, false},
        {"un poco tarde, aún en el intervalo del siguiente", 0, 3 * i / 2, i, false},
        {"al final del intervalo del siguiente", 0, 2 * i - 1, i, false},
        {"pasado su intervalo: ese cuadro se pierde, no se alcanza", 0, 2 * i, 2 * i, true},
        {"cinco intervalos tarde: el último plazo antes de ahora, sin salir de la rejilla", 0, 5 * i + 1, 5 * i, true},
        {"tras un parón largo", 10 * i, 500 * i, 500 * i, true},
        {"tras un parón que acaba a media rejilla", 10 * i, 500 * i + i / 2, 500 * i, true},
        {"tras un parón que acaba justo en un plazo", 3 * i, 40 * i, 40 * i, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        vi::Programa p{c.plazo, i, 7};
        EXPECT_EQ(vi::avanzar_plazo(p, c.ahora), c.salto);
        EXPECT_EQ(p.plazo, c.esperado);
        // The counter is the deadline's place on the grid, skipped frames included.
        EXPECT_EQ(p.contador, 7u + static_cast<std::uint64_t>((c.esperado - c.plazo) / i));
    }
}

TEST(CapturaCalculos, un_bucle_que_despierta_tarde_toma_el_plazo_en_que_esta) {
    const std::int64_t i = kSeg / 60;
    const struct {
        const char* nombre;
        std::int64_t ahora;
        std::int64_t esperado;
        bool salto;
    } casos[] = {
        {"a tiempo", 10 * i, 10 * i, false},
        {"dentro de su intervalo", 11 * i - 1, 10 * i, false},
        {"en el intervalo del siguiente", 11 * i, 11 * i, true},
        {"tres plazos y medio tarde", 13 * i + i / 2, 13 * i, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        vi::Programa p{10 * i, i, 4};
        EXPECT_EQ(vi::saltar_pasados(p, c.ahora), c.salto);
        EXPECT_EQ(p.plazo, c.esperado);
        EXPECT_EQ(p.contador, 4u + static_cast<std::uint64_t>((c.esperado - 10 * i) / i));
    }
}

TEST(CapturaCalculos, tras_un_salto_impar_el_directo_a_30_sigue_en_su_rejilla) {
    // A 60 fps loop late by an odd number of frames: the 30 fps stream's frames stay two loop
    // intervals apart from its first, or a server reading them at 30 fps gets two on one tick.
    vi::Programa p = vi::programa_inicial(0, 60);
    std::vector<std::int64_t> tomados;
    for (int k = 0; k < 40; ++k) {
        if (vi::toca_cuadro(p, 60, 30)) tomados.push_back(p.plazo);
        vi::avanzar_plazo(p, k == 10 ? p.plazo + 6 * p.intervalo : p.plazo);
    }
    ASSERT_GT(tomados.size(), 10u);
    for (const auto t : tomados) EXPECT_EQ(t % (2 * p.intervalo), 0) << t;
}

TEST(CapturaCalculos, cada_consumidor_toma_su_parte_de_los_cuadros) {
    vi::Programa p = vi::programa_inicial(0, 60);
    int a30 = 0, a60 = 0, a25 = 0, a0 = 0;
    for (int k = 0; k < 60; ++k) {
        a30 += vi::toca_cuadro(p, 60, 30);
        a60 += vi::toca_cuadro(p, 60, 60);
        a25 += vi::toca_cuadro(p, 60, 25);  // 60 / 25 = 2: every other frame
        a0 += vi::toca_cuadro(p, 60, 0);
        vi::avanzar_plazo(p, p.plazo);
    }
    EXPECT_EQ(a60, 60);
    EXPECT_EQ(a30, 30);
    EXPECT_EQ(a25, 30);
    EXPECT_EQ(a0, 1);
    // A new loop rate restarts the counter; the same rate leaves it.
    vi::cambiar_fps(p, 60);
    EXPECT_EQ(p.contador, 60u);
    vi::cambiar_fps(p, 30);
    EXPECT_EQ(p.contador, 0u);
    EXPECT_EQ(p.intervalo, kSeg / 30);
}

TEST(CapturaCalculos, tras_un_fallo_h264_y_luego_seis_seguidos_sin_salida) {
    using T = vi::TrasFallo;
    {
        SCOPED_TRACE("hevc que nunca dio nada pasa a h264 con su tasa ÷ 0.6, una sola vez");
        vi::Reintentos r{Codec::Hevc, 12'000'000, 0};
        EXPECT_EQ(vi::tras_fallo(r, false), T::CambiarAH264);
        EXPECT_EQ(r.codec, Codec::H264);
        EXPECT_EQ(r.bitrate, 20'000'000u);
        EXPECT_EQ(r.seguidos, 0u);
        EXPECT_EQ(vi::tras_fallo(r, false), T::Reintentar);
        EXPECT_EQ(r.bitrate, 20'000'000u);
    }
    {
        SCOPED_TRACE("av1 que ya había grabado sigue con av1");
        vi::Reintentos r{Codec::Av1, 10'000'000, 0};
        EXPECT_EQ(vi::tras_fallo(r, true), T::Reintentar);
        EXPECT_EQ(r.codec, Codec::Av1);
    }
    {
        SCOPED_TRACE("h264: cinco reintentos contados, el sexto fallo seguido se rinde");
        vi::Reintentos r{Codec::H264, 8'000'000, 0};
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(vi::tras_fallo(r, false), T::Reintentar) << k;
            EXPECT_EQ(r.seguidos, std::uint32_t(k));
        }
        EXPECT_EQ(vi::tras_fallo(r, false), T::Rendirse);
    }
    {
        SCOPED_TRACE("una salida entre medias vuelve a contar desde cero");
        vi::Reintentos r{Codec::H264, 8'000'000, 4};
        EXPECT_EQ(vi::tras_fallo(r, true), T::Reintentar);
        EXPECT_EQ(r.seguidos, 0u);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(vi::tras_fallo(r, false), T::Reintentar);
        EXPECT_EQ(vi::tras_fallo(r, false), T::Rendirse);
    }
}

TEST(CapturaCalculos, nombres_de_pistas) {
    idioma::poner_idioma("es");
    const struct {
        std::vector<std::uint8_t> fuentes;
        bool mezclar;
        std::vector<std::string> esperado;
    } casos[] = {
        {{}, false, {}},
        {{}, true, {}},
        {{0, 2}, false, {"Juego", "Micro"}},
        {{0, 2}, true, {"Juego + Micro"}},
        {{1, 3, 9}, false, {"Discord", "Resto del PC", "Juego"}},
    };
    for (const auto& c : casos) EXPECT_EQ(replay::nombres_pistas(c.fuentes, c.mezclar), c.esperado);
    idioma::poner_idioma("en");
    EXPECT_EQ(replay::nombres_pistas({0, 1, 2, 3}, true), std::vector<std::string>{"Game + Discord + Mic + Rest of the PC"});
    idioma::poner_idioma("es");
}

TEST(CapturaCalculos, el_reloj_de_la_grabacion_va_en_centenas_de_nanosegundos) {
    nucleo::reloj::RelojFalso reloj;
    const std::int64_t t0 = replay::tiempo_mf();
    reloj->avanzar(std::chrono::milliseconds(1500));
    EXPECT_EQ(replay::tiempo_mf() - t0, 15'000'000);
}

// ---- the pointer ------------------------------------------------------------------------------

struct Lienzo {
    std::uint32_t w, h;
    std::vector<std::uint8_t> px;
    Lienzo(std::uint32_t w_, std::uint32_t h_, std::uint8_t v) : w(w_), h(h_), px(std::size_t(w_) * h_ * 4, v) {}
    const std::uint8_t* en(int x, int y) const { return &px[(std::size_t(y) * w + std::size_t(x)) * 4]; }
};

plataforma::PunteroPantalla puntero_2x2(int x, int y) {
    plataforma::PunteroPantalla p;
    p.x = x;
    p.y = y;
    p.visible = true;
    p.ancho = 2;
    p.alto = 2;
    p.x_punta = 1;
    p.y_punta = 1;
    // opaque red, transparent, half-covering white (premultiplied), opaque blue
    p.argb = {0xFFFF0000, 0x00000000, 0x80808080, 0xFF0000FF};
    return p;
}

TEST(Puntero, se_mezcla_recortado_y_solo_cuando_toca) {
    {
        SCOPED_TRACE("dentro: cada píxel según su alfa");
        Lienzo l(4, 4, 100);
        replay::escena::preparar_fotograma(puntero_2x2(2, 2), l.px.data(), 16, 4, 4, replay::escena::kFormatoBgra);
        EXPECT_EQ(l.en(1, 1)[2], 255);  // red in BGRA's third byte
        EXPECT_EQ(l.en(1, 1)[0], 0);
        EXPECT_EQ(l.en(2, 1)[0], 100);  // transparent leaves it
        EXPECT_EQ(l.en(1, 2)[0], 128 + 50);  // 0x80 + 100 × 127/255
        EXPECT_EQ(l.en(2, 2)[0], 255);
        EXPECT_EQ(l.en(2, 2)[2], 0);
        EXPECT_EQ(l.en(3, 3)[0], 100);
    }
    {
        SCOPED_TRACE("en la esquina de arriba a la izquierda: solo lo que cae dentro");
        Lienzo l(4, 4, 100);
        replay::escena::preparar_fotograma(puntero_2x2(0, 0), l.px.data(), 16, 4, 4, replay::escena::kFormatoBgrx);
        EXPECT_EQ(l.en(0, 0)[0], 255);  // the blue corner of the shape
        int cambiados = 0;
        for (std::size_t i = 0; i < l.px.size(); ++i) cambiados += l.px[i] != 100;
        EXPECT_EQ(cambiados, 3);
    }
    {
        SCOPED_TRACE("más allá del borde de abajo a la derecha: nada se escribe fuera");
        Lienzo l(4, 4, 100);
        replay::escena::preparar_fotograma(puntero_2x2(4, 4), l.px.data(), 16, 4, 4, replay::escena::kFormatoBgra);
        EXPECT_EQ(l.en(3, 3)[2], 255);
        replay::escena::preparar_fotograma(puntero_2x2(-5, 900), l.px.data(), 16, 4, 4, replay::escena::kFormatoBgra);
    }
    const struct {
        const char* nombre;
        bool visible;
        bool forma;
        std::uint32_t formato;
    } nada[] = {{"oculto", false, true, 87}, {"sin forma", true, false, 87}, {"otro formato", true, true, 24}};
    for (const auto& c : nada) {
        SCOPED_TRACE(c.nombre);
        Lienzo l(4, 4, 100);
        auto p = puntero_2x2(2, 2);
        p.visible = c.visible;
        if (!c.forma) p.argb.clear();
        replay::escena::preparar_fotograma(p, l.px.data(), 16, 4, 4, c.formato);
        EXPECT_EQ(l.px, std::vector<std::uint8_t>(64, 100));
    }
}

// ---- a real X server --------------------------------------------------------------------------

// Two monitors side by side on one Xvfb screen, and a client painting on them.
class PantallaDoble : public ::testing::Test {
protected:
    void SetUp() override {
        if (!apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("xrandr") || !apoyo_x11::hay_programa("xdotool"))
            GTEST_SKIP() << "Xvfb, xrandr or xdotool missing";
        x_ = std::make_unique<apoyo_x11::Xvfb>(std::nullopt, "640x240x24");
        ASSERT_FALSE(x_->nombre().empty());
        if (const char* d = std::getenv("DISPLAY")) antes_ = d;
        setenv("DISPLAY", x_->nombre().c_str(), 1);
        // Connected first: the server resets (and forgets the monitors) when its last client goes.
        c_ = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c_));
        ASSERT_EQ(orden("xrandr --setmonitor IZQ 320/80x240/60+0+0 none"), 0);
        ASSERT_EQ(orden("xrandr --setmonitor DER 320/80x240/60+320+0 none"), 0);
        raiz_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    void TearDown() override {
        if (c_) xcb_disconnect(c_);
        if (x_) x_->parar();
        if (antes_) setenv("DISPLAY", antes_->c_str(), 1);
        else unsetenv("DISPLAY");
    }
    static int orden(const std::string& o) { return std::system((o + " >/dev/null 2>&1").c_str()); }

    // A rectangle of colour 0xRRGGBB on the root window.
    void pintar(int x, int y, int w, int h, std::uint32_t color) {
        xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, raiz_, XCB_GC_FOREGROUND, &color);
        xcb_rectangle_t r{std::int16_t(x), std::int16_t(y), std::uint16_t(w), std::uint16_t(h)};
        xcb_poly_fill_rectangle(c_, raiz_, gc, 1, &r);
        xcb_free_gc(c_, gc);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // round trip: drawn
    }

    plataforma::Rectangulo monitor(const char* nombre) {
        for (const auto& m : plataforma::monitores_x11()->lista())
            if (m.nombre == nombre) return m.area;
        ADD_FAILURE() << "no monitor " << nombre;
        return {};
    }

    std::unique_ptr<apoyo_x11::Xvfb> x_;
    std::optional<std::string> antes_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t raiz_ = 0;
};

std::uint32_t bgra_en(const plataforma::ImagenPantalla& im, int x, int y) {
    const std::uint8_t* p = im.datos + y * im.paso + x * 4;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}




TEST_F(PantallaDoble, la_copia_del_segundo_monitor_trae_su_imagen_y_el_puntero_aparte) {
    pintar(0, 0, 320, 240, 0x404040);
    pintar(320, 0, 160, 200, 0xE02020);
    pintar(480, 0, 160, 200, 0x2020E0);
    pintar(320, 200, 320, 40, 0x20C020);
    ASSERT_EQ(orden("xdotool mousemove 400 100"), 0);
    const auto der = monitor("DER");
    EXPECT_EQ(der, (plataforma::Rectangulo{320, 0, 320, 240}));

    auto d = plataforma::captura_pantalla_x11()->duplicar(der);
    ASSERT_TRUE(d.ok()) << d.mensaje();
    auto a = (*d)->adquirir(20);
    ASSERT_FALSE(a.perdido);
    ASSERT_TRUE(a.imagen);
    const auto im = (*d)->imagen();
    ASSERT_EQ(im.ancho, 320u);
    ASSERT_EQ(im.alto, 240u);
    EXPECT_EQ(bgra_en(im, 10, 10), 0xE02020u);
    EXPECT_EQ(bgra_en(im, 300, 10), 0x2020E0u);
    EXPECT_EQ(bgra_en(im, 150, 230), 0x20C020u);
    // The picture never holds the pointer; its place comes apart, relative to the monitor.
    const auto& p = (*d)->puntero();
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.x, 80);
    EXPECT_EQ(p.y, 100);
    EXPECT_EQ(bgra_en(im, 80, 100), 0xE02020u);

    // A change on this monitor brings a new picture.
    pintar(320, 0, 20, 20, 0xFFFFFF);
    bool nueva = false;
    for (int k = 0; k < 50 && !nueva; ++k) nueva = (*d)->adquirir(20).imagen;
    EXPECT_TRUE(nueva);
    EXPECT_EQ(bgra_en((*d)->imagen(), 5, 5), 0xFFFFFFu);
    ASSERT_EQ(orden("xdotool mousemove 500 50"), 0);
    auto tras_mover = (*d)->adquirir(20);
    EXPECT_TRUE(tras_mover.puntero);
    EXPECT_EQ((*d)->puntero().x, 180);

    // The first monitor is a copy of its own.
    auto izq = plataforma::captura_pantalla_x11()->duplicar(monitor("IZQ"));
    ASSERT_TRUE(izq.ok());
    ASSERT_TRUE((*izq)->adquirir(0).imagen);
    EXPECT_EQ(bgra_en((*izq)->imagen(), 10, 10), 0x404040u);
    // Nothing changed there (the other monitor's changes are not news): the wait ends without a
    // picture, until something is painted on it.
    pintar(600, 100, 10, 10, 0x00FF00);
    EXPECT_FALSE((*izq)->adquirir(30).imagen);
    pintar(10, 100, 10, 10, 0x00FF00);
    nueva = false;
    for (int k = 0; k < 50 && !nueva; ++k) nueva = (*izq)->adquirir(20).imagen;
    EXPECT_TRUE(nueva);
    EXPECT_EQ(bgra_en((*izq)->imagen(), 15, 105), 0x00FF00u);
}

// NV12 at (x, y) as RGB, BT.601 limited range as libswscale writes it.
std::array<int, 3> rgb_de(const ed::ImagenNv12& im, int x, int y) {
    const double Y = im.y[std::size_t(y) * im.ancho + std::size_t(x)] - 16.0;
    const double U = im.uv[std::size_t(y / 2) * im.ancho + std::size_t(x / 2) * 2] - 128.0;
    const double V = im.uv[std::size_t(y / 2) * im.ancho + std::size_t(x / 2) * 2 + 1] - 128.0;
    auto c = [](double v) { return int(std::clamp(v, 0.0, 255.0)); };
    return {c(1.164 * Y + 1.596 * V), c(1.164 * Y - 0.392 * U - 0.813 * V), c(1.164 * Y + 2.017 * U)};
}

bool cerca(std::array<int, 3> a, std::uint32_t rgb, int tolerancia) {
    const int e[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[std::size_t(k)] - e[k]) > tolerancia) return false;
    return true;
}

TEST_F(PantallaDoble, el_segundo_monitor_codificado_en_h264_y_leido_de_vuelta) {
    pintar(0, 0, 320, 240, 0x404040);
    pintar(320, 0, 160, 240, 0xE02020);
    pintar(480, 0, 160, 240, 0x2020E0);
    ASSERT_EQ(orden("xdotool mousemove 500 120"), 0);
    auto d = plataforma::captura_pantalla_x11()->duplicar(monitor("DER"));
    ASSERT_TRUE(d.ok()) << d.mensaje();

    co::AjustesCodificador a;
    a.ancho = 320;
    a.alto = 240;
    a.fps = 30;
    a.qp_constante = true;
    a.qp = 16;
    a.baja_latencia = true;
    auto e = co::crear(a);
    ASSERT_TRUE(e.ok()) << e.mensaje();
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    vi::Pool pool;
    std::vector<std::uint8_t> lienzo;
    for (int k = 0; k < 10; ++k) {
        auto adq = (*d)->adquirir(10);
        ASSERT_FALSE(adq.perdido);
        const auto im = (*d)->imagen();
        if (adq.imagen || lienzo.empty()) lienzo.assign(im.datos, im.datos + std::size_t(im.paso) * im.alto);
        std::vector<std::uint8_t> cuadro = lienzo;
        replay::escena::preparar_fotograma((*d)->puntero(), cuadro.data(), im.paso, im.ancho, im.alto,
                                           replay::escena::kFormatoBgrx);
        auto nv12 = vi::copia_escalada(pool, {cuadro.data(), im.paso, im.ancho, im.alto, 87}, 320, 240);
        ASSERT_TRUE(nv12.ok()) << nv12.mensaje();
        nv12->tiempo = k * kSeg / 30;
        nv12->duracion = kSeg / 30;
        ASSERT_TRUE(ed::procesar_muestra(*e, *nv12, *almacen, celda).ok());
    }
    ASSERT_TRUE(ed::vaciar_codificador(*e, *almacen, celda).ok());
    ed::cerrar_codificador(*e);

    auto muestras = al::copiar_ultimos(*almacen, al::kVentanaSinFin);
    ASSERT_TRUE(muestras.ok());
    ASSERT_EQ(muestras->size(), 10u);
    auto dec = ed::crear_decodificador(*co::leer_descripcion(*celda.bloquear()->descripcion));
    ASSERT_TRUE(dec.ok());
    ASSERT_TRUE(ed::elegir_salida_nv12(**dec).ok());
    for (const auto& m : *muestras) ASSERT_TRUE(ed::decodificar(**dec, *al::leer_trozo(m), m.tiempo).ok());
    ASSERT_TRUE(ed::fin_de_decodificacion(**dec).ok());
    std::optional<ed::ImagenNv12> ultima;
    for (;;) {
        auto s = ed::recibir_imagen(**dec);
        ASSERT_TRUE(s.ok());
        if (s->tipo == ed::Salida::NecesitaEntrada) break;
        if (s->tipo == ed::Salida::CambioDeFormato) {
            ASSERT_TRUE(ed::elegir_salida_nv12(**dec).ok());
            continue;
        }
        ultima = std::move(s->imagen);
    }
    ASSERT_TRUE(ultima.has_value());
    EXPECT_TRUE(cerca(rgb_de(*ultima, 20, 20), 0xE02020, 24)) << rgb_de(*ultima, 20, 20)[0];
    EXPECT_TRUE(cerca(rgb_de(*ultima, 300, 220), 0x2020E0, 24));
    // The pointer is in the picture at (180, 120) of the monitor, and nowhere else on that side.
    const auto& p = (*d)->puntero();
    ASSERT_EQ(p.x, 180);
    int distintos_cerca = 0, distintos_lejos = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            distintos_cerca += !cerca(rgb_de(*ultima, 180 - 8 + x, 120 - 8 + y), 0x2020E0, 40);
            distintos_lejos += !cerca(rgb_de(*ultima, 260 + x, 40 + y), 0x2020E0, 40);
        }
    EXPECT_GT(distintos_cerca, 10);
    EXPECT_EQ(distintos_lejos, 0);
}

TEST_F(PantallaDoble, un_servidor_que_se_va_deja_la_copia_perdida_sin_romper_nada) {
    auto d = plataforma::captura_pantalla_x11()->duplicar(monitor("DER"));
    ASSERT_TRUE(d.ok());
    ASSERT_TRUE((*d)->adquirir(0).imagen);
    xcb_disconnect(c_);
    c_ = nullptr;
    x_->parar();
    bool perdido = false;
    for (int k = 0; k < 20 && !perdido; ++k) perdido = (*d)->adquirir(20).perdido;
    EXPECT_TRUE(perdido);
    // And no new copy can be made without a server. Another display than the stopped one: beside
    // other test runs, a new Xvfb can take the freed number at once.
    int libre = 59'000;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(libre))) ++libre;
    setenv("DISPLAY", (":" + std::to_string(libre)).c_str(), 1);
    EXPECT_FALSE(plataforma::captura_pantalla_x11()->duplicar({0, 0, 320, 240}).ok());
}

TEST_F(PantallaDoble, un_monitor_fuera_de_la_pantalla_no_se_copia) {
    EXPECT_FALSE(plataforma::captura_pantalla_x11()->duplicar({640, 0, 320, 240}).ok());
    auto medio = plataforma::captura_pantalla_x11()->duplicar({600, 0, 320, 240});
    ASSERT_TRUE(medio.ok());
    EXPECT_EQ((*medio)->area(), (plataforma::Rectangulo{600, 0, 40, 240}));
}


// ---- the video thread -------------------------------------------------------------------------

// A target that stays on one monitor and never finds a game.
class MonitorFijo final : public replay::ObjetivoCaptura {
public:
    explicit MonitorFijo(plataforma::Rectangulo m) : m_(m) {}
    replay::RespuestaObjetivo preguntar() override { return {false, 0, m_}; }

private:
    plataforma::Rectangulo m_;
};
std::shared_ptr<replay::ObjetivoCaptura> fijo(plataforma::Rectangulo m) { return std::make_shared<MonitorFijo>(m); }

// A target that the test moves from one monitor to another, as a game's window moves.
class MonitorMovil final : public replay::ObjetivoCaptura {
public:
    explicit MonitorMovil(plataforma::Rectangulo m) : m_(m) {}
    replay::RespuestaObjetivo preguntar() override { return {false, 0, *m_.bloquear()}; }
    void mover(plataforma::Rectangulo m) { *m_.bloquear() = m; }

private:
    nucleo::Cerrojo<plataforma::Rectangulo> m_;
};

replay::ArranqueCaptura arranque(Codec codec = Codec::H264) {
    replay::ArranqueCaptura a;
    a.peticion.ancho = 320;
    a.peticion.alto = 240;
    a.peticion.fps = 30;
    a.peticion.bitrate = 2'000'000;
    a.peticion.qp_constante = true;
    a.peticion.qp = 16;
    a.peticion.grabador = true;
    a.peticion.codec = codec;
    a.segundos = 30;
    return a;
}

// The newest picture in the store, decoded.
std::optional<ed::ImagenNv12> ultima_imagen(replay::CeldasVideo& c) {
    auto muestras = al::copiar_ultimos(*c.almacen, al::kVentanaSinFin);
    if (!muestras.ok() || muestras->empty()) return std::nullopt;
    auto desc = c.salida.bloquear()->descripcion;
    if (!desc) return std::nullopt;
    auto d = ed::crear_decodificador(*co::leer_descripcion(*desc));
    if (!d.ok() || !ed::elegir_salida_nv12(**d).ok()) return std::nullopt;
    std::optional<ed::ImagenNv12> ultima;
    auto recoger = [&] {
        for (;;) {
            auto s = ed::recibir_imagen(**d);
            if (!s.ok() || s->tipo == ed::Salida::NecesitaEntrada) return;
            if (s->tipo == ed::Salida::CambioDeFormato) {
                if (!ed::elegir_salida_nv12(**d).ok()) return;
                continue;
            }
            ultima = std::move(s->imagen);
        }
    };
    // From the newest key frame on: the whole store grows with the run, and decoding it all on
    // every look made a wait on a loaded machine last many minutes.
    std::size_t desde = 0;
    for (std::size_t i = 0; i < muestras->size(); ++i)
        if ((*muestras)[i].pista == 0 && (*muestras)[i].clave) desde = i;
    for (std::size_t i = desde; i < muestras->size(); ++i)
        if (const auto& m = (*muestras)[i]; m.pista == 0) {
            (void)ed::decodificar(**d, *al::leer_trozo(m), m.tiempo);
            recoger();
        }
    (void)ed::fin_de_decodificacion(**d);
    recoger();
    return ultima;
}

TEST_F(PantallaDoble, la_captura_graba_su_monitor_y_sigue_al_que_se_le_pide) {
    pintar(0, 0, 320, 240, 0x20C020);
    pintar(320, 0, 320, 240, 0xE02020);
    ASSERT_EQ(orden("xdotool mousemove 630 230"), 0);
    auto objetivo = std::make_shared<MonitorMovil>(monitor("DER"));
    auto h = replay::arrancar_grabador(apoyo::grabador(), arranque(), objetivo);
    ASSERT_TRUE(h.ok()) << h.mensaje();
    auto c = (*h)->celdas;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return c->almacen->bytes_muestras().value_or(0) > 0; }));
    EXPECT_EQ(apoyo::grabador().monitor_reclamado.load(), replay::clave_monitor(monitor("DER")));
    // A few frames, however long a loaded machine takes to record them.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return c->almacen->cerrojo.bloquear()->muestras.size() >= 3; }));
    {
        auto im = ultima_imagen(*c);
        ASSERT_TRUE(im.has_value());
        EXPECT_TRUE(cerca(rgb_de(*im, 100, 100), 0xE02020, 24));
        auto g = c->almacen->cerrojo.bloquear();
        for (std::size_t i = 1; i < g->muestras.size(); ++i) {
            // A loop that fell behind drops frames and starts again from the present, never a burst.
            EXPECT_GE(g->muestras[i].tiempo - g->muestras[i - 1].tiempo, kSeg / 30) << i;
            EXPECT_EQ(g->muestras[i].duracion, kSeg / 30);
        }
        EXPECT_EQ(g->muestras[0].clave, 1);
    }
    EXPECT_EQ(c->estado.bloquear()->codec, Codec::H264);
    EXPECT_TRUE(c->codec_reproducible.load());  // libavcodec plays back the H.264 it recorded
    // The target moves to the first monitor: the watchdog's look at the target tells the video
    // thread, and the picture follows at its next check. (Written straight into the cells, the
    // monitor was put back by the watchdog's next look, whenever that came first.)
    objetivo->mover(monitor("IZQ"));
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        auto im = ultima_imagen(*c);
        return im && cerca(rgb_de(*im, 100, 100), 0x20C020, 24);
    }));
    EXPECT_EQ(c->almacen->cerrojo.bloquear()->epoca, 0u);  // a switch is no restart
    h->reset();
    EXPECT_EQ(apoyo::grabador().monitor_reclamado.load(), 0u);
}

// The host's copies, with switches that make the live one lose its access: told by its next look
// (`cortar`), or found by its next picture, which it has told is new and then cannot copy
// (`vaciar`, as when the screen shrinks between the two).
class CapturaCortable final : public plataforma::CapturaPantalla {
public:
    class Dup final : public plataforma::DuplicadoPantalla {
    public:
        Dup(std::unique_ptr<plataforma::DuplicadoPantalla> d, CapturaCortable& c) : d_(std::move(d)), c_(c) {}
        plataforma::Rectangulo area() const override { return d_->area(); }
        plataforma::Adquisicion adquirir(int ms) override {
            if (c_.cortar.exchange(false)) return {false, false, true};
            if (c_.vaciar.load()) {
                vacia_ = true;
                return {true, false, false};
            }
            return d_->adquirir(ms);
        }
        plataforma::ImagenPantalla imagen() override {
            if (vacia_ && c_.vaciar.exchange(false)) return {};
            return d_->imagen();
        }
        const plataforma::PunteroPantalla& puntero() const override { return d_->puntero(); }

    private:
        std::unique_ptr<plataforma::DuplicadoPantalla> d_;
        CapturaCortable& c_;
        bool vacia_ = false;
    };
    nucleo::Resultado<std::unique_ptr<plataforma::DuplicadoPantalla>> duplicar(const plataforma::Rectangulo& m) override {
        auto d = plataforma::captura_pantalla_x11()->duplicar(m);
        if (!d) return d.error();
        ++hechas;
        return std::unique_ptr<plataforma::DuplicadoPantalla>(std::make_unique<Dup>(std::move(*d), *this));
    }
    std::atomic<bool> cortar{false}, vaciar{false};
    std::atomic<int> hechas{0};
};

TEST_F(PantallaDoble, perder_el_acceso_copia_de_nuevo_sin_cortar_la_captura) {
    pintar(320, 0, 320, 240, 0x2020E0);
    for (const bool al_copiar : {false, true}) {
        SCOPED_TRACE(al_copiar ? "lost at the picture" : "lost at the look");
        auto cortable = std::make_shared<CapturaCortable>();
        plataforma::fijar_captura_pantalla(cortable);
        auto h = replay::arrancar_grabador(apoyo::grabador(), arranque(), fijo(monitor("DER")));
        ASSERT_TRUE(h.ok()) << h.mensaje();
        auto c = (*h)->celdas;
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return c->almacen->cerrojo.bloquear()->muestras.size() >= 5; }));
        const std::size_t antes = c->almacen->cerrojo.bloquear()->muestras.size();
        (al_copiar ? cortable->vaciar : cortable->cortar) = true;
        // A new copy, and the frames go on into the same store from the same encoder: nothing of
        // what was kept goes, no new epoch (which would start a second recording file), no error.
        ASSERT_TRUE(apoyo::esperar_hasta([&] {
            return cortable->hechas.load() == 2 && c->almacen->cerrojo.bloquear()->muestras.size() >= antes + 10;
        }));
        {
            auto g = c->almacen->cerrojo.bloquear();
            EXPECT_EQ(g->epoca, 0u);
            EXPECT_EQ(g->descartadas, 0u);
            for (std::size_t i = 1; i < g->muestras.size(); ++i) {
                EXPECT_EQ(g->muestras[i].epoca, 0u);
                // Only the frames the new copy took to make are missing (four intervals catch up).
                EXPECT_LE(g->muestras[i].tiempo - g->muestras[i - 1].tiempo, kSeg / 2) << i;
            }
        }
        EXPECT_FALSE(c->estado.bloquear()->ultimo_error.has_value());
        EXPECT_FALSE(c->error_final.bloquear()->has_value());
        h->reset();
        plataforma::fijar_captura_pantalla(nullptr);
    }
}

// The screen of a server that resizes through RandR, as a desktop does when the player changes
// resolution, recorded into a real file.
// An 800x600 server that resizes through RandR, as DISPLAY while the test runs.
class CapturaRandr : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* p : {"Xtigervnc", "xrandr", "ffprobe", "ffmpeg"})
            if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " missing";
        x_ = std::make_unique<apoyo_x11::Xvfb>(std::nullopt, "800x600x24", true);
        ASSERT_FALSE(x_->nombre().empty());
        if (const char* d = std::getenv("DISPLAY")) antes_ = d;
        setenv("DISPLAY", x_->nombre().c_str(), 1);
    }
    void TearDown() override {
        if (!x_) return;
        if (antes_) setenv("DISPLAY", antes_->c_str(), 1);
        else unsetenv("DISPLAY");
    }

private:
    std::unique_ptr<apoyo_x11::Xvfb> x_;
    std::optional<std::string> antes_;
};

TEST_F(CapturaRandr, un_cambio_de_tamano_de_la_pantalla_no_corta_la_grabacion_y_se_escala_a_su_tamano) {
    xcb_connection_t* cx = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(cx));
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(cx)).data->root;
    auto pintar = [&](int w, int h, std::uint32_t color) {
        xcb_gcontext_t gc = xcb_generate_id(cx);
        xcb_create_gc(cx, gc, raiz, XCB_GC_FOREGROUND, &color);
        xcb_rectangle_t r{0, 0, std::uint16_t(w), std::uint16_t(h)};
        xcb_poly_fill_rectangle(cx, raiz, gc, 1, &r);
        xcb_free_gc(cx, gc);
        std::free(xcb_get_input_focus_reply(cx, xcb_get_input_focus(cx), nullptr));
    };
    pintar(800, 600, 0x2020E0);

    apoyo::CarpetaTemporal tmp;
    replay::Grabador g;
    auto a = arranque();
    a.peticion.ancho = 800;
    a.peticion.alto = 600;
    auto h = replay::arrancar_grabador(g, a, fijo({0, 0, 800, 600}));
    ASSERT_TRUE(h.ok()) << h.mensaje();
    auto c = (*h)->celdas;
    {
        auto al = c->almacen->cerrojo.bloquear();
        al->captura.emplace();
    }
    replay::PedidoGrabacion pedido;
    pedido.ruta = tmp / "grabacion.mkv";
    pedido.almacen = c->almacen;
    pedido.tipos_audio = (*h)->tipos_audio;
    pedido.pedir_clave = c->pedir_clave;
    auto r = replay::empezar_grabacion(g, std::move(pedido), "Escritorio");
    ASSERT_TRUE(r.ok()) << r.mensaje();
    const auto guardados = [&] {
        // The frames the encoder handed over so far, whichever side holds them now.
        return c->salida.bloquear()->descripcion.has_value() ? r->progreso->bloquear()->capturados : 0.0;
    };
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return guardados() >= 1.0; }));
    ASSERT_EQ(std::system("xrandr -s 640x480 >/dev/null 2>&1"), 0);
    pintar(640, 480, 0xE02020);
    const double al_cambiar = guardados();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return guardados() >= al_cambiar + 1.5; }));
    r->parar->store(true);
    r->hilo.parar();
    {
        auto res = r->resultado->bloquear();
        ASSERT_TRUE(res->has_value() && (*res)->ok()) << (res->has_value() ? (*res)->mensaje() : "sin resultado");
    }
    h->reset();
    xcb_disconnect(cx);

    // One file: the capture went on in the same run and the same encoder, not in a second file.
    EXPECT_FALSE(fs::exists(tmp / "grabacion (2).mkv"));
    const std::string q = "'" + (tmp / "grabacion.mkv").string() + "'";
    EXPECT_EQ(prueba_replay::salida_de("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 " + q), "800,600\n");
    std::istringstream tiempos(prueba_replay::salida_de("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 " + q));
    std::vector<double> t;
    for (std::string l; std::getline(tiempos, l);) t.push_back(std::atof(l.c_str()));
    ASSERT_GE(t.size(), 60u);
    double hueco = 0;
    for (std::size_t i = 1; i < t.size(); ++i) hueco = std::max(hueco, t[i] - t[i - 1]);
    // The restart costs its own frames only, where it cost seconds. The bound is a stall's: on a
    // loaded machine the capture keeps fewer frames, and a tighter one would measure the machine.
    EXPECT_LT(hueco, 2.0) << "largest gap between frames";
    // The smaller screen fills the frame, scaled, rather than sitting in a corner of it.
    const std::string ultimo =
        prueba_replay::salida_de("ffmpeg -v error -sseof -0.3 -i " + q + " -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    ASSERT_EQ(ultimo.size(), 800u * 600u * 3u);
    for (auto [px, py] : {std::pair{400, 300}, std::pair{790, 590}, std::pair{10, 10}}) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(ultimo.data()) + (std::size_t(py) * 800 + std::size_t(px)) * 3;
        EXPECT_TRUE(cerca({p[0], p[1], p[2]}, 0xE02020, 40)) << px << "," << py << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
}

// A recording whose capture ends with it keeps every frame captured up to the stop, those the
// encoder's look-ahead still held included: the file holds as many frames as the encoder took.
TEST_F(PantallaDoble, una_grabacion_que_para_guarda_los_cuadros_que_el_codificador_aun_tenia) {
    if (!apoyo_x11::hay_programa("ffprobe")) GTEST_SKIP() << "ffprobe missing";
    idioma::poner_idioma("es");
    pintar(0, 0, 320, 240, 0x20E020);
    apoyo::CarpetaTemporal tmp;
    auto notas = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    plataforma::fijar_notificaciones(notas);
    replay::Grabador g;
    auto h = replay::arrancar_grabador(g, arranque(), fijo(monitor("IZQ")));
    ASSERT_TRUE(h.ok()) << h.mensaje();
    auto c = (*h)->celdas;
    {
        auto al = c->almacen->cerrojo.bloquear();
        ASSERT_TRUE(al->muestras.empty()) << "the recording starts with the capture's first frame";
        al->captura.emplace();
    }
    replay::PedidoGrabacion pedido;
    pedido.ruta = tmp / "grabacion.mkv";
    pedido.almacen = c->almacen;
    pedido.tipos_audio = (*h)->tipos_audio;
    pedido.pedir_clave = c->pedir_clave;
    pedido.entregado_hasta = c->entregado_hasta;
    auto r = replay::empezar_grabacion(g, std::move(pedido), "Escritorio");
    ASSERT_TRUE(r.ok()) << r.mensaje();
    // A second of frames, the least that shows the encoder's delay at the end.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return c->contadores.codificados.load() >= 30; }));
    replay::grabacion_terminada(g, std::move(*r), h->get());
    const auto tomados = c->contadores.codificados.load();
    h->reset();
    plataforma::fijar_notificaciones(nullptr);
    ASSERT_FALSE(notas->mostradas().empty());
    EXPECT_TRUE(notas->mostradas().back().cuerpo.starts_with("Grabación guardada")) << notas->mostradas().back().cuerpo;

    const std::string q = "'" + (tmp / "grabacion.mkv").string() + "'";
    const std::string paquetes =
        prueba_replay::salida_de("ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 " + q);
    EXPECT_EQ(std::strtoull(paquetes.c_str(), nullptr, 10), tomados) << paquetes;
}

// The screen shrinks after the copy looked for news and before it copies the picture: the copy
// asks for an area the screen no longer has. It gets no picture (not a stale or torn one) and its
// next look says the copy is lost, so a new one is made at the new size.
TEST_F(CapturaRandr, una_copia_pedida_justo_tras_encoger_la_pantalla_no_trae_imagen_y_queda_perdida) {
    auto d = plataforma::captura_pantalla_x11()->duplicar({0, 0, 800, 600});
    ASSERT_TRUE(d.ok()) << d.mensaje();
    ASSERT_TRUE((*d)->adquirir(0).imagen);
    ASSERT_EQ(std::system("xrandr -s 640x480 >/dev/null 2>&1"), 0);
    EXPECT_EQ((*d)->imagen().datos, nullptr);
    EXPECT_TRUE((*d)->adquirir(0).perdido);
    auto otra = plataforma::captura_pantalla_x11()->duplicar({0, 0, 800, 600});
    ASSERT_TRUE(otra.ok()) << otra.mensaje();
    EXPECT_EQ((*otra)->area(), (plataforma::Rectangulo{0, 0, 640, 480}));
    ASSERT_TRUE((*otra)->adquirir(0).imagen);
    EXPECT_NE((*otra)->imagen().datos, nullptr);
}

// A screen that can never be copied.
class SinPantalla final : public plataforma::CapturaPantalla {
public:
    nucleo::Resultado<std::unique_ptr<plataforma::DuplicadoPantalla>> duplicar(const plataforma::Rectangulo&) override {
        ++intentos;
        return nucleo::fallo("sin pantalla");
    }
    std::atomic<int> intentos{0};
};

TEST(CapturaHilo, hevc_que_nunca_graba_pasa_a_h264_y_seis_fallos_seguidos_acaban_con_el_error_final) {
    idioma::poner_idioma("es");
    nucleo::reloj::RelojFalso reloj;
    auto sin = std::make_shared<SinPantalla>();
    plataforma::fijar_captura_pantalla(sin);
    auto a = arranque(Codec::Hevc);
    a.peticion.bitrate = 6'000'000;
    auto h = replay::arrancar_grabador(apoyo::grabador(), a, fijo({0, 0, 320, 240}));
    ASSERT_TRUE(h.ok()) << h.mensaje();
    auto c = (*h)->celdas;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return c->error_final.bloquear()->has_value(); }));
    EXPECT_EQ((*c->error_final.bloquear())->mensaje, "No se pudo grabar la pantalla con la gráfica (sin pantalla)");
    // One run with HEVC, then H.264: the first counted retry and five more, six runs in all.
    EXPECT_EQ(sin->intentos.load(), 7);
    EXPECT_EQ(c->estado.bloquear()->codec, Codec::H264);
    EXPECT_EQ(c->estado.bloquear()->ultimo_error, "sin pantalla");
    h->reset();
    plataforma::fijar_captura_pantalla(nullptr);
}

// A screen whose copies are always made and never copy a picture: each tells its first picture
// and then fails to copy it. Its waits move the fake clock, as a real copy's waits take time.
class PantallaSinImagen final : public plataforma::CapturaPantalla {
public:
    nucleo::Resultado<std::unique_ptr<plataforma::DuplicadoPantalla>> duplicar(const plataforma::Rectangulo&) override {
        ++hechas;
        return std::unique_ptr<plataforma::DuplicadoPantalla>(std::make_unique<Copia>());
    }
    std::atomic<int> hechas{0};

private:
    class Copia final : public plataforma::DuplicadoPantalla {
    public:
        plataforma::Rectangulo area() const override { return {0, 0, 320, 240}; }
        plataforma::Adquisicion adquirir(int espera_ms) override {
            if (std::exchange(primera_, false)) return {true, false, false};
            nucleo::reloj::dormir(std::chrono::milliseconds(std::max(espera_ms, 1)));
            return {};
        }
        plataforma::ImagenPantalla imagen() override { return {}; }
        const plataforma::PunteroPantalla& puntero() const override { return puntero_; }

    private:
        bool primera_ = true;
        plataforma::PunteroPantalla puntero_;
    };
};

// Copying again is bounded: a screen that gives no picture for ten seconds, though every copy of
// it opens, is as gone as one that cannot be opened, and the runs end with the error.
TEST(CapturaHilo, copias_que_nunca_traen_imagen_acaban_con_el_error_final) {
    idioma::poner_idioma("es");
    nucleo::reloj::RelojFalso reloj;
    auto sin = std::make_shared<PantallaSinImagen>();
    plataforma::fijar_captura_pantalla(sin);
    auto h = replay::arrancar_grabador(apoyo::grabador(), arranque(), fijo({0, 0, 320, 240}));
    ASSERT_TRUE(h.ok()) << h.mensaje();
    auto c = (*h)->celdas;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return c->error_final.bloquear()->has_value(); }));
    EXPECT_EQ((*c->error_final.bloquear())->mensaje, "No se pudo grabar la pantalla con la gráfica (se perdió el acceso a la pantalla)");
    // Each run made many copies before it gave up: a lost picture is copied again first.
    EXPECT_GT(sin->hechas.load(), 12);
    h->reset();
    plataforma::fijar_captura_pantalla(nullptr);
}

TEST(CapturaHilo, sin_fuentes_de_sonido_no_hay_hilo_de_audio_ni_pistas) {
    auto sin = std::make_shared<SinPantalla>();
    plataforma::fijar_captura_pantalla(sin);
    auto h = replay::arrancar_grabador(apoyo::grabador(), arranque(), fijo({0, 0, 320, 240}));
    ASSERT_TRUE(h.ok()) << h.mensaje();
    std::vector<std::string> hilos;
    for (const auto& hilo : (*h)->hilos) hilos.push_back(hilo.nombre());
    EXPECT_EQ(hilos, (std::vector<std::string>{"replayvyr-video", "replayvyr-vigia"}));
    EXPECT_TRUE((*h)->pistas.empty());
    EXPECT_TRUE((*h)->tipos_audio->bloquear()->empty());
    EXPECT_FALSE((*h)->audio_tv);
    h->reset();
    plataforma::fijar_captura_pantalla(nullptr);
}

TEST(CapturaHilo, una_peticion_sin_fotogramas_no_arranca_nada) {
    auto a = arranque();
    a.peticion.fps = 0;
    EXPECT_FALSE(replay::arrancar_grabador(apoyo::grabador(), a, fijo({0, 0, 320, 240})).ok());
}


// A screen with a new picture at every look, each look taking `espera` of the fake clock: slower
// than the capture's rate, so the capture falls behind and loses frames as a busy machine does.
class PantallaLenta final : public plataforma::CapturaPantalla {
public:
    explicit PantallaLenta(int ms) : espera_ms(ms) {}
    nucleo::Resultado<std::unique_ptr<plataforma::DuplicadoPantalla>> duplicar(const plataforma::Rectangulo&) override {
        return std::unique_ptr<plataforma::DuplicadoPantalla>(std::make_unique<Copia>(espera_ms));
    }
    const std::atomic<int> espera_ms;

private:
    class Copia final : public plataforma::DuplicadoPantalla {
    public:
        explicit Copia(const std::atomic<int>& espera) : espera_(espera), pixeles_(64 * 48 * 4, 0x80) {}
        plataforma::Rectangulo area() const override { return {0, 0, 64, 48}; }
        plataforma::Adquisicion adquirir(int) override {
            nucleo::reloj::dormir(std::chrono::milliseconds(espera_.load()));
            return {true, false, false};
        }
        plataforma::ImagenPantalla imagen() override { return {pixeles_.data(), 64 * 4, 64, 48}; }
        const plataforma::PunteroPantalla& puntero() const override { return puntero_; }

    private:
        const std::atomic<int>& espera_;
        std::vector<std::uint8_t> pixeles_;
        plataforma::PunteroPantalla puntero_;
    };
};

// Where the capture cannot keep its rate, the page's status says so in the user's language, with
// what would help; the log alone is no place for it.
TEST(CapturaHilo, los_cuadros_perdidos_llegan_al_estado_de_la_pagina_en_el_idioma_del_usuario) {
    nucleo::reloj::RelojFalso reloj;
    auto lenta = std::make_shared<PantallaLenta>(50);
    plataforma::fijar_captura_pantalla(lenta);
    auto& g = apoyo::grabador();
    auto a = arranque();
    a.peticion.ancho = 64;
    a.peticion.alto = 48;
    auto h = replay::arrancar_grabador(g, a, fijo({0, 0, 64, 48}));
    ASSERT_TRUE(h.ok()) << h.mensaje();
    const auto perdida = [&] { return replay::copiar_estado(g).perdida; };
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return perdida().has_value(); }));
    const auto p = *perdida();
    EXPECT_EQ(p.fps, 30u);
    // A look of 50 ms at 30 fps leaves one deadline in three behind at least (the encoder, on real
    // time, may leave more).
    EXPECT_GT(p.perdidos * 4, p.total) << p.perdidos << " of " << p.total;
    EXPECT_LE(p.perdidos, p.total);
    EXPECT_TRUE(p.grafica.empty()) << "the automatic choice has no other card to name";

    const auto texto = [&](const char* codigo) {
        idioma::poner_idioma(codigo);
        Json o = Json::object();
        replay::escribir_estado(o, replay::copiar_estado(g));
        return o["perdida"];
    };
    const auto cifras = std::to_string(p.perdidos) + " de " + std::to_string(p.total);
    const Json es = texto("es");
    ASSERT_TRUE(es.is_string()) << es.dump();
    EXPECT_TRUE(es.get<std::string>().starts_with("Este PC no llega a 30 imágenes por segundo: se han perdido " + cifras + " en 5 s."))
        << es;
    EXPECT_TRUE(es.get<std::string>().ends_with("Ayudaría bajar las imágenes por segundo o la resolución.")) << es;
    const Json en = texto("en");
    ASSERT_TRUE(en.is_string()) << en.dump();
    EXPECT_TRUE(en.get<std::string>().starts_with("This PC can't keep up with 30 frames per second: ")) << en;
    EXPECT_TRUE(en.get<std::string>().ends_with("A lower frame rate or resolution would help.")) << en;
    idioma::poner_idioma("es");

    // A capture that ended loses nothing any more.
    h->reset();
    EXPECT_FALSE(perdida());
    plataforma::fijar_captura_pantalla(nullptr);
}

// A look at the screen that takes one and a half intervals: the frames kept are spread over the
// run, one or two intervals apart, rather than runs of frames caught up after each stall and then
// a long gap; and every interval of the run is a frame kept or one counted lost.
TEST(CapturaHilo, una_copia_mas_lenta_que_el_ritmo_pierde_cuadros_sueltos_repartidos) {
    nucleo::reloj::RelojFalso reloj;
    auto lenta = std::make_shared<PantallaLenta>(300);
    plataforma::fijar_captura_pantalla(lenta);
    auto& g = apoyo::grabador();
    auto a = arranque();
    a.peticion.ancho = 64;
    a.peticion.alto = 48;
    // Intervals of 200 ms of the fake clock give the encoder as long in real time to take each
    // frame, so none is lost to it, only to the slow copy.
    a.peticion.fps = 5;
    auto h = replay::arrancar_grabador(g, a, fijo({0, 0, 64, 48}));
    ASSERT_TRUE(h.ok()) << h.mensaje();
    auto c = (*h)->celdas;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return replay::contar_cuadros(c->contadores).total >= 40; }));
    h->reset();
    plataforma::fijar_captura_pantalla(nullptr);
    const auto cuenta = replay::contar_cuadros(c->contadores);
    auto muestras = al::copiar_ultimos(*c->almacen, al::kVentanaSinFin);
    ASSERT_TRUE(muestras.ok()) << muestras.mensaje();
    std::vector<std::int64_t> tiempos;
    for (const auto& m : *muestras)
        if (m.pista == 0) tiempos.push_back(m.tiempo);
    std::sort(tiempos.begin(), tiempos.end());
    EXPECT_EQ(tiempos.size() + cuenta.perdidos, cuenta.total) << cuenta.perdidos << " lost of " << cuenta.total;
    EXPECT_EQ(c->contadores.ocupados.load(), 0u);
    const std::int64_t intervalo = kSeg / 5;
    for (std::size_t i = 1; i < tiempos.size(); ++i) {
        EXPECT_GE(tiempos[i] - tiempos[i - 1], intervalo) << i;
        EXPECT_LE(tiempos[i] - tiempos[i - 1], 2 * intervalo) << i;
    }
    // Two frames of every three intervals, what a copy of one and a half can make.
    EXPECT_NEAR(double(tiempos.size()) / double(cuenta.total), 2.0 / 3.0, 0.05) << tiempos.size() << " of " << cuenta.total;
}

// Counts the copies made, so a test can tell a served TV capture from one with its own copy.
class CapturaContada final : public plataforma::CapturaPantalla {
public:
    nucleo::Resultado<std::unique_ptr<plataforma::DuplicadoPantalla>> duplicar(const plataforma::Rectangulo& m) override {
        ++hechas;
        return plataforma::captura_pantalla_x11()->duplicar(m);
    }
    std::atomic<int> hechas{0};
};

TEST_F(PantallaDoble, una_captura_de_tv_del_mismo_monitor_la_sirve_la_del_grabador) {
    pintar(320, 0, 320, 240, 0xE02020);
    auto contada = std::make_shared<CapturaContada>();
    plataforma::fijar_captura_pantalla(contada);
    auto grab = replay::arrancar_grabador(apoyo::grabador(), arranque(), fijo(monitor("DER")));
    ASSERT_TRUE(grab.ok()) << grab.mensaje();
    // The recorder claims its monitor before it makes its copy of the screen.
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] { return apoyo::grabador().monitor_reclamado.load() != 0 && contada->hechas.load() > 0; }));
    ASSERT_EQ(contada->hechas.load(), 1);

    auto a = arranque();
    a.peticion.grabador = false;
    a.peticion.tv = true;
    a.peticion.ancho = 160;
    a.peticion.alto = 120;
    a.peticion.fps = 15;
    auto tv = replay::arrancar_grabador(apoyo::grabador(), a, fijo(monitor("DER")));
    ASSERT_TRUE(tv.ok()) << tv.mensaje();
    auto ctv = (*tv)->celdas;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ctv->almacen->cerrojo.bloquear()->muestras.size() >= 5; }));
    // Served by the recorder's thread: no copy of its own, its encoder's name in its own cell.
    EXPECT_EQ(contada->hechas.load(), 1);
    EXPECT_EQ(ctv->estado.bloquear()->codificador, "libx264");
    {
        auto g = ctv->almacen->cerrojo.bloquear();
        EXPECT_EQ(g->muestras.front().clave, 1);
        // On the TV stream's own grid: jitter is snapped away; only a stall beyond four frames
        // may leave a longer gap, never a shorter one. How many stalls a loaded machine causes is
        // its own affair, so one gap on the grid is asked for, not a share of them.
        std::size_t en_rejilla = 0;
        for (std::size_t i = 1; i < g->muestras.size(); ++i) {
            EXPECT_GE(g->muestras[i].tiempo - g->muestras[i - 1].tiempo, kSeg / 15) << i;
            en_rejilla += g->muestras[i].tiempo - g->muestras[i - 1].tiempo == kSeg / 15;
        }
        EXPECT_GE(en_rejilla, 1u);
    }
    auto im = ultima_imagen(*ctv);
    ASSERT_TRUE(im.has_value());
    EXPECT_EQ(im->ancho, 160u);
    EXPECT_TRUE(cerca(rgb_de(*im, 20, 20), 0xE02020, 24));

    // The recorder stops: the TV capture takes its request back and copies the screen itself.
    grab->reset();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return contada->hechas.load() == 2; }));
    const auto antes = ctv->almacen->cerrojo.bloquear()->muestras.size();
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return ctv->almacen->cerrojo.bloquear()->muestras.size() > antes + 3; }));
    EXPECT_FALSE(apoyo::grabador().relevo.bloquear()->operator bool());
    tv->reset();
    plataforma::fijar_captura_pantalla(nullptr);
}

// ---- live encoders ----------------------------------------------------------------------------

namespace di = replay::directo;

di::CalidadPedida calidad(std::string res, std::uint32_t bitrate, std::uint32_t fps = 0, bool vertical = false,
                          std::string formato = "h264") {
    di::CalidadPedida c;
    c.formato = std::move(formato);
    c.resolucion = std::move(res);
    c.bitrate = bitrate;
    c.fps = fps;
    c.vertical = vertical;
    return c;
}

TEST(Directo, la_calidad_mayor) {
    const auto h720 = calidad("720", 6'000'000), h1080 = calidad("1080", 3'000'000), nativa = calidad("nativa", 1'000'000);
    const auto v1440 = calidad("1440", 9'000'000, 60, true);
    auto marcada = [](di::CalidadPedida c, std::string escena) {
        c.escena = std::move(escena);
        return c;
    };
    const struct {
        const char* que;
        std::vector<di::CalidadPedida> lista;
        std::optional<di::CalidadPedida> mayor;
    } casos[] = {
        {"empty", {}, std::nullopt},
        {"horizontal above vertical", {v1440, h720}, h720},
        {"1080 above 720 whatever the rate", {h1080, h720}, h1080},
        {"any other text above 1440", {calidad("1440", 9'000'000), nativa}, nativa},
        {"then the bit rate", {calidad("720", 7'000'000), h720}, calidad("720", 7'000'000)},
        {"then the frame rate", {calidad("720", 6'000'000, 60), calidad("720", 6'000'000, 30)}, calidad("720", 6'000'000, 60)},
        {"of equal ones the last", {marcada(h720, "a"), marcada(h720, "b")}, marcada(h720, "b")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(vi::calidad_mayor(c.lista), c.mayor);
    }
}

TEST(Directo, quien_alimenta_el_almacen_mientras_hay_directo) {
    const auto a = calidad("720", 6'000'000), b = calidad("1080", 6'000'000);
    using Q = std::optional<di::CalidadPedida>;
    struct Caso {
        const char* que;
        vi::FuenteAlmacen antes;
        bool hay_directos, clips, completa;
        std::vector<di::CalidadPedida> usables;
        bool con_codificador;
        vi::FuenteAlmacen despues;
        bool vaciar, reemplazo;
    };
    const Caso casos[] = {
        {"no stream: the recording encoder, nothing changes", {}, false, false, false, {}, false, {}, false, false},
        {"a stream without clips pauses the store and empties it", {}, true, false, false, {a}, false, {Q{}, true}, true, false},
        {"still paused: nothing more", {Q{}, true}, true, false, false, {a}, false, {Q{}, true}, false, false},
        {"clips on: the highest usable quality takes over", {}, true, true, false, {a, b}, false, {b, false}, true, true},
        {"the same highest quality: no change", {b, false}, true, true, false, {a, b}, true, {b, false}, false, false},
        {"a paused source resumes with a quality", {Q{}, true}, true, true, false, {a}, false, {a, false}, true, true},
        {"paused from a live source: back to none", {a, false}, true, false, false, {a}, true, {Q{}, true}, true, true},
        {"no usable quality: the recording encoder again", {a, false}, true, true, false, {}, true, {}, true, true},
        {"the stream ends: the recording encoder again", {a, false}, false, false, false, {}, false, {}, true, true},
        {"a full recording keeps a source whose encoder lives", {a, false}, true, true, true, {b}, true, {a, false}, false, false},
        {"a full recording keeps the recording encoder", {}, true, false, true, {a}, false, {}, false, false},
        {"a full recording whose source's encoder failed moves on", {a, false}, true, true, true, {b}, false, {b, false}, true, true},
        {"a full recording is never paused", {Q{}, true}, true, false, true, {a}, false, {Q{}, false}, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto f = c.antes;
        const auto r = vi::decidir_fuente(f, c.hay_directos, c.clips, c.completa, c.usables, c.con_codificador);
        EXPECT_EQ(f.mayor, c.despues.mayor);
        EXPECT_EQ(f.pausada, c.despues.pausada);
        EXPECT_EQ(r.vaciar, c.vaciar);
        EXPECT_EQ(r.reemplazo, c.reemplazo);
        EXPECT_EQ(vi::alimentar_grabacion(f), !f.mayor && !f.pausada);
    }
}

TEST(Directo, la_repeticion_se_ve_con_el_interruptor_y_una_capa_encendida) {
    replay::Grabador g;
    auto escenas = [](std::vector<di::CapaEscena> propias, std::vector<di::CapaEscena> copias) {
        di::Escenas e;
        e.propias.push_back({"a", false, std::move(propias), {}});
        e.copias.push_back({"b", true, std::move(copias), {}});
        return e;
    };
    const struct {
        const char* que;
        bool interruptor;
        std::optional<di::Escenas> set;
        bool se_ve;
    } casos[] = {
        {"no scene set", true, std::nullopt, false},
        {"a switched-on layer in an own scene", true, escenas({{"pantalla", true}, {"repeticion", true}}, {}), true},
        {"a switched-on layer in a copied scene", true, escenas({}, {{"repeticion", true}}), true},
        {"the layer switched off", true, escenas({{"repeticion", false}}, {}), false},
        {"the switch off", false, escenas({{"repeticion", true}}, {}), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        g.repeticion_en_escena = c.interruptor;
        *g.escenas_directo.bloquear() = c.set;
        EXPECT_EQ(vi::repeticion_en_directo(g), c.se_ve);
    }
}

TEST(Directo, un_codificador_por_calidad_que_se_va_cuando_nadie_la_pide) {
    const auto a = calidad("720", 6'000'000), b = calidad("1080", 6'000'000), c = calidad("720", 3'000'000);
    std::vector<vi::CodificadorDirecto> lista;
    lista.push_back({co::con_motor("a", nullptr, 0), a, 0, 0, 0});
    lista.push_back({co::con_motor("b", nullptr, 0), b, 0, 0, 0});
    EXPECT_EQ(vi::calidades_nuevas({a, c, b, c}, lista), (std::vector<di::CalidadPedida>{c, c}));
    vi::quitar_salidas_sobrantes(lista, {b, c});
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].enc.nombre, "b");
    vi::quitar_salidas_sobrantes(lista, {});
    EXPECT_TRUE(lista.empty());
}

class NotasGuardadas final : public plataforma::Notificaciones {
public:
    nucleo::Resultado<void> mostrar(const std::string& titulo, const std::string& cuerpo) override {
        std::lock_guard l(m);
        notas.push_back(titulo + ": " + cuerpo);
        return nucleo::hecho();
    }
    std::vector<std::string> lista() {
        std::lock_guard l(m);
        return notas;
    }
    std::mutex m;
    std::vector<std::string> notas;
};

using prueba_replay::Recogida;

std::shared_ptr<di::SalidaDirecto> salida(std::string plataforma, std::uint64_t id, di::CalidadPedida c,
                                          std::shared_ptr<Recogida> destino = std::make_shared<Recogida>()) {
    return prueba_replay::salida_a(std::move(plataforma), id, std::move(c), destino);
}

TEST(Directo, un_video_parado_para_solo_las_salidas_de_su_calidad_con_un_aviso_cada_una) {
    idioma::poner_idioma("es");
    auto notas = std::make_shared<NotasGuardadas>();
    plataforma::fijar_notificaciones(notas);
    replay::Grabador g;
    const auto a = calidad("720", 6'000'000), b = calidad("1080", 6'000'000);
    *g.salidas_directo.bloquear() = {salida("twitch", 1, a), salida("otro", 2, a), salida("youtube", 3, b)};
    vi::avisar_video_parado(g, a, nucleo::fallo("Se ha parado el vídeo del directo (x)"));
    EXPECT_EQ(notas->lista(), (std::vector<std::string>{"Replayvyr: Se ha parado el directo en Twitch.",
                                                        "Replayvyr: Se ha parado el directo en Otro servidor."}));
    auto quedan = g.salidas_directo.bloquear();
    ASSERT_EQ(quedan->size(), 1u);
    EXPECT_EQ(quedan->front()->id, 3u);
    plataforma::fijar_notificaciones(nullptr);
}

// The packets one output received, decoded: the last picture's size and its colour at a point.
struct Visto {
    int ancho = 0, alto = 0, cuadros = 0;
    std::array<int, 3> rgb{};
};
// The frames are length-prefixed, so the decoder reads its parameter sets from the header's avcC.
Visto decodificar_h264(const di::Cabecera& cabecera, const std::vector<di::Video>& paquetes, int x, int y) {
    Visto v;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->extradata = static_cast<std::uint8_t*>(av_mallocz(cabecera.privado.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy(cabecera.privado.begin(), cabecera.privado.end(), ctx->extradata);
    ctx->extradata_size = static_cast<int>(cabecera.privado.size());
    if (avcodec_open2(ctx, codec, nullptr) < 0) return v;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    auto recoger = [&] {
        while (avcodec_receive_frame(ctx, f) == 0) {
            ++v.cuadros;
            v.ancho = f->width;
            v.alto = f->height;
            const int Y = f->data[0][y * f->linesize[0] + x];
            const int U = f->data[1][(y / 2) * f->linesize[1] + x / 2] - 128;
            const int V = f->data[2][(y / 2) * f->linesize[2] + x / 2] - 128;
            const double yy = 1.164 * (Y - 16);
            v.rgb = {std::clamp(int(yy + 1.596 * V), 0, 255), std::clamp(int(yy - 0.392 * U - 0.813 * V), 0, 255),
                     std::clamp(int(yy + 2.017 * U), 0, 255)};
        }
    };
    for (const auto& p : paquetes) {
        av_new_packet(pkt, static_cast<int>(p.datos->size()));
        std::copy(p.datos->begin(), p.datos->end(), pkt->data);
        if (avcodec_send_packet(ctx, pkt) == 0) recoger();
        av_packet_unref(pkt);
    }
    avcodec_send_packet(ctx, nullptr);
    recoger();
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return v;
}

TEST_F(PantallaDoble, las_salidas_de_una_calidad_reciben_su_video_escalado_y_se_cierra_cuando_se_van) {
    pintar(320, 0, 320, 240, 0x2020E0);
    auto& g = apoyo::grabador();
    const auto q = calidad("120", 800'000, 15);  // 320×240 scaled to 160×120
    auto uno = std::make_shared<Recogida>(), dos = std::make_shared<Recogida>();
    di::anadir_salida(g, salida("twitch", 1, q, uno));
    di::anadir_salida(g, salida("kick", 2, q, dos));
    auto h = replay::arrancar_grabador(apoyo::grabador(), arranque(), fijo(monitor("DER")));
    ASSERT_TRUE(h.ok()) << h.mensaje();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return uno->videos().size() >= 10; }));
    {
        const auto recibidos = uno->copia();
        ASSERT_TRUE(std::holds_alternative<di::Cabecera>(recibidos.front())) << "the header comes before any frame";
        const auto cabeceras = uno->cabeceras();
        ASSERT_EQ(cabeceras.size(), 1u);
        EXPECT_EQ(cabeceras[0].etiqueta, "avc1");
        EXPECT_EQ(cabeceras[0].ancho, 160u);
        EXPECT_EQ(cabeceras[0].alto, 120u);
        EXPECT_EQ(cabeceras[0].fps, 15u);
        const auto unidades = replay::vertical::cabecera_secuencia(replay::mkv::CodecVideo::H264, cabeceras[0].privado);
        ASSERT_TRUE(unidades) << "an avcC the readers take";
        EXPECT_EQ(replay::mkv::config_avc(*unidades), cabeceras[0].privado);
        const auto paquetes = uno->videos();
        for (const auto& p : paquetes) {
            std::size_t i = 0;
            while (i + 4 <= p.datos->size())
                i += 4 + (std::size_t((*p.datos)[i]) << 24 | std::size_t((*p.datos)[i + 1]) << 16 |
                          std::size_t((*p.datos)[i + 2]) << 8 | (*p.datos)[i + 3]);
            EXPECT_EQ(i, p.datos->size()) << "length prefixes walk the frame exactly";
        }
        EXPECT_TRUE(paquetes.front().clave) << "an output starts on a key frame";
        for (std::size_t i = 1; i < paquetes.size(); ++i)
            EXPECT_GE(paquetes[i].tiempo - paquetes[i - 1].tiempo, kSeg / 15) << "on the quality's own 15 fps";
        const auto v = decodificar_h264(cabeceras[0], paquetes, 80, 60);
        EXPECT_EQ(v.ancho, 160);
        EXPECT_EQ(v.alto, 120);
        EXPECT_TRUE(cerca(v.rgb, 0x2020E0, 30)) << v.rgb[0] << "," << v.rgb[1] << "," << v.rgb[2];
    }
    EXPECT_GE(dos->copia().size(), 5u) << "one encoder for both outputs of the quality";
    auto c = (*h)->celdas;
    auto ancho_guardado = [&] { return ultima_imagen(*c).value_or(ed::ImagenNv12{}).ancho; };
    // Clips of the stream are off: the store's source is paused, nothing is recorded.
    EXPECT_EQ(c->almacen->bytes_muestras().value_or(0), 0u);
    // On: the stream's own encoder feeds the store, a new epoch, its name in the status.
    const auto epoca = c->almacen->cerrojo.bloquear()->epoca;
    g.clips_en_directo = true;
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return ancho_guardado() == 160u; })) << ancho_guardado();
    EXPECT_GT(c->almacen->cerrojo.bloquear()->epoca, epoca);
    EXPECT_EQ(c->estado.bloquear()->codificador, "libx264");
    {
        const auto enviados = uno->copia().size();
        EXPECT_GT(enviados, 10u) << "the outputs go on while the store takes the same packets";
    }

    // Both outputs stop: their encoder is closed at the next pass and nothing more is sent. The
    // recording encoder takes the store back, at the recording's own size: the video thread has
    // made that pass, so no packet is on its way to an output any more.
    g.salidas_directo.bloquear()->clear();
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return ancho_guardado() == 320u; })) << ancho_guardado();
    const auto antes = uno->copia().size(), dos_antes = dos->copia().size();
    // Ten frames more recorded: the loop goes on, and the outputs get none of it.
    const auto grabadas = c->almacen->cerrojo.bloquear()->muestras.size();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return c->almacen->cerrojo.bloquear()->muestras.size() >= grabadas + 10; }));
    EXPECT_EQ(uno->copia().size(), antes);
    EXPECT_EQ(dos->copia().size(), dos_antes);
    h->reset();
    g.clips_en_directo = false;
}

// A screen with a new picture at every look (each look a millisecond of the fake clock) that
// notes when each picture is copied.
class PantallaAnotada final : public plataforma::CapturaPantalla {
public:
    nucleo::Resultado<std::unique_ptr<plataforma::DuplicadoPantalla>> duplicar(const plataforma::Rectangulo&) override {
        return std::unique_ptr<plataforma::DuplicadoPantalla>(std::make_unique<Copia>(copias));
    }
    // The fake clock's times (ms) of the pictures copied.
    nucleo::Cerrojo<std::vector<std::int64_t>> copias;

private:
    class Copia final : public plataforma::DuplicadoPantalla {
    public:
        explicit Copia(nucleo::Cerrojo<std::vector<std::int64_t>>& c) : copias_(c), pixeles_(64 * 48 * 4, 0x60) {}
        plataforma::Rectangulo area() const override { return {0, 0, 64, 48}; }
        plataforma::Adquisicion adquirir(int) override {
            nucleo::reloj::dormir(std::chrono::milliseconds(1));
            return {true, false, false};
        }
        plataforma::ImagenPantalla imagen() override {
            copias_.bloquear()->push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              nucleo::reloj::monotono().time_since_epoch())
                                              .count());
            return {pixeles_.data(), 64 * 4, 64, 48};
        }
        const plataforma::PunteroPantalla& puntero() const override { return puntero_; }

    private:
        nucleo::Cerrojo<std::vector<std::int64_t>>& copias_;
        std::vector<std::uint8_t> pixeles_;
        plataforma::PunteroPantalla puntero_;
    };
};

// A capture that only serves a 15 fps stream (nothing recorded, no clips of the stream) copies
// the screen at the stream's rate, not at the recorder's own 30: the grab and the conversion
// are not done twice as often as anything uses them.
TEST(CapturaHilo, una_captura_solo_para_un_directo_copia_al_ritmo_del_directo) {
    nucleo::reloj::RelojFalso reloj;
    auto pantalla = std::make_shared<PantallaAnotada>();
    plataforma::fijar_captura_pantalla(pantalla);
    auto& g = apoyo::grabador();
    g.clips_en_directo = false;
    di::anadir_salida(g, salida("twitch", 1, calidad("nativa", 400'000, 15)));
    auto a = arranque();  // the recorder at 30 fps
    a.peticion.ancho = 64;
    a.peticion.alto = 48;
    auto h = replay::arrancar_grabador(g, a, fijo({0, 0, 64, 48}));
    ASSERT_TRUE(h.ok()) << h.mensaje();
    const auto copias = [&] { return *pantalla->copias.bloquear(); };
    // Four seconds of the fake clock past the first copy; the rate is read over the last two.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        const auto c = copias();
        return !c.empty() && c.back() - c.front() >= 4000;
    }));
    h->reset();
    g.salidas_directo.bloquear()->clear();
    plataforma::fijar_captura_pantalla(nullptr);
    const auto c = copias();
    const std::int64_t desde = c.front() + 2000, hasta = desde + 2000;
    const auto en_tramo = std::count_if(c.begin(), c.end(), [&](std::int64_t t) { return t >= desde && t < hasta; });
    EXPECT_GE(en_tramo, 28) << "15 a second";
    EXPECT_LE(en_tramo, 32) << "15 a second, not the recorder's 30";
}

}  // namespace
}  // namespace prueba_captura
