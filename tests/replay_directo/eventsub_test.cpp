// Twitch's EventSub messages into alerts, read from a real WebSocket over TLS on loopback, and the
// alert the video draws: its title, its name and how long it stays.
#include "replay/directo/eventsub.hpp"

#include <gtest/gtest.h>

#include "apoyo/grabador.hpp"
#include "apoyo/esperar.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "replay/directo/kick.hpp"
#include "replay/directo/sesion.hpp"
#include "replay/directo_registro.hpp"
#include "tls_prueba.hpp"

namespace {

namespace al = replay::alertas;
using namespace std::chrono_literals;

// The subscription type is written twice, in the metadata and inside the payload's subscription,
// while evento goes in untouched. A test can therefore leave fields out of the event and see which
// value the parser falls back on.
std::string notificacion(const std::string& id, const std::string& tipo, const Json& evento) {
    Json j = {{"metadata", {{"message_id", id}, {"message_type", "notification"}, {"subscription_type", tipo}}},
              {"payload", {{"subscription", {{"type", tipo}}}, {"event", evento}}}};
    return j.dump();
}

// Each row pairs a raw message with the alert expected of it. Rows with alerta false leave the
// other columns at zero or empty, and the loop never compares them.
TEST(EventSubMensajes, cada_notificacion_da_su_alerta_y_las_demas_nada) {
    struct Caso {
        std::string texto;
        bool alerta;
        std::uint8_t tipo;
        std::uint32_t cantidad;
        std::string nombre;
        std::string titulo;
    };
    const Json ana = {{"user_id", "7"}, {"user_name", "Ana"}};
    // Works on a copy of ana, so every row starts from the same user and an extra key with a name
    // already present replaces the old value.
    auto con = [&](Json extra) {
        Json e = ana;
        for (auto& [k, v] : extra.items()) e[k] = v;
        return e;
    };
    // The rows that need care: a channel.subscribe marked is_gift gives no alert, as the gift
    // message is the one that carries the count. A total of 0 (m6) and missing cumulative_months
    // (m9) both count as 1, which selects the singular title. An anonymous gift keeps an empty
    // name here. A follow without message_id or event, a raid, a keepalive and text that is not
    // JSON all give nothing.
    const Caso casos[] = {
        {notificacion("m1", "channel.follow", ana), true, al::seguidor, 1, "Ana", "Nuevo seguidor"},
        {notificacion("m2", "channel.subscribe", con({{"is_gift", false}})), true, al::suscripcion, 1, "Ana", "Nueva suscripción"},
        {notificacion("m3", "channel.subscribe", con({{"is_gift", true}})), false, 0, 0, "", ""},
        {notificacion("m4", "channel.subscription.gift", con({{"total", 5}, {"is_anonymous", false}})), true, al::regalo, 5, "Ana",
         "5 suscripciones regaladas"},
        {notificacion("m5", "channel.subscription.gift", con({{"total", 1}, {"is_anonymous", true}})), true, al::regalo, 1, "",
         "Suscripción regalada"},
        {notificacion("m6", "channel.subscription.gift", con({{"total", 0}})), true, al::regalo, 1, "Ana", "Suscripción regalada"},
        {notificacion("m7", "channel.subscription.message", con({{"cumulative_months", 1}})), true, al::renovacion, 1, "Ana",
         "Suscripción renovada"},
        {notificacion("m8", "channel.subscription.message", con({{"cumulative_months", 14}})), true, al::renovacion, 14, "Ana",
         "14 meses de suscripción"},
        {notificacion("m9", "channel.subscription.message", ana), true, al::renovacion, 1, "Ana", "Suscripción renovada"},
        {notificacion("m10", "channel.raid", ana), false, 0, 0, "", ""},
        {R"({"metadata":{"message_type":"notification","subscription_type":"channel.follow"},"payload":{}})", false, 0, 0, "", ""},
        {R"({"metadata":{"message_type":"session_keepalive"},"payload":{}})", false, 0, 0, "", ""},
        {"no es json", false, 0, 0, "", ""},
    };
    // The expected titles are Spanish, so the language is set for the loop and the earlier one is
    // put back afterwards.
    const auto antes = idioma::codigo_actual();
    idioma::poner_idioma("es");
    for (const auto& c : casos) {
        // The parser returns two separate things: lectura, which says what happens to the
        // connection, and alerta, which is for the queue. A notification changes nothing in the
        // connection, so lectura is NadaNuevo even in the rows that bring an alert.
        const auto m = al::leer_mensaje_eventsub(c.texto);
        EXPECT_TRUE(std::holds_alternative<al::NadaNuevo>(m.lectura)) << c.texto;
        // Has to stop the test on a mismatch, because the lines below dereference m.alerta.
        ASSERT_EQ(m.alerta.has_value(), c.alerta) << c.texto;
        if (!m.alerta) continue;
        EXPECT_EQ(m.alerta->tipo, c.tipo) << c.texto;
        EXPECT_EQ(m.alerta->cantidad, c.cantidad) << c.texto;
        EXPECT_EQ(m.alerta->nombre, c.nombre) << c.texto;
        EXPECT_EQ(m.alerta->plataforma, "twitch");
        // The id is the platform, a colon and the message_id, so m4 becomes twitch:m4.
        EXPECT_TRUE(m.alerta->id.starts_with("twitch:m")) << m.alerta->id;
        EXPECT_EQ(al::titulo_alerta(*m.alerta), c.titulo) << c.texto;
    }
    idioma::poner_idioma(antes);
}

// A welcome yields the session id and the keepalive in seconds. 25 is taken as it comes, while a
// missing value (S2) and a negative one (S3, -4) both become 10. A reconnect yields the address to
// move to, unchanged.
TEST(EventSubMensajes, bienvenida_y_reconexion) {
    EXPECT_EQ(al::leer_mensaje_eventsub(
                  R"({"metadata":{"message_type":"session_welcome"},"payload":{"session":{"id":"S1","keepalive_timeout_seconds":25}}})")
                  .lectura,
              al::LecturaEventSub(al::Bienvenida{"S1", 25}));
    EXPECT_EQ(al::leer_mensaje_eventsub(R"({"metadata":{"message_type":"session_welcome"},"payload":{"session":{"id":"S2"}}})").lectura,
              al::LecturaEventSub(al::Bienvenida{"S2", 10}));
    EXPECT_EQ(al::leer_mensaje_eventsub(
                  R"({"metadata":{"message_type":"session_welcome"},"payload":{"session":{"id":"S3","keepalive_timeout_seconds":-4}}})")
                  .lectura,
              al::LecturaEventSub(al::Bienvenida{"S3", 10}));
    EXPECT_EQ(al::leer_mensaje_eventsub(
                  R"({"metadata":{"message_type":"session_reconnect"},"payload":{"session":{"reconnect_url":"wss://otra.test/ws"}}})")
                  .lectura,
              al::LecturaEventSub(al::Reconectar{"wss://otra.test/ws"}));
}

// ---- on a real connection -------------------------------------------------------------------------

class EventSub : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the context is there before the
    // local names and the test authority are put in place, and outlives them.
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    // The pair holds the certificate first and its key second. The host name has to be the one
    // given to abrir_websocket_en, and the signer has to be the authority that confianza installs
    // below, or the handshake would be refused.
    std::pair<std::string, std::string> cert = prueba_tls::autoridad().emitir({"eventsub.twitch.test"}, "ws");
    plataforma::prueba::NombresLocales nombres;
    plataforma::prueba::AutoridadDePrueba confianza{prueba_tls::autoridad().pem};

    // Copies the queue while the lock is held and lets go of it on return, so callers can look at
    // the result at leisure without blocking the reader.
    std::deque<al::Alerta> esperando() { return apoyo::grabador().cola_alertas.bloquear()->esperando; }

    // Reads steps until one brings something other than "nothing new" (bounded in real time).
    al::LecturaEventSub leer_hasta_algo(replay::chat::ConexionWebSocket& w) {
        // Pings, keepalives and notifications all come back as NadaNuevo, so many steps may pass
        // before a welcome or a cut. After 100 of them the caller gets NadaNuevo and its own check
        // fails, instead of the test hanging.
        for (int i = 0; i < 100; ++i) {
            auto l = al::leer_eventsub(apoyo::grabador(), w);
            if (!std::holds_alternative<al::NadaNuevo>(l)) return l;
        }
        return al::NadaNuevo{};
    }
};

// The server plays a fixed script: handshake, welcome, then a ping with a notification right
// behind it. The client side is driven step by step from the test, and what the client sent back
// is examined only after the connection has been shut.
TEST_F(EventSub, el_ping_se_contesta_antes_de_seguir_y_las_notificaciones_van_a_la_cola) {
    // Declared before the server whose handler writes to it, so that it is destroyed after that
    // server.
    std::string contestado;
    prueba_tls::ServidorTls servidor(cert.first, cert.second, [&](SSL* s) {
        prueba_tls::escribir(s, prueba_tls::abrir_websocket(prueba_tls::leer_hasta(s, "\r\n\r\n")));
        prueba_tls::escribir(
            s, prueba_tls::trama_servidor(0x1, R"({"metadata":{"message_type":"session_welcome"},"payload":{"session":{"id":"S1","keepalive_timeout_seconds":10}}})"));
        // One write carries both frames, so the notification can already be in the client's buffer
        // when it handles the ping. This is what makes the order of the answer worth testing.
        prueba_tls::escribir(s, prueba_tls::trama_servidor(0x9, "latido-7") +
                                    prueba_tls::trama_servidor(0x1, notificacion("n1", "channel.subscription.gift", {{"user_name", "Ana"}, {"total", 5}})));
        // The client's pong: masked, so read the frame's head and unmask.
        std::string llegado = prueba_tls::leer_hasta(s, "nunca-llega-esto");
        // Reached only when the read above ends. Its terminator never arrives, so it collects
        // everything the client sends until the connection closes.
        contestado = llegado;
    });
    auto w = replay::chat::abrir_websocket_en("eventsub.twitch.test", servidor.puerto(), "/ws", [] { return true; });
    ASSERT_TRUE(w) << w.mensaje();
    w->espera = 25;
    EXPECT_EQ(leer_hasta_algo(*w), al::LecturaEventSub(al::Bienvenida{"S1", 10}));
    // Several reads may be needed, since the ping takes a step of its own and frames can arrive in
    // pieces. The return value is dropped because an alert is not returned to the caller: it shows
    // up in the recorder's queue.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        (void)al::leer_eventsub(apoyo::grabador(), *w);
        return !esperando().empty();
    }, 20s));
    const auto cola = esperando();
    ASSERT_EQ(cola.size(), 1u);
    EXPECT_EQ(cola[0].tipo, al::regalo);
    EXPECT_EQ(cola[0].cantidad, 5u);
    EXPECT_EQ(cola[0].id, "twitch:n1");
    // Ends the server's pending read. Without it the handler would go on waiting for its
    // terminator and contestado would stay empty.
    w->conexion->apagar();
    // The pong went out before the notification was taken: one masked frame with the same payload.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !contestado.empty(); }, 20s));
    // A masked frame with a short payload is 2 bytes of header, 4 of mask and then the data, here
    // the 8 characters of latido-7. The size is asserted first because the lines below index up to
    // byte 13.
    ASSERT_GE(contestado.size(), 2u + 4u + 8u);
    // 0x8A is the final-fragment bit 0x80 together with opcode 0xA, a pong.
    EXPECT_EQ(static_cast<std::uint8_t>(contestado[0]), 0x8A);
    // The high bit says that the payload is masked, as RFC 6455 requires of a client, and the low
    // seven bits hold its length, 8.
    EXPECT_EQ(static_cast<std::uint8_t>(contestado[1]), 0x80 | 8);
    std::string carga;
    // The mask is in bytes 2 to 5 and the data starts at byte 6. Each data byte is XORed with the
    // mask byte at its index modulo 4, so data byte 5 (position 11) uses the mask byte at position
    // 3.
    for (std::size_t i = 0; i < 8; ++i) carga.push_back(static_cast<char>(contestado[6 + i] ^ contestado[2 + i % 4]));
    EXPECT_EQ(carga, "latido-7");
}

