// The audio thread's ticks: what each block covers, how sources are mixed, faded and measured,
// the TV's PCM queue, and the runs that fail.
#include <gtest/gtest.h>

#include "nucleo/reloj.hpp"
#include "replay/almacen.hpp"
#include "replay/audio_mezcla.hpp"
#include "salida_recogida.hpp"
#include "replay/directo_registro.hpp"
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
    // The stream's mix is told from the tracks by its track number 0.
    nucleo::Resultado<void> codificar_directo(std::span<const std::int16_t> pcm, std::int64_t tiempo,
                                              replay::Grabador&) override {
        if (fallar_tras_ >= 0 && n_++ >= fallar_tras_) return nucleo::fallo("el codificador se cayó");
        llamadas_.push_back({0, tiempo, {pcm.begin(), pcm.end()}});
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

// A loaded machine may take seconds to open the sound encoders: the first run still mixes from the
// capture's start, where the picture starts.
TEST(MezclaAudio, una_mezcla_que_empieza_tarde_toma_el_sonido_desde_el_principio) {
    Mesa m;
    std::vector<std::unique_ptr<au::PistaAac>> c;
    c.push_back(std::move(*m.fabrica->crear()));
    m.sonar(*m.juego, 7, ms(500), 4'800, 0.5f);
    m.sonar(*m.juego, 7, ms(600), 48'000 * 6, 0.0f);
    au::Mezclador mz(m.a, std::move(c), ms(6'000), 0);
    ASSERT_TRUE(mz.tic(ms(6'020)));
    ASSERT_FALSE(m.fabrica->llamadas.empty());
    EXPECT_EQ(m.fabrica->llamadas[0].tiempo, 0);
    std::vector<std::int16_t> todo;
    for (const auto& l : m.fabrica->llamadas) todo.insert(todo.end(), l.pcm.begin(), l.pcm.end());
    ASSERT_GT(todo.size(), 2u * 28'800);
    EXPECT_EQ(todo[2 * 23'999], 0);
    EXPECT_EQ(todo[2 * 24'000], 16383) << "the game's sound at 0.5 s";
    EXPECT_EQ(todo[2 * 28'799], 16383);
    EXPECT_EQ(todo[2 * 28'800], 0);
}

TEST(MezclaAudio, una_fuente_tardia_se_mezcla_en_su_tiempo_y_lo_que_llega_tras_el_retraso_se_pierde) {
    Mesa m;
    auto mz = m.mezclador(ms(250));  // from frame 0
    // Before the tick: 10 ms of game at 5 ms; the microphone adds to the same track.
    m.sonar(*m.juego, 7, ms(5), 720, 0.25f);
    m.sonar(*m.micro, 0, ms(10), 240, 0.25f);
    m.sonar(*m.micro, 0, ms(15), 48'000, 0.0f);  // and then a second of silence
    ASSERT_TRUE(mz.tic(ms(270)));  // frames 0..960
    ASSERT_EQ(m.fabrica->llamadas.size(), 1u);
    const auto& pcm = m.fabrica->llamadas[0].pcm;
    EXPECT_EQ(pcm[2 * 239], 0);
    EXPECT_EQ(pcm[2 * 240], 8191);
    EXPECT_EQ(pcm[2 * 480], 16383) << "both sources at once";
    EXPECT_EQ(pcm[2 * 719 + 1], 16383);
    EXPECT_EQ(pcm[2 * 720], 8191);
    EXPECT_EQ(pcm[2 * 959], 8191);

    // Sound for 15..25 ms arrives after the block up to 20 ms was written: its first 5 ms are lost,
    // the rest is mixed at its time, and the next block ends where the game's sound does.
    m.sonar(*m.juego, 7, ms(15), 480, 0.5f);
    ASSERT_TRUE(mz.tic(ms(280)));
    ASSERT_EQ(m.fabrica->llamadas.size(), 2u);
    const auto otro = m.fabrica->llamadas[1].pcm;
    ASSERT_EQ(otro.size(), 2u * 240);
    EXPECT_EQ(otro[0], 16383);
    EXPECT_EQ(otro[2 * 239], 16383);
    // A line emptied 3 s ago is no longer waited for, and goes.
    ASSERT_TRUE(mz.tic(ms(250 + 25 + 3'010)));
    EXPECT_TRUE(m.juego->bloquear()->empty());
    EXPECT_EQ(mz.escrito(), 48'720) << "up to the microphone's end";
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
    // The next block ends where the source's sound does, until the source has been quiet for 3 s.
    ASSERT_TRUE(mz.tic(ms(300)));
    const auto& pcm = m.fabrica->llamadas[1].pcm;
    ASSERT_EQ(pcm.size(), 2u * 720);
    EXPECT_EQ(pcm[0], 8191);
    EXPECT_EQ(pcm[2 * 719], 8191);
    ASSERT_TRUE(mz.tic(ms(310)));
    EXPECT_EQ(m.fabrica->llamadas.size(), 2u);
    ASSERT_TRUE(mz.tic(ms(250 + 35 + 3'000)));
    ASSERT_EQ(m.fabrica->llamadas.size(), 3u);
    EXPECT_EQ(m.fabrica->llamadas[2].tiempo, ms(35));
    EXPECT_EQ(mz.escrito(), au::a_cuadros(ms(35 + 3'000)));
}

TEST(MezclaAudio, una_fuente_que_entrega_a_rafagas_de_dos_segundos_no_pierde_nada) {
    Mesa m;
    auto mz = m.mezclador(0);
    // Each burst brings the last 2 s of sound, stamped with its own times, all at once. The first
    // finds the mix already past most of it; from then on the mix waits for the source.
    for (std::int64_t t = ms(20); t <= ms(10'000); t += ms(20)) {
        if (t % ms(2'000) == 0) m.sonar(*m.juego, 7, t - ms(2'000), 96'000, 0.25f);
        ASSERT_TRUE(mz.tic(t));
    }
    std::int64_t siguiente = 0;
    std::size_t callados = 0;
    for (const auto& l : m.fabrica->llamadas) {
        EXPECT_EQ(l.tiempo, siguiente) << "blocks follow each other";
        const std::int64_t primero = au::a_cuadros(l.tiempo);
        for (std::size_t i = 0; i < l.pcm.size() / 2; ++i)
            if (primero + static_cast<std::int64_t>(i) >= 96'000 && l.pcm[2 * i] != 8191) ++callados;
        siguiente = l.tiempo + static_cast<std::int64_t>(l.pcm.size() / 2) * 10'000'000 / 48'000;
    }
    EXPECT_EQ(callados, 0u) << "nothing of the later bursts is lost";
    EXPECT_EQ(mz.escrito(), au::a_cuadros(ms(9'750)));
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
    m.sonar(*m.micro, 0, ms(100), 480, 0.0f);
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

// ---- the live stream's mix -------------------------------------------------------------------

namespace di = replay::directo;

di::Escena escena(std::string nombre, bool pantalla) {
    di::Escena e;
    e.nombre = std::move(nombre);
    if (pantalla) e.capas.push_back({"pantalla", true});
    e.capas.push_back({"texto", true});
    return e;
}

// A scene set of a game scene that shows the screen, a chat scene that does not, and a pause scene.
di::Escenas escenas(bool silencio, bool privacidad, std::string pausa = "Pausa") {
    di::Escenas e;
    e.propias = {escena("Juego", true), escena("Charla", false), escena("Pausa", false)};
    e.pausa = std::move(pausa);
    e.silencio = silencio;
    e.privacidad = privacidad;
    return e;
}

TEST(MezclaDirecto, la_escena_que_se_ve_y_la_ganancia_a_la_que_tiende_el_directo) {
    struct Caso {
        const char* que;
        std::optional<di::Escenas> conjunto;
        std::string elegida;
        bool tapado;
        std::string actual;
        float ganancia;
    };
    const Caso casos[] = {
        {"no scene set yet", std::nullopt, "Juego", false, "", 1},
        {"silence off: the pause scene keeps its sound", escenas(false, false), "Pausa", false, "Pausa", 1},
        {"the pause scene with silence on", escenas(true, false), "Pausa", false, "Pausa", 0},
        {"another scene with silence on", escenas(true, false), "Charla", false, "Charla", 1},
        {"a chosen name that is gone: the first scene", escenas(true, false), "Vieja", false, "Juego", 1},
        {"covered game, privacy on, a screen scene: the pause scene", escenas(true, true), "Juego", true, "Pausa", 0},
        {"covered game, privacy on, no pause scene: no scene at all", escenas(true, true, ""), "Juego", true, "", 0},
        {"covered game, privacy off", escenas(true, false), "Juego", true, "Juego", 1},
        {"covered game, a scene without the screen", escenas(true, true), "Charla", true, "Charla", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        replay::Grabador g;
        *g.escenas_directo.bloquear() = c.conjunto;
        *g.escena_directo.bloquear() = c.elegida;
        g.juego_tapado = c.tapado;
        EXPECT_EQ(au::escena_actual(g), c.actual);
        EXPECT_EQ(au::ganancia_directo(g), c.ganancia);
    }
}

TEST(MezclaDirecto, la_pausa_funde_el_directo_a_silencio_en_50_ms_y_vuelve_sin_tocar_las_pistas) {
    Mesa m;
    *m.g.escenas_directo.bloquear() = escenas(true, false);
    *m.g.escena_directo.bloquear() = "Pausa";
    auto mz = m.mezclador(ms(250));
    m.sonar(*m.juego, 7, 0, 4800, 0.5f);
    ASSERT_TRUE(mz.tic(ms(260)));
    EXPECT_EQ(m.fabrica->llamadas.size(), 1u) << "no stream encoder before the stream starts";

    m.g.directo_activo = true;
    m.sonar(*m.juego, 7, ms(100), 9600, 0.5f);
    ASSERT_TRUE(mz.tic(ms(250 + 100)));  // frames 480..4,800
    ASSERT_EQ(m.fabrica->llamadas.size(), 3u);
    const auto& pista = m.fabrica->llamadas[1];
    const auto& dir = m.fabrica->llamadas[2];
    EXPECT_EQ(pista.pista, 1);
    EXPECT_EQ(dir.pista, 0);
    EXPECT_EQ(dir.tiempo, pista.tiempo);
    ASSERT_EQ(dir.pcm.size(), pista.pcm.size());
    EXPECT_EQ(pista.pcm[2 * 3000], 16383) << "the recording's track keeps its sound";
    EXPECT_EQ(dir.pcm[0], static_cast<std::int16_t>(0.5f * (1 - 1.0f / 2400) * 32767));
    EXPECT_NEAR(dir.pcm[2 * 1199], 0.25 * 32767, 8);
    EXPECT_EQ(dir.pcm[2 * 2399], 0) << "silent after 2,400 frames (50 ms)";
    EXPECT_EQ(dir.pcm[2 * 4319 + 1], 0);

    // Another scene: the sound comes back over the same 50 ms.
    *m.g.escena_directo.bloquear() = "Juego";
    ASSERT_TRUE(mz.tic(ms(250 + 200)));
    const auto& vuelta = m.fabrica->llamadas.back();
    ASSERT_EQ(vuelta.pista, 0);
    EXPECT_EQ(vuelta.pcm[0], static_cast<std::int16_t>(0.5f * (1.0f / 2400) * 32767));
    EXPECT_EQ(vuelta.pcm[2 * 2399], 16383);

    // The stream ends: its encoder goes, the tracks go on.
    m.g.directo_activo = false;
    const auto creados = m.fabrica->creados;
    ASSERT_TRUE(mz.tic(ms(250 + 220)));
    EXPECT_EQ(m.fabrica->llamadas.back().pista, 1);
    EXPECT_EQ(m.fabrica->creados, creados);
}

TEST(MezclaDirecto, un_fallo_del_codificador_del_directo_no_acaba_la_vuelta_y_se_rehace) {
    Mesa m;
    // Creation 2 is the first stream encoder: it fails on its first block.
    m.fabrica = std::make_shared<FabricaGuionada>([](int n) { return n == 2 ? 0 : -1; });
    m.a.aac = m.fabrica;
    auto mz = m.mezclador(ms(250));
    m.g.directo_activo = true;
    ASSERT_TRUE(mz.tic(ms(260)));
    EXPECT_EQ(m.fabrica->creados, 2);
    ASSERT_TRUE(mz.tic(ms(270)));
    EXPECT_EQ(m.fabrica->creados, 3);
    EXPECT_EQ(m.fabrica->llamadas.back().pista, 0) << "the new stream encoder took the block";
}

// The stream's packets through the real AAC encoder reach the running outputs, and only them.
TEST(MezclaDirecto, los_paquetes_aac_del_directo_llegan_a_las_salidas_en_marcha) {
    using prueba_replay::Recogida;
    Mesa m;
    m.a.aac = au::fabrica_aac();
    auto uno = std::make_shared<Recogida>(), dos = std::make_shared<Recogida>(), fin = std::make_shared<Recogida>();
    auto salida = [](std::uint64_t id, std::shared_ptr<Recogida> d) {
        return prueba_replay::salida_a("twitch", id, di::CalidadPedida{}, d);
    };
    {
        auto r = m.g.salidas_directo.bloquear();
        r->push_back(salida(1, uno));
        r->push_back(salida(2, dos));
        r->push_back(salida(3, fin));
        r->back()->terminada->store(true);
    }
    m.g.directo_activo = true;
    std::vector<std::unique_ptr<au::PistaAac>> c;
    c.push_back(std::move(*m.a.aac->crear()));
    au::Mezclador mz(m.a, std::move(c), ms(250));
    for (int i = 1; i <= 50; ++i) {
        m.sonar(*m.juego, 7, ms(20 * (i - 1)), 960, 0.3f);
        ASSERT_TRUE(mz.tic(ms(250 + 20 * i)));
    }
    const auto recibidos = uno->copia();
    ASSERT_GE(recibidos.size(), 40u);
    EXPECT_EQ(dos->copia().size(), recibidos.size());
    EXPECT_TRUE(fin->copia().empty()) << "an ended output gets nothing";
    for (std::size_t i = 0; i < recibidos.size(); ++i) {
        const auto* p = std::get_if<di::Sonido>(&recibidos[i]);
        ASSERT_TRUE(p) << "sound only";
        ASSERT_TRUE(p->datos);
        EXPECT_FALSE(p->datos->empty());
        if (i) EXPECT_GT(p->tiempo, std::get<di::Sonido>(recibidos[i - 1]).tiempo);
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
