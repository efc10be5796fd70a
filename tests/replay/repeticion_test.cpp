// The stream's instant replay: where it starts, its pace on the samples' times, the picture
// conversion, the start's answers and a whole replay of encoded frames; the replay layer; the
// screen check and the canvas purge of the video thread; the recording codec's switch.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/esperar.hpp"
#include "nucleo/reloj.hpp"
#include "replay/almacen.hpp"
#include "replay/codificador.hpp"
#include "replay/decodificador.hpp"
#include "replay/escena_video.hpp"
#include "replay/estado.hpp"
#include "replay/repeticion.hpp"
#include "replay/video.hpp"

namespace prueba_repeticion {
namespace {

using namespace std::chrono_literals;
namespace rp = replay::repeticion;
namespace es = replay::escena;
namespace di = replay::directo;
constexpr std::int64_t S = 10'000'000;

TEST(CorteRepeticion, treinta_segundos_y_medio_segundo_tras_la_pantalla) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Caso {
        std::int64_t ultimo, pantalla, corte;
    };
    const Caso casos[] = {
        {100 * S, 0, 70 * S},               // long on the air: the last 30 s
        {10 * S, 0, S / 2},                 // 10 s into the stream: the last 9.5 s
        {10 * S, 9 * S, 9 * S + S / 2},     // the screen came back 1 s ago
        {10 * S, kMax, kMax},               // the screen never shown: nothing
        {10 * S, kMax - 1, kMax},           // the sum saturates
    };
    for (const auto& c : casos) EXPECT_EQ(rp::corte(c.ultimo, c.pantalla), c.corte) << c.ultimo << " " << c.pantalla;
}

TEST(RitmoRepeticion, cada_imagen_a_su_tiempo_en_el_reloj_falso) {
    nucleo::reloj::RelojFalso reloj;
    const auto siempre = [] { return true; };
    rp::Ritmo r;
    r.corte = 5 * S;
    const auto antes = reloj->dormido();
    EXPECT_EQ(rp::esperar_turno(r, 5 * S - 1, siempre), rp::Turno::Antes);
    EXPECT_FALSE(r.primera);
    EXPECT_EQ(rp::esperar_turno(r, 5 * S, siempre), rp::Turno::Mostrar);
    EXPECT_EQ(reloj->dormido(), antes) << "the first picture shows at once";
    // One sixtieth of a second later: 16.7 ms, slept in whole milliseconds.
    EXPECT_EQ(rp::esperar_turno(r, 5 * S + 166'666, siempre), rp::Turno::Mostrar);
    EXPECT_EQ(reloj->dormido() - antes, 17ms);
    // Half a second ahead: slept in steps of at most 20 ms, up to its time.
    EXPECT_EQ(rp::esperar_turno(r, 5 * S + S / 2, siempre), rp::Turno::Mostrar);
    EXPECT_EQ(reloj->dormido() - antes, 500ms);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(nucleo::reloj::monotono() - r.desde).count(),
              (S / 2) / 10);
}

TEST(RitmoRepeticion, lo_que_llega_mas_de_dos_cuadros_tarde_se_salta) {
    nucleo::reloj::RelojFalso reloj;
    const auto siempre = [] { return true; };
    rp::Ritmo r;
    r.duracion = 166'666;  // two frames: 33.3 ms
    ASSERT_EQ(rp::esperar_turno(r, 0, siempre), rp::Turno::Mostrar);
    reloj->avanzar(100ms);
    const auto antes = reloj->dormido();
    // Due at 33.3 ms, now 100 ms: 66.7 ms late.
    EXPECT_EQ(rp::esperar_turno(r, 333'333, siempre), rp::Turno::Tarde);
    // Due at 66.7 ms: exactly two frames late still shows.
    EXPECT_EQ(rp::esperar_turno(r, 666'670, siempre), rp::Turno::Mostrar);
    EXPECT_EQ(reloj->dormido(), antes);
}

TEST(RitmoRepeticion, una_parada_corta_la_espera) {
    nucleo::reloj::RelojFalso reloj;
    rp::Ritmo r;
    int preguntas = 0;
    const auto dos_pasos = [&] { return ++preguntas <= 2; };
    ASSERT_EQ(rp::esperar_turno(r, 0, [] { return true; }), rp::Turno::Mostrar);
    const auto antes = reloj->dormido();
    EXPECT_EQ(rp::esperar_turno(r, 10 * S, dos_pasos), rp::Turno::Parada);
    EXPECT_EQ(reloj->dormido() - antes, 40ms) << "stopped within one 20 ms step";
}

replay::editor::ImagenNv12 plana(std::uint32_t w, std::uint32_t h, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    replay::editor::ImagenNv12 im;
    im.ancho = w;
    im.alto = h;
    im.y.assign(std::size_t(w) * h, y);
    im.uv.resize(std::size_t(w) * (h - h / 2));
    for (std::size_t i = 0; i < im.uv.size(); ++i) im.uv[i] = i % 2 ? v : u;
    return im;
}

TEST(BgraRepeticion, colores_bt709_de_rango_limitado) {
    struct Caso {
        std::uint8_t y, u, v;
        std::uint8_t b, g, r;
    };
    const Caso casos[] = {
        {16, 128, 128, 0, 0, 0},        // black
        {235, 128, 128, 255, 255, 255}, // white
        {126, 128, 128, 128, 128, 128}, // grey
        {63, 102, 240, 0, 0, 255},      // red (clamped)
        {32, 240, 118, 255, 0, 0},      // blue (clamped)
        {173, 42, 26, 0, 255, 0},       // green (clamped)
    };
    for (const auto& c : casos) {
        std::vector<std::uint8_t> px;
        std::uint32_t w = 0, h = 0;
        ASSERT_TRUE(rp::a_bgra(plana(4, 2, c.y, c.u, c.v), px, w, h));
        ASSERT_EQ(px.size(), 4u * 2 * 4);
        EXPECT_NEAR(px[0], c.b, 2) << int(c.y);
        EXPECT_NEAR(px[1], c.g, 2) << int(c.y);
        EXPECT_NEAR(px[2], c.r, 2) << int(c.y);
        EXPECT_EQ(px[3], 255);
    }
}

TEST(BgraRepeticion, reduce_a_la_mitad_por_encima_de_1200_filas) {
    struct Caso {
        std::uint32_t w, h, sale_w, sale_h;
    };
    const Caso casos[] = {{2560, 1440, 1280, 720}, {1920, 1080, 1920, 1080}, {1600, 1200, 1600, 1200},
                          {1602, 1201, 801, 600}};
    for (const auto& c : casos) {
        std::vector<std::uint8_t> px;
        std::uint32_t w = 0, h = 0;
        ASSERT_TRUE(rp::a_bgra(plana(c.w, c.h, 126, 128, 128), px, w, h));
        EXPECT_EQ(w, c.sale_w);
        EXPECT_EQ(h, c.sale_h);
        EXPECT_EQ(px.size(), std::size_t(c.sale_w) * c.sale_h * 4);
    }
}

TEST(BgraRepeticion, toma_pixeles_y_croma_de_su_sitio_al_reducir) {
    // Left half red, right half blue; the halved picture keeps the split at the same place.
    auto im = plana(2560, 1440, 63, 102, 240);
    for (std::size_t f = 0; f < 1440; ++f)
        for (std::size_t x = 1280; x < 2560; ++x) im.y[f * 2560 + x] = 32;
    for (std::size_t f = 0; f < 720; ++f)
        for (std::size_t x = 1280; x < 2560; x += 2) im.uv[f * 2560 + x] = 240, im.uv[f * 2560 + x + 1] = 118;
    std::vector<std::uint8_t> px;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(rp::a_bgra(im, px, w, h));
    const auto en = [&](std::size_t x, std::size_t y) { return &px[(y * w + x) * 4]; };
    EXPECT_GT(en(639, 700)[2], 240);
    EXPECT_LT(en(639, 700)[0], 20);
    EXPECT_GT(en(640, 700)[0], 240);
    EXPECT_LT(en(640, 700)[2], 20);
}

TEST(BgraRepeticion, planos_cortos_se_rechazan_sin_tocar_nada) {
    std::vector<std::uint8_t> px{1, 2, 3};
    std::uint32_t w = 7, h = 9;
    auto corta_y = plana(64, 48, 126, 128, 128);
    corta_y.y.pop_back();
    // An odd height needs h − h/2 chroma rows: 25 for 49.
    auto impar = plana(64, 49, 126, 128, 128);
    ASSERT_EQ(impar.uv.size(), 64u * 25);
    auto corta_uv = impar;
    corta_uv.uv.resize(64 * 24);
    for (const auto* im : {&corta_y, &corta_uv}) {
        EXPECT_FALSE(rp::a_bgra(*im, px, w, h));
        EXPECT_EQ(px, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(w, 7u);
        EXPECT_EQ(h, 9u);
    }
    EXPECT_FALSE(rp::a_bgra(plana(0, 0, 0, 0, 0), px, w, h));
    EXPECT_TRUE(rp::a_bgra(impar, px, w, h));
}

TEST(BgraRepeticion, un_ancho_impar_no_lee_fuera_de_su_fila) {
    // Exact-size planes: a read past the last chroma row's end is caught by the sanitizer.
    for (std::uint32_t ancho : {3u, 5u, 1203u}) {
        auto im = plana(ancho, 2, 235, 128, 128);
        im.uv.shrink_to_fit();
        std::vector<std::uint8_t> px;
        std::uint32_t w = 0, h = 0;
        ASSERT_TRUE(rp::a_bgra(im, px, w, h)) << ancho;
        EXPECT_EQ(w, ancho);
        EXPECT_EQ(px[(ancho - 1) * 4], 255) << "the last column is white like the rest";
    }
}

TEST(PublicarRepeticion, numera_y_devuelve_el_bufer_que_nadie_usa) {
    replay::Grabador g;
    std::vector<std::uint8_t> libre;
    rp::publicar(g, std::vector<std::uint8_t>(16, 1), 2, 2, libre);
    EXPECT_TRUE(libre.empty());
    auto vista = rp::imagen_actual(g);
    ASSERT_TRUE(vista);
    EXPECT_EQ(vista->numero, 1u);
    // Someone still holds picture 1: its pixels are not taken back.
    rp::publicar(g, std::vector<std::uint8_t>(16, 2), 2, 2, libre);
    EXPECT_TRUE(libre.empty());
    EXPECT_EQ(vista->pixeles[0], 1);
    vista.reset();
    rp::publicar(g, std::vector<std::uint8_t>(16, 3), 2, 2, libre);
    EXPECT_EQ(libre, std::vector<std::uint8_t>(16, 2));
    EXPECT_EQ(rp::imagen_actual(g)->numero, 3u);
}

// A store holding `segundos` of H.264 at 30 fps, every frame a flat grey of its own.
std::shared_ptr<replay::almacen::AlmacenCompartido> almacen_grabado(double segundos) {
    namespace co = replay::codificador;
    co::AjustesCodificador a;
    a.ancho = 64;
    a.alto = 48;
    a.fps = 30;
    a.bitrate = 1'000'000;
    a.baja_latencia = true;
    auto e = co::crear(a);
    EXPECT_TRUE(e) << e.mensaje();
    auto creado = replay::almacen::crear(std::nullopt, replay::almacen::kVentanaSinFin);
    EXPECT_TRUE(creado);
    auto almacen = replay::almacen::compartir(std::move(*creado));
    co::CeldaCompartida celda;
    std::vector<std::uint8_t> y(64 * 48), uv(64 * 24, 128);
    const int cuadros = static_cast<int>(segundos * 30);
    for (int i = 0; i < cuadros; ++i) {
        std::fill(y.begin(), y.end(), static_cast<std::uint8_t>(40 + i % 150));
        co::CuadroNv12 c{i * S / 30, S / 30, y.data(), 64, uv.data(), 64, i % 30 == 0};
        EXPECT_TRUE(replay::editor::procesar_muestra(*e, c, *almacen, celda));
    }
    replay::editor::cerrar_codificador(*e);
    return almacen;
}

// A fake clock that looks at the replay's slot each time the replay thread sleeps its way to the
// next picture: the thread sleeps before each picture but the first, so it sees every picture
// but the last, without a second thread racing the replay.
class RelojQueMira : public nucleo::reloj::Falso {
public:
    explicit RelojQueMira(replay::Grabador& g) : g_(g) {}
    void dormir(std::chrono::milliseconds d) override {
        if (auto im = rp::imagen_actual(g_); im && (vistos.empty() || vistos.back() != im->numero)) {
            vistos.push_back(im->numero);
            grises.push_back(im->pixeles[0]);
        }
        Falso::dormir(d);
    }
    std::vector<std::uint64_t> vistos;
    std::vector<std::uint8_t> grises;

private:
    replay::Grabador& g_;
};

TEST(EmpezarRepeticion, decodifica_a_su_ritmo_desde_el_corte_y_vacia_el_hueco) {
    replay::Grabador g;
    g.directo_activo = true;
    g.pantalla_desde = 0;
    auto reloj = std::make_shared<RelojQueMira>(g);
    nucleo::reloj::instalar(reloj);
    struct Devolver {
        ~Devolver() { nucleo::reloj::instalar(nullptr); }
    } devolver;
    auto almacen = almacen_grabado(3);
    const auto antes = reloj->dormido();
    const auto r = rp::empezar(g, *almacen);
    EXPECT_FALSE(r) << *r;
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !g.repeticion_activa.load(); }, 30s));
    // 90 frames; those before 0.5 s (15) are decoded only to get there.
    EXPECT_EQ(g.numero_repeticion.load(), 75u);
    EXPECT_FALSE(rp::imagen_actual(g)) << "the slot is empty after the replay";
    // 74 frame gaps of 33.3 ms, each slept in whole milliseconds.
    const auto dormido = reloj->dormido() - antes;
    EXPECT_GE(dormido, 2466ms);
    EXPECT_LE(dormido, 2466ms + 74ms);
    ASSERT_EQ(reloj->vistos.size(), 74u);
    // Picture n is frame 14 + n: its own grey, from limited range to full.
    for (std::size_t i = 0; i < reloj->vistos.size(); ++i) {
        EXPECT_EQ(reloj->vistos[i], i + 1);
        const int gris = 40 + static_cast<int>(14 + reloj->vistos[i]) % 150;
        EXPECT_NEAR(reloj->grises[i], (298 * gris - 4640) >> 8, 3) << "picture " << reloj->vistos[i];
    }
}

TEST(EmpezarRepeticion, respuestas_sin_hilo) {
    nucleo::reloj::RelojFalso reloj;
    replay::Grabador g;
    g.directo_activo = true;
    auto vacio = replay::almacen::compartir(*replay::almacen::crear(std::nullopt, replay::almacen::kVentanaSinFin));
    EXPECT_EQ(rp::empezar(g, *vacio), "Todavía no hay nada grabado");
    auto almacen = almacen_grabado(3);
    // The screen went on the air 0.8 s before the newest frame.
    g.pantalla_desde = (89 * S / 30) - 8 * S / 10;
    EXPECT_EQ(rp::empezar(g, *almacen), "No hay nada que repetir: lo último no ha salido en el directo");
    EXPECT_FALSE(g.repeticion_activa.load());
    // A replay already running: nothing new, and that is no failure.
    g.pantalla_desde = 0;
    g.repeticion_activa = true;
    g.parar_repeticion = true;
    EXPECT_FALSE(rp::empezar(g, *almacen));
    EXPECT_TRUE(g.parar_repeticion.load()) << "nothing was started";
    EXPECT_EQ(g.numero_repeticion.load(), 0u);
}

TEST(EmpezarRepeticion, sin_directo_termina_en_seguida) {
    nucleo::reloj::RelojFalso reloj;
    replay::Grabador g;
    g.pantalla_desde = 0;
    auto almacen = almacen_grabado(2);
    EXPECT_FALSE(rp::empezar(g, *almacen));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !g.repeticion_activa.load(); }, 30s));
    EXPECT_EQ(g.numero_repeticion.load(), 0u);
    EXPECT_FALSE(rp::imagen_actual(g));
}

replay::ajustes::Elemento elemento(std::string tipo, bool on) {
    replay::ajustes::Elemento e;
    e.tipo = std::move(tipo);
    e.on = on;
    return e;
}

TEST(CapaRepeticion, imagen_y_etiqueta_solo_mientras_se_repite) {
    replay::ajustes::EscenaPropia s;
    auto el = elemento("repeticion", true);
    el.x = 0.5f, el.y = 0.1f, el.ancho = 0.4f, el.alto = 0.3f, el.recortar = true;
    s.elementos.push_back(el);
    es::ImagenesEscena imagenes;
    auto x = es::extras_traducidos();
    EXPECT_EQ(es::capas_de_escena(s, imagenes, x).size(), 1u) << "only the background without a replay";
    auto im = std::make_shared<replay::ImagenRepeticion>();
    im->pixeles.assign(8 * 4 * 4, 9);
    im->ancho = 8, im->alto = 4, im->numero = 41;
    x.repeticion = im;
    const auto capas = es::capas_de_escena(s, imagenes, x);
    ASSERT_EQ(capas.size(), 3u);
    const auto& i = std::get<es::Capa::Imagen>(capas[1].forma);
    EXPECT_EQ(i.nombre, "repeticion");
    EXPECT_EQ(i.pixeles, im->pixeles.data());
    EXPECT_EQ(i.version, 41u);
    EXPECT_EQ(i.ancho_px, 8u);
    EXPECT_EQ(i.alto_px, 4u);
    EXPECT_TRUE(i.cubrir);
    EXPECT_FALSE(i.alfa);
    EXPECT_EQ(i.rect, (es::Rectangulo{0.5f, 0.1f, 0.4f, 0.3f}));
    const auto& t = std::get<es::Capa::Texto>(capas[2].forma);
    EXPECT_EQ(t.texto, "Repetición");
    EXPECT_EQ(t.color, 0xFACC15u);
    EXPECT_EQ(t.alinear, 2);
    EXPECT_TRUE(t.negrita);
    EXPECT_FLOAT_EQ(t.tam, 0.02f);  // 0.05 × 0.3 is below the floor
    EXPECT_FLOAT_EQ(t.rect.x, 0.5f + 0.008f);
    EXPECT_FLOAT_EQ(t.rect.y, 0.1f + 0.006f);
    EXPECT_FLOAT_EQ(t.rect.ancho, 0.384f);
    EXPECT_FLOAT_EQ(t.rect.alto, 0.032f);
    // A tall element: the size follows its height and the box stops at it.
    s.elementos[0].alto = 1.0f;
    const auto altas = es::capas_de_escena(s, imagenes, x);
    const auto& alta = std::get<es::Capa::Texto>(altas[2].forma);
    EXPECT_FLOAT_EQ(alta.tam, 0.05f);
    EXPECT_FLOAT_EQ(alta.rect.alto, 0.08f);
    s.elementos[0].on = false;
    EXPECT_EQ(es::capas_de_escena(s, imagenes, x).size(), 1u);
}

di::Escena escena(std::string id, std::vector<replay::ajustes::Elemento> elementos) {
    di::Escena e;
    e.nombre = std::move(id);
    e.definicion.elementos = std::move(elementos);
    return e;
}

TEST(MuestraPantalla, solo_un_elemento_de_pantalla_encendido_cuenta) {
    di::Escenas set;
    set.propias.push_back(escena("apagada", {elemento("pantalla", false), elemento("texto", true)}));
    set.propias.push_back(escena("sin", {elemento("camara", true), elemento("imagen", true), elemento("repeticion", true)}));
    set.copias.push_back(escena("copia", {elemento("texto", true), elemento("pantalla", true)}));
    struct Caso {
        std::vector<std::string> nombres;
        bool sale;
    };
    const Caso casos[] = {
        {{}, false},
        {{"apagada"}, false},
        {{"apagada", "sin"}, false},
        {{"falta", "apagada"}, false},
        {{"copia"}, true},
        {{"falta", "apagada", "copia"}, true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(es::muestra_pantalla(c.nombres, set), c.sale) << testing::PrintToString(c.nombres);
}

TEST(LimpiarCacheCapas, queda_solo_lo_de_clave_igual) {
    std::map<es::ClaveCapa, std::unique_ptr<es::Lienzo>> cache;
    const es::ClaveCapa usada{"a", false, 1920, 1080};
    for (const auto& k : {usada, es::ClaveCapa{"a", false, 1920, 720}, es::ClaveCapa{"a", false, 1280, 1080},
                          es::ClaveCapa{"a", true, 1920, 1080}, es::ClaveCapa{"b", false, 1920, 1080}})
        cache.emplace(k, std::make_unique<es::Lienzo>(nullptr));
    auto* guardado = cache.at(usada).get();
    es::limpiar_cache_capas(cache, {usada, es::ClaveCapa{"nueva", false, 1, 1}});
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.begin()->first, usada);
    EXPECT_EQ(cache.begin()->second.get(), guardado) << "a kept canvas is the same one";
    es::limpiar_cache_capas(cache, {});
    EXPECT_TRUE(cache.empty());
}

TEST(CodecRepeticion, h264_mientras_el_directo_puede_repetir) {
    using C = replay::video::CodecRepeticion;
    struct Caso {
        bool reproducible, directo_en_almacen, completa, hay_directos, pausada, con_repeticion, en_h264;
        C sale;
    };
    const Caso casos[] = {
        {false, false, false, true, false, true, false, C::H264},
        {false, false, false, true, false, true, true, C::Igual},
        {false, false, false, true, false, false, true, C::Configurado},
        {false, false, false, false, false, true, true, C::Configurado},
        {false, false, false, true, true, true, true, C::Configurado},
        {false, false, false, false, false, false, false, C::Igual},
        {true, false, false, true, false, true, false, C::Igual},   // the codec decodes here
        {false, true, false, true, false, true, false, C::Igual},   // a live encoder feeds the store
        {false, false, true, true, false, true, false, C::Igual},   // a full recording is collected
    };
    for (const auto& c : casos)
        EXPECT_EQ(replay::video::decidir_codec_repeticion(c.reproducible, c.directo_en_almacen, c.completa,
                                                          c.hay_directos, c.pausada, c.con_repeticion, c.en_h264),
                  c.sale)
            << &c - casos;
}

}  // namespace
}  // namespace prueba_repeticion