// Two ways of ending are tried: a close frame with no payload, and an empty string, where the
// server's handler just returns. Both must surface as Corte, after the keepalive has been passed
// over as nothing new.
TEST_F(EventSub, un_cierre_o_el_fin_del_flujo_cortan) {
    for (const std::string& final : {prueba_tls::trama_servidor(0x8, ""), std::string()}) {
        prueba_tls::ServidorTls servidor(cert.first, cert.second, [&](SSL* s) {
            // The handshake reply, the keepalive and the ending leave in a single write, so the
            // client may receive frames together with the HTTP reply and must keep those extra
            // bytes.
            prueba_tls::escribir(s, prueba_tls::abrir_websocket(prueba_tls::leer_hasta(s, "\r\n\r\n")) +
                                        prueba_tls::trama_servidor(0x1, R"({"metadata":{"message_type":"session_keepalive"},"payload":{}})") + final);
        });
        auto w = replay::chat::abrir_websocket_en("eventsub.twitch.test", servidor.puerto(), "/ws", [] { return true; });
        ASSERT_TRUE(w) << w.mensaje();
        const auto l = leer_hasta_algo(*w);
        ASSERT_TRUE(std::holds_alternative<al::Corte>(l));
        // The text is fixed only for the close frame. When the stream just ends the test asks for
        // a Corte and leaves its message open.
        if (!final.empty()) EXPECT_EQ(std::get<al::Corte>(l).motivo.mensaje, "Se ha cortado");
    }
}

