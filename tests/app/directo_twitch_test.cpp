// A stream to Twitch through the real start-up: the signed-in account's key, the stream to a
// receiver on loopback standing in for Twitch's ingest, the viewer counts of Twitch's API and the
// alerts of its EventSub connection, both faked on loopback, and every thread gone after the stop.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/pantalla_quieta.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/twitch_falso.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/captura_pantalla.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "replay/ajustes.hpp"
#include "replay/alertas.hpp"
#include "replay/codificadores_falsos.hpp"
#include "replay/directo/alertas_vivo.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/estado.hpp"
#include "replay_directo/pares_reales.hpp"
#include "replay_directo/tls_prueba.hpp"

namespace prueba_directo_twitch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Twitch's EventSub on loopback: each session is welcomed (a keep-alive long enough for the
// clock the test moves), the notification goes out once the test says so, and the session lasts
// until the client leaves.
class EventSubFalso {
public:
    // The test follows these values to the end: message "n1" becomes the alert id "twitch:n1",
    // user "7" named "Ana" its author, and the total of 5 its amount.
    static constexpr const char* kNotificacion =
        R"({"metadata":{"message_id":"n1","message_type":"notification","subscription_type":"channel.subscription.gift"},)"
        R"("payload":{"subscription":{"type":"channel.subscription.gift"},)"
        R"("event":{"user_id":"7","user_name":"Ana","total":5,"is_anonymous":false}}})";

    // Set by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> enviar{false};

