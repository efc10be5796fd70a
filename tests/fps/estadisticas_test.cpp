// The counters of one process: the warm-up minute, the live window, the frame classes and their
// buckets, the GPU busy share, and the menu batches of a game with a menu frame-rate limit.
#include "fps/estadisticas.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace prueba_estadisticas {

using fps::Estadisticas;

// A process past its warm-up minute, with nothing counted yet.
Estadisticas calentado() {
    Estadisticas e;
    // Frames above two seconds are never counted, not even the one that ends the minute.
    for (int i = 0; i < 30; ++i) fps::agregar_frame(e, 2001.0, std::nullopt, false, false);
    EXPECT_EQ(e.frames, 0u);
    e.ventana.clear();
    e.suma_ventana = 0;
    return e;
}

std::uint32_t cubeta(const Estadisticas& e, std::size_t i) { return e.histograma ? (*e.histograma)[i] : 0; }

TEST(Estadisticas, el_primer_minuto_llena_la_ventana_pero_no_cuenta) {
    Estadisticas e;
    // 59 s of 10 ms frames.
    for (int i = 0; i < 5900; ++i) fps::agregar_frame(e, 10.0, 5.0, true, true);
    EXPECT_EQ(e.frames, 0u);
    EXPECT_EQ(e.generados, 0u);
    EXPECT_FALSE(e.histograma);
    EXPECT_EQ(e.ventana.size(), 100u);
    EXPECT_TRUE(e.ultimo_frame);
    ASSERT_TRUE(fps::fps_ventana(e));
    EXPECT_NEAR(*fps::fps_ventana(e), 100.0, 1e-9);
    // The frame that reaches the minute is the first one counted.
    for (int i = 0; i < 100; ++i) fps::agregar_frame(e, 10.0, std::nullopt, false, false);
    EXPECT_EQ(e.frames, 1u);
}

TEST(Estadisticas, la_ventana_guarda_el_ultimo_segundo_sin_pasarse) {
    struct Caso {
        const char* que;
        std::vector<double> frames;
        std::vector<double> ventana;
    };
    const Caso casos[] = {
        {"1000 ms stays out", {16, 16, 1000}, {16, 16}},
        {"999 ms pushes every older frame out", {16, 16, 16, 999}, {999}},
        {"zero and negative stay out", {16, 0, -3}, {16}},
        {"a second of frames and one more drops the oldest", std::vector<double>(64, 16.0), std::vector<double>(62, 16.0)},
        {"a single frame above the second is kept alone", {500, 999}, {999}},
    };
    for (const auto& c : casos) {
        Estadisticas e;
        for (double m : c.frames) fps::agregar_frame(e, m, std::nullopt, false, false);
        EXPECT_EQ(std::vector<double>(e.ventana.begin(), e.ventana.end()), c.ventana) << c.que;
        EXPECT_DOUBLE_EQ(e.suma_ventana, std::accumulate(c.ventana.begin(), c.ventana.end(), 0.0)) << c.que;
        EXPECT_LE(e.suma_ventana, c.ventana.size() > 1 ? fps::kVentanaMs : 1e9) << c.que;
    }
}

TEST(Estadisticas, cada_clase_de_frame_cuenta_donde_debe) {
    struct Caso {
        double ms;
        std::uint64_t frames, largos, tirones;
        double suma;
        std::optional<std::size_t> cubeta;
    };
    const Caso casos[] = {
        {16.0, 1, 0, 0, 16.0, 320},
        {0.5, 1, 0, 0, 0.5, 10},
        {0.05, 0, 0, 0, 0.0, std::nullopt},  // below the shortest counted frame
        {50.0, 1, 0, 0, 50.0, 1000},         // a stutter is above 50 ms
        {50.5, 1, 0, 1, 50.5, 1010},
        {250.0, 1, 0, 1, 250.0, 4999},       // normal, its bucket clamped
        {300.0, 1, 1, 1, 0.0, 4999},         // long: counted, sum untouched
        {2000.0, 1, 1, 1, 0.0, 4999},
        {2500.0, 0, 0, 0, 0.0, std::nullopt},  // ignored
    };
    for (const auto& c : casos) {
        auto e = calentado();
        const double total = e.total_ms;
        fps::agregar_frame(e, c.ms, 10.0, true, true);
        EXPECT_DOUBLE_EQ(e.total_ms, total + c.ms) << c.ms;
        EXPECT_EQ(e.frames, c.frames) << c.ms;
        EXPECT_EQ(e.largos, c.largos) << c.ms;
        EXPECT_EQ(e.tirones, c.tirones) << c.ms;
        EXPECT_DOUBLE_EQ(e.ms, c.suma) << c.ms;
        if (c.cubeta) EXPECT_EQ(cubeta(e, *c.cubeta), 1u) << c.ms;
        const bool normal = c.frames == 1 && c.largos == 0;
        // Generated, live and GPU figures follow normal frames only.
        EXPECT_EQ(e.generados, normal ? 1u : 0u) << c.ms;
        EXPECT_EQ(e.en_directo, normal ? 1u : 0u) << c.ms;
        EXPECT_DOUBLE_EQ(e.gpu_frames, normal ? c.ms : 0.0) << c.ms;
    }
}