// ---- the alert on screen ------------------------------------------------------------------------

class AlertaEnPantalla : public ::testing::Test {
protected:
    // Time moves only through avanzar, which lets the tests check a fade and a limit to the
    // millisecond without sleeping.
    nucleo::reloj::RelojFalso reloj;
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    // Read while the fixture is being built, before SetUp changes the language. TearDown restores
    // it even when an ASSERT has cut the test short.
    std::string antes = idioma::codigo_actual();
    void SetUp() override { idioma::poner_idioma("es"); }
    void TearDown() override { idioma::poner_idioma(antes); }

    // One scene with two layers, of which the alerts one can be switched off. The seconds go in as
    // given, so any limit seen in the tests is applied by texto_alerta.
    static replay::directo::Escenas escenas(std::uint32_t segundos, bool con_alertas = true) {
        replay::directo::Escenas e;
        e.propias.push_back({"juego", false, {{"pantalla", true}, {"alertas", con_alertas}}, {}});
        e.alertas_segundos = segundos;
        return e;
    }
    // Adds at the back of the same queue that the EventSub reader fills, so the order of the calls
    // is the order of display.
    void poner(al::Alerta a) { apoyo::grabador().cola_alertas.bloquear()->esperando.push_back(std::move(a)); }
};

// The configured seconds are held between 3 and 20: 1 becomes 3 s, 6 stays as it is and 60 becomes
// 20 s.
TEST_F(AlertaEnPantalla, se_queda_entre_3_y_20_segundos_con_fundido) {
    struct Caso {
        std::uint32_t segundos;
        std::chrono::milliseconds dura;
    };
    for (const auto& c : {Caso{1, 3s}, Caso{6, 6s}, Caso{60, 20s}}) {
        // Two alerts are queued so that the end of the first is seen as the second one's title
        // taking its place.
        poner({"twitch:a", "twitch", "Ana", "7", 1, al::seguidor});
        poner({"twitch:b", "twitch", "", "", 3, al::regalo});
        const auto e = escenas(c.segundos);
        // The first call takes the alert out of the queue and starts its time, hence the opacity
        // of 0 at this instant.
        auto m = al::texto_alerta(apoyo::grabador(), e);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->titulo, "Nuevo seguidor");
        EXPECT_EQ(m->nombre, "Ana");
        EXPECT_EQ(m->opacidad, 0.0);
        // Half opacity after 125 ms, which fits a linear fade-in of 250 ms.
        reloj->avanzar(125ms);
        EXPECT_DOUBLE_EQ(al::texto_alerta(apoyo::grabador(), e)->opacidad, 0.5);
        // Lands 1 ms short of the end. For 3 s that is 3000 - 125 - 1 = 2874 ms more, 2999 in all,
        // and the first alert must still be there.
        reloj->avanzar(c.dura - 125ms - 1ms);
        m = al::texto_alerta(apoyo::grabador(), e);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->titulo, "Nuevo seguidor") << c.segundos;
        // Exactly at its duration the first alert is over, and the same call already returns the
        // next one.
        reloj->avanzar(1ms);
        m = al::texto_alerta(apoyo::grabador(), e);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->titulo, "3 suscripciones regaladas") << c.segundos;
        // The alert itself has an empty name; the word for an anonymous giver is filled in when
        // the text is made.
        EXPECT_EQ(m->nombre, "Anónimo");
        // The second alert began at the call just above, so one full duration ends it. The queue
        // is then empty, which the next round needs because all rounds share one context.
        reloj->avanzar(c.dura);
        EXPECT_FALSE(al::texto_alerta(apoyo::grabador(), e));
    }
}