    std::uint16_t puerto() const { return servidor_.puerto(); }

private:
    // Reads what the client sends until the test's word; false when the client left first.
    bool aguardar(SSL* s) {
        // The poll waits at most 20 ms, so the flag is looked at again soon even when the client
        // stays silent. What the client does send is read and dropped; a read of zero or less
        // means that it has gone.
        while (!enviar.load()) {
            pollfd p{SSL_get_fd(s), POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char b[512];
            if (SSL_read(s, b, sizeof b) <= 0) return false;
        }
        return true;
    }
    void atender(SSL* s) {
        const auto peticion = prueba_tls::leer_hasta(s, "\r\n\r\n");
        // The reader can come back without the end of the headers, for instance when the client
        // closes early, and then there is no handshake to answer.
        if (peticion.find("\r\n\r\n") == std::string::npos) return;
        // The handshake answer and the welcome go out in a single write, so the client has to cope
        // with a first frame that arrives right behind the headers.
        prueba_tls::escribir(
            s, prueba_tls::abrir_websocket(peticion) +
                   prueba_tls::trama_servidor(
                       0x1, R"({"metadata":{"message_type":"session_welcome"},"payload":{"session":{"id":"S1","keepalive_timeout_seconds":600}}})"));
        if (!aguardar(s)) return;
        // exchange() lets only one connection send the notification: if the client reconnects, the
        // later session does not deliver the gift a second time.
        if (!enviada_.exchange(true)) prueba_tls::escribir(s, prueba_tls::trama_servidor(0x1, kNotificacion));
        // The client does not send this text, so the read ends only when the connection does, and
        // the session stays open until then.
        prueba_tls::leer_hasta(s, "nunca-llega");
    }

    std::pair<std::string, std::string> cert_ = prueba_tls::autoridad().emitir({"eventsub.twitch.test"}, "eventsub");
    std::atomic<bool> enviada_{false};
    // Declared last because its handler uses the other members: they are ready before the server
    // can call atender(), and the server is destroyed before them.
    prueba_tls::ServidorTls servidor_{cert_.first, cert_.second, [this](SSL* s) { atender(s); }};
};

// Everything the application reaches outside itself is replaced before it starts: names,
// certificates, clock, monitors, screen capture, encoders and Twitch. The application is declared
// after those fakes and is closed first.
class DirectoTwitch : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    plataforma::prueba::NombresLocales nombres;
    plataforma::prueba::AutoridadDePrueba confianza{prueba_tls::autoridad().pem};
    std::shared_ptr<plataforma::prueba::MonitoresFalsos> monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    prueba_replay::ConCodificadores codificadores;
    apoyo::TwitchFalso twitch;
    EventSubFalso eventsub;
    apoyo::CarpetaTemporal carpeta;
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        // Writing to a socket whose other end has closed raises SIGPIPE, which by default kills
        // the whole test process; ignored, the write just returns an error.
        std::signal(SIGPIPE, SIG_IGN);
        for (const auto& [k, v] : twitch.variables()) maquina.entorno().fijar_variable(k, v);
        maquina.entorno().fijar_variable("KESTRUN_TWITCH_DOMINIO", "twitch.test");
        maquina.entorno().fijar_variable("KESTRUN_TWITCH_EVENTSUB",
                                         "wss://eventsub.twitch.test:" + std::to_string(eventsub.puerto()) + "/ws");
        twitch.cambiar([](auto& t) {
            t.validado =
                R"({"login":"ana_tw","user_id":"4242","client_id":"x","scopes":["channel:read:stream_key","moderator:read:followers","channel:read:subscriptions"]})";
            // Three different counts with the largest in the middle, so the peak can be told apart
            // from both the first and the last value.
            t.espectadores = {120, 150, 90};
        });
        monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 320, 240, 1.0, 0, true)});
        plataforma::fijar_monitores(monitores);
        plataforma::fijar_captura_pantalla(std::make_shared<apoyo::PantallaQuieta>());
        // Software H.264 is the encoder on offer, which matches the "cpu" choice the test saves in
        // its settings.
        codificadores.falsos->lista_software = {{"h264", "libx264"}};
        fs::create_directories(*nucleo::carpeta_datos());
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        // Set after start-up, so Spanish is in force whatever language the start-up picked; the
        // alert's title is compared word for word below.
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        // The application goes first, since its threads may still be using the capture and the
        // monitors withdrawn next.
        a.reset();
        plataforma::fijar_captura_pantalla(nullptr);
        plataforma::fijar_monitores(nullptr);
        idioma::poner_idioma(idioma_antes);
    }

    // A failed command is recorded and gives a null value in place of parsed JSON, so an answer
    // that is not there is never dereferenced.
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    // Asks for the settings again on every call, so it can be polled; null when the list has no
    // Twitch entry.
    Json destino_twitch() {
        const Json ajustes = ok("replay_directo_ajustes");
        for (const auto& d : ajustes["destinos"])
            if (d["id"] == "twitch") return d;
        return Json();
    }
    Json estado_twitch() {
        const Json estado = ok("replay_directo_estado");
        for (const auto& d : estado["destinos"])
            if (d["id"] == "twitch") return d;
        return Json();
    }
    // One second more on the fake clock once the viewers thread (or another) waits for it.
    void un_segundo() {
        // The wait comes before the advance: time moved while no thread is waiting would not wake
        // the one that starts its wait a moment later. The 20 seconds are the limit for such a
        // thread to appear.
        ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1s, 1, 20s));
        maquina.reloj().avanzar(1s);
    }
    std::vector<std::string> hilos_en_marcha() {
        std::vector<std::string> r;
        // The list stays locked while the names are collected, so it cannot change under the loop.
        auto l = (*a)->grabador().hilos_directo.bloquear();
        for (const auto& h : *l)
            if (h.en_marcha()) r.push_back(h.nombre());
        return r;
    }
};

