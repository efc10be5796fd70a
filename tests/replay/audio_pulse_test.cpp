// The capture's sound against a real PulseAudio server the test starts itself: a program's tone
// reaches its own line, the pipe microphone's tone reaches the microphone's line and, through the
// audio thread, an AAC track that decodes back to it; and the default output's mute.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "apoyo/grabador.hpp"
#include "apoyo/pulse_privado.hpp"
#include "nucleo/tareas.hpp"
#include "replay/almacen.hpp"
#include "replay/audio_fuentes.hpp"
#include "replay/audio_mezcla.hpp"
#include "replay/audio_salida.hpp"
#include "replay/clip.hpp"
#include "replay/estado.hpp"
#include "replay/video.hpp"
#include "replay/vigia.hpp"
#include "plataforma/x11_apoyo.hpp"

namespace prueba_pulse {

namespace au = replay::audio;
namespace al = replay::almacen;
using namespace std::chrono_literals;

struct Tono {
    double frecuencia = 0;  // from the rising zero crossings
    float pico = 0;
    std::size_t cuadros = 0;  // frames above a tenth of full scale, the sound's length
};

// Left channel of interleaved stereo, or a mono stream with paso 1.
Tono medir(const std::vector<float>& v, std::size_t paso = 2) {
    Tono t;
    std::size_t primero = 0, ultimo = 0, cruces = 0;
    bool hay = false;
    for (std::size_t i = 0; i < v.size(); i += paso) {
        const float s = v[i];
        t.pico = std::max(t.pico, std::fabs(s));
        if (std::fabs(s) > 0.1f) {
            if (!hay) primero = i;
            hay = true;
            ultimo = i;
            ++t.cuadros;
        }
    }
    if (!hay) return t;
    // A player that runs late on a loaded machine leaves holes of silence in its own stream: the
    // frequency is counted over the frames that sound, without those holes, neither their length
    // nor their crossings (the codec's faint noise at a hole's edges crosses zero often). A short
    // quiet run is the tone passing zero and counts whole.
    std::size_t sonando = 0, silencio = 0, cruces_en_silencio = 0;
    for (std::size_t i = primero; i <= ultimo; i += paso) {
        const bool cruce = i > primero && v[i - paso] < 0 && v[i] >= 0;
        if (std::fabs(v[i]) < 0.01f) {
            ++silencio;
            cruces_en_silencio += cruce;
        } else {
            const bool corto = silencio < 48;
            sonando += corto ? silencio + 1 : 1;
            cruces += (corto ? cruces_en_silencio : 0) + cruce;
            silencio = 0;
            cruces_en_silencio = 0;
        }
    }
    if (sonando) t.frecuencia = cruces * 48'000.0 / static_cast<double>(sonando);
    return t;
}

std::vector<float> linea_de(au::BufferFuente& b, std::uint32_t pid) {
    auto g = b.bloquear();
    for (const auto& l : *g)
        if (l.pid == pid) return {l.muestras.begin(), l.muestras.end()};
    return {};
}

std::int64_t fin_linea(au::BufferFuente& b, std::uint32_t pid) {
    auto g = b.bloquear();
    for (const auto& l : *g)
        if (l.pid == pid) return l.fin();
    return 0;
}

// Bounded wait for a condition that real sound makes true.
template <class F>
bool esperar_hasta(F&& f, std::chrono::milliseconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!f()) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// How long a track's samples in the store span, in 100 ns units.
std::int64_t guardado(replay::almacen::AlmacenCompartido& a, std::uint8_t pista) {
    auto m = replay::almacen::copiar_ultimos(a, 30 * 10'000'000LL);
    std::int64_t desde = INT64_MAX, hasta = INT64_MIN;
    if (m)
        for (const auto& x : *m)
            if (x.pista == pista) {
                desde = std::min(desde, x.tiempo);
                hasta = std::max(hasta, x.tiempo + x.duracion);
            }
    return hasta > desde ? hasta - desde : 0;
}

// What a clip of the store would span now: the newest run from its first key frame to where the
// sound of all `pistas` tracks reaches, in 100 ns units.
std::int64_t largo_de_clip(replay::almacen::AlmacenCompartido& a, std::uint8_t pistas) {
    auto c = replay::almacen::copiar_para_clip(a, 30 * 10'000'000LL);
    if (!c || c->muestras.empty()) return 0;
    std::optional<std::int64_t> desde;
    std::vector<std::int64_t> fin(pistas + 1u, INT64_MIN);
    for (const auto& m : c->muestras) {
        if (m.pista == 0 && !desde) desde = m.tiempo;
        if (m.pista >= 1 && m.pista <= pistas) fin[m.pista] = std::max(fin[m.pista], m.tiempo + m.duracion);
    }
    if (!desde) return 0;
    std::int64_t hasta = INT64_MAX;
    for (std::uint8_t p = 1; p <= pistas; ++p) hasta = std::min(hasta, fin[p]);
    return hasta == INT64_MIN ? 0 : std::max<std::int64_t>(0, hasta - *desde);
}

// Plays a tone into the pipe microphone at the pace a real one would deliver it.
class MicroDeTubo {
public:
    MicroDeTubo(const std::filesystem::path& fifo, double frecuencia, float amplitud, std::chrono::milliseconds largo)
        : hilo_([=, this] {
              const int fd = ::open(fifo.c_str(), O_WRONLY);
              if (fd < 0) return;
              std::vector<std::int16_t> tramo(2 * 480);
              const auto inicio = std::chrono::steady_clock::now();
              std::size_t n = 0;
              for (long i = 0; i < largo.count() / 10; ++i) {
                  for (std::size_t f = 0; f < 480; ++f, ++n) {
                      const auto s = static_cast<std::int16_t>(amplitud * 32767 * std::sin(2 * M_PI * frecuencia * n / 48'000.0));
                      tramo[2 * f] = tramo[2 * f + 1] = s;
                  }
                  if (::write(fd, tramo.data(), tramo.size() * 2) < 0) break;
                  std::this_thread::sleep_until(inicio + std::chrono::milliseconds(10 * (i + 1)));
              }
              ::close(fd);
              terminado_ = true;
          }) {}
    ~MicroDeTubo() { hilo_.join(); }
    bool terminado() const { return terminado_; }

private:
    std::atomic<bool> terminado_{false};
    std::thread hilo_;
};

class SonidoReal : public ::testing::Test {
protected:
    apoyo::ServidorPulse servidor;
    void SetUp() override { ASSERT_TRUE(servidor.listo()) << servidor.error(); }

    au::PeticionFuente peticion(bool micro, std::shared_ptr<au::BufferFuente> buffer) {
        au::PeticionFuente p;
        p.micro = micro;
        p.opcion = !micro;
        p.pid = static_cast<std::uint32_t>(::getpid());
        p.tipo = micro ? au::FuenteAudio::Micro : au::FuenteAudio::Juego;
        p.buffer = std::move(buffer);
        p.parar = std::make_shared<std::atomic<bool>>(false);
        p.inicio = au::tiempo_mf();
        p.sonido = plataforma::sonido_pulse();
        return p;
    }
};

TEST_F(SonidoReal, el_tono_de_un_hijo_llena_la_linea_de_su_pid) {
    const auto tono = servidor.carpeta() / "tono.wav";
    ASSERT_EQ(apoyo::correr_programa({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tono.string(), "synth", "3",
                                      "sine", "1000", "vol", "0.5"}),
              0)
        << "sox is needed (Debian package sox)";
    auto buffer = std::make_shared<au::BufferFuente>();
    auto p = peticion(false, buffer);
    nucleo::Resultado<void> r = nucleo::hecho();
    std::thread captura([&] { r = au::capturar_fuente(p); });

    // A player with a short buffer, as games keep theirs: the null output renders a long buffer
    // ahead and rewinds it, and a stream's monitor then hears only part of it.
    const pid_t hijo = apoyo::lanzar_programa({"paplay", "--latency-msec=20", tono.string()});
    ASSERT_GT(hijo, 0) << "paplay is needed (Debian package pulseaudio-utils)";
    EXPECT_EQ(apoyo::esperar_programa(hijo), 0);
    const std::int64_t acabo = au::tiempo_mf() - p.inicio;
    // What the server still held when the player ended.
    esperar_hasta([&] { return fin_linea(*buffer, static_cast<std::uint32_t>(hijo)) + 4'800 >= au::a_cuadros(acabo); }, 2s);
    p.parar->store(true);
    captura.join();
    ASSERT_TRUE(r) << r.mensaje();

    const auto linea = linea_de(*buffer, static_cast<std::uint32_t>(hijo));
    const auto t = medir(linea);
    // Streams of the tree are looked for four times a second, so the start may be missed; and on
    // a loaded machine the player's 20 ms buffer runs dry, leaving holes in its own stream, so
    // only half a second of the three is asked to sound.
    EXPECT_GT(t.cuadros, 24'000u);
    EXPECT_LE(t.cuadros, 48'000u * 3 + 2'400);
    EXPECT_NEAR(t.frecuencia, 1000, 25);
    EXPECT_NEAR(t.pico, 0.5, 0.05);
    // The line's sound ends before the player did (it waits for its sound to be played), and by
    // no more than a second on a loaded machine.
    const std::int64_t fin = fin_linea(*buffer, static_cast<std::uint32_t>(hijo));
    EXPECT_LE(fin, au::a_cuadros(acabo) + 4'800);
    EXPECT_GT(fin, au::a_cuadros(acabo) - 48'000);
    EXPECT_TRUE(linea_de(*buffer, 0).empty()) << "the microphone is not in a program's capture";
}

TEST_F(SonidoReal, el_tono_del_micro_llega_a_la_linea_cero) {
    auto buffer = std::make_shared<au::BufferFuente>();
    auto p = peticion(true, buffer);
    nucleo::Resultado<void> r = nucleo::hecho();
    std::thread captura([&] { r = au::capturar_fuente(p); });
    {
        // Longer than the second checked: on a loaded machine the source can connect late.
        MicroDeTubo micro(servidor.fifo_micro(), 500, 0.25f, 3000ms);
        esperar_hasta([&] { return micro.terminado(); }, 120s);
    }
    esperar_hasta([&] { return medir(linea_de(*buffer, 0)).cuadros >= 48'000; }, 120s);
    p.parar->store(true);
    captura.join();
    ASSERT_TRUE(r) << r.mensaje();
    const auto t = medir(linea_de(*buffer, 0));
    EXPECT_GT(t.cuadros, 48'000u);
    EXPECT_NEAR(t.frecuencia, 500, 5);
    EXPECT_NEAR(t.pico, 0.25, 0.03);
}

// A second output with one player alone on it, at the player's own (long) buffer: its stream is
// heard whole, and so is a microphone that is that output's monitor.
TEST_F(SonidoReal, un_reproductor_solo_en_otra_salida_y_el_monitor_de_esa_salida_como_micro) {
    const auto tono = servidor.carpeta() / "tono.wav";
    ASSERT_EQ(apoyo::correr_programa({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tono.string(), "synth", "6",
                                      "sine", "1000", "vol", "0.5"}),
              0)
        << "sox is needed (Debian package sox)";
    ASSERT_EQ(apoyo::correr_programa({"pactl", "load-module", "module-null-sink", "sink_name=otra", "rate=48000", "channels=2"},
                                     (servidor.carpeta() / "pactl.log").string()),
              0);
    ASSERT_EQ(apoyo::correr_programa({"pactl", "set-default-source", "otra.monitor"}), 0);
    auto programa = std::make_shared<au::BufferFuente>();
    auto micro = std::make_shared<au::BufferFuente>();
    auto p = peticion(false, programa);
    auto pm = peticion(true, micro);
    pm.parar = p.parar;
    nucleo::Resultado<void> r = nucleo::hecho(), rm = nucleo::hecho();
    std::thread captura([&] { r = au::capturar_fuente(p); });
    std::thread captura_micro([&] { rm = au::capturar_fuente(pm); });
    const pid_t hijo = apoyo::lanzar_programa({"paplay", "--device=otra", tono.string()});
    ASSERT_GT(hijo, 0) << "paplay is needed (Debian package pulseaudio-utils)";
    EXPECT_EQ(apoyo::esperar_programa(hijo), 0);
    const std::int64_t acabo = au::tiempo_mf() - p.inicio;
    esperar_hasta([&] { return fin_linea(*programa, static_cast<std::uint32_t>(hijo)) + 4'800 >= au::a_cuadros(acabo); }, 3s);
    p.parar->store(true);
    captura.join();
    captura_micro.join();
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_TRUE(rm) << rm.mensaje();
    const auto t = medir(linea_de(*programa, static_cast<std::uint32_t>(hijo)));
    const auto tm = medir(linea_de(*micro, 0));
    // Six seconds of tone; the start may be missed by a look for new streams, which on a loaded
    // machine comes more than a second late.
    EXPECT_GT(t.cuadros, 48'000u * 3) << "the player alone on the other output";
    EXPECT_NEAR(t.pico, 0.5, 0.05);
    EXPECT_GT(tm.cuadros, 48'000u * 3) << "the other output's monitor as the microphone";
    EXPECT_NEAR(tm.frecuencia, 1000, 25);
}

// The AAC track, decoded with libavcodec from the store's packets and the encoder's description.
std::vector<float> decodificar_pista(al::AlmacenCompartido& almacen, const std::vector<std::uint8_t>& descripcion,
                                     std::uint8_t pista = 1) {
    std::vector<float> salida;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    // codec id, width, height, extradata size, extradata
    std::size_t largo = 0;
    if (descripcion.size() >= 16)
        for (int i = 0; i < 4; ++i) largo |= std::size_t{descripcion[12 + static_cast<std::size_t>(i)]} << (8 * i);
    largo = std::min(largo, descripcion.size() - std::min<std::size_t>(descripcion.size(), 16));
    if (largo) {
        ctx->extradata = static_cast<std::uint8_t*>(av_mallocz(largo + AV_INPUT_BUFFER_PADDING_SIZE));
        std::copy_n(descripcion.begin() + 16, largo, ctx->extradata);
        ctx->extradata_size = static_cast<int>(largo);
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return salida;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* cuadro = av_frame_alloc();
    std::vector<al::Muestra> muestras;
    {
        auto g = almacen.cerrojo.bloquear();
        muestras = {g->muestras.begin(), g->muestras.end()};
    }
    for (const auto& m : muestras) {
        if (m.pista != pista) continue;
        auto datos = al::leer_trozo(m);
        if (!datos) continue;
        av_new_packet(pkt, static_cast<int>(datos->size()));
        std::copy(datos->begin(), datos->end(), pkt->data);
        if (avcodec_send_packet(ctx, pkt) == 0)
            while (avcodec_receive_frame(ctx, cuadro) == 0)
                for (int i = 0; i < cuadro->nb_samples; ++i) salida.push_back(reinterpret_cast<float*>(cuadro->data[0])[i]);
        av_packet_unref(pkt);
    }
    av_frame_free(&cuadro);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return salida;
}

TEST_F(SonidoReal, el_micro_pasa_por_el_hilo_de_audio_a_una_pista_aac_que_vuelve_al_tono) {
    replay::Grabador g;
    auto buffer = std::make_shared<au::BufferFuente>();
    auto p = peticion(true, buffer);
    au::ArranqueAudio a;
    a.pistas = {{{au::FuenteAudio::Micro, buffer}}};
    a.parar = p.parar;
    a.almacen = al::compartir(*al::crear(std::nullopt, 30 * 10'000'000LL));
    a.info_codecs = std::make_shared<au::InfoCodecs>();
    a.error_audio = std::make_shared<nucleo::Cerrojo<std::optional<std::string>>>();
    a.inicio = p.inicio;
    a.grabador = &g;

    nucleo::Resultado<void> r = nucleo::hecho();
    std::thread captura([&] { r = au::capturar_fuente(p); });
    std::thread audio([&] { au::hilo_audio(a); });
    {
        // Three seconds of tone for the one second checked below: on a loaded machine the source
        // can connect well after the tone has begun.
        MicroDeTubo micro(servidor.fifo_micro(), 750, 0.3f, 3000ms);
        esperar_hasta([&] { return micro.terminado(); }, 120s);
    }
    // The audio thread writes 250 ms behind.
    const std::int64_t hasta = au::tiempo_mf() - a.inicio + 3'000'000;
    esperar_hasta([&] { return au::tiempo_mf() - a.inicio > hasta; }, 120s);
    p.parar->store(true);
    captura.join();
    audio.join();
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(*a.error_audio->bloquear());
    EXPECT_GT(g.niveles_audio[2].load(), 2'500u);

    std::vector<std::uint8_t> descripcion;
    {
        auto info = a.info_codecs->bloquear();
        ASSERT_EQ(info->size(), 1u);
        ASSERT_TRUE((*info)[0]);
        descripcion = *(*info)[0];
    }
    const auto pcm = decodificar_pista(*a.almacen, descripcion);
    const auto t = medir(pcm, 1);
    EXPECT_GT(t.cuadros, 48'000u);
    EXPECT_NEAR(t.frecuencia, 750, 8);
    EXPECT_NEAR(t.pico, 0.3, 0.05);
}

// A whole capture started as the recorder starts one: its watchdog opens the microphone, its audio
// thread writes one AAC track per source, and the game's track, with no game found, stays silent
// but continuous.
TEST_F(SonidoReal, una_captura_graba_el_micro_en_su_pista_y_la_del_juego_sigue_en_silencio) {
    if (!apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    apoyo_x11::Xvfb x(std::nullopt, "320x240x24");
    ASSERT_FALSE(x.nombre().empty());
    std::optional<std::string> antes;
    if (const char* d = std::getenv("DISPLAY")) antes = d;
    setenv("DISPLAY", x.nombre().c_str(), 1);
    plataforma::fijar_sonido(plataforma::sonido_pulse());
    struct Fijo final : replay::ObjetivoCaptura {
        replay::RespuestaObjetivo preguntar() override { return {false, 0, {0, 0, 320, 240}}; }
    };
    replay::ArranqueCaptura a;
    a.peticion.ancho = 320;
    a.peticion.alto = 240;
    a.peticion.fps = 15;
    a.peticion.qp_constante = true;
    a.fuentes = {0, 2};
    a.segundos = 30;
    auto h = replay::arrancar_grabador(apoyo::grabador(), a, std::make_shared<Fijo>());
    ASSERT_TRUE(h.ok()) << h.mensaje();
    std::vector<std::string> hilos;
    for (const auto& hilo : (*h)->hilos) hilos.push_back(hilo.nombre());
    EXPECT_EQ(hilos, (std::vector<std::string>{"replayvyr-video", "replayvyr-audio", "replayvyr-vigia"}));
    EXPECT_EQ((*h)->pistas, (std::vector<std::string>{"Juego", "Micro"}));
    {
        MicroDeTubo micro(servidor.fifo_micro(), 750, 0.3f, 3000ms);
        esperar_hasta([&] { return micro.terminado(); }, 20s);
    }
    // The audio thread writes 250 ms behind its sources.
    const auto c = (*h)->celdas;
    const std::int64_t hasta = au::tiempo_mf() - c->inicio + 4'000'000;
    esperar_hasta([&] { return au::tiempo_mf() - c->inicio > hasta; }, 5s);
    // On a loaded machine the encoders fall behind the wall clock: wait for what is checked.
    esperar_hasta([&] { return guardado(*c->almacen, 1) >= 35'000'000; }, 120s);
    std::vector<std::optional<std::vector<std::uint8_t>>> tipos;
    {
        auto t = (*h)->tipos_audio->bloquear();
        tipos = *t;
    }
    auto tipos_audio = (*h)->tipos_audio;
    h->reset();  // every thread joined
    EXPECT_EQ(tipos_audio.use_count(), 1) << "no thread keeps the capture's cells";
    ASSERT_EQ(tipos.size(), 2u);
    ASSERT_TRUE(tipos[0] && tipos[1]);
    const auto micro = medir(decodificar_pista(*c->almacen, *tipos[1], 2), 1);
    EXPECT_GT(micro.cuadros, 48'000u);
    EXPECT_NEAR(micro.frecuencia, 750, 8);
    const auto juego = decodificar_pista(*c->almacen, *tipos[0], 1);
    EXPECT_GT(juego.size(), 3u * 48'000) << "silent blocks keep the track continuous";
    EXPECT_LT(medir(juego, 1).pico, 0.01f);

    plataforma::fijar_sonido(nullptr);
    if (antes) setenv("DISPLAY", antes->c_str(), 1);
    else unsetenv("DISPLAY");
}

// The stream list keeps one connection between questions: it must follow the server PULSE_SERVER
// names when that changes, and tell of a server that went away instead of answering from a dead
// connection.
TEST(SonidoPulse, la_lista_de_flujos_sigue_al_servidor_nombrado_y_avisa_cuando_se_va) {
    auto sonido = plataforma::sonido_pulse();
    apoyo::ServidorPulse primero;
    ASSERT_TRUE(primero.listo()) << primero.error();
    auto vacia = sonido->entradas();
    ASSERT_TRUE(vacia) << vacia.mensaje();
    EXPECT_TRUE(vacia->empty());
    {
        apoyo::ServidorPulse segundo;
        ASSERT_TRUE(segundo.listo()) << segundo.error();
        const auto tono = segundo.carpeta() / "tono.wav";
        ASSERT_EQ(apoyo::correr_programa({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tono.string(), "synth", "5",
                                          "sine", "440"}),
                  0)
            << "sox is needed (Debian package sox)";
        const pid_t hijo = apoyo::lanzar_programa({"paplay", tono.string()});
        ASSERT_GT(hijo, 0);
        const bool visto = esperar_hasta(
            [&] {
                auto e = sonido->entradas();
                return e && std::any_of(e->begin(), e->end(), [&](const plataforma::EntradaSonido& x) {
                           return x.propiedades.pid == static_cast<std::uint32_t>(hijo);
                       });
            },
            30s);
        kill(hijo, SIGTERM);
        apoyo::esperar_programa(hijo);
        EXPECT_TRUE(visto) << "the player's stream on the server named now";
    }
    // Back to the first one, which plays nothing.
    auto otra = sonido->entradas();
    ASSERT_TRUE(otra) << otra.mensaje();
    EXPECT_TRUE(otra->empty());
    primero.parar();
    EXPECT_FALSE(sonido->entradas()) << "a server gone is an error, not an empty list";
}

TEST_F(SonidoReal, silenciar_la_salida_por_defecto_y_recuperarla_tras_un_cierre_brusco) {
    auto estado = [&] {
        const auto salida = servidor.carpeta() / "mute.txt";
        apoyo::correr_programa({"pactl", "get-sink-mute", "nulo"}, salida.string());
        return apoyo::leer(salida);
    };
    plataforma::fijar_sonido(plataforma::sonido_pulse());
    replay::Grabador antes;
    au::recuperar_salida(antes, servidor.carpeta());
    auto r = au::salida_por_defecto(true);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(*r);
    au::silenciar_pc(antes, true);
    EXPECT_EQ(estado(), "Mute: yes\n");
    EXPECT_TRUE(*au::salida_por_defecto(true)) << "already muted";

    // The run ends without unmuting; the next start finds the marker.
    replay::Grabador despues;
    au::recuperar_salida(despues, servidor.carpeta());
    EXPECT_EQ(estado(), "Mute: no\n");
    EXPECT_FALSE(std::filesystem::exists(servidor.carpeta() / au::kMarcaSilencio));
    plataforma::fijar_sonido(nullptr);
}

// What the phone shows of the PC's sound: the default output's volume and mute as the server has them.
TEST_F(SonidoReal, la_salida_por_defecto_se_lee_con_su_volumen_y_su_silencio) {
    auto s = plataforma::sonido_pulse();
    ASSERT_EQ(apoyo::correr_programa({"pactl", "set-sink-volume", "nulo", "37%"}), 0);
    ASSERT_EQ(apoyo::correr_programa({"pactl", "set-sink-mute", "nulo", "0"}), 0);
    auto r = s->leer_salida();
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(*r, (plataforma::EstadoSalida{37, false}));
    ASSERT_EQ(apoyo::correr_programa({"pactl", "set-sink-volume", "nulo", "120%"}), 0);
    ASSERT_EQ(apoyo::correr_programa({"pactl", "set-sink-mute", "nulo", "1"}), 0);
    EXPECT_EQ(*s->leer_salida(), (plataforma::EstadoSalida{120, true}));
    ASSERT_EQ(apoyo::correr_programa({"pactl", "set-sink-mute", "nulo", "0"}), 0);
    ASSERT_EQ(apoyo::correr_programa({"pactl", "set-sink-volume", "nulo", "100%"}), 0);
}

std::string salida_de(const std::string& orden) {
    std::string r;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return r;
    char b[4096];
    while (auto n = std::fread(b, 1, sizeof b, p)) r.append(b, n);
    ::pclose(p);
    return r;
}

// A real capture of a screen with the microphone's tone, saved as both clip containers: ffprobe
// finds H.264 and two AAC tracks of the expected length with a key frame first, and mkvinfo reads
// the Matroska file.
TEST_F(SonidoReal, un_clip_de_una_captura_real_lo_leen_ffprobe_y_mkvinfo) {
    if (!apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    if (!apoyo_x11::hay_programa("ffprobe")) GTEST_SKIP() << "ffprobe missing";
    apoyo_x11::Xvfb x(std::nullopt, "320x240x24");
    ASSERT_FALSE(x.nombre().empty());
    std::optional<std::string> antes;
    if (const char* d = std::getenv("DISPLAY")) antes = d;
    setenv("DISPLAY", x.nombre().c_str(), 1);
    plataforma::fijar_sonido(plataforma::sonido_pulse());
    struct Fijo final : replay::ObjetivoCaptura {
        replay::RespuestaObjetivo preguntar() override { return {false, 0, {0, 0, 320, 240}}; }
    };
    replay::ArranqueCaptura a;
    a.peticion.ancho = 320;
    a.peticion.alto = 240;
    a.peticion.fps = 15;
    a.peticion.qp_constante = true;
    a.fuentes = {0, 2};
    a.segundos = 30;
    auto h = replay::arrancar_grabador(apoyo::grabador(), a, std::make_shared<Fijo>());
    ASSERT_TRUE(h.ok()) << h.mensaje();
    {
        MicroDeTubo micro(servidor.fifo_micro(), 750, 0.3f, 3000ms);
        esperar_hasta([&] { return micro.terminado(); }, 20s);
    }
    const auto c = (*h)->celdas;
    const std::int64_t hasta = au::tiempo_mf() - c->inicio + 4'000'000;
    esperar_hasta([&] { return au::tiempo_mf() - c->inicio > hasta; }, 5s);
    // A loaded machine encodes fewer frames in the same wall time, its mix runs further behind
    // the picture, and a capture the watchdog restarts begins a new run whose picture comes
    // seconds after its sound: wait until what a clip takes (the newest run, from its first key
    // frame to where every track's sound reaches) holds the length checked below.
    esperar_hasta([&] { return largo_de_clip(*c->almacen, 2) >= 35'000'000; }, 120s);

    replay::PedidoClip p;
    p.carpeta = servidor.carpeta() / "clips";
    p.nombre = "Prueba";
    p.pistas = (*h)->pistas;
    p.almacen = c->almacen;
    p.tipos_audio = (*h)->tipos_audio;
    p.juego = "Prueba";
    p.segundos = 30;
    std::vector<std::pair<std::filesystem::path, std::uint32_t>> clips;
    for (bool mkv : {true, false}) {
        p.mkv = mkv;
        auto r = replay::guardar_clip_de(p);
        ASSERT_TRUE(r.ok()) << r.mensaje();
        clips.emplace_back(r->ruta, r->segundos);
    }
    h->reset();
    plataforma::fijar_sonido(nullptr);
    if (antes) setenv("DISPLAY", antes->c_str(), 1);
    else unsetenv("DISPLAY");

    for (const auto& [ruta, segundos] : clips) {
        SCOPED_TRACE(ruta.string());
        EXPECT_GE(segundos, 3u);
        const std::string q = "'" + ruta.string() + "'";
        const std::string flujos =
            salida_de("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 " + q + " 2>&1");
        EXPECT_EQ(flujos, "h264,video\naac,audio\naac,audio\n");
        const double largo = std::atof(salida_de("ffprobe -v error -show_entries format=duration -of csv=p=0 " + q).c_str());
        EXPECT_NEAR(largo, segundos, 1.0);
        const std::string claves =
            salida_de("ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 " + q + " | head -n 1");
        EXPECT_EQ(claves.substr(0, 1), "K");
        EXPECT_EQ(salida_de("ffmpeg -v error -i " + q + " -f null - 2>&1"), "");
        if (ruta.extension() == ".mkv" && apoyo_x11::hay_programa("mkvinfo")) {
            const std::string info = salida_de("mkvinfo " + q + " 2>&1");
            EXPECT_NE(info.find("V_MPEG4/ISO/AVC"), std::string::npos) << info;
            EXPECT_NE(info.find("A_AAC"), std::string::npos);
            EXPECT_EQ(info.find("Error"), std::string::npos) << info;
        }
    }
}

}  // namespace prueba_pulse