// With the layer off, or with no scenes at all, texto_alerta returns nothing and must not take the
// alert either. It still counts 1 in the queue and appears once a scene has the layer on.
TEST_F(AlertaEnPantalla, sin_capa_de_alertas_encendida_esperan_en_la_cola) {
    poner({"twitch:a", "twitch", "Ana", "7", 1, al::seguidor});
    EXPECT_FALSE(al::texto_alerta(apoyo::grabador(), escenas(6, false)));
    EXPECT_FALSE(al::texto_alerta(apoyo::grabador(), replay::directo::Escenas{}));
    EXPECT_EQ(apoyo::grabador().cola_alertas.bloquear()->esperando.size(), 1u);
    EXPECT_TRUE(al::texto_alerta(apoyo::grabador(), escenas(6)));
}

TEST(Espectadores, la_cifra_nueva_se_anota_y_el_pico_se_queda_con_la_mayor) {
    replay::directo::EstadoDestino e;
    // Each pair is the new figure and the peak expected after it. The state carries over from step
    // to step: 80 leaves the peak at 120, 150 raises it, and 90 leaves it at 150.
    const std::pair<std::uint32_t, std::uint32_t> pasos[] = {{120, 120}, {80, 120}, {150, 150}, {90, 150}};
    for (const auto& [n, pico] : pasos) {
        replay::directo::anotar_espectadores(e, n);
        EXPECT_EQ(e.espectadores, n);
        EXPECT_EQ(e.pico, pico);
    }
}

