// The microphone's clean-up: frames, the look-ahead voice gate and its hold, on a scripted
// suppressor that leaves the sound as it is and answers the voice probabilities it is given.
#include <gtest/gtest.h>

#include <cmath>

#include "replay/audio_limpieza.hpp"

namespace prueba_limpieza {

namespace au = replay::audio;

class SupresorGuionado final : public au::Supresor {
public:
    explicit SupresorGuionado(std::vector<float> probabilidades = {}) : prob_(std::move(probabilidades)) {}
    float procesar(std::span<float, au::kTramo> tramo) override {
        recibidos.emplace_back(tramo.begin(), tramo.end());
        return n_ < prob_.size() ? prob_[n_++] : 0.0f;
    }
    std::vector<std::vector<float>> recibidos;

private:
    std::vector<float> prob_;
    std::size_t n_ = 0;
};

// One 10 ms stereo block whose mono level (16-bit scale, RMS) is `nivel`: a square wave.
std::vector<float> tramo_de_nivel(float nivel) {
    std::vector<float> v(2 * au::kTramo);
    for (std::size_t i = 0; i < au::kTramo; ++i) v[2 * i] = v[2 * i + 1] = (i % 2 ? -nivel : nivel) / 32767.0f;
    return v;
}

struct Gate {
    SupresorGuionado* supresor;
    au::EstadoLimpieza e;
    std::vector<au::Pieza> salida;
    std::int64_t t = 0;
    explicit Gate(std::vector<float> prob = {}) {
        auto s = std::make_unique<SupresorGuionado>(std::move(prob));
        supresor = s.get();
        e = au::crear_limpieza(std::move(s));
    }
    // Feeds one frame of that level; the pieces it produced.
    std::vector<au::Pieza> tramo(float nivel) {
        salida.clear();
        au::limpiar_micro(e, t, tramo_de_nivel(nivel), salida);
        t += 100'000;
        return salida;
    }
};

float pico(const au::Pieza& p, std::size_t desde, std::size_t hasta) {
    float m = 0;
    for (std::size_t i = desde; i < hasta; ++i) m = std::max(m, std::fabs(p.muestras[2 * i]));
    return m * 32767.0f;
}

TEST(LimpiezaMicro, los_tres_primeros_tramos_no_dan_nada_y_luego_uno_por_tramo_con_el_tiempo_del_tramo_anterior) {
    Gate g;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(g.tramo(100).empty()) << i;
    auto p = g.tramo(100);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].tiempo, -100'000) << "the suppressor's output trails its input by one frame";
    ASSERT_EQ(p[0].muestras.size(), 2 * au::kTramo);
    for (std::size_t i = 0; i < au::kTramo; ++i) ASSERT_EQ(p[0].muestras[2 * i], p[0].muestras[2 * i + 1]);
    EXPECT_EQ(g.tramo(100).size(), 1u);

    // Half a frame at a time: a piece every second block.
    Gate h;
    std::size_t piezas = 0;
    for (int i = 0; i < 16; ++i) {
        std::vector<float> medio(au::kTramo, 0.1f);
        h.salida.clear();
        au::limpiar_micro(h.e, h.t, medio, h.salida);
        h.t += 50'000;
        piezas += h.salida.size();
    }
    EXPECT_EQ(piezas, 8u - 3u);
}

TEST(LimpiezaMicro, un_golpe_de_voz_abre_la_puerta_antes_de_oirse) {
    Gate g;
    // Steady background at level 10 until the gate has closed down towards a tenth.
    for (int i = 0; i < 60; ++i) g.tramo(10);
    auto quieto = g.tramo(10);
    ASSERT_EQ(quieto.size(), 1u);
    EXPECT_LT(pico(quieto[0], 0, au::kTramo), 10 * 0.2f) << "the gate is closed";

    // The loud frame enters the delay line: the piece out now is the background of 30 ms before,
    // ramping up to full gain.
    auto abre = g.tramo(100);
    ASSERT_EQ(abre.size(), 1u);
    EXPECT_LT(pico(abre[0], 0, 10), 10 * 0.2f);
    EXPECT_NEAR(pico(abre[0], 470, 480), 10, 0.5f);
    // Two more background frames at full gain, then the loud frame itself at full gain.
    EXPECT_NEAR(pico(g.tramo(10)[0], 0, au::kTramo), 10, 0.01f);
    EXPECT_NEAR(pico(g.tramo(10)[0], 0, au::kTramo), 10, 0.01f);
    auto voz = g.tramo(10);
    EXPECT_NEAR(pico(voz[0], 0, au::kTramo), 100, 0.01f);
}

