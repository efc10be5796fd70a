// The audio thread's ticks: what each block covers, how sources are mixed, faded and measured,
// the TV's PCM queue, and the runs that fail.
#include <gtest/gtest.h>

#include "nucleo/reloj.hpp"
#include "replay/almacen.hpp"
#include "replay/audio_mezcla.hpp"
#include "replay/estado.hpp"

namespace prueba_mezcla {

namespace au = replay::audio;
namespace al = replay::almacen;

constexpr std::int64_t ms(std::int64_t n) { return n * 10'000; }

struct Llamada {
    std::uint8_t pista;
    std::int64_t tiempo;
    std::vector<std::int16_t> pcm;
};

class PistaGrabada final : public au::PistaAac {
public:
    PistaGrabada(std::vector<Llamada>& llamadas, int fallar_tras) : llamadas_(llamadas), fallar_tras_(fallar_tras) {}
    nucleo::Resultado<void> codificar(std::span<const std::int16_t> pcm, std::int64_t tiempo, al::AlmacenCompartido&,
                                      std::uint8_t pista) override {
        if (fallar_tras_ >= 0 && n_++ >= fallar_tras_) return nucleo::fallo("el codificador se cayó");
        llamadas_.push_back({pista, tiempo, {pcm.begin(), pcm.end()}});
        return nucleo::hecho();
    }
    std::optional<std::vector<std::uint8_t>> descripcion() override { return std::vector<std::uint8_t>{7}; }

private:
    std::vector<Llamada>& llamadas_;
    int fallar_tras_;
    int n_ = 0;
};

// Encoders by creation number: -2 refuses to be made, -1 never fails, n fails at its (n+1)th block.
class FabricaGuionada final : public au::FabricaAac {
public:
    explicit FabricaGuionada(std::function<int(int)> guion = [](int) { return -1; }) : guion_(std::move(guion)) {}
    nucleo::Resultado<std::unique_ptr<au::PistaAac>> crear() override {
        const int g = guion_(++creados);
        if (g == -2) return nucleo::fallo("sin codificador");
        return std::unique_ptr<au::PistaAac>(std::make_unique<PistaGrabada>(llamadas, g));
    }
    std::vector<Llamada> llamadas;
    int creados = 0;

private:
    std::function<int(int)> guion_;
};

struct Mesa {
    replay::Grabador g;
    std::shared_ptr<au::BufferFuente> juego = std::make_shared<au::BufferFuente>();
    std::shared_ptr<au::BufferFuente> micro = std::make_shared<au::BufferFuente>();
    std::shared_ptr<FabricaGuionada> fabrica = std::make_shared<FabricaGuionada>();
    au::ArranqueAudio a;

    explicit Mesa(bool dos_pistas = false, bool baja_latencia = false) {
        a.pistas = dos_pistas ? std::vector<au::Pista>{{{au::FuenteAudio::Juego, juego}}, {{au::FuenteAudio::Micro, micro}}}
                              : std::vector<au::Pista>{{{au::FuenteAudio::Juego, juego}, {au::FuenteAudio::Micro, micro}}};
        a.parar = std::make_shared<std::atomic<bool>>(false);
        a.almacen = al::compartir(*al::crear(std::nullopt, 30 * 10'000'000LL));
        a.info_codecs = std::make_shared<au::InfoCodecs>();
        a.error_audio = std::make_shared<nucleo::Cerrojo<std::optional<std::string>>>();
        if (baja_latencia) {
            a.cola = std::make_shared<au::ColaPcm>();
            a.retraso = 1'000'000;
        }
        a.grabador = &g;
        a.aac = fabrica;
    }
    au::Mezclador mezclador(std::int64_t ahora) {
        std::vector<std::unique_ptr<au::PistaAac>> c;
        for (std::size_t i = 0; i < a.pistas.size(); ++i) c.push_back(std::move(*fabrica->crear()));
        return au::Mezclador(a, std::move(c), ahora);
    }
    void sonar(au::BufferFuente& b, std::uint32_t pid, std::int64_t tiempo, std::size_t cuadros, float valor) {
        std::vector<float> v(cuadros * 2, valor);
        auto gd = b.bloquear();
        au::anadir_muestras(*gd, pid, tiempo, v);
    }
};

TEST(MezclaAudio, sin_sonido_se_codifican_bloques_de_silencio_seguidos) {
    Mesa m;
    auto mz = m.mezclador(ms(300));  // 250 ms behind: from frame 2,400
    ASSERT_TRUE(mz.tic(ms(320)));
    ASSERT_TRUE(mz.tic(ms(320)));  // nothing new
    ASSERT_TRUE(mz.tic(ms(330)));
    ASSERT_EQ(m.fabrica->llamadas.size(), 2u);
    EXPECT_EQ(m.fabrica->llamadas[0].tiempo, ms(50));
    EXPECT_EQ(m.fabrica->llamadas[0].pcm.size(), 2u * 960);
    EXPECT_EQ(m.fabrica->llamadas[1].tiempo, ms(70));
    EXPECT_EQ(m.fabrica->llamadas[1].pcm.size(), 2u * 480);
    for (const auto& l : m.fabrica->llamadas) {
        EXPECT_EQ(l.pista, 1);
        for (auto s : l.pcm) ASSERT_EQ(s, 0);
    }
    EXPECT_EQ(m.g.niveles_audio[0].load(), 0u);
}

TEST(MezclaAudio, una_fuente_tardia_se_mezcla_en_su_tiempo_y_lo_que_llega_tras_el_retraso_se_pierde) {
    Mesa m;
    auto mz = m.mezclador(ms(250));  // from frame 0
    // Before the tick: 10 ms of game at 5 ms; the microphone adds to the same track.
    m.sonar(*m.juego, 7, ms(5), 720, 0.25f);
    m.sonar(*m.micro, 0, ms(10), 240, 0.25f);
    ASSERT_TRUE(mz.tic(ms(270)));  // frames 0..960
    ASSERT_EQ(m.fabrica->llamadas.size(), 1u);
    const auto& pcm = m.fabrica->llamadas[0].pcm;
    EXPECT_EQ(pcm[2 * 239], 0);
    EXPECT_EQ(pcm[2 * 240], 8191);
    EXPECT_EQ(pcm[2 * 480], 16383) << "both sources at once";
    EXPECT_EQ(pcm[2 * 719 + 1], 16383);
    EXPECT_EQ(pcm[2 * 720], 8191);
    EXPECT_EQ(pcm[2 * 959], 8191);

    // Sound for 15..25 ms arrives after the block up to 20 ms was written: its first 5 ms are lost.
    m.sonar(*m.juego, 7, ms(15), 480, 0.5f);
    ASSERT_TRUE(mz.tic(ms(280)));
    const auto& otro = m.fabrica->llamadas[1].pcm;
    ASSERT_EQ(otro.size(), 2u * 480);
    EXPECT_EQ(otro[0], 16383);
    EXPECT_EQ(otro[2 * 239], 16383);
    EXPECT_EQ(otro[2 * 240], 0);
    // Emptied lines are gone.
    EXPECT_TRUE(m.juego->bloquear()->empty());
    EXPECT_TRUE(m.micro->bloquear()->empty());
}

TEST(MezclaAudio, lo_que_queda_tras_el_bloque_espera_al_siguiente) {
    Mesa m;
    auto mz = m.mezclador(ms(250));
    m.sonar(*m.juego, 7, ms(15), 960, 0.25f);  // 15..35 ms
    ASSERT_TRUE(mz.tic(ms(270)));
    {
        auto g = m.juego->bloquear();
        ASSERT_EQ(g->size(), 1u);
        EXPECT_EQ((*g)[0].inicio, 960);
        EXPECT_EQ((*g)[0].fin(), 1680);
    }
    ASSERT_TRUE(mz.tic(ms(300)));
    const auto& pcm = m.fabrica->llamadas[1].pcm;
    EXPECT_EQ(pcm[0], 8191);
    EXPECT_EQ(pcm[2 * 719], 8191);
    EXPECT_EQ(pcm[2 * 720], 0);
}

TEST(MezclaAudio, tras_un_parón_de_mas_de_diez_segundos_solo_salen_los_ultimos_diez) {
    Mesa m;
    auto mz = m.mezclador(ms(250));
    ASSERT_TRUE(mz.tic(ms(250 + 15'000)));
    ASSERT_EQ(m.fabrica->llamadas.size(), 1u);
    EXPECT_EQ(m.fabrica->llamadas[0].pcm.size(), 2u * 480'000);
    EXPECT_EQ(m.fabrica->llamadas[0].tiempo, ms(5'000));
    EXPECT_EQ(mz.escrito(), 720'000);
}

TEST(MezclaAudio, subir_el_volumen_de_100_a_200_tarda_960_cuadros_y_satura_en_16_bits) {
    Mesa m;
    auto mz = m.mezclador(ms(250));
    m.sonar(*m.juego, 7, 0, 2400, 0.25f);
    m.sonar(*m.micro, 0, 0, 2400, 0.75f);
    m.g.volumenes_audio[0] = 200;
    m.g.volumenes_audio[2] = 0;
    ASSERT_TRUE(mz.tic(ms(300)));
    const auto& pcm = m.fabrica->llamadas[0].pcm;
    ASSERT_EQ(pcm.size(), 2u * 2400);
    // The microphone fades out over 960 frames while the game fades in: at frame 0 both are
    // nearly at their old gains.
    EXPECT_NEAR(pcm[0], (0.25 * (1 + 1.0 / 960) + 0.75 * (1 - 1.0 / 960)) * 32767, 1.0);
    EXPECT_NEAR(pcm[2 * 479], (0.25 * 1.5 + 0.75 * 0.5) * 32767, 2.0);
    EXPECT_EQ(pcm[2 * 959], 16383) << "game at gain 2, microphone at 0";
    EXPECT_EQ(pcm[2 * 2399], 16383);
    EXPECT_EQ(m.g.niveles_audio[0].load(), 5'000u);
    EXPECT_EQ(m.g.niveles_audio[2].load(), 7'492u);

    // The microphone back at full volume beside the game at gain 2: 0.5 + 0.75 clamps at full scale.
    m.g.volumenes_audio[2] = 100;
    m.sonar(*m.juego, 7, ms(50), 2400, 0.25f);
    m.sonar(*m.micro, 0, ms(50), 2400, 0.75f);
    ASSERT_TRUE(mz.tic(ms(350)));
    EXPECT_EQ(m.fabrica->llamadas[1].pcm[2 * 2399], 32767);
    m.sonar(*m.juego, 7, ms(100), 480, -1.0f);
    ASSERT_TRUE(mz.tic(ms(360)));
    EXPECT_EQ(m.fabrica->llamadas[2].pcm[0], -32767) << "clamped to -1 before scaling";
}

TEST(MezclaAudio, un_pico_a_toda_escala_guarda_diez_mil) {
    Mesa m;
    auto mz = m.mezclador(ms(250));
    m.sonar(*m.juego, 7, 0, 480, -1.0f);
    ASSERT_TRUE(mz.tic(ms(260)));
    EXPECT_EQ(m.g.niveles_audio[0].load(), 10'000u);
    EXPECT_EQ(m.g.niveles_audio[2].load(), 0u);
    // The page reads and resets; a later silent block leaves it at 0.
    m.g.niveles_audio[0].exchange(0);
    ASSERT_TRUE(mz.tic(ms(270)));
    EXPECT_EQ(m.g.niveles_audio[0].load(), 0u);
}

TEST(MezclaAudio, la_cola_pcm_se_llena_solo_de_la_primera_pista_y_guarda_400_bloques) {
    Mesa m(/*dos_pistas=*/true, /*baja_latencia=*/true);
    auto mz = m.mezclador(ms(100));
    std::int64_t t = ms(100);
    for (int i = 0; i < 450; ++i) {
        t += ms(2);
        m.sonar(*m.micro, 0, t - ms(100), 96, 0.5f);  // only track 1 sounds
        ASSERT_TRUE(mz.tic(t));
    }
    auto cola = m.a.cola->bloquear();
    ASSERT_EQ(cola->size(), au::kMaxBloquesPcm);
    std::int64_t esperado = cola->front().inicio;
    for (const auto& b : *cola) {
        ASSERT_EQ(b.inicio, esperado);
        esperado += static_cast<std::int64_t>(b.muestras.size() / 2);
        for (auto s : b.muestras) ASSERT_EQ(s, 0);
    }
    EXPECT_EQ(esperado, mz.escrito());
}

TEST(MezclaAudio, baja_latencia_sigue_los_datos_de_las_fuentes_sin_esperar_el_retraso) {
    struct Caso {
        const char* que;
        std::int64_t fin_datos;  // frames; 0 without data
        std::int64_t escrito;
    };
    const Caso casos[] = {
        {"without data: the delay", 0, 19'200},
        {"data up to frame 23,000: 48 frames short of it", 23'000, 22'952},
        {"data beyond now: now", 30'000, 24'000},
        {"data behind the delay: the delay", 10'000, 19'200},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Mesa m(false, true);
        auto mz = m.mezclador(ms(100));
        if (c.fin_datos) m.sonar(*m.juego, 7, 0, static_cast<std::size_t>(c.fin_datos), 0.1f);
        ASSERT_TRUE(mz.tic(ms(500)));
        EXPECT_EQ(mz.escrito(), c.escrito);
    }
}

TEST(HiloAudio, cinco_fallos_rapidos_seguidos_acaban_el_hilo_con_el_error_a_la_vista) {
    nucleo::reloj::RelojFalso reloj;
    Mesa m;
    m.fabrica = std::make_shared<FabricaGuionada>([](int) { return -2; });
    m.a.aac = m.fabrica;
    au::hilo_audio(m.a);  // returns by itself
    EXPECT_EQ(m.fabrica->creados, 5);
    EXPECT_EQ(**m.a.error_audio->bloquear(), "No se pudo grabar el sonido (sin codificador)");
}

TEST(HiloAudio, una_vuelta_de_diez_segundos_o_mas_pone_la_cuenta_a_cero) {
    nucleo::reloj::RelojFalso reloj;
    Mesa m(true);
    // The fifth run works for 12 s of 20 ms ticks before its first encoder fails; every other
    // run fails at once. Without the reset the thread would end after the fifth.
    m.fabrica = std::make_shared<FabricaGuionada>([](int n) { return n == 5 ? 600 : n == 6 ? -1 : -2; });
    m.a.aac = m.fabrica;
    au::hilo_audio(m.a);
    // Runs 1-4 fail creating their first encoder (one creation each), run 5 makes two and fails
    // after 12 s, runs 6-10 fail at once again.
    EXPECT_EQ(m.fabrica->creados, 4 + 2 + 5);
    EXPECT_EQ(m.fabrica->llamadas.size(), 600u + 600u) << "600 ticks of both tracks";
    auto info = m.a.info_codecs->bloquear();
    ASSERT_EQ(info->size(), 2u);
    EXPECT_EQ((*info)[0], std::vector<std::uint8_t>{7});
}

}  // namespace prueba_mezcla
