/*
 * Checks the path a captured picture takes to the encoder: scaled and converted to NV12 in a ring
 * of surfaces kept per size, then encoded into the sample store. Pictures built in memory stand
 * for the capture, and the planes that come out are compared with known colours or with another
 * conversion. The helpers that spread the work, a crew for bands and a stage for queued jobs, are
 * tested by themselves, with a gate in place of timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <cstdlib>

#include <fmt/format.h>

#include "replay/superficies.hpp"

namespace {

namespace rv = replay::video;
namespace al = replay::almacen;
namespace co = replay::codificador;

// The fuente member points into px, so it is valid only while this object lives, and a copy of the
// object would still point at the first one's pixels.
struct Bgra {
    std::vector<std::uint8_t> px;
    rv::FuenteBgra fuente;
    Bgra(std::uint32_t w, std::uint32_t h, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint32_t formato = 87)
        : px(std::size_t{w} * h * 4) {
        for (std::size_t i = 0; i < px.size(); i += 4) {
            px[i] = b;
            px[i + 1] = g;
            px[i + 2] = r;
            px[i + 3] = 255;
        }
        fuente = {px.data(), static_cast<int>(w * 4), w, h, formato};
    }
};

TEST(Superficies, colores_llanos_a_nv12_al_tamano_del_codificador) {
    struct Caso {
        const char* nombre;
        std::uint8_t b, g, r;
        int y, u, v;
    };
    // Limited-range BT.601, as the encoders expect by default.
    const Caso casos[] = {
        {"negro", 0, 0, 0, 16, 128, 128},
        {"blanco", 255, 255, 255, 235, 128, 128},
        {"rojo", 0, 0, 255, 81, 90, 240},
        {"azul", 255, 0, 0, 41, 240, 110},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        rv::Pool pool;
        Bgra f(64, 48, c.b, c.g, c.r);
        auto cuadro = rv::copia_escalada(pool, f.fuente, 32, 24);
        ASSERT_TRUE(cuadro.ok()) << cuadro.mensaje();
        // First pixel, end of the first row and the very last pixel (32 * 23 + 31 = 767), so a
        // plane filled only in part shows.
        for (int i : {0, 31, 32 * 23 + 31}) EXPECT_NEAR(cuadro->y[i], c.y, 2) << i;
        EXPECT_NEAR(cuadro->uv[0], c.u, 2);
        EXPECT_NEAR(cuadro->uv[1], c.v, 2);
        // Chroma has half the rows, with U and V interleaved: row 11 is the last of 12 and byte 30
        // is the U of its last pair.
        EXPECT_NEAR(cuadro->uv[32 * 11 + 30], c.u, 2);
    }
}

// A picture with something different on every row and column, so a band converted from the
// wrong rows, or written to the wrong place, shows.
struct Degradado {
    std::vector<std::uint8_t> px;
    rv::FuenteBgra fuente;
    Degradado(std::uint32_t w, std::uint32_t h) : px(std::size_t{w} * h * 4) {
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                auto* p = px.data() + (std::size_t{y} * w + x) * 4;
                // The cast wraps at 256: at x = 40, y = 0 the value 280 is stored as 24.
                p[0] = std::uint8_t(x * 7 + y);
                p[1] = std::uint8_t(y * 3);
                p[2] = std::uint8_t(x ^ y);
                p[3] = 255;
            }
        fuente = {px.data(), static_cast<int>(w * 4), w, h, 87};
    }
};

TEST(Superficies, en_bandas_a_la_vez_sale_la_misma_imagen_que_de_una_vez) {
    // The last case has 726 rows, which do not divide evenly by four, so its bands cannot all be
    // the same height.
    const struct {
        std::uint32_t ancho, alto;
        int bandas;
    } casos[] = {{1280, 720, 4}, {1920, 1080, 3}, {1280, 720, 2}, {1344, 726, 4}};
    for (const auto& c : casos) {
        SCOPED_TRACE(fmt::format("{}x{} en {}", c.ancho, c.alto, c.bandas));
        Degradado f(c.ancho, c.alto);
        // Separate pools keep the reference picture out of the ring the banded conversions write
        // to, while varias lives through the three rounds.
        rv::Pool una, varias;
        const auto entera = rv::copia_escalada(una, f.fuente, c.ancho, c.alto, 1);
        ASSERT_TRUE(entera.ok()) << entera.mensaje();
        // Several pictures in a row: the crew is reused, every band run once each time.
        for (int vez = 0; vez < 3; ++vez) {
            const auto partida = rv::copia_escalada(varias, f.fuente, c.ancho, c.alto, c.bandas);
            ASSERT_TRUE(partida.ok()) << partida.mensaje();
            std::size_t distintos_y = 0, distintos_uv = 0;
            // Differences are counted, not asserted one by one, so a misplaced band gives one
            // failure and not thousands.
            for (std::size_t i = 0; i < std::size_t{c.ancho} * c.alto; ++i) distintos_y += entera->y[i] != partida->y[i];
            for (std::size_t i = 0; i < std::size_t{c.ancho} * c.alto / 2; ++i)
                distintos_uv += entera->uv[i] != partida->uv[i];
            EXPECT_EQ(distintos_y, 0u);
            EXPECT_EQ(distintos_uv, 0u);
        }
    }
}

TEST(Superficies, la_cuadrilla_corre_cada_banda_una_vez_por_ronda) {
    rv::Cuadrilla cuadrilla(3);
    std::vector<std::atomic<int>> veces(7);
    for (int ronda = 1; ronda <= 50; ++ronda) {
        // Seven bands for three workers, so they cannot be handed out one per worker. The counts
        // are read right after the call, which therefore must not return before the last band is
        // done.
        cuadrilla.repartir(7, [&](int k) { veces[std::size_t(k)].fetch_add(1); });
        for (std::size_t k = 0; k < veces.size(); ++k) ASSERT_EQ(veces[k].load(), ronda) << k;
    }
    // No workers at all: the caller runs every band itself.
    rv::Cuadrilla sola(0);
    // A plain int is enough here because no other thread runs a band.
    int hechas = 0;
    sola.repartir(5, [&](int) { ++hechas; });
    EXPECT_EQ(hechas, 5);
}

// A gate a job waits on until the test opens it: the stage's order and room are seen without
// timing anything.
struct Puerta {
    std::mutex m;
    std::condition_variable cv;
    bool abierta = false;
    // The gate stays open, so a job that reaches it after this call goes straight through.
    void abrir() {
        std::lock_guard l(m);
        abierta = true;
        cv.notify_all();
    }
    void pasar() {
        std::unique_lock l(m);
        // The predicate covers both a spurious wakeup and a gate opened before the wait began.
        cv.wait(l, [&] { return abierta; });
    }
};

TEST(Etapa, corre_los_trabajos_en_orden_y_no_toma_mas_de_los_que_caben) {
    rv::Etapa etapa(2);
    Puerta puerta;
    std::vector<int> orden;  // written by the stage only, read once it is free
    // This job holds the stage at the gate, so the checks below see one job running and, later,
    // one queued behind it.
    etapa.entregar([&]() -> nucleo::Resultado<void> {
        puerta.pasar();
        orden.push_back(1);
        return nucleo::hecho();
    });
    EXPECT_FALSE(etapa.libre());
    // One of the two places is still free, so a zero wait succeeds.
    ASSERT_TRUE(etapa.esperar_hueco(std::chrono::microseconds(0)));
    etapa.entregar([&]() -> nucleo::Resultado<void> {
        orden.push_back(2);
        return nucleo::hecho();
    });
    // Two wait or run: a third is turned away until one is done.
    EXPECT_FALSE(etapa.esperar_hueco(std::chrono::microseconds(0)));
    EXPECT_EQ(etapa.hechos(), 0u);
    puerta.abrir();
    // The vector orden has no lock of its own; waiting here is what makes reading it below valid.
    etapa.esperar();
    EXPECT_TRUE(etapa.libre());
    EXPECT_EQ(etapa.hechos(), 2u);
    EXPECT_EQ(orden, (std::vector<int>{1, 2}));
    EXPECT_TRUE(etapa.esperar_hueco(std::chrono::microseconds(0)));
    EXPECT_FALSE(etapa.fallo());
}

TEST(Etapa, guarda_el_primer_fallo_y_un_trabajo_que_lanza_no_la_deja_colgada) {
    rv::Etapa etapa(3);
    int despues = 0;
    // A failure, an exception and a good job in a row: the first message must not be replaced by
    // the second, and the third job must still run.
    etapa.entregar([]() -> nucleo::Resultado<void> { return nucleo::fallo("primero"); });
    etapa.entregar([]() -> nucleo::Resultado<void> { throw std::runtime_error("lanzado"); });
    etapa.entregar([&]() -> nucleo::Resultado<void> {
        ++despues;
        return nucleo::hecho();
    });
    // The failure is read once every job handed over is done, and only once.
    EXPECT_EQ(etapa.fallo().value_or(""), "primero");
    // Reading this plain int relies on fallo() having waited for the stage.
    EXPECT_EQ(despues, 1);
    // Jobs that fail or throw count as done too; otherwise whoever waits on the count would hang.
    EXPECT_EQ(etapa.hechos(), 3u);
    EXPECT_FALSE(etapa.fallo());
    // With the earlier failure already read, the text of the exception is what gets reported.
    etapa.entregar([]() -> nucleo::Resultado<void> { throw std::runtime_error("lanzado"); });
    EXPECT_EQ(etapa.fallo().value_or(""), "lanzado");
}

TEST(Etapa, al_acabar_termina_lo_que_se_le_entrego) {
    std::atomic<int> hechos{0};
    {
        // Nothing calls esperar(): leaving the inner block destroys the stage, and the destructor
        // has to finish the queue before hechos is read.
        rv::Etapa etapa(4);
        for (int i = 0; i < 4; ++i)
            etapa.entregar([&]() -> nucleo::Resultado<void> {
                ++hechos;
                return nucleo::hecho();
            });
    }
    EXPECT_EQ(hechos.load(), 4);
}

TEST(Superficies, nueve_cuadros_seguidos_usan_las_ocho_superficies_y_vuelven_a_la_primera) {
    rv::Pool pool;
    Bgra f(64, 48, 10, 20, 30);
    std::vector<const std::uint8_t*> usadas;
    for (int i = 0; i < 9; ++i) usadas.push_back(rv::copia_escalada(pool, f.fuente, 32, 24)->y);
    // Compares all 28 pairs of the first eight surfaces; the ninth picture must then reuse the
    // first one. A picture is therefore overwritten after eight more of its size.
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j) EXPECT_NE(usadas[static_cast<std::size_t>(i)], usadas[static_cast<std::size_t>(j)]);
    EXPECT_EQ(usadas[8], usadas[0]);
    // Another size has a ring of its own.
    EXPECT_EQ(rv::copia_escalada(pool, f.fuente, 16, 12)->paso_y, 16);
    EXPECT_EQ(pool.size(), 2u);
}

TEST(Superficies, un_cambio_de_la_captura_rehace_la_entrada_de_cada_tamano) {
    struct Caso {
        const char* nombre;
        std::uint32_t w, h, formato;
    };
    // Each case changes a single property of the source against the 64x48 picture of format 87
    // converted first.
    const Caso casos[] = {{"otro formato", 64, 48, 24}, {"otro ancho", 80, 48, 87}, {"otro alto", 64, 60, 87}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        rv::Pool pool;
        Bgra negro(64, 48, 0, 0, 0);
        for (auto [w, h] : {std::pair{32u, 24u}, {16u, 12u}}) (void)rv::copia_escalada(pool, negro.fuente, w, h);
        const auto* antes = pool.at({32, 24}).get();
        Bgra blanco(c.w, c.h, 255, 255, 255, c.formato);
        auto cuadro = rv::copia_escalada(pool, blanco.fuente, 32, 24);
        ASSERT_TRUE(cuadro.ok());
        EXPECT_NE(pool.at({32, 24}).get(), antes);
        // The black picture had already used this size once, so a ring that was kept would now
        // stand at 2.
        EXPECT_EQ(pool.at({32, 24})->uso, 1u) << "the ring starts again";
        EXPECT_NEAR(cuadro->y[12 * 32 + 16], 235, 2);
        EXPECT_EQ(pool.at({16, 12})->fuente_formato, 87u) << "rebuilt only on its own next use";
    }
}

TEST(Superficies, otra_forma_queda_entre_bandas_negras) {
    rv::Pool pool;
    // Fitting 40 rows into 18 scales by 0.45, so 64 columns become about 28.8 and roughly 1.6
    // columns stay black on each side. Columns 0, 1 and 31 must be black and 3 and 28 white; those
    // right at the edge are left unchecked, as they depend on rounding.
    Bgra blanco(64, 40, 255, 255, 255);  // 16:10 into 16:9
    auto c = rv::copia_escalada(pool, blanco.fuente, 32, 18);
    ASSERT_TRUE(c.ok());
    for (int fila : {0, 9, 17}) {
        SCOPED_TRACE(fila);
        const std::uint8_t* y = c->y + fila * 32;
        EXPECT_EQ(y[0], 16);
        EXPECT_EQ(y[1], 16);
        EXPECT_NEAR(y[3], 235, 2);
        EXPECT_NEAR(y[28], 235, 2);
        EXPECT_EQ(y[31], 16);
    }
    EXPECT_EQ(c->uv[0], 128);
    // The same shape fills the frame.
    Bgra ancho(64, 36, 255, 255, 255);
    auto lleno = rv::copia_escalada(pool, ancho.fuente, 32, 18);
    ASSERT_TRUE(lleno.ok());
    EXPECT_NEAR(lleno->y[0], 235, 2);
    EXPECT_NEAR(lleno->y[17 * 32 + 31], 235, 2);
}

TEST(Superficies, el_lienzo_de_una_escena_fallida_es_negro_y_tambien_gira) {
    rv::Pool lienzos;
    auto a = rv::copia_de_lienzo(lienzos, 32, 24);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->y[0], 16);
    EXPECT_EQ(a->uv[0], 128);
    // With the first call these make eight surfaces, so the next one is back at the start of the
    // ring.
    for (int i = 0; i < 7; ++i) EXPECT_NE(rv::copia_de_lienzo(lienzos, 32, 24)->y, a->y);
    EXPECT_EQ(rv::copia_de_lienzo(lienzos, 32, 24)->y, a->y);
}

TEST(Superficies, medidas_y_fuentes_no_validas_se_rechazan) {
    rv::Pool pool;
    Bgra f(64, 48, 0, 0, 0);
    // Zero, an odd width, an odd height and an oversized width. NV12 keeps one chroma pair per 2x2
    // block, so odd sizes do not fit it.
    for (auto [w, h] : {std::pair{0u, 24u}, {31u, 24u}, {32u, 23u}, {40000u, 24u}}) {
        EXPECT_FALSE(rv::copia_escalada(pool, f.fuente, w, h).ok()) << w << "x" << h;
        EXPECT_FALSE(rv::copia_de_lienzo(pool, w, h).ok()) << w << "x" << h;
    }
    rv::FuenteBgra corta = f.fuente;
    // A row of 64 pixels takes 256 bytes, so a stride of 10 cannot hold one.
    corta.paso = 10;
    EXPECT_FALSE(rv::copia_escalada(pool, corta, 32, 24).ok());
    rv::FuenteBgra sin_datos = f.fuente;
    sin_datos.datos = nullptr;
    EXPECT_FALSE(rv::copia_escalada(pool, sin_datos, 32, 24).ok());
}

TEST(Superficies, vaciar_el_codificador_saca_lo_que_retenia) {
    co::AjustesCodificador a;
    a.ancho = 64;
    a.alto = 48;
    a.fps = 30;
    a.bitrate = 1'000'000;
    a.baja_latencia = false;  // x264 looks ahead and holds frames back
    auto e = co::crear(a);
    ASSERT_TRUE(e.ok()) << e.mensaje();
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    rv::Pool pool;
    for (int i = 0; i < 20; ++i) {
        Bgra f(128, 96, static_cast<std::uint8_t>(i * 10), 50, 90);
        auto c = rv::copia_escalada(pool, f.fuente, 64, 48);
        ASSERT_TRUE(c.ok());
        // Times are in units of 100 ns. Multiplying before dividing keeps rounding from piling up:
        // picture 1 is at 333333 and picture 3 at exactly 1000000.
        c->tiempo = i * 10'000'000 / 30;
        ASSERT_TRUE(replay::editor::procesar_muestra(*e, *c, *almacen, celda).ok());
    }
    // The lock lasts only for this statement, so it is not held when vaciar_codificador is handed
    // the same store.
    const auto antes = almacen->cerrojo.bloquear()->muestras.size();
    EXPECT_LT(antes, 20u);
    EXPECT_GT(e->en_vuelo, 0u);
    ASSERT_TRUE(replay::editor::vaciar_codificador(*e, *almacen, celda).ok());
    // Twenty pictures went in, so after draining all twenty must be stored and none left in
    // flight.
    EXPECT_EQ(almacen->cerrojo.bloquear()->muestras.size(), 20u);
    EXPECT_EQ(e->en_vuelo, 0u);
    replay::editor::cerrar_codificador(*e);
}

}  // namespace