// The result is the wanted list without the types that already exist, in the wanted order. An
// existing type nobody asked for, such as otro, is ignored, and nothing is left when all of them
// exist.
TEST(KickSuscripciones, solo_se_piden_los_tipos_que_faltan_en_su_orden) {
    const std::vector<std::string> queridos = {"channel.followed", "channel.subscription.new", "channel.subscription.renewal",
                                               "channel.subscription.gifts"};
    // Besides pulling out the names, checks that every pending entry asks for version 1.
    const auto nombres = [](const std::vector<Json>& v) {
        std::vector<std::string> r;
        for (const auto& j : v) {
            EXPECT_EQ(j["version"], 1);
            r.push_back(j["name"]);
        }
        return r;
    };
    EXPECT_EQ(nombres(replay::kick::eventos_pendientes(queridos, {})), queridos);
    EXPECT_EQ(nombres(replay::kick::eventos_pendientes(queridos, {"channel.subscription.renewal", "otro"})),
              (std::vector<std::string>{"channel.followed", "channel.subscription.new", "channel.subscription.gifts"}));
    EXPECT_TRUE(replay::kick::eventos_pendientes(queridos, queridos).empty());
}

// A figure needs both is_live set to true and a viewer_count. A missing is_live counts as not live
// even with 42 viewers, and an empty data list or a bare null document gives no figure.
TEST(Espectadores, kick_solo_da_cifra_en_directo) {
    // Dereferences the parse result without looking, so each text used here has to be valid JSON;
    // null is.
    const auto cifra = [](const char* t) { return replay::kick::espectadores_de_respuesta(*nucleo::json::analizar(t)); };
    EXPECT_EQ(cifra(R"({"data":[{"stream":{"is_live":true,"viewer_count":42}}]})"), 42u);
    for (const char* t : {R"({"data":[{"stream":{"is_live":false,"viewer_count":42}}]})", R"({"data":[{"stream":{"viewer_count":42}}]})",
                          R"({"data":[]})", R"({"data":[{"stream":{"is_live":true}}]})", "null"})
        EXPECT_FALSE(cifra(t)) << t;
}

}  // namespace