TEST_F(DirectoTwitch, un_directo_a_twitch_cuenta_espectadores_guarda_el_pico_y_trae_las_alertas) {
    if (!apoyo_x11::hay_programa("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    // The account as a sign-in leaves it; the state poll fetches its key into the Twitch destination.
    replay::twitch::Guardado cuenta{"ana_tw", "4242", {}};
    // The tokens are put into the account in protected form before it is saved, so the order of
    // these two calls matters.
    ASSERT_TRUE(replay::twitch::proteger_tokens(cuenta, {"acceso-uno", "renovar-uno"}).ok());
    ASSERT_TRUE(replay::twitch::guardar_cuenta(cuenta).ok());
    Json ajustes = replay::ajustes_por_defecto();
    ajustes["codificador"] = "cpu";
    // With every audio source off, the stream needs no sound device from the machine that runs the
    // test.
    for (const char* audio : {"audio_juego", "audio_discord", "audio_micro", "audio_resto"}) ajustes[audio] = false;
    ok("replay_guardar", {{"ajustes", ajustes}});

    // Twitch's ingest is a receiver on loopback, waiting for the key the sign-in brought.
    const auto puerto = pares::puerto_libre();
    const std::string servidor = "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app";
    // The key is sent as null on purpose: it has to come from the signed-in account, which
    // "de_sesion" confirms below.
    ok("replay_directo_guardar", {{"plataforma", "twitch"}, {"servidor", servidor}, {"clave", nullptr}, {"mbps", 2.0},
                                  {"formato", nullptr}, {"resolucion", "720"}, {"fps", 30}});
    EXPECT_EQ(ok("replay_directo_twitch")["estado"], "dentro");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return destino_twitch()["de_sesion"] == true; }, 30s)) << destino_twitch();
    const fs::path recibido = carpeta / "directo.flv";
    // The receiver takes a single connection and copies what arrives into a file. It has to be
    // listening before the stream starts, or the first attempt to connect would find nobody there.
    pares::Hijo receptor({"ffmpeg", "-v", "error", "-listen", "1", "-f", "flv", "-i", servidor + "/live_4242_secreta", "-c",
                          "copy", recibido.string()},
                         carpeta / "ffmpeg.salida");
    ASSERT_TRUE(pares::esperar_escucha(puerto));

    Json escenas = Json(replay::ajustes::Escenas{});
    escenas["version"] = 2;
    // One scene with the screen and an alerts element, so the picture being sent has a place for
    // the gift that arrives later.
    escenas["propias"] = {{{"id", "juego"},
                           {"nombre", "Juego"},
                           {"elementos", {{{"tipo", "pantalla"}, {"on", true}}, {{"tipo", "alertas"}, {"on", true}}}}}};
    ok("replay_directo_escenas", {{"escenas", escenas}});
    ok("replay_directo_elegir", {{"plataformas", {"twitch"}}});
    EXPECT_EQ(ok("replay_directo_empezar", {{"plataformas", {"twitch"}}}), Json(nullptr));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_twitch()["fase"] == "directo"; }, 60s))
        << estado_twitch() << apoyo::leer(carpeta / "ffmpeg.salida");
    EXPECT_EQ(estado_twitch()["espectadores"], Json(nullptr)) << "no count before the first half minute";

    // The EventSub session: welcomed, its four subscriptions made on it, then a gift of five.
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            // The whole array is compared, so an extra connection or an error text would also keep
            // this from being met.
            return ok("replay_directo_estado")["alertas"] ==
                   Json::parse(R"([{"plataforma":"twitch","conectado":true,"error":null}])");
        },
        30s))
        << ok("replay_directo_estado")["alertas"];
    std::vector<std::string> tipos;
    for (const auto& p : twitch.peticiones("/helix/eventsub/subscriptions")) {
        const Json j = Json::parse(p.cuerpo);
        // Every subscription has to carry the session id given in the welcome and the account's
        // own user id, which ties it to this connection and this channel.
        EXPECT_EQ(j["transport"]["session_id"], "S1");
        EXPECT_EQ(j["condition"]["broadcaster_user_id"], "4242");
        tipos.push_back(j["type"]);
    }
    // Sorted because the order in which the subscriptions are asked for is not what is being
    // tested.
    std::sort(tipos.begin(), tipos.end());
    EXPECT_EQ(tipos, (std::vector<std::string>{"channel.follow", "channel.subscribe", "channel.subscription.gift",
                                               "channel.subscription.message"}));
    // Released only after the subscriptions were checked, so the gift cannot arrive earlier and
    // disturb those checks.
    eventsub.enviar = true;
    replay::alertas::Alerta llegada;
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            auto c = (*a)->grabador().cola_alertas.bloquear();
            // The recent ids are searched first because they hold the alert wherever it is by now,
            // waiting or on screen. The lock covers both looks, so the alert cannot move between
            // them.
            if (std::find(c->recientes.begin(), c->recientes.end(), "twitch:n1") == c->recientes.end()) return false;
            // The clock stands still: the alert waits in the queue or is the one on screen.
            llegada = c->esperando.empty() ? c->en_pantalla.value_or(replay::alertas::Alerta{}) : c->esperando.front();
            return true;
        },
        30s));
    EXPECT_EQ(llegada, (replay::alertas::Alerta{"twitch:n1", "twitch", "Ana", "7", 5, replay::alertas::regalo}));
    EXPECT_EQ(replay::alertas::titulo_alerta(llegada), "5 suscripciones regaladas");

    // Every half minute the viewers thread asks Twitch's API: 120, 150, then 90.
    for (const std::uint32_t n : {120u, 150u, 90u}) {
        const auto pedidas = twitch.peticiones("/helix/streams").size();
        // The clock moves one second at a time until a new request appears. The limit of 60 steps
        // leaves room beyond the half minute, since a step may serve another thread that also
        // waits for a second.
        for (int i = 0; i < 60 && twitch.peticiones("/helix/streams").size() == pedidas; ++i) un_segundo();
        // Exactly one more request: two in the same period would fail here as surely as none.
        ASSERT_EQ(twitch.peticiones("/helix/streams").size(), pedidas + 1) << n;
        // The request is recorded before its answer has been handled, so the new count is waited
        // for and not read at once.
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_twitch()["espectadores"] == n; }, 20s)) << estado_twitch();
    }
    EXPECT_EQ(twitch.peticiones("/helix/streams").back().consulta, "user_id=4242");
    // Pictures went out (the summary only lists a destination that sent some).
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            // The clock is moved only while nothing has been sent, in case the sending itself
            // depends on it.
            if (estado_twitch()["enviadas"].get<std::uint64_t>() > 0) return true;
            un_segundo();
            return false;
        },
        60s))
        << estado_twitch();

    auto hilos = hilos_en_marcha();
    std::sort(hilos.begin(), hilos.end());
    // The exact list is checked while the stream is live, so the empty list required after the
    // stop means that these three threads really ended.
    EXPECT_EQ(hilos, (std::vector<std::string>{"replayvyr-alertas-twitch", "replayvyr-directo-twitch", "replayvyr-espectadores"}));

    EXPECT_EQ(ok("replay_directo_parar_ya", {{"plataforma", nullptr}}), Json(nullptr));
    Json e;
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            e = ok("replay_directo_estado");
            // The summary is not an object until the stream has been wound up, so its type serves
            // as the sign that the stop is complete.
            return e["resumen"].is_object();
        },
        30s))
        << e;
    ASSERT_EQ(e["resumen"]["destinos"].size(), 1u) << e;
    EXPECT_EQ(e["resumen"]["destinos"][0]["id"], "twitch");
    // The peak is the highest of 120, 150 and 90, not the last count, so it has to be remembered
    // while the stream runs.
    EXPECT_EQ(e["resumen"]["destinos"][0]["pico"], 150) << e;
    // Every thread of the stream ends: the viewers thread at its next second on the clock.
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            // The clock moves only when some thread is waiting on it, in quarter seconds, so a
            // one-second wait ends after four rounds. Without this the viewers thread would sleep
            // for good, because the fake clock does not run by itself.
            if (maquina.reloj().esperando() > 0) maquina.reloj().avanzar(250ms);
            return hilos_en_marcha().empty();
        },
        30s))
        << ::testing::PrintToString(hilos_en_marcha());
    EXPECT_TRUE(replay::alertas::alertas_en_marcha((*a)->grabador()).empty());
    EXPECT_EQ(ok("replay_directo_estado")["alertas"], Json::array());
    // The receiver ends by itself once the stream closes, so the size is read from a finished
    // file.
    EXPECT_TRUE(receptor.esperar_fin(60s));
    EXPECT_GT(fs::file_size(recibido), 0u) << apoyo::leer(carpeta / "ffmpeg.salida");
}

}  // namespace
}  // namespace prueba_directo_twitch