TEST(Estadisticas, la_gpu_ocupada_no_pasa_del_frame) {
    auto e = calentado();
    fps::agregar_frame(e, 16.0, 20.0, false, false);
    fps::agregar_frame(e, 16.0, 4.0, false, false);
    fps::agregar_frame(e, 16.0, std::nullopt, false, false);
    fps::agregar_frame(e, 16.0, -1.0, false, false);
    EXPECT_DOUBLE_EQ(e.gpu_ocupada, 20.0);
    EXPECT_DOUBLE_EQ(e.gpu_frames, 32.0);
    EXPECT_EQ(e.frames, 4u);
}

TEST(Estadisticas, un_numero_no_finito_no_estropea_el_proceso) {
    Estadisticas e;
    fps::agregar_frame(e, std::nan(""), std::nullopt, false, false);
    fps::agregar_frame(e, std::numeric_limits<double>::infinity(), std::nullopt, false, false);
    EXPECT_EQ(e.total_ms, 0.0);
    for (int i = 0; i < 30; ++i) fps::agregar_frame(e, 2001.0, std::nullopt, false, false);
    fps::agregar_frame(e, 10.0, std::nullopt, false, false);
    EXPECT_EQ(e.frames, 1u);
}

TEST(Estadisticas, lotes_de_menu) {
    const double limite = 1000.0 / 60.0;
    struct Caso {
        const char* que;
        double ms;
        bool cuenta;
    };
    const Caso casos[] = {
        {"a second near the menu limit is dropped", 16.7, false},
        {"a mean more than 3 % off is counted", 17.5, true},
        {"far from the limit is counted", 8.0, true},
    };
    for (const auto& c : casos) {
        auto e = calentado();
        e.limites_menu = {6.944, limite};  // 144 then 60 frames per second
        int n = 0;
        do {  // until the first batch of a second is judged
            fps::agregar_frame(e, c.ms, std::nullopt, true, false);
            ++n;
        } while (!e.pendientes.empty() && n < 1000);
        EXPECT_TRUE(e.pendientes.empty()) << c.que;
        EXPECT_EQ(e.frames, c.cuenta ? static_cast<std::uint64_t>(n) : 0u) << c.que;
        // A dropped batch takes its generated frames with it.
        EXPECT_EQ(e.generados, c.cuenta ? static_cast<std::uint64_t>(n) : 0u) << c.que;
    }
}

TEST(Estadisticas, un_lote_de_menu_admite_uno_de_cada_diez_fuera) {
    // 50 frames per second: a batch of 50 frames of whole milliseconds is exactly one second.
    auto es_menu = [](int pares_fuera) {
        auto e = calentado();
        e.limites_menu = {20.0};
        std::vector<double> lote;
        for (int i = 0; i < pares_fuera; ++i) lote.insert(lote.end(), {14.0, 26.0});  // 30 % off, mean kept
        while (lote.size() < 50) lote.push_back(20.0);
        for (double m : lote) fps::agregar_frame(e, m, std::nullopt, false, false);
        EXPECT_TRUE(e.pendientes.empty());
        return e.frames == 0;
    };
    EXPECT_TRUE(es_menu(0));
    EXPECT_TRUE(es_menu(2));   // 46 of 50 within the per-frame tolerance
    EXPECT_FALSE(es_menu(3));  // 44 of 50
}

TEST(Estadisticas, cifras_del_histograma) {
    auto e = calentado();
    for (int i = 0; i < 98; ++i) fps::agregar_frame(e, 10.0, std::nullopt, false, false);
    fps::agregar_frame(e, 40.0, std::nullopt, false, false);
    fps::agregar_frame(e, 400.0, std::nullopt, false, false);
    ASSERT_TRUE(fps::fps_medio(e));
    EXPECT_NEAR(*fps::fps_medio(e), 1000.0 * 99 / (980.0 + 40.0), 1e-9);
    EXPECT_NEAR(*fps::percentil_ms(e, 0.5), 10.025, 1e-9);
    EXPECT_NEAR(*fps::percentil_ms(e, 0.99), 40.025, 1e-9);
    EXPECT_NEAR(*fps::percentil_ms(e, 1.0), 249.975, 1e-9);
    EXPECT_FALSE(fps::fps_medio(Estadisticas{}));
    EXPECT_FALSE(fps::percentil_ms(Estadisticas{}, 0.5));
}

}  // namespace prueba_estadisticas