TEST(LimpiezaMicro, tras_la_ultima_voz_la_puerta_sigue_abierta_24_tramos_y_luego_baja_un_15_por_ciento) {
    Gate g;
    for (int i = 0; i < 40; ++i) g.tramo(10);
    g.tramo(100);  // one voiced frame
    std::vector<float> picos;
    for (int i = 0; i < 40; ++i) picos.push_back(pico(g.tramo(10)[0], 0, au::kTramo));
    // Out: two background frames, the voiced frame, then background. The voiced frame leaves the
    // delay line with the third piece; 24 more pieces at full gain follow.
    EXPECT_NEAR(picos[2], 100, 0.01f);
    for (int i = 3; i < 3 + 24; ++i) EXPECT_NEAR(picos[static_cast<std::size_t>(i)], 10, 0.01f) << i;
    // Then the gain decays towards a tenth by 15 % of the distance left per frame; each piece
    // starts at the gain the previous one ended at.
    float antes = 1;
    for (std::size_t i = 27; i < 40; ++i) {
        EXPECT_NEAR(picos[i], 10 * antes, 0.01f) << i;
        antes += (0.1f - antes) * 0.15f;
    }
}

TEST(LimpiezaMicro, la_probabilidad_de_voz_cuenta_solo_por_encima_de_1_6_veces_el_suelo) {
    struct Caso {
        float prob;
        float nivel;
        bool abre;
    };
    const Caso casos[] = {
        {0.95f, 20, true},   // 2 × floor, a likely voice
        {0.90f, 20, false},  // not above 0.9
        {0.95f, 15, false},  // 1.5 × floor
        {0.00f, 31, true},   // above 3 × floor needs no probability
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.prob << " at " << c.nivel);
        std::vector<float> prob(41, 0.0f);
        prob[40] = c.prob;
        Gate g(prob);
        for (int i = 0; i < 40; ++i) g.tramo(10);
        const float antes = pico(g.tramo(c.nivel)[0], 479, 480);
        EXPECT_EQ(antes > 9.0f, c.abre) << antes;
    }
}

TEST(LimpiezaMicro, el_silencio_digital_no_entra_en_el_historial) {
    Gate g;
    for (int i = 0; i < 10; ++i) g.tramo(0);
    for (int i = 0; i < 10; ++i) g.tramo(0.4f);
    EXPECT_TRUE(g.e.niveles.empty());
    g.tramo(0.6f);
    EXPECT_EQ(g.e.niveles.size(), 1u);
}

TEST(LimpiezaMicro, un_bloque_que_llega_25_ms_tarde_vacia_lo_pendiente_con_ceros) {
    Gate g;
    std::vector<float> medio(au::kTramo, 0.5f);  // 240 frames
    au::limpiar_micro(g.e, 0, medio, g.salida);
    ASSERT_TRUE(g.supresor->recibidos.empty());
    au::limpiar_micro(g.e, 50'000 + 250'000, medio, g.salida);
    ASSERT_EQ(g.supresor->recibidos.size(), 1u);
    const auto& tramo = g.supresor->recibidos[0];
    EXPECT_FLOAT_EQ(tramo[239], 0.5f * 32767);
    for (std::size_t i = 240; i < au::kTramo; ++i) ASSERT_EQ(tramo[i], 0.0f) << i;
    EXPECT_EQ(g.e.inicio, 300'000);
    EXPECT_EQ(g.e.pendiente.size(), 240u);

    // 15 ms late is within the 20 ms: taken as continuing.
    Gate h;
    au::limpiar_micro(h.e, 0, medio, h.salida);
    au::limpiar_micro(h.e, 50'000 + 150'000, medio, h.salida);
    ASSERT_EQ(h.supresor->recibidos.size(), 1u);
    EXPECT_FLOAT_EQ(h.supresor->recibidos[0][479], 0.5f * 32767);
}

TEST(LimpiezaMicro, solo_el_canal_izquierdo_llega_a_la_mitad_y_la_salida_es_igual_en_ambos) {
    Gate g;
    std::vector<float> izq(2 * au::kTramo, 0.0f);
    for (std::size_t i = 0; i < au::kTramo; ++i) izq[2 * i] = 0.5f;
    for (int i = 0; i < 4; ++i) {
        g.salida.clear();
        au::limpiar_micro(g.e, i * 100'000, izq, g.salida);
    }
    EXPECT_FLOAT_EQ(g.supresor->recibidos[0][0], 0.25f * 32767);
    ASSERT_EQ(g.salida.size(), 1u);
    for (std::size_t i = 0; i < au::kTramo; ++i) ASSERT_EQ(g.salida[0].muestras[2 * i], g.salida[0].muestras[2 * i + 1]);
    EXPECT_NEAR(g.salida[0].muestras[0], 0.25f, 1e-4);
}

TEST(LimpiezaMicro, el_supresor_de_speex_limpia_tramos_de_480_y_responde_una_probabilidad) {
    auto s = au::supresor_speex();
    std::array<float, au::kTramo> tramo{};
    for (int n = 0; n < 50; ++n) {
        for (std::size_t i = 0; i < au::kTramo; ++i)
            tramo[i] = 8000.0f * std::sin(2 * 3.14159265f * 440.0f * static_cast<float>(n * au::kTramo + i) / 48000.0f);
        const float p = s->procesar(tramo);
        ASSERT_GE(p, 0.0f);
        ASSERT_LE(p, 1.0f);
    }
    float m = 0;
    for (float v : tramo) m = std::max(m, std::fabs(v));
    EXPECT_GT(m, 1000.0f) << "a steady tone is not wiped out";
}

}  // namespace prueba_limpieza
