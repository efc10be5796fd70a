// Where captured blocks land on a source's lines, the microphone's mute fade, and the walk over
// the processes that own sound sessions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>

#include "replay/audio_fuentes.hpp"

namespace prueba_fuentes {

namespace au = replay::audio;

// 100 ns units from milliseconds; one millisecond is 48 frames.
constexpr std::int64_t ms(std::int64_t n) { return n * 10'000; }

// A block whose frame i holds (i + 1) in both channels, so what was cut shows in its first value.
std::vector<float> rampa(std::size_t cuadros) {
    std::vector<float> v(cuadros * 2);
    for (std::size_t i = 0; i < cuadros; ++i) v[2 * i] = v[2 * i + 1] = static_cast<float>(i + 1);
    return v;
}

au::LineaSonido linea_de(std::int64_t inicio, std::size_t cuadros) {
    au::LineaSonido l;
    l.inicio = inicio;
    l.muestras.assign(cuadros * 2, -1.0f);  // the line's own sound, told apart from silence and the block
    return l;
}

TEST(FuentesAudio, colocar_un_bloque_respecto_al_final_de_la_linea) {
    struct Caso {
        const char* que;
        std::int64_t bloque_ms;      // start of the block
        std::size_t bloque_cuadros;
        std::int64_t inicio;         // expected line start
        std::int64_t fin;            // expected line end
        std::int64_t silencio;       // frames of silence put before the block
        float primer_valor;          // first kept value of the block; 0 when dropped whole
    };
    // The line holds 100 ms (4,800 frames) from frame 0.
    const Caso casos[] = {
        {"15 ms after the end: 720 frames of silence", 115, 480, 0, 4800 + 720 + 480, 720, 1},
        {"5 ms after the end: continues the line", 105, 480, 0, 4800 + 480, 0, 1},
        {"exactly 10 ms after: still continuing", 110, 480, 0, 4800 + 480, 0, 1},
        {"15 ms before the end: continues the line", 85, 480, 0, 4800 + 480, 0, 1},
        {"30 ms before the end: its first 1,440 frames cut", 70, 2000, 0, 4800 + 560, 0, 1441},
        {"wholly before that point: dropped", 50, 960, 0, 4800, 0, 0},
        {"more than 10 s after the end: restarts the line", 100 + 10'001, 480, 484'848, 484'848 + 480, 0, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto l = linea_de(0, 4800);
        const auto b = rampa(c.bloque_cuadros);
        au::anadir_a_linea(l, ms(c.bloque_ms), b);
        EXPECT_EQ(l.inicio, c.inicio);
        EXPECT_EQ(l.fin(), c.fin);
        const bool reinicio = c.inicio != 0;
        const std::size_t propio = reinicio ? 0 : 4800 * 2;
        for (std::int64_t i = 0; i < c.silencio * 2; ++i) ASSERT_EQ(l.muestras[propio + static_cast<std::size_t>(i)], 0.0f);
        const std::size_t donde = propio + static_cast<std::size_t>(c.silencio * 2);
        if (c.primer_valor == 0) {
            EXPECT_EQ(l.muestras.size(), propio);
        } else {
            ASSERT_GT(l.muestras.size(), donde);
            EXPECT_EQ(l.muestras[donde], c.primer_valor);
            EXPECT_EQ(l.muestras.back(), static_cast<float>(c.bloque_cuadros));
        }
        if (!reinicio) EXPECT_EQ(l.muestras[0], -1.0f) << "the line's own sound stays";
    }
}

// A stream read every 10 ms in blocks of 480 frames, scripted by the true start of each block and
// the error in the latency the server reports for it (positive: it says the block is older than it
// is). Where the clock places each block, against the truth.
TEST(FuentesAudio, un_flujo_sigue_su_cuenta_y_solo_se_mueve_si_el_servidor_se_queda_de_un_lado) {
    struct Caso {
        const char* que;
        std::function<std::int64_t(int)> verdad_ms;  // true start of block i
        std::function<std::int64_t(int)> error_ms;   // error of its reported latency
        int firme_desde;  // from this block on, every block lands within 20 ms of its truth
        bool continuo;    // every block right where the one before ended
    };
    const auto seguido = [](int i) { return std::int64_t{i} * 10; };
    const Caso casos[] = {
        {"the server's jitter: the stream keeps its own count", seguido,
         [](int i) { return std::int64_t{i % 3 == 0 ? 8 : i % 3 == 1 ? -8 : 0}; }, 0, true},
        {"a burst read late now and then is not a move", seguido,
         [](int i) { return std::int64_t{i % 30 == 29 ? -60 : 0}; }, 0, true},
        // What a freshly connected monitor stream reported with the window shown: the first reads
        // said 240 ms more than the truth, down to it within 0.6 s. Kept on the first estimate, the
        // whole stream's sound went out 240 ms before its picture.
        {"a start whose latency was over-reported moves to the truth", seguido,
         [](int i) { return i < 60 ? 240 - std::int64_t{i} * 4 : std::int64_t{0}; }, 110, false},
        {"a start placed late moves back", seguido, [](int i) { return i < 20 ? std::int64_t{-100} : std::int64_t{0}; }, 75,
         false},
        {"the player lost 150 ms: the sound after it keeps its time",
         [](int i) { return std::int64_t{i} * 10 + (i >= 100 ? 150 : 0); }, [](int) { return std::int64_t{0}; }, 155, false},
        {"more than a second off starts the stream again there",
         [](int i) { return std::int64_t{i} * 10 + (i >= 100 ? 3'000 : 0); }, [](int) { return std::int64_t{0}; }, 0, false},
    };
    const std::int64_t inicio = ms(5'000);  // the capture's start on the clock
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        au::RelojBloques reloj;
        std::optional<std::int64_t> anterior;
        for (int i = 0; i < 400; ++i) {
            const std::int64_t verdad = ms(c.verdad_ms(i));
            const std::int64_t leido = inicio + verdad + ms(10);
            const std::int64_t t = reloj.tiempo(480, ms(10 + c.error_ms(i)), leido, inicio);
            if (i >= c.firme_desde) ASSERT_LE(std::llabs(t - verdad), ms(20)) << "block " << i << " at " << t / 10'000 << " ms";
            if (c.continuo && anterior) ASSERT_EQ(t, *anterior + ms(10)) << "block " << i;
            anterior = t;
        }
    }
    // A server that gives no timing: the read's moment places the block.
    au::RelojBloques sin_tiempos;
    EXPECT_EQ(sin_tiempos.tiempo(480, std::nullopt, inicio + ms(70), inicio), ms(70));
    EXPECT_EQ(sin_tiempos.tiempo(480, std::nullopt, inicio + ms(75), inicio), ms(80));
}

TEST(FuentesAudio, una_linea_vacia_empieza_en_el_bloque_y_guarda_como_mucho_diez_segundos) {
    au::LineaSonido l;
    au::anadir_a_linea(l, ms(2'000), rampa(480));
    EXPECT_EQ(l.inicio, 96'000);
    EXPECT_EQ(l.fin(), 96'480);

    // 10 s of sound and then one more second: the oldest second goes and the start follows it.
    au::LineaSonido larga;
    const auto diez = rampa(480'000);
    au::anadir_a_linea(larga, 0, diez);
    EXPECT_EQ(larga.muestras.size(), au::kMaxFlotantesLinea);
    au::anadir_a_linea(larga, ms(10'000), rampa(48'000));
    EXPECT_EQ(larga.muestras.size(), au::kMaxFlotantesLinea);
    EXPECT_EQ(larga.inicio, 48'000);
    EXPECT_EQ(larga.fin(), 528'000);
    EXPECT_EQ(larga.muestras.front(), 48'001.0f);
    EXPECT_EQ(larga.muestras.back(), 48'000.0f);
}

TEST(FuentesAudio, un_segundo_proceso_tiene_su_propia_linea) {
    std::vector<au::LineaSonido> lineas;
    au::anadir_muestras(lineas, 10, 0, rampa(480));
    au::anadir_muestras(lineas, 20, ms(500), rampa(240));
    au::anadir_muestras(lineas, 10, ms(10), rampa(480));
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_EQ(lineas[0].pid, 10u);
    EXPECT_EQ(lineas[0].inicio, 0);
    EXPECT_EQ(lineas[0].fin(), 960);
    EXPECT_EQ(lineas[1].pid, 20u);
    EXPECT_EQ(lineas[1].inicio, 24'000);
    EXPECT_EQ(lineas[1].fin(), 24'240);
}

TEST(FuentesAudio, el_silencio_del_micro_funde_en_480_cuadros_y_vuelve_igual) {
    au::FundidoMicro f;
    std::vector<float> uno(2 * 960, 1.0f);
    auto b = uno;
    f.aplicar(b, false);
    EXPECT_EQ(b, uno) << "unmuted at full gain: untouched";

    f.aplicar(b, true);
    EXPECT_NEAR(b[0], 479.0f / 480, 1e-5);
    EXPECT_NEAR(b[2 * 239], 240.0f / 480, 1e-5);
    EXPECT_NEAR(b[2 * 479], 0.0f, 1e-5);
    for (std::size_t i = 2 * 481; i < b.size(); ++i) ASSERT_EQ(b[i], 0.0f);

    // The gain carries over: an unmute over two blocks of 240 frames reaches 1 at frame 480.
    std::vector<float> c(2 * 240, 1.0f), d(2 * 240, 1.0f);
    f.aplicar(c, false);
    EXPECT_NEAR(c[0], 1.0f / 480, 1e-5);
    EXPECT_NEAR(c.back(), 240.0f / 480, 1e-5);
    f.aplicar(d, false);
    EXPECT_NEAR(d[0], 241.0f / 480, 1e-5);
    EXPECT_FLOAT_EQ(d.back(), 1.0f);
    EXPECT_FLOAT_EQ(f.ganancia, 1.0f);
}

TEST(FuentesAudio, el_arbol_de_un_proceso_son_el_y_sus_descendientes) {
    const std::unordered_map<std::uint32_t, std::uint32_t> padres = {
        {1, 0}, {50, 1}, {51, 50}, {52, 51}, {60, 1}, {61, 61} /* its own parent */};
    EXPECT_EQ(au::arbol_de(50, padres), (std::unordered_set<std::uint32_t>{50, 51, 52}));
    EXPECT_EQ(au::arbol_de(61, padres), (std::unordered_set<std::uint32_t>{61}));
    EXPECT_EQ(au::arbol_de(99, padres), (std::unordered_set<std::uint32_t>{99}));
}

TEST(FuentesAudio, las_sesiones_fuera_del_arbol_de_las_raices_salen_con_sus_antepasados) {
    // 100 is the game, 200 Discord; 1 is an ancestor of both.
    const std::unordered_map<std::uint32_t, std::uint32_t> padres = {
        {1, 0}, {100, 1}, {101, 100}, {102, 101}, {200, 1}, {300, 1}, {301, 300}, {400, 401}, {401, 400}};
    au::ProcesosDeSesiones p({100, 1, 102, 301, 200, 400, 999}, {100, 200}, {1}, padres);
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> vistos;
    while (auto s = p.siguiente()) vistos.emplace_back(s->pid, s->ancestros);
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> esperados = {
        {301, {300, 1}},   // a stranger's child
        {400, {401}},      // a parent loop stops at the repeat
        {999, {}},         // unknown to the map: no ancestors
    };
    EXPECT_EQ(vistos, esperados);
    EXPECT_FALSE(p.siguiente());
}

}  // namespace prueba_fuentes
