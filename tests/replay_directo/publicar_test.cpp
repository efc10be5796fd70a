// A live destination published to a scripted RTMP server: the retry ladders on the fake clock,
// the refusal, a cut and the reconnection, the bytes of a stream, and its ends.
#include "replay/directo/publicar.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "replay/estado.hpp"
#include "rtmp_falso.hpp"
#include "replay_directo/pares_reales.hpp"

namespace {

using namespace replay::directo;
using plataforma::prueba::Notificacion;
using std::chrono::seconds;
namespace fs = std::filesystem;

std::shared_ptr<const std::vector<std::uint8_t>> compartidos(std::vector<std::uint8_t> d) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(d));
}

// One publisher, its registered output and a scripted server, wired together for a test. The test
// sets the script and adjusts `entrada` first, then calls empezar, which runs publicar on its own
// thread; from there it watches the server, the state and the recorded notifications.
struct Directo {
    explicit Directo(prueba_rtmp::Guion g = {}) : servidor(std::move(g)) {
        plataforma::fijar_notificaciones(avisos);
        salida->plataforma = "twitch";
        salida->id = 1;
        // The output and the publisher's entry share one channel and the same platform and id, so
        // what a test sends or removes reaches the publisher that is running.
        salida->canal = canal;
        anadir_salida(g_, salida);
        entrada.plataforma = "twitch";
        entrada.id = 1;
        entrada.nombre = "Twitch";
        entrada.bitrate = 6'000'000;
        entrada.destino = DestinoRtmp{"rtmp://rtmp.test/app", "rtmp.test", "app", servidor.puerto(), false};
        entrada.clave = "live_123_secreta";
        entrada.canal = canal;
    }
    ~Directo() {
        // Leaving the registry is what makes a publisher that is still live finish, so it has to
        // come before the join; otherwise a test that failed early would hang here. The
        // notifications are unhooked only after the join, when the thread can no longer raise one.
        quitar_salida(g_, "twitch", 1);
        if (hilo.joinable()) hilo.join();
        plataforma::fijar_notificaciones(nullptr);
    }
    void empezar() {
        hilo = std::thread(apoyo::en_este_contexto([this] {
            publicar(g_, entrada);
            // Set only after publicar has returned, so esperar_fin also means that the last state
            // and notification are in place. alimentar stops on the same flag.
            terminado = true;
        }));
    }
    bool esperar_fin() { return apoyo::esperar_hasta([&] { return terminado.load(); }); }
    // Returns a copy, so a test can check several fields of one moment while the publisher goes
    // on.
    EstadoDestino estado() { return *entrada.estado->bloquear(); }

    prueba::Maquina maquina;
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    plataforma::prueba::NombresLocales nombres;
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    // Built before the constructor body runs, which needs its port for the destination.
    prueba_rtmp::ServidorRtmpFalso servidor;
    replay::Grabador g_;
    std::shared_ptr<CanalDirecto> canal = std::make_shared<CanalDirecto>(capacidad_canal_salida);
    std::shared_ptr<SalidaDirecto> salida = std::make_shared<SalidaDirecto>();
    EntradaPublicador entrada;
    std::atomic<bool> terminado{false};
    std::thread hilo;
};

// Builds a script from the defaults with only the changes a test cares about, in one expression
// that can be passed to the constructor.
prueba_rtmp::Guion con(auto f) {
    prueba_rtmp::Guion g;
    f(g);
    return g;
}

