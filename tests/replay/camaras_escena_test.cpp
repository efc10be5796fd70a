// Webcams in scenes: the capture format's choice, frames converted to BGRA, the failures' words,
// and a camera opened, shared, retried and released through the platform's device interface.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/camaras.hpp"
#include "plataforma/prueba/camaras_falsas.hpp"
#include "replay/camaras_escena.hpp"
#include "replay/escena_video.hpp"
#include "replay/previa.hpp"

namespace prueba_camaras_escena {
namespace {

using namespace std::chrono_literals;
using namespace replay::escena;
using plataforma::CausaCamara;
using plataforma::CuadroCamara;
using plataforma::FormatoCamara;
using plataforma::kMjpg;
using plataforma::kYuyv;

FormatoCamara yuyv(std::uint32_t w, std::uint32_t h, std::uint32_t fps) { return {kYuyv, w, h, fps, 1}; }

TEST(FormatoCamara, puntos_de_cada_formato) {
    struct Caso {
        FormatoCamara f;
        int puntos;
    };
    const Caso casos[] = {
        {yuyv(1920, 1080, 30), -1152},
        {yuyv(1280, 720, 30), 0},
        {yuyv(640, 480, 30), -614},
        {yuyv(1280, 720, 15), -5000},
        {yuyv(1280, 720, 60), -200},
        {{kMjpg, 1280, 720, 30, 1}, -300},
        {{kYuyv, 1280, 720, 0, 0}, 0},  // no rate given counts as 30
    };
    for (const auto& c : casos) EXPECT_EQ(puntuar_formato(c.f), c.puntos) << c.f.ancho << "x" << c.f.alto << "@" << c.f.fps_num;
    EXPECT_LT(puntuar_formato(yuyv(3840, 2160, 30)), -10'000);
}

// A device reports any 32-bit size: its score stays finite and ordered, and what the reader
// cannot convert is never chosen.
TEST(FormatoCamara, un_tamano_desmesurado_ni_desborda_ni_se_elige) {
    const std::uint32_t m = 0xFFFF'FFFF;
    EXPECT_EQ(puntuar_formato(yuyv(m, m, 30)), -1'000'000'000);
    EXPECT_LT(puntuar_formato(yuyv(m, 1, 30)), -4'000'000);
    EXPECT_LT(puntuar_formato(yuyv(8192, 8192, 30)), puntuar_formato(yuyv(1920, 1080, 30)));
    EXPECT_EQ(elegir_formato({yuyv(m, m, 30), yuyv(640, 480, 30)}), 1u);
    EXPECT_EQ(elegir_formato({yuyv(8193, 480, 30), yuyv(640, 8193, 30), yuyv(8192, 8192, 30)}), 2u);
    EXPECT_FALSE(elegir_formato({yuyv(m, m, 30), {kMjpg, 9000, 9000, 30, 1}}));
}

TEST(FormatoCamara, gana_el_primero_con_mas_puntos_entre_los_que_se_leen) {
    EXPECT_EQ(elegir_formato({yuyv(1920, 1080, 30), yuyv(1280, 720, 30), yuyv(640, 480, 30)}), 1u);
    EXPECT_EQ(elegir_formato({yuyv(1280, 720, 15), yuyv(640, 480, 30)}), 1u);
    EXPECT_EQ(elegir_formato({yuyv(640, 480, 30), yuyv(640, 480, 30)}), 0u);
    // A layout this reader cannot convert is never chosen, however well it scores.
    const FormatoCamara nv12{plataforma::cuatro_letras('N', 'V', '1', '2'), 1280, 720, 30, 1};
    EXPECT_EQ(elegir_formato({nv12, yuyv(640, 480, 30)}), 1u);
    EXPECT_FALSE(elegir_formato({nv12}));
    EXPECT_FALSE(elegir_formato({}));
}

// Two pixels per four bytes: Y0 U Y1 V.
std::vector<std::uint8_t> yuyv_de(std::uint32_t w, std::uint32_t h, std::uint8_t y, std::uint8_t u, std::uint8_t v,
                                  std::uint32_t paso) {
    std::vector<std::uint8_t> b(std::size_t(paso) * h, 0);
    for (std::uint32_t f = 0; f < h; ++f)
        for (std::uint32_t x = 0; x < w; x += 2) {
            auto* p = b.data() + std::size_t(f) * paso + x * 2;
            p[0] = y, p[1] = u, p[2] = y, p[3] = v;
        }
    return b;
}

TEST(ConvertirCuadro, yuyv_da_los_colores_de_referencia_y_respeta_el_paso) {
    struct Caso {
        std::uint8_t y, u, v;
        int b, g, r;
    };
    // Limited-range BT.601: white, black, red, blue.
    const Caso casos[] = {{235, 128, 128, 255, 255, 255}, {16, 128, 128, 0, 0, 0}, {81, 90, 240, 0, 0, 255},
                          {41, 240, 110, 255, 0, 0}};
    for (const auto& c : casos) {
        const auto datos = yuyv_de(4, 2, c.y, c.u, c.v, 12);  // 4 bytes of padding a row
        std::vector<std::uint8_t> bgra;
        ASSERT_TRUE(convertir_cuadro({datos.data(), datos.size(), kYuyv, 4, 2, 12}, bgra));
        ASSERT_EQ(bgra.size(), 4u * 2 * 4);
        for (std::size_t i = 0; i < bgra.size(); i += 4) {
            EXPECT_NEAR(bgra[i], c.b, 2) << int(c.y);
            EXPECT_NEAR(bgra[i + 1], c.g, 2) << int(c.y);
            EXPECT_NEAR(bgra[i + 2], c.r, 2) << int(c.y);
            EXPECT_EQ(bgra[i + 3], 255);
        }
    }
}

TEST(ConvertirCuadro, un_cuadro_corto_se_descarta_sin_leer_de_mas) {
    const auto datos = yuyv_de(4, 3, 235, 128, 128, 8);
    std::vector<std::uint8_t> bgra(7, 7);
    struct Caso {
        std::size_t bytes;
        std::uint32_t paso;
        bool vale;
    };
    const Caso casos[] = {
        {24, 8, true},   // whole
        {23, 8, false},  // one byte short of the last row
        {24, 6, false},  // a pitch shorter than a row
        {0, 8, false},
    };
    for (const auto& c : casos) {
        // Copied to exactly that size, so a read past it is caught by the address checker.
        std::vector<std::uint8_t> justo(datos.begin(), datos.begin() + static_cast<long>(c.bytes));
        const bool r = convertir_cuadro({justo.empty() ? datos.data() : justo.data(), c.bytes, kYuyv, 4, 3, c.paso}, bgra);
        EXPECT_EQ(r, c.vale) << c.bytes << " " << c.paso;
        if (!c.vale) EXPECT_EQ(bgra, std::vector<std::uint8_t>(7, 7));
        bgra.assign(7, 7);
    }
    // Any other layout is not read.
    EXPECT_FALSE(convertir_cuadro({datos.data(), datos.size(), plataforma::cuatro_letras('N', 'V', '1', '2'), 4, 3, 8}, bgra));
}

std::string jpeg_de_color(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
    auto j = jpeg_rgb(rgb, w, h, 95);
    EXPECT_TRUE(j) << j.mensaje();
    return *j;
}

TEST(ConvertirCuadro, mjpg_se_descomprime_a_bgra_y_lo_roto_se_descarta) {
    const auto j = jpeg_de_color(32, 16, 200, 40, 10);
    const auto* d = reinterpret_cast<const std::uint8_t*>(j.data());
    std::vector<std::uint8_t> bgra;
    ASSERT_TRUE(convertir_cuadro({d, j.size(), kMjpg, 32, 16, 0}, bgra));
    ASSERT_EQ(bgra.size(), 32u * 16 * 4);
    EXPECT_NEAR(bgra[0], 10, 4);
    EXPECT_NEAR(bgra[1], 40, 4);
    EXPECT_NEAR(bgra[2], 200, 4);
    EXPECT_EQ(bgra[3], 255);
    bgra.assign(3, 3);
    // A size other than the taken format's, a cut frame, or no JPEG at all.
    EXPECT_FALSE(convertir_cuadro({d, j.size(), kMjpg, 16, 16, 0}, bgra));
    EXPECT_FALSE(convertir_cuadro({d, j.size() / 3, kMjpg, 32, 16, 0}, bgra));
    const std::uint8_t basura[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(convertir_cuadro({basura, sizeof basura, kMjpg, 32, 16, 0}, bgra));
    EXPECT_EQ(bgra, std::vector<std::uint8_t>(3, 3));
}

// Frames made once by ffmpeg from a test pattern, with ffmpeg's BGRA pictures of them as references
// (tests/fixtures/camaras/hacer.sh says how).
std::vector<std::uint8_t> muestra(const char* nombre) {
    const auto t = apoyo::leer(std::filesystem::path(apoyo::carpeta_fixtures()) / "camaras" / nombre);
    return {t.begin(), t.end()};
}

TEST(ConvertirCuadro, los_cuadros_de_muestra_dan_las_imagenes_de_referencia) {
    constexpr std::uint32_t w = 64, h = 48;
    // YUYV: ffmpeg's direct converter shares each chroma pair between its two pixels as we do, but
    // works through lookup tables up to 3 levels off the exact BT.601 values (ours stay within 1).
    // MJPG: ffmpeg's and libjpeg's integer IDCTs and chroma interpolation round a level or two
    // apart. Real faults are far beyond 3: full range read as limited is 18 off, the BT.709 matrix
    // 39, swapped channels or chroma taken from the wrong pixels over 100.
    constexpr int kTolerancia = 3;
    struct Caso {
        const char* muestra;
        std::uint32_t codigo, paso;
        const char* referencia;
    };
    const Caso casos[] = {
        {"patron.yuyv", kYuyv, w * 2, "patron_yuyv.bgra"},
        {"patron.yuyv", kYuyv, w * 2 + 24, "patron_yuyv.bgra"},  // rows padded as some drivers do
        {"patron.mjpg", kMjpg, 0, "patron_mjpg.bgra"},
        // Many webcams leave the standard Huffman tables out of their MJPG frames.
        {"patron_sin_huffman.mjpg", kMjpg, 0, "patron_mjpg.bgra"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.muestra) + " paso " + std::to_string(c.paso));
        auto datos = muestra(c.muestra);
        if (c.codigo == kYuyv && c.paso != w * 2) {
            std::vector<std::uint8_t> relleno(std::size_t(c.paso) * h, 0xAB);
            for (std::uint32_t f = 0; f < h; ++f)
                std::copy_n(datos.begin() + long(f) * w * 2, w * 2, relleno.begin() + long(f) * c.paso);
            datos = std::move(relleno);
        }
        const auto referencia = muestra(c.referencia);
        ASSERT_EQ(referencia.size(), std::size_t(w) * h * 4);
        std::vector<std::uint8_t> bgra;
        ASSERT_TRUE(convertir_cuadro({datos.data(), datos.size(), c.codigo, w, h, c.paso}, bgra));
        ASSERT_EQ(bgra.size(), referencia.size());
        int peor = 0;
        std::size_t donde = 0;
        for (std::size_t i = 0; i < bgra.size(); ++i) {
            if (i % 4 == 3) {
                ASSERT_EQ(bgra[i], 255) << "pixel " << i / 4;
                continue;
            }
            const int d = std::abs(int(bgra[i]) - int(referencia[i]));
            if (d > peor) peor = d, donde = i;
        }
        EXPECT_LE(peor, kTolerancia) << "x " << donde / 4 % w << " y " << donde / 4 / w << " channel " << donde % 4 << ": "
                                     << int(bgra[donde]) << " against " << int(referencia[donde]);
    }
}

TEST(MensajeErrorCamara, ocupada_y_denegada) {
    EXPECT_EQ(mensaje_error_camara({CausaCamara::Ocupada, "Device or resource busy"}),
              "No se puede encender la cámara: puede que otro programa la esté usando (Device or resource busy)");
    EXPECT_EQ(mensaje_error_camara({CausaCamara::Denegada, "Permission denied"}),
              "El sistema no deja usar la cámara: tu usuario no tiene permiso para abrirla.");
}

// ---- the camera threads against fixture cameras ----

class CamaraEnEscena : public ::testing::Test {
protected:
    void SetUp() override { plataforma::fijar_camaras(falsas); }
    // The camera threads belong to the test's context, which stops them when it ends.
    void TearDown() override { plataforma::fijar_camaras(nullptr); }
    std::shared_ptr<plataforma::prueba::GuionCamara> camara(const std::string& enlace) {
        auto g = std::make_shared<plataforma::prueba::GuionCamara>();
        g->formatos = {yuyv(3840, 2160, 30), yuyv(4, 2, 30)};
        g->cuadros = {yuyv_de(4, 2, 235, 128, 128, 8)};
        g->paso = 8;
        g->intervalo = 10ms;
        falsas->lista.push_back({enlace, "Cámara " + enlace});
        falsas->guiones[enlace] = g;
        return g;
    }
    template <class F>
    static bool esperar(F f, std::chrono::milliseconds limite) {
        const auto fin = std::chrono::steady_clock::now() + limite;
        while (!f()) {
            if (std::chrono::steady_clock::now() > fin) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    std::optional<std::string> error_de(const std::string& id) {
        for (const auto& [n, e] : errores_camaras(*lista))
            if (n == id) return e;
        return std::nullopt;
    }
    std::shared_ptr<plataforma::prueba::CamarasFalsas> falsas = std::make_shared<plataforma::prueba::CamarasFalsas>();
    std::shared_ptr<replay::escena::ListaCamaras> lista = replay::escena::crear_lista_camaras();
};

TEST_F(CamaraEnEscena, da_sus_cuadros_y_se_cierra_cuando_nadie_la_pide) {
    auto g = camara("/dev/video-fija-1");
    std::shared_ptr<const FotoCamara> foto;
    ASSERT_TRUE(esperar([&] { return (foto = pedir_camara(*lista, "/dev/video-fija-1")) && foto->numero >= 2; }, 5s));
    // The best-scored format was taken, and the frames come in its size, white.
    {
        std::lock_guard l(g->m);
        ASSERT_TRUE(g->elegido);
        EXPECT_EQ(*g->elegido, yuyv(4, 2, 30));
    }
    EXPECT_EQ(foto->ancho, 4u);
    EXPECT_EQ(foto->alto, 2u);
    EXPECT_NEAR(foto->pixeles[0], 255, 2);
    EXPECT_EQ(g->aperturas.load(), 1);
    EXPECT_FALSE(error_de("/dev/video-fija-1"));
    ASSERT_TRUE(esperar([&] { return g->abiertas.load() == 0; }, 5s));
}

TEST_F(CamaraEnEscena, los_cuadros_cortos_no_llegan_a_la_escena) {
    auto g = camara("/dev/video-fija-2");
    {
        std::lock_guard l(g->m);
        g->formatos = {yuyv(4, 2, 30)};
        g->cuadros = {std::vector<std::uint8_t>(9, 0), yuyv_de(4, 2, 16, 128, 128, 8)};
    }
    std::shared_ptr<const FotoCamara> foto;
    ASSERT_TRUE(esperar([&] { return (foto = pedir_camara(*lista, "/dev/video-fija-2")) && foto->numero >= 3; }, 5s));
    // Only the whole black frame ever made it: every published frame is black.
    EXPECT_EQ(foto->pixeles.size(), 4u * 2 * 4);
    EXPECT_EQ(foto->pixeles[0], 0);
    EXPECT_EQ(foto->pixeles[3], 255);
}

TEST_F(CamaraEnEscena, un_id_fuera_de_la_lista_no_se_abre_nunca) {
    for (const std::string id : {"/etc/passwd", "../../dev/video0", "/dev/video-no-listada"}) {
        ASSERT_FALSE(pedir_camara(*lista, id));
        ASSERT_TRUE(esperar([&] { pedir_camara(*lista, id); return error_de(id).has_value(); }, 5s)) << id;
        EXPECT_EQ(error_de(id)->rfind("No se puede encender la cámara: puede que otro programa la esté usando (", 0), 0u)
            << *error_de(id);
    }
    EXPECT_EQ(falsas->intentos.load(), 0);
}

TEST_F(CamaraEnEscena, desenchufada_mientras_captura_lo_dice_y_vuelve_a_probar) {
    auto g = camara("/dev/video-fija-3");
    ASSERT_TRUE(esperar([&] { return pedir_camara(*lista, "/dev/video-fija-3") != nullptr; }, 5s));
    {
        std::lock_guard l(g->m);
        g->fallo_lectura = plataforma::FalloCamara{CausaCamara::Desconectada, "No such device"};
    }
    ASSERT_TRUE(esperar([&] { pedir_camara(*lista, "/dev/video-fija-3"); return error_de("/dev/video-fija-3").has_value(); }, 5s));
    EXPECT_EQ(*error_de("/dev/video-fija-3"), "Se ha desconectado la cámara");
    // Plugged in again: the next attempt (within 4 s) clears the error.
    {
        std::lock_guard l(g->m);
        g->fallo_lectura.reset();
    }
    ASSERT_TRUE(esperar([&] { pedir_camara(*lista, "/dev/video-fija-3"); return !error_de("/dev/video-fija-3"); }, 8s));
    EXPECT_GE(g->aperturas.load(), 2);
}

// A camera's failure is kept with its template: read after a switch of language, it is said in the
// new one, the system's own words inside it as they came.
TEST_F(CamaraEnEscena, su_error_se_dice_en_el_idioma_de_cada_lectura) {
    nucleo::reloj::RelojFalso reloj;  // no retry while the languages are read
    const std::string antes = idioma::codigo_actual();
    const auto& cat = idioma::catalogo();
    const std::string ocupada = "No se puede encender la cámara: puede que otro programa la esté usando";
    const std::string denegada = "El sistema no deja usar la cámara: tu usuario no tiene permiso para abrirla.";
    struct Caso {
        std::string id;
        CausaCamara causa;
        std::string detalle;
    };
    const Caso casos[] = {{"/dev/video-ocupada", CausaCamara::Ocupada, "Device or resource busy"},
                          {"/dev/video-denegada", CausaCamara::Denegada, "Permission denied"}};
    for (const auto& c : casos) {
        camara(c.id)->fallo_apertura = plataforma::FalloCamara{c.causa, c.detalle};
        pedir_camara(*lista, c.id);
    }
    ASSERT_TRUE(esperar([&] { return error_de(casos[0].id) && error_de(casos[1].id); }, 5s));
    for (const char* codigo : {"en", "de", "ja"}) {
        idioma::poner_idioma(codigo);
        for (const auto& c : casos) pedir_camara(*lista, c.id);
        EXPECT_EQ(error_de(casos[0].id), idioma::rellenar(cat.traducir("{frase} ({detalle})", codigo),
                                                          {{"frase", cat.traducir(ocupada, codigo)}, {"detalle", casos[0].detalle}}))
            << codigo;
        EXPECT_EQ(error_de(casos[1].id), cat.traducir(denegada, codigo)) << codigo;
        EXPECT_NE(error_de(casos[1].id), cat.traducir(denegada, "es")) << codigo;
    }
    idioma::poner_idioma(antes);
    ASSERT_TRUE(reloj->aguardar_esperas(2, 10s));
    reloj->avanzar(6000ms);  // nobody asks any more: the threads end at their next look
    ASSERT_TRUE(esperar([&] { return reloj->esperando() == 0; }, 5s));
}

// Under the fake clock: the camera threads wait on it between attempts.
TEST_F(CamaraEnEscena, ocupada_o_denegada_lo_dice_y_reintenta_cada_cuatro_segundos) {
    nucleo::reloj::RelojFalso reloj;
    struct Caso {
        std::string id;
        CausaCamara causa;
        std::string texto;
    };
    const Caso casos[] = {
        {"/dev/video-ocupada", CausaCamara::Ocupada,
         "No se puede encender la cámara: puede que otro programa la esté usando (Device or resource busy)"},
        {"/dev/video-denegada", CausaCamara::Denegada,
         "El sistema no deja usar la cámara: tu usuario no tiene permiso para abrirla."},
    };
    for (const auto& c : casos) {
        auto g = camara(c.id);
        g->fallo_apertura = plataforma::FalloCamara{c.causa, c.causa == CausaCamara::Ocupada ? "Device or resource busy" : "Permission denied"};
        pedir_camara(*lista, c.id);
        ASSERT_TRUE(esperar([&] { return error_de(c.id).has_value(); }, 5s));
        EXPECT_EQ(*error_de(c.id), c.texto);
        EXPECT_EQ(g->aperturas.load(), 1);
        // 3.9 s on it is still waiting; at 4.2 s it has tried again.
        for (int i = 0; i < 14; ++i) {
            ASSERT_TRUE(reloj->aguardar_esperas_de(300ms, 1, 10s));
            if (i == 13) EXPECT_EQ(g->aperturas.load(), 1);
            reloj->avanzar(300ms);
            pedir_camara(*lista, c.id);
        }
        ASSERT_TRUE(esperar([&] { return g->aperturas.load() == 2; }, 5s));
        // Nobody asks any more: the thread ends at its next look.
        ASSERT_TRUE(reloj->aguardar_esperas_de(300ms, 1, 10s));
        reloj->avanzar(2000ms);
        ASSERT_TRUE(esperar([&] { return reloj->esperando() == 0; }, 5s));
        EXPECT_FALSE(error_de(c.id));  // not listed once it is no longer asked for
    }
}

TEST_F(CamaraEnEscena, dos_peticiones_seguidas_comparten_hilo_y_tras_1_5_s_hay_otro) {
    nucleo::reloj::RelojFalso reloj;
    auto g = camara("/dev/video-compartida");
    g->fallo_apertura = plataforma::FalloCamara{CausaCamara::Ocupada, "Device or resource busy"};
    pedir_camara(*lista, "/dev/video-compartida");
    ASSERT_TRUE(esperar([&] { return g->aperturas.load() == 1; }, 5s));
    ASSERT_TRUE(reloj->aguardar_esperas_de(300ms, 1, 10s));
    reloj->avanzar(1000ms);
    pedir_camara(*lista, "/dev/video-compartida");  // a second layer within 1.5 s: same entry, same thread
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(g->aperturas.load(), 1);
    ASSERT_TRUE(reloj->aguardar_esperas_de(300ms, 1, 10s));
    reloj->avanzar(1600ms);
    pedir_camara(*lista, "/dev/video-compartida");  // back after 1.5 s: a new entry and thread
    ASSERT_TRUE(esperar([&] { return g->aperturas.load() == 2; }, 5s));
    // The old thread saw its entry gone and ended: only the new one waits.
    ASSERT_TRUE(esperar([&] { return reloj->esperando() == 1; }, 5s));
    reloj->avanzar(2000ms);
    ASSERT_TRUE(esperar([&] { return reloj->esperando() == 0; }, 5s));
}

// An entry left unused stays in the list until an opening, of any camera, finds it more than 5
// whole seconds old: 5.9 s is still 5.
TEST_F(CamaraEnEscena, una_camara_sin_usar_se_suelta_en_la_siguiente_apertura_desde_los_6_s) {
    nucleo::reloj::RelojFalso reloj;
    const auto en_lista = [this](const std::string& id) {
        const auto l = camaras_en_lista(*lista);
        return std::any_of(l.begin(), l.end(), [&](const auto& e) { return e.first == id; });
    };
    struct Caso {
        std::chrono::milliseconds sin_usar;
        bool sigue;
    };
    const Caso casos[] = {{5900ms, true}, {6000ms, false}};
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sin_usar.count());
        const std::string vieja = "/dev/video-sin-usar-" + std::to_string(n);
        const std::string nueva = "/dev/video-nueva-" + std::to_string(n++);
        auto g = camara(vieja);
        auto otra = camara(nueva);
        pedir_camara(*lista, vieja);
        ASSERT_TRUE(esperar([&] { return g->abiertas.load() == 1; }, 10s));
        ASSERT_TRUE(reloj->aguardar_esperas_de(300ms, 1, 10s));  // its watchdog
        reloj->avanzar(c.sin_usar);
        // Nobody asked for it since: its capture closed the device and the thread ended, but only
        // an opening ever takes an entry out of the list.
        ASSERT_TRUE(esperar([&] { return g->abiertas.load() == 0 && reloj->esperando() == 0; }, 10s));
        EXPECT_TRUE(en_lista(vieja));
        pedir_camara(*lista, nueva);
        EXPECT_EQ(en_lista(vieja), c.sigue);
        EXPECT_TRUE(en_lista(nueva));
        if (c.sigue) {
            // A tenth of a second on, the next request (the new camera again) lets it go.
            reloj->avanzar(100ms);
            pedir_camara(*lista, nueva);
            EXPECT_FALSE(en_lista(vieja));
        }
        // The released camera was never opened again.
        EXPECT_EQ(g->aperturas.load(), 1);
        // The new camera is let go too before the next case.
        ASSERT_TRUE(esperar([&] { return otra->abiertas.load() == 1; }, 10s));
        ASSERT_TRUE(reloj->aguardar_esperas_de(300ms, 1, 10s));
        reloj->avanzar(2000ms);
        ASSERT_TRUE(esperar([&] { return otra->abiertas.load() == 0 && reloj->esperando() == 0; }, 10s));
    }
}

// The real V4L2 path, where this machine has a capture device.
TEST(CamaraV4l2, lee_un_cuadro_de_un_dispositivo_real) {
    auto c = plataforma::camaras_v4l2();
    auto lista = c->listar();
    ASSERT_TRUE(lista) << lista.mensaje();
    if (lista->empty() || !(*lista)[0].enlace) GTEST_SKIP() << "no /dev/video* capture device on this machine";
    auto abierta = c->abrir(*(*lista)[0].enlace);
    if (auto* f = std::get_if<plataforma::FalloCamara>(&abierta)) GTEST_SKIP() << "the device does not open: " << f->texto;
    auto& d = *std::get<0>(abierta);
    const auto formatos = d.formatos();
    const auto i = elegir_formato(formatos);
    if (!i) GTEST_SKIP() << "the device offers neither YUYV nor MJPG";
    auto empezado = d.empezar(formatos[*i]);
    ASSERT_TRUE(std::holds_alternative<FormatoCamara>(empezado)) << std::get<plataforma::FalloCamara>(empezado).texto;
    std::vector<std::uint8_t> bgra;
    bool leido = false;
    for (int n = 0; n < 20 && !leido; ++n) {
        const auto r = d.leer();
        ASSERT_NE(r.tipo, plataforma::LecturaCamara::Tipo::Fallo) << r.fallo.texto;
        if (r.tipo == plataforma::LecturaCamara::Tipo::Cuadro) leido = convertir_cuadro(r.cuadro, bgra);
    }
    EXPECT_TRUE(leido);
    d.cerrar();
    EXPECT_EQ(d.leer().tipo, plataforma::LecturaCamara::Tipo::Fallo);
}

}  // namespace
}  // namespace prueba_camaras_escena

namespace prueba_camaras_escena {
namespace {

TEST(CapaCamara, el_ultimo_cuadro_de_la_camara_se_dibuja_cubriendo_y_sin_alfa) {
    replay::ajustes::EscenaPropia s;
    replay::ajustes::Elemento c;
    c.tipo = "camara";
    c.camara = "/dev/video7";
    c.redonda = true;
    c.marco = "#00ff00";
    auto sin = c;
    sin.camara = "/dev/video8";  // asked for, no frame yet
    s.elementos = {c, sin};
    ExtrasEscena x;
    auto foto = std::make_shared<FotoCamara>();
    foto->pixeles.assign(2 * 2 * 4, 255);
    foto->numero = 9;
    foto->ancho = foto->alto = 2;
    x.camaras = {{"/dev/video7", foto}, {"/dev/video8", nullptr}};
    const auto capas = capas_de_escena(s, {}, x);
    ASSERT_EQ(capas.size(), 2u);  // the background, and one camera
    const auto& im = std::get<Capa::Imagen>(capas[1].forma);
    EXPECT_EQ(im.nombre, "/dev/video7");
    EXPECT_EQ(im.version, 9u);
    EXPECT_EQ(im.pixeles, foto->pixeles.data());
    EXPECT_EQ(im.bytes, 16u);
    EXPECT_TRUE(im.cubrir);
    EXPECT_FALSE(im.alfa);
    EXPECT_TRUE(im.redonda);
    EXPECT_EQ(im.marco, 0x00FF00u);
}

}  // namespace
}  // namespace prueba_camaras_escena