// Feeds a header, then frames until the publisher ends or `basta` says so.
void alimentar(Directo& d, const std::string& etiqueta, std::atomic<bool>& basta) {
    d.canal->intentar_enviar(Cabecera{{1, 2, 3}, etiqueta, 1280, 720, 30});
    // Frames are 333,333 units of 100 ns apart, about 30 per second, with a key frame every 30.
    // The 2 ms pause sends them faster than real time, and the limit of 20,000 rounds, at least 40
    // seconds, keeps a failed test from feeding for ever.
    for (int i = 0; !d.terminado && !basta && i < 20'000; ++i) {
        d.canal->intentar_enviar(Video{compartidos({0x10, static_cast<std::uint8_t>(i)}), i * 333'333LL, i % 30 == 0});
        d.canal->intentar_enviar(Sonido{compartidos({0x21, static_cast<std::uint8_t>(i)}), i * 333'333LL});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(Publicar, la_primera_conexion_falla_tres_veces_antes_de_parar) {
    // Any first handshake byte other than 3 makes the fake server stop after its handshake reply,
    // so every attempt fails in the same way.
    Directo d(con([](auto& g) { g.s0 = 6; }));
    d.empezar();
    ASSERT_TRUE(d.esperar_fin());
    EXPECT_EQ(d.servidor.conexiones(), 3u);
    // Three attempts have two waits between them, 4 and 8 seconds; nothing is slept after the last
    // one.
    EXPECT_EQ(d.maquina.reloj().dormido(), seconds(4 + 8));
    EXPECT_FALSE(salida_registrada(d.g_, "twitch", 1));
    EXPECT_EQ(d.estado().error.mensaje, "No se pudo conectar con el servidor (RTMP 6).");
    EXPECT_EQ(d.avisos->mostradas(), (std::vector<Notificacion>{{"Replayvyr", "Se ha parado el directo en Twitch."}}));
}

TEST(Publicar, una_clave_rechazada_para_sin_reintentar) {
    // The server repeats the stream key inside its status code, to check that the message shown to
    // the user has it replaced by ***.
    Directo d(con([](auto& g) { g.estado_publicar = "NetStream.Publish.BadName live_123_secreta"; }));
    d.empezar();
    ASSERT_TRUE(d.esperar_fin());
    EXPECT_EQ(d.servidor.conexiones(), 1u);
    // No sleep and one connection together show that the retry ladder was never entered: trying
    // again with the same key would not help.
    EXPECT_EQ(d.maquina.reloj().dormido(), seconds(0));
    EXPECT_EQ(d.estado().error.mensaje,
              "Twitch no acepta la clave de emisión (NetStream.Publish.BadName ***). Cópiala otra vez de su panel.");
    EXPECT_FALSE(salida_registrada(d.g_, "twitch", 1));
}

TEST(Publicar, un_servidor_que_cuelga_al_publicar_rechaza_la_clave_sin_reintentar) {
    // The server closes on "publish" without any status, and that too must count as a refused key
    // and not as a network failure to retry.
    Directo d(con([](auto& g) { g.colgar_al_publicar = true; }));
    d.empezar();
    ASSERT_TRUE(d.esperar_fin());
    EXPECT_EQ(d.servidor.conexiones(), 1u);
    EXPECT_EQ(d.maquina.reloj().dormido(), seconds(0));
    EXPECT_EQ(d.estado().error.mensaje,
              "Twitch no acepta la clave de emisión (el servidor ha cerrado la conexión). Cópiala otra vez de su panel.");
}

// nginx's own publish check, as a server that checks keys answers a wrong one: it hangs up after
// "publish" without a status.
TEST(Publicar, nginx_que_niega_la_publicacion_rechaza_la_clave_sin_reintentar) {
    if (!fs::exists("/usr/lib/nginx/modules/ngx_rtmp_module.so")) GTEST_SKIP() << "libnginx-mod-rtmp no está instalado";
    apoyo::CarpetaTemporal t;
    const auto puerto = pares::puerto_libre();
    std::ofstream(t / "nginx.conf") << "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\ndaemon off;\nmaster_process off;\npid "
                                    << (t / "nginx.pid").string() << ";\nerror_log " << (t / "error.log").string()
                                    << " info;\nevents {}\nrtmp {\n  server {\n    listen 127.0.0.1:" << puerto
                                    << ";\n    application app {\n      live on;\n      deny publish all;\n    }\n  }\n}\n";
    pares::Hijo nginx({"nginx", "-p", t.ruta().string(), "-c", (t / "nginx.conf").string()}, t / "salida");
    // Looks for the listening socket without connecting, because a probe would add its own "client
    // connected" line to the log and break the count of one at the end.
    ASSERT_TRUE(pares::esperar_escucha(puerto));
    Directo d;
    // Replaced before empezar, since the publisher thread reads the entry from then on. The
    // fixture's own fake server is left without connections in this test.
    d.entrada.destino = DestinoRtmp{"rtmp://rtmp.test/app", "rtmp.test", "app", puerto, false};
    d.empezar();
    std::atomic<bool> basta{false};
    // Frames waiting, as from a running capture: the refusal must not be taken for a stream cut.
    std::thread feeder(apoyo::en_este_contexto([&] { alimentar(d, "avc1", basta); }));
    ASSERT_TRUE(d.esperar_fin());
    // Stops the feeder and joins it before the checks; it holds references to `d` and `basta`,
    // which must outlive it.
    basta = true;
    feeder.join();
    EXPECT_EQ(d.maquina.reloj().dormido(), seconds(0));
    EXPECT_EQ(d.estado().error.mensaje,
              "Twitch no acepta la clave de emisión (el servidor ha cerrado la conexión). Cópiala otra vez de su panel.");
    // A start time of zero shows that the publisher never considered itself live, even with frames
    // waiting.
    EXPECT_EQ(d.estado().desde, 0);
    const std::string registro = apoyo::leer(t / "error.log");
    std::size_t conexiones = 0;
    // Counts the connections in nginx's own log, as the fake server's counter knows nothing of
    // them. The "info" level in the configuration is what lets these lines through.
    for (auto i = registro.find("client connected"); i != std::string::npos; i = registro.find("client connected", i + 1)) ++conexiones;
    EXPECT_EQ(conexiones, 1u) << registro;
}

TEST(Publicar, un_connect_con_error_se_reintenta) {
    // An error reply to "connect" goes through the same three attempts as a failed handshake,
    // unlike a refusal at "publish", which ends at once.
    Directo d(con([](auto& g) { g.error_connect = "NetConnection.Connect.Rejected"; }));
    d.empezar();
    ASSERT_TRUE(d.esperar_fin());
    EXPECT_EQ(d.servidor.conexiones(), 3u);
    EXPECT_EQ(d.estado().error.mensaje, "No se pudo conectar con el servidor (NetConnection.Connect.Rejected).");
}

TEST(Publicar, un_unpublish_en_directo_es_un_corte_y_vuelve_a_conectar) {
    Directo d(con([](auto& g) { g.estado_en_directo = "NetStream.Unpublish.Success"; }));
    d.empezar();
    std::atomic<bool> basta{false};
    std::thread feeder(apoyo::en_este_contexto([&] { alimentar(d, "avc1", basta); }));
    // The scripted status is sent when the first media message arrives, so the clock is not worth
    // moving before that.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return d.servidor.medios() >= 1; }));
    // The status poll runs every half second of the loop's clock: moved on until it saw the code.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        if (d.estado().cortes == 1) return true;
        d.maquina.reloj().avanzar(std::chrono::milliseconds(600));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return false;
    }));
    // The script has not changed, so the second session is sent the same status after its first
    // media message. The clock is no longer moved from here, which leaves the count at one cut.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return d.servidor.conexiones() == 2u; }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return d.estado().fase == "directo"; }));
    basta = true;
    feeder.join();
    EXPECT_EQ(d.maquina.reloj().dormido(), seconds(0));  // a reconnection that works at once waits for nothing
    EXPECT_EQ(d.avisos->mostradas(), (std::vector<Notificacion>{{"Replayvyr", "Se ha cortado: volviendo a conectar con Twitch…"}}));
}

TEST(Publicar, salir_del_registro_durante_la_espera_termina_sin_frase) {
    // The output leaves the registry while its first attempt is being refused, so the wait that
    // follows finds it gone. Taken out from this thread instead, it could come after every retry:
    // the waits between them are the fake clock's and pass at once.
    Directo* yo = nullptr;
    // The script must exist before the fixture it refers to, so it captures a pointer that is
    // filled in afterwards. That is in time because no connection is made until empezar.
    Directo d(con([&yo](auto& g) {
        g.s0 = 6;
        g.antes_de_contestar = [&yo] { quitar_salida(yo->g_, "twitch", 1); };
    }));
    yo = &d;
    d.empezar();
    ASSERT_TRUE(d.esperar_fin());
    // One connection, no notification and an empty error: an output that has been taken out ends
    // quietly, even though its attempt had failed.
    EXPECT_EQ(d.servidor.conexiones(), 1u);
    EXPECT_TRUE(d.avisos->mostradas().empty());
    EXPECT_EQ(d.estado().error.mensaje, "");
}

TEST(Publicar, un_corte_vuelve_a_conectar_y_para_tras_los_reintentos) {
    Directo d(con([](auto& g) { g.cortar_tras_medios = 3; }));
    // The new script takes over at the moment of the cut, on the server's side. Changing it from
    // this thread could come too late, after a reconnection that the old script had accepted.
    d.servidor.cambiar_al_cortar(con([](auto& g) { g.s0 = 6; }));
    d.entrada.reintentos = 3;
    d.empezar();
    std::atomic<bool> basta{false};
    std::thread feeder(apoyo::en_este_contexto([&] { alimentar(d, "avc1", basta); }));
    ASSERT_TRUE(d.esperar_fin());
    basta = true;
    feeder.join();
    // The first connection, then an immediate reconnection and the three retries allowed above.
    // Only the retries wait: 4 + 8 + 16 = 28 seconds.
    EXPECT_EQ(d.servidor.conexiones(), 1u + 4u);
    EXPECT_EQ(d.maquina.reloj().dormido(), seconds(4 + 8 + 16));
    const auto e = d.estado();
    EXPECT_EQ(e.fase, "reconectando");
    // Failed reconnections are part of the same cut and do not raise the count.
    EXPECT_EQ(e.cortes, 1u);
    EXPECT_EQ(e.error.mensaje, "No se pudo volver a conectar con Twitch (RTMP 6).");
    EXPECT_EQ(d.avisos->mostradas(), (std::vector<Notificacion>{{"Replayvyr", "Se ha cortado: volviendo a conectar con Twitch…"},
                                                                {"Replayvyr", "Se ha parado el directo en Twitch."}}));
}

TEST(Publicar, un_directo_av1_byte_a_byte_y_su_final) {
    Directo d;
    d.entrada.no_h264 = true;
    d.empezar();
    // Times are in 100 ns units and start at 5 seconds, not at zero. The second frame comes 16.7
    // ms after the first and the second sound 21.3 ms after, which puts that sound later than the
    // last video.
    d.canal->intentar_enviar(Cabecera{{0x81, 0x05}, "av01", 1920, 1080, 60});
    d.canal->intentar_enviar(Video{compartidos({0x12, 0x00}), 50'000'000, true});
    d.canal->intentar_enviar(Sonido{compartidos({0x21}), 50'000'000});
    d.canal->intentar_enviar(Video{compartidos({0x32, 0x01}), 50'166'666, false});
    d.canal->intentar_enviar(Sonido{compartidos({0x22}), 50'213'333});
    // The server also counts data messages, type 18. Five audio and video messages are expected
    // below, so the sixth is one of those, and the held-back sound is not among them.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return d.servidor.medios() >= 6; }));
    const auto e = d.estado();
    EXPECT_EQ(e.fase, "directo");
    EXPECT_EQ(e.formato, "AV1");
    // Exact equality needs a clock that stands still between going live and this check.
    EXPECT_EQ(e.desde, replay::ahora_ms());
    EXPECT_EQ(d.entrada.en_directo_desde->load(), e.desde);
    quitar_salida(d.g_, "twitch", 1);
    ASSERT_TRUE(d.esperar_fin());
    // The publisher may finish before the server has read its last bytes, so this waits for a
    // final command with four values: name, transaction number, null and stream id.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        const auto s = d.servidor.sesiones();
        return !s.empty() && !s[0].mensajes.empty() && prueba_rtmp::valores(s[0].mensajes.back()).size() == 4;
    }));
    const auto s = d.servidor.sesiones()[0];
    std::vector<std::pair<int, std::vector<std::uint8_t>>> medios;
    for (const auto& m : s.mensajes)
        if (m.tipo == 8 || m.tipo == 9) {
            medios.emplace_back(m.tipo, m.datos);
            EXPECT_EQ(m.id_mensaje, 1u);
        }
    // The first byte of a video message joins the extended-header bit, the frame type and the
    // packet type: 0x90 is a key frame with the codec header, 0x91 a key frame with data and 0xA1
    // a dependent frame with data. The sound configuration goes out once, before the first sound.
    const std::vector<std::pair<int, std::vector<std::uint8_t>>> esperado{
        {9, {0x90, 'a', 'v', '0', '1', 0x81, 0x05}},
        {9, {0x91, 'a', 'v', '0', '1', 0x12, 0x00}},
        {8, {0xAF, 0x00, 0x11, 0x90}},
        {8, {0xAF, 0x01, 0x21}},
        {9, {0xA1, 'a', 'v', '0', '1', 0x32, 0x01}},
    };  // the last audio waits for video to reach its time
    EXPECT_EQ(medios, esperado);
    const auto fin = prueba_rtmp::valores(s.mensajes.back());
    EXPECT_EQ(fin[0].texto, "deleteStream");
    EXPECT_EQ(fin[3].numero, 1);
    EXPECT_TRUE(d.avisos->mostradas().empty());
    // Two video frames were sent; the codec header and the sounds are not counted.
    EXPECT_EQ(d.entrada.estadisticas->enviadas.load(), 2u);
}

TEST(Publicar, un_canal_cerrado_termina_sin_reconectar) {
    Directo d;
    d.empezar();
    // Waits until it is live, so that closing the channel is tested as the end of a running
    // stream. Unlike a cut by the server, it must lead to no second connection and no
    // notification.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return d.estado().fase == "directo"; }));
    d.canal->cerrar();
    ASSERT_TRUE(d.esperar_fin());
    EXPECT_EQ(d.servidor.conexiones(), 1u);
    EXPECT_TRUE(d.avisos->mostradas().empty());
}

}  // namespace
