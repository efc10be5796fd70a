// The live chat and alert connections: what the readers make of Twitch's IRC lines, Kick's Pusher
// events and the relay's messages; the recent messages; which connections are wanted; and the
// connections themselves against TLS fakes on loopback, on the fake clock for the retry waits.
#include "replay/directo/chat_vivo.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "apoyo/grabador.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/kick_falso.hpp"
#include "apoyo/twitch_falso.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "replay/directo/alertas_vivo.hpp"
#include "replay/directo/kick.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "tls_prueba.hpp"

namespace {

namespace ch = replay::chat;
namespace al = replay::alertas;
using namespace std::chrono_literals;

// ---- readers ------------------------------------------------------------------------------------

TEST(LineasIrc, cada_linea_da_lo_que_dice) {
    struct Caso {
        std::string linea;
        ch::TipoLinea tipo;
        std::string autor, color, texto, resto;
    };
    // Tag values are unescaped, so \s becomes a space, and an empty display name falls back to the
    // nick in the prefix. The text starts at its first colon and keeps later ones. ACTION loses
    // its wrapping. The literal is split after \x01 because the A that follows would be read as
    // another hexadecimal digit.
    const std::vector<Caso> casos = {
        {"@badge-info=;color=#FF0000;display-name=Ana\\sMaria;emotes= :ana!ana@ana.tmi.twitch.tv PRIVMSG #canal :hola a todos",
         ch::TipoLinea::mensaje, "Ana Maria", "#FF0000", "hola a todos", ""},
        {":pepe!pepe@pepe.tmi.twitch.tv PRIVMSG #canal :sin etiquetas", ch::TipoLinea::mensaje, "pepe", "", "sin etiquetas", ""},
        {"@color=;display-name= :pepe!p@p PRIVMSG #canal :vacias", ch::TipoLinea::mensaje, "pepe", "", "vacias", ""},
        {":ana!a@a PRIVMSG #canal :\x01" "ACTION saluda\x01", ch::TipoLinea::mensaje, "ana", "", "saluda", ""},
        {":ana!a@a PRIVMSG #canal :a: b :c", ch::TipoLinea::mensaje, "ana", "", "a: b :c", ""},
        {"PING :tmi.twitch.tv", ch::TipoLinea::ping, "", "", "", " :tmi.twitch.tv"},
        {":tmi.twitch.tv 366 justinfan1 #canal :End of /NAMES list", ch::TipoLinea::unido, "", "", "", ""},
        {":justinfan1!j@j JOIN #canal", ch::TipoLinea::unido, "", "", "", ""},
        {":tmi.twitch.tv NOTICE * :Login authentication failed", ch::TipoLinea::rechazo, "", "", "", ""},
        {":tmi.twitch.tv CAP * ACK :twitch.tv/tags", ch::TipoLinea::otra, "", "", "", ""},
        {":ana!a@a PRIVMSG #canal sin dos puntos", ch::TipoLinea::otra, "", "", "", ""},
        {"@solo-etiquetas", ch::TipoLinea::otra, "", "", "", ""},
        {"", ch::TipoLinea::otra, "", "", "", ""},
    };
    for (const auto& c : casos) {
        const auto l = ch::leer_linea_irc(c.linea);
        EXPECT_EQ(l.tipo, c.tipo) << c.linea;
        // The rest is compared for every kind of line. For a PING it keeps the leading space and
        // colon, so the answer can be PONG followed by it unchanged.
        EXPECT_EQ(l.resto, c.resto) << c.linea;
        // The message fields have a meaning just for chat lines, so the other kinds stop here.
        if (c.tipo != ch::TipoLinea::mensaje) continue;
        EXPECT_EQ(l.mensaje.plataforma, "twitch");
        EXPECT_EQ(l.mensaje.autor, c.autor) << c.linea;
        EXPECT_EQ(l.mensaje.color, c.color) << c.linea;
        EXPECT_EQ(l.mensaje.texto, c.texto) << c.linea;
    }
}

std::string mensaje_kick_chat(const std::string& contenido, const std::string& autor = "luna", const std::string& color = "#00FF00") {
    // Kick's data field is a string that itself holds JSON. The inner object is therefore dumped
    // first and placed as text in the outer one, and the reader has to parse twice.
    Json dentro = {{"content", contenido}, {"sender", {{"username", autor}, {"identity", {{"color", color}}}}}};
    return Json({{"event", "App\\Events\\ChatMessageEvent"}, {"data", dentro.dump()}, {"channel", "chatrooms.7.v2"}}).dump();
}

TEST(EventosKick, mensajes_emotes_y_control) {
    const auto m = ch::leer_evento_kick(mensaje_kick_chat("hola [emote:37226:KEKW] y [emote:99:sin cerrar"));
    ASSERT_EQ(m.tipo, ch::TipoEventoKick::mensaje);
    // A complete emote is replaced by its name. One without a closing bracket is left as it came,
    // so a cut message loses no text.
    EXPECT_EQ(m.mensaje.texto, "hola KEKW y [emote:99:sin cerrar");
    EXPECT_EQ(m.mensaje.autor, "luna");
    EXPECT_EQ(m.mensaje.color, "#00FF00");
    EXPECT_EQ(m.mensaje.plataforma, "kick");

    EXPECT_EQ(ch::quitar_emotes("[emote:1:A][emote:2:B]"), "AB");
    // An emote without an id or a name leaves nothing behind, and the text after it survives.
    EXPECT_EQ(ch::quitar_emotes("[emote:]x"), "x");
    EXPECT_EQ(ch::quitar_emotes("sin nada"), "sin nada");

    EXPECT_EQ(ch::leer_evento_kick(R"({"event":"pusher_internal:subscription_succeeded","data":"{}"})").tipo, ch::TipoEventoKick::unido);
    EXPECT_EQ(ch::leer_evento_kick(R"({"event":"pusher:ping","data":{}})").tipo, ch::TipoEventoKick::ping);
    const auto e = ch::leer_evento_kick(R"({"event":"pusher:error","data":{"code":4001,"message":"App key not in this cluster"}})");
    ASSERT_EQ(e.tipo, ch::TipoEventoKick::error);
    // The error keeps the whole data object as JSON text, so both the code and the message can be
    // shown or logged.
    EXPECT_EQ(e.error, R"({"code":4001,"message":"App key not in this cluster"})");
    // None of these may throw or yield half a message: data that is an object and not a string, a
    // numeric content, a sender without a username, an event the reader does not handle, an event
    // name that is a number, text that is not JSON, and a JSON array.
    for (const std::string otro :
         {R"({"event":"App\\Events\\ChatMessageEvent","data":{"content":"objeto, no texto"}})",
          R"({"event":"App\\Events\\ChatMessageEvent","data":"{\"content\":1,\"sender\":{\"username\":\"a\"}}"})",
          R"({"event":"App\\Events\\ChatMessageEvent","data":"{\"content\":\"x\",\"sender\":{}}"})",
          R"({"event":"App\\Events\\UserBannedEvent","data":"{}"})", R"({"event":3})", "no es json", "[]"})
        EXPECT_EQ(ch::leer_evento_kick(otro).tipo, ch::TipoEventoKick::otro) << otro;
    // Without identity the colour is empty.
    const auto sin = ch::leer_evento_kick(Json({{"event", "ChatMessageEvent"},
                                               {"data", Json({{"content", "x"}, {"sender", {{"username", "a"}}}}).dump()}})
                                             .dump());
    // The event name came without the App\Events prefix and is still recognised as a chat message.
    ASSERT_EQ(sin.tipo, ch::TipoEventoKick::mensaje);
    EXPECT_EQ(sin.mensaje.color, "");
}

TEST(EventosKick, la_sala_es_un_id_entero_no_negativo) {
    EXPECT_EQ(ch::sala_de_respuesta(Json::parse(R"({"id":77})")), 77u);
    // No conversion is attempted: a negative number, a numeric string, a fraction, a missing id
    // and a reply that is not an object all give no room.
    for (const char* c : {R"({"id":-1})", R"({"id":"77"})", R"({"id":1.5})", R"({})", "[]", "null"})
        EXPECT_FALSE(ch::sala_de_respuesta(Json::parse(c))) << c;
}

class ColaChat : public ::testing::Test {
protected:
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    // Copies the deque under a lock that ends with the expression, so the tests can store more
    // messages while they hold the result.
    std::deque<ch::MensajeChat> mensajes() { return *ch::mensajes_chat(apoyo::grabador()).bloquear(); }
};

TEST_F(ColaChat, limpia_recorta_y_guarda_los_ultimos_60) {
    const auto antes = ch::cambios_chat(apoyo::grabador());
    // Every character here is a control, including the two-byte one at the end. Nothing is left
    // after cleaning, so the message is not stored.
    ch::guardar_mensaje(apoyo::grabador(), {"twitch", "a", "", "\x01\x02\t\n\xC2\x85", {}});
    ch::guardar_mensaje(apoyo::grabador(), {"twitch", "a", "", "   ", {}});
    EXPECT_TRUE(mensajes().empty());
    EXPECT_EQ(ch::cambios_chat(apoyo::grabador()), antes + 2);  // every attempt moves the counter

    ch::guardar_mensaje(apoyo::grabador(), {"kick", std::string(50, 'n'), "#fff", "ho\x07la", {}});
    ASSERT_EQ(mensajes().size(), 1u);
    // The author is cut from 50 characters to 40. In the text, the control is removed without
    // leaving a space, so the two halves join as hola.
    EXPECT_EQ(mensajes()[0].autor, std::string(40, 'n'));
    EXPECT_EQ(mensajes()[0].texto, "hola");

    ch::guardar_mensaje(apoyo::grabador(), {"kick", "ñ", "", std::string(400, 'x'), {}});
    EXPECT_EQ(mensajes().back().texto.size(), 300u);

    // Two messages are already stored, so these make 62. The two oldest leave and m0 becomes the
    // front.
    for (int i = 0; i < 60; ++i) ch::guardar_mensaje(apoyo::grabador(), {"twitch", "b", "", "m" + std::to_string(i), {}});
    const auto q = mensajes();
    ASSERT_EQ(q.size(), 60u);
    EXPECT_EQ(q.front().texto, "m0");
    EXPECT_EQ(q.back().texto, "m59");
}

TEST(Relevo, cada_tipo_da_su_alerta) {
    const auto leer = [](const Json& j) { return al::leer_relevo(j.dump()); };
    // The numeric user id becomes text, because an alert keeps the user as a string. The event id
    // gets the platform in front, so equal ids from two platforms stay apart.
    const auto seguidor = leer({{"tipo", "channel.followed"}, {"id", "e1"}, {"datos", {{"follower", {{"username", "Ana"}, {"user_id", 42}}}}}});
    ASSERT_TRUE(seguidor);
    EXPECT_EQ(*seguidor, (al::Alerta{"kick:e1", "kick", "Ana", "42", 1, al::seguidor}));

    const auto renov = leer({{"tipo", "channel.subscription.renewal"}, {"id", "e2"}, {"datos", {{"subscriber", {{"username", "B"}}}, {"duration", 0}}}});
    ASSERT_TRUE(renov);
    // A duration of 0 is raised to 1, so the alert does not announce a renewal of nothing.
    EXPECT_EQ(renov->cantidad, 1u);
    EXPECT_EQ(renov->tipo, al::renovacion);

    // Two million recipients are written as plain text to reach the limit on the count: the gift
    // is reported as 1,000,000.
    std::string muchos = "[";
    for (int i = 0; i < 2'000'000; ++i) muchos += i ? ",0" : "0";
    const auto regalo = al::leer_relevo(R"({"tipo":"channel.subscription.gifts","id":"m","datos":{"gifter":{"username":"G"},"giftees":)" +
                                        muchos + "]}}");
    ASSERT_TRUE(regalo);
    EXPECT_EQ(regalo->cantidad, 1'000'000u);
    // A null in this table means that the giftees field is left out altogether. An empty list and
    // a missing one both count as one gift, and three entries count as three.
    for (const auto& [giftees, cantidad] : std::vector<std::pair<Json, std::uint32_t>>{
             {Json::array(), 1}, {Json(nullptr), 1}, {Json::array({1, 2, 3}), 3}}) {
        Json datos = {{"gifter", {{"username", "Gen"}, {"user_id", 9}}}};
        if (!giftees.is_null()) datos["giftees"] = giftees;
        const auto r = leer({{"tipo", "channel.subscription.gifts"}, {"id", "g"}, {"datos", datos}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->cantidad, cantidad);
        EXPECT_EQ(r->tipo, al::regalo);
    }
    const auto anonimo = leer({{"tipo", "channel.subscription.gifts"}, {"id", "g2"},
                               {"datos", {{"gifter", {{"is_anonymous", true}, {"username", "X"}, {"user_id", 1}}}, {"giftees", {1}}}}});
    ASSERT_TRUE(anonimo);
    // The name and user are dropped although the message carries both: is_anonymous wins over
    // whatever else the gifter contains.
    EXPECT_EQ(anonimo->nombre, "");
    EXPECT_EQ(anonimo->usuario, "");

    // An alert needs a known tipo and its datos. A follow without datos, an unknown or missing
    // tipo, plain text and an array all give none.
    for (const std::string otro : {R"({"tipo":"channel.followed","id":"x"})", R"({"tipo":"otro","id":"x","datos":{}})",
                                   R"({"id":"x","datos":{}})", "nada", "[1]"})
        EXPECT_FALSE(al::leer_relevo(otro)) << otro;
}

TEST(Relevo, numeros_y_suscripciones) {
    const auto j = Json::parse(R"({"a":5,"b":-3,"c":5000000,"d":"7","e":2.5})");
    EXPECT_EQ(al::numero(j, "a"), 5u);
    // Negative numbers, strings, fractions and missing keys all read as 0, while 5,000,000 is held
    // at 1,000,000. Callers get a bounded count without checking the type first.
    EXPECT_EQ(al::numero(j, "b"), 0u);
    EXPECT_EQ(al::numero(j, "c"), 1'000'000u);
    EXPECT_EQ(al::numero(j, "d"), 0u);
    EXPECT_EQ(al::numero(j, "e"), 0u);
    EXPECT_EQ(al::numero(j, "z"), 0u);
    const auto s = al::leer_suscripciones(Json::parse(R"({"data":[{"id":"a","event":"channel.followed"},{"id":3},"x"]})"));
    // The numeric id 3 becomes the text 3 and its missing event becomes empty, so that
    // subscription can still be identified. The bare string is not an object and is skipped.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], (std::pair<std::string, std::string>{"a", "channel.followed"}));
    EXPECT_EQ(s[1], (std::pair<std::string, std::string>{"3", ""}));
}

TEST(Reintentos, la_escalera_va_de_2_a_60) {
    std::vector<long> vistas;
    auto w = ch::kPrimeraEspera;
    for (int i = 0; i < 8; ++i) {
        vistas.push_back(static_cast<long>(w.count()));
        // The wait doubles until it would pass the limit: twice 32 is 64, which is held at 60 and
        // stays there.
        w = ch::siguiente_espera(w);
    }
    EXPECT_EQ(vistas, (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
    EXPECT_EQ(ch::host_y_puerto("irc.test:6697", 1), (std::pair<std::string, std::uint16_t>{"irc.test", 6697}));
    EXPECT_EQ(ch::host_y_puerto("irc.test", 443), (std::pair<std::string, std::uint16_t>{"irc.test", 443}));
    // The default port applies when there is no colon at all. A colon with nothing after it is an
    // error, as are port 0, a number above 65535, trailing letters and an empty host.
    for (const char* malo : {"", "irc.test:", "irc.test:0", "irc.test:70000", ":80", "irc.test:8a"})
        EXPECT_FALSE(ch::host_y_puerto(malo, 1)) << malo;
}

// ---- which connections are wanted ---------------------------------------------------------------

replay::directo::Escenas escenas_chat(bool capa_chat, bool capa_alertas, std::string twitch, std::string kick, bool ventana = false) {
    replay::directo::Escenas e;
    // The chat layer sits in the user's own scenes and the alerts layer in the copies, so the
    // tests that use this helper check that both lists are searched.
    e.propias.push_back({"juego", false, {{"pantalla", true}, {"chat", capa_chat}}, {}});
    e.copias.push_back({"copia", true, {{"alertas", capa_alertas}}, {}});
    e.chat_twitch = std::move(twitch);
    e.chat_kick = std::move(kick);
    e.chat_en_pantalla = ventana;
    return e;
}

class Pedidos : public ::testing::Test {
protected:
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    // The reference is bound while the members are built, so ambito has to be declared above it.
    replay::Grabador& g = apoyo::grabador();
    void poner(std::optional<replay::directo::Escenas> e) { *g.escenas_directo.bloquear() = std::move(e); }
    void salida(const std::string& plataforma) {
        auto s = std::make_shared<replay::directo::SalidaDirecto>();
        s->plataforma = plataforma;
        g.salidas_directo.bloquear()->push_back(s);
    }
};

TEST_F(Pedidos, el_chat_se_pide_por_la_ventana_o_por_una_capa_en_directo_o_en_prueba) {
    using V = std::vector<ch::Par>;
    poner(std::nullopt);
    EXPECT_TRUE(ch::chats_pedidos(apoyo::grabador()).empty());
    poner(escenas_chat(true, false, "ana", "luna"));
    EXPECT_EQ(ch::chats_pedidos(apoyo::grabador()), V{});  // a layer, but no stream and no preview
    // A preview is enough on its own: no stream is live at this point, and the same layer now asks
    // for both chats.
    g.probando_directo = true;
    EXPECT_EQ(ch::chats_pedidos(apoyo::grabador()), (V{{"twitch", "ana"}, {"kick", "luna"}}));
    g.probando_directo = false;
    g.directo_activo = true;
    EXPECT_EQ(ch::chats_pedidos(apoyo::grabador()), (V{{"twitch", "ana"}, {"kick", "luna"}}));
    poner(escenas_chat(false, false, "ana", "luna"));
    EXPECT_EQ(ch::chats_pedidos(apoyo::grabador()), V{});  // the layer is off
    g.directo_activo = false;
    // The window needs neither a stream nor a layer. The empty Twitch channel still gives no
    // entry, because a connection needs a channel to join.
    poner(escenas_chat(false, false, "", "luna", true));
    EXPECT_EQ(ch::chats_pedidos(apoyo::grabador()), (V{{"kick", "luna"}}));  // the window alone; only Kick set
    EXPECT_TRUE(ch::sigue_pedido(apoyo::grabador(), "kick", "luna"));
    // The pair is compared exactly, including case. A running connection asks this to learn
    // whether its own platform and channel are still wanted.
    EXPECT_FALSE(ch::sigue_pedido(apoyo::grabador(), "kick", "Luna"));
    EXPECT_FALSE(ch::sigue_pedido(apoyo::grabador(), "twitch", "luna"));
}

TEST_F(Pedidos, las_alertas_piden_directo_salida_de_la_plataforma_y_capa) {
    // Three conditions are added one by one: the alerts layer is on from the start, then the
    // stream goes live, then an output for the platform appears. The answer turns true at the
    // third.
    poner(escenas_chat(false, true, "", ""));
    EXPECT_FALSE(al::alertas_pedidas(apoyo::grabador(), "kick"));
    g.directo_activo = true;
    EXPECT_FALSE(al::alertas_pedidas(apoyo::grabador(), "kick"));
    salida("kick");
    EXPECT_TRUE(al::alertas_pedidas(apoyo::grabador(), "kick"));
    // Twitch has the same live stream and layer but no output of its own, so its alerts are not
    // wanted.
    EXPECT_FALSE(al::alertas_pedidas(apoyo::grabador(), "twitch"));
    poner(escenas_chat(false, false, "", ""));
    EXPECT_FALSE(al::alertas_pedidas(apoyo::grabador(), "kick"));
    g.directo_activo = false;
    g.salidas_directo.bloquear()->clear();
}

// ---- the connections against fakes --------------------------------------------------------------

class ConexionesChat : public ::testing::Test {
protected:
    // Supplies the fake clock and the environment variables. Retry waits pass when a test moves
    // the clock, while the sockets to the fakes run in real time.
    prueba::Maquina maquina;
    // Optional so that its creation can wait until SetUp. The derived fixtures set their
    // environment variables first and then call the base SetUp, which creates the context.
    std::optional<nucleo::Ambito> ambito;
    plataforma::prueba::NombresLocales nombres;
    // The fakes present certificates signed by the test authority. Without this trust the clients
    // would refuse the TLS handshake.
    plataforma::prueba::AutoridadDePrueba confianza{prueba_tls::autoridad().pem};
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        // The fakes write with SSL_write: a client that has gone must not end the test program.
        std::signal(SIGPIPE, SIG_IGN);
        ambito.emplace(nucleo::Contexto::crear());
        // The derived fixtures save an account after this SetUp, so the data folder must exist by
        // then.
        std::filesystem::create_directories(*nucleo::carpeta_datos());
        // The tests compare error messages word for word in Spanish, so the language is fixed here
        // and put back in TearDown.
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        // The connection threads use the clock, the context and the recorder, so they must have
        // ended before those members are destroyed.
        apagar();
        idioma::poner_idioma(idioma_antes);
    }
    replay::Grabador& g() { return apoyo::grabador(); }
    void poner(std::optional<replay::directo::Escenas> e) { *g().escenas_directo.bloquear() = std::move(e); }
    // Nothing wanted any more: every thread ends by itself, within a second of real time.
    void apagar() {
        // Clearing the scenes, the live flag and the outputs removes every reason for a chat or
        // alert connection, so each thread finds that it is no longer wanted.
        poner(std::nullopt);
        g().directo_activo = false;
        g().salidas_directo.bloquear()->clear();
        // A thread waiting to retry looks again at each step of the (fake) clock.
        EXPECT_TRUE(apoyo::esperar_hasta([&] {
            // The clock moves just when a thread is waiting on it. Threads that are blocked on a
            // socket notice the change by themselves.
            if (maquina.reloj().esperando() > 0) maquina.reloj().avanzar(250ms);
            return ch::chats_en_marcha(apoyo::grabador()).empty() && al::alertas_en_marcha(apoyo::grabador()).empty();
        }, 20s));
    }
    // Gives a copy of the state, or nothing when the platform has no entry. Callers test for the
    // entry before reading its error, because a connection may not have written one yet.
    std::optional<ch::EstadoChat> estado(const std::string& plataforma) {
        for (const auto& e : ch::estados_chat(apoyo::grabador()))
            if (e.plataforma == plataforma) return e;
        return std::nullopt;
    }
    std::vector<std::string> textos() {
        std::vector<std::string> r;
        for (const auto& m : *ch::mensajes_chat(apoyo::grabador()).bloquear()) r.push_back(m.autor + ": " + m.texto);
        return r;
    }
};

// The payload of the first masked client frame in `b` that has opcode `op`.
std::optional<std::string> trama_cliente(const std::string& b, std::uint8_t op) {
    std::size_t i = 0;
    // Six bytes are the shortest possible client frame: two of header and four of mask, with no
    // payload.
    while (i + 6 <= b.size()) {
        const auto cab = static_cast<std::uint8_t>(b[i]);
        // The top bit of this byte says that the frame is masked, and the other seven hold the
        // length.
        std::size_t largo = static_cast<std::uint8_t>(b[i + 1]) & 0x7F;
        std::size_t pos = i + 2;
        if (largo == 126) {
            // A length of 126 means that the real one follows in two bytes, high byte first, which
            // moves the mask two bytes further on.
            largo = (static_cast<std::uint8_t>(b[i + 2]) << 8) | static_cast<std::uint8_t>(b[i + 3]);
            pos += 2;
        }
        // The last frame may have been cut when the client left. It counts as absent, so the loop
        // does not read past the end of the buffer.
        if (pos + 4 + largo > b.size()) return std::nullopt;
        std::string carga;
        // The four mask bytes sit at pos and the payload after them. Each payload byte is restored
        // by XOR with mask byte k modulo 4.
        for (std::size_t k = 0; k < largo; ++k) carga.push_back(static_cast<char>(b[pos + 4 + k] ^ b[pos + k % 4]));
        if ((cab & 0x0F) == op) return carga;
        // Skips to the next frame. A 5-byte payload at the start of the buffer has pos 2, so the
        // next header is at 2 + 4 + 5 = 11.
        i = pos + 4 + largo;
    }
    return std::nullopt;
}

TEST_F(ConexionesChat, twitch_lee_contesta_el_ping_y_tras_un_corte_espera_y_vuelve) {
    const auto cert = prueba_tls::autoridad().emitir({"irc.twitch.test"}, "irc");
    std::mutex m;
    std::string recibido;
    std::atomic<int> sesiones{0};
    prueba_tls::ServidorTls servidor(cert.first, cert.second, [&](SSL* s) {
        // The number goes into the greeting, so the texts show which session a message came from.
        const int n = ++sesiones;
        auto hola = prueba_tls::leer_hasta(s, "JOIN #ana\r\n");
        if (hola.find("JOIN #ana\r\n") == std::string::npos) return;
        prueba_tls::escribir(s, ":tmi.twitch.test 366 justinfan #ana :End of /NAMES list\r\nPING :tmi.twitch.test\r\n");
        prueba_tls::escribir(s, "@color=#FF0000;display-name=Ana\\sMaria :ana!a@a PRIVMSG #ana :hola " + std::to_string(n) +
                                    "\r\n:pepe!p@p PRIVMSG #ana :\x01" "ACTION baila\x01\r\n");
        // The session waits for the answer to the ping and then returns, which closes the
        // connection. That close is the cut the client has to report.
        hola += prueba_tls::leer_hasta(s, "PONG :tmi.twitch.test\r\n");
        std::lock_guard g(m);
        // What arrived is published before the handler returns, so once the client has reported
        // the cut the test can read it under the mutex.
        recibido += hola;
    });
    maquina.entorno().fijar_variable("KESTRUN_TWITCH_IRC", "irc.twitch.test:" + std::to_string(servidor.puerto()));
    // The chat window alone asks for the connection, so no live stream is needed.
    poner(escenas_chat(false, false, "ana", "", true));
    ch::sincronizar_chats(apoyo::grabador());
    ch::sincronizar_chats(apoyo::grabador());  // twice in a row: one thread
    EXPECT_EQ(ch::chats_en_marcha(apoyo::grabador()), (std::vector<ch::Par>{{"twitch", "ana"}}));

    // The server closes after the pong: the state shows the cut and the thread waits 2 s.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return textos().size() >= 2 && estado("twitch") && estado("twitch")->error; }, 20s));
    EXPECT_EQ(textos(), (std::vector<std::string>{"Ana Maria: hola 1", "pepe: baila"}));
    EXPECT_EQ(ch::mensajes_chat(apoyo::grabador()).bloquear()->front().color, "#FF0000");
    EXPECT_EQ(estado("twitch")->error->mensaje, "Se ha cortado");
    EXPECT_FALSE(estado("twitch")->conectado);
    {
        std::lock_guard g(m);
        // The tags capability has to be requested before the login lines. The nick is compared by
        // its prefix alone.
        EXPECT_NE(recibido.find("CAP REQ :twitch.tv/tags\r\nPASS QUARTZFENL\r\nNICK justinfan"), std::string::npos) << recibido;
        EXPECT_NE(recibido.find("PONG :tmi.twitch.test\r\n"), std::string::npos);
    }
    // The thread must already be waiting before the clock moves. An advance made too early would
    // not count towards its wait, and the times below would be wrong.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas(1, 20s));
    // This stops 250 ms short of the two seconds. The thread is still waiting and no second
    // session has begun; the next step completes the wait.
    maquina.reloj().avanzar(1750ms);
    ASSERT_TRUE(maquina.reloj().aguardar_esperas(1, 20s));
    EXPECT_EQ(sesiones.load(), 1);
    maquina.reloj().avanzar(250ms);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return textos().size() >= 3; }, 20s));
    EXPECT_EQ(sesiones.load(), 2);

    // A changed channel: the old thread ends and its state goes; the new pair starts.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado("twitch") && estado("twitch")->error; }, 20s));
    poner(escenas_chat(false, false, "otra", "", true));
    ch::sincronizar_chats(apoyo::grabador());
    // Read straight after the change, without waiting for the old thread: its state is already
    // gone and the new channel has its own.
    const auto estados = ch::estados_chat(apoyo::grabador());
    ASSERT_EQ(estados.size(), 1u);
    EXPECT_EQ(estados[0].canal, "otra");
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        // The old thread is inside its retry wait and learns of the change when the clock moves,
        // so the test keeps pushing the clock until just the new pair is listed.
        if (maquina.reloj().esperando() > 0) maquina.reloj().avanzar(250ms);
        return ch::chats_en_marcha(apoyo::grabador()) == std::vector<ch::Par>{{"twitch", "otra"}};
    }, 20s));
    // The fake server is local to this test and is destroyed before TearDown runs, so the
    // connections are ended here first.
    apagar();
}

TEST_F(ConexionesChat, una_linea_sin_fin_corta_y_seis_minutos_de_silencio_tambien) {
    const auto cert = prueba_tls::autoridad().emitir({"irc.twitch.test"}, "irc");
    std::atomic<int> sesiones{0};
    prueba_tls::ServidorTls servidor(cert.first, cert.second, [&](SSL* s) {
        const int n = ++sesiones;
        prueba_tls::leer_hasta(s, "JOIN #ana\r\n");
        if (n == 1) {
            // 70 KiB without a line end is more than the reader agrees to hold, so it gives the
            // connection up instead of letting its buffer grow.
            prueba_tls::escribir(s, std::string(70 * 1024, 'x'));
            // The client does not send this text, so the call just keeps the connection open until
            // the client goes. The cut must therefore come from the client and not from the fake.
            prueba_tls::leer_hasta(s, "nunca");
            return;
        }
        prueba_tls::escribir(s, ":tmi.twitch.test 366 j #ana :End\r\n");
        prueba_tls::leer_hasta(s, "nunca");  // until the client goes
    });
    maquina.entorno().fijar_variable("KESTRUN_TWITCH_IRC", "irc.twitch.test:" + std::to_string(servidor.puerto()));
    poner(escenas_chat(false, false, "ana", "", true));
    ch::sincronizar_chats(apoyo::grabador());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado("twitch") && estado("twitch")->error; }, 20s));
    EXPECT_EQ(estado("twitch")->error->mensaje, "Se ha cortado");
    ASSERT_TRUE(maquina.reloj().aguardar_esperas(1, 20s));
    maquina.reloj().avanzar(2s);
    // The clock moves after the client has reported the join, so the silence that follows belongs
    // to a working connection.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado("twitch") && estado("twitch")->conectado; }, 20s));
    // One second more than six minutes without a line. The server is still connected, so silence
    // alone has to end the session.
    maquina.reloj().avanzar(361s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado("twitch") && estado("twitch")->error; }, 20s));
    EXPECT_EQ(estado("twitch")->error->mensaje, "Se ha cortado");
    // The attempt lasted over 30 s: the next wait is 2 s again, not 4.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas(1, 20s));
    maquina.reloj().avanzar(2s);
    // The third session starts after two seconds. If the ladder had continued from the first
    // failure, the thread would still have two seconds to wait.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return sesiones.load() == 3; }, 20s));
    apagar();
}

TEST_F(ConexionesChat, kick_sin_canal_espera_2_4_8_y_volver_a_probar_corta_la_espera) {
    apoyo::ServidorHttp web(2);
    web.responder("GET", "/api/v2/channels/nadie/chatroom", 404, R"({"message":"Not found"})");
    maquina.entorno().fijar_variable("KESTRUN_KICK_WEB", web.base());
    poner(escenas_chat(false, false, "", "nadie", true));
    ch::sincronizar_chats(apoyo::grabador());
    // Each attempt begins by asking the web for the room, so the number of requests is the number
    // of attempts.
    const auto intentos = [&] { return web.peticiones().size(); };
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado("kick") && estado("kick")->error; }, 20s));
    EXPECT_EQ(estado("kick")->error->mensaje, "Kick no encuentra el canal «nadie».");
    const auto primera = web.peticiones().front();
    EXPECT_EQ(primera.cabecera("user-agent"), "Mozilla/5.0 (Windows NT 10.0; Win64; x64) VornelleKestrun");
    EXPECT_EQ(primera.cabecera("accept"), "application/json");
    for (const auto espera : {2s, 4s, 8s}) {
        const auto antes = intentos();
        ASSERT_TRUE(maquina.reloj().aguardar_esperas(1, 20s));
        // The clock stops 250 ms before the end of the wait, and the request count must not have
        // moved. For the 4 s wait that is at 3.75 s.
        maquina.reloj().avanzar(espera - 250ms);
        ASSERT_TRUE(maquina.reloj().aguardar_esperas(1, 20s));
        EXPECT_EQ(intentos(), antes) << espera.count();
        maquina.reloj().avanzar(250ms);
        // The new request has to be seen before the loop goes on, because the next round takes its
        // starting count from it.
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return intentos() == antes + 1; }, 20s)) << espera.count();
    }
    // Now a 16 s wait: "try again" ends it at once.
    const auto antes = intentos();
    ASSERT_TRUE(maquina.reloj().aguardar_esperas(1, 20s));
    replay::directo::reprobar(apoyo::grabador());
    maquina.reloj().avanzar(250ms);  // the wait looks at the counter at its next step
    // Just 250 ms of the 16 seconds have passed, so this attempt can come from the retry request
    // alone.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return intentos() == antes + 1; }, 20s));
}

TEST_F(ConexionesChat, kick_se_une_a_la_sala_y_guarda_los_mensajes) {
    apoyo::ServidorHttp web(2);
    // The two numbers differ so that the test shows which is used: the room is id 77, as the
    // channel name further down confirms, and not chatroom_id.
    web.responder("GET", "/api/v2/channels/luna/chatroom", 200, R"({"id":77,"chatroom_id":1})");
    const auto cert = prueba_tls::autoridad().emitir({"ws.pusher.test"}, "pusher");
    std::mutex m;
    std::string peticion, respuesta;
    prueba_tls::ServidorTls pusher(cert.first, cert.second, [&](SSL* s) {
        const auto cabecera = prueba_tls::leer_hasta(s, "\r\n\r\n");
        prueba_tls::escribir(s, prueba_tls::abrir_websocket(cabecera));
        std::string llegado;
        // Everything goes out in one write, so the client must split the frames itself. Opcode 0x1
        // is text and 0x9 is a WebSocket ping, which is separate from Pusher's own ping sent as
        // text.
        prueba_tls::escribir(s, prueba_tls::trama_servidor(0x1, R"({"event":"pusher_internal:subscription_succeeded","data":"{}","channel":"chatrooms.77.v2"})") +
                                    prueba_tls::trama_servidor(0x9, "latido") + prueba_tls::trama_servidor(0x1, R"({"event":"pusher:ping","data":{}})") +
                                    prueba_tls::trama_servidor(0x1, mensaje_kick_chat("hola [emote:1:KEKW] [emote:2:roto")));
        // Collects all that the client sends until it leaves. The result is therefore complete
        // after the connection ends, which is why the checks come after apagar.
        llegado += prueba_tls::leer_hasta(s, "nunca-llega");
        std::lock_guard g(m);
        peticion = cabecera;
        respuesta = llegado;
    });
    maquina.entorno().fijar_variable("KESTRUN_KICK_WEB", web.base());
    maquina.entorno().fijar_variable("KESTRUN_KICK_PUSHER", "ws.pusher.test:" + std::to_string(pusher.puerto()));
    maquina.entorno().fijar_variable("KESTRUN_KICK_ORIGEN", "https://kick.test");
    poner(escenas_chat(false, false, "", "luna", true));
    ch::sincronizar_chats(apoyo::grabador());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !textos().empty(); }, 20s));
    EXPECT_EQ(textos(), std::vector<std::string>{"luna: hola KEKW [emote:2:roto"});
    ASSERT_TRUE(estado("kick"));
    EXPECT_TRUE(estado("kick")->conectado);
    EXPECT_EQ(estado("kick")->error, std::nullopt);
    apagar();
    // The fake notes what it got once the client has gone.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        std::lock_guard g(m);
        // The handler fills both strings under the same lock, so a request that is no longer empty
        // means that the answer is there too.
        return !peticion.empty();
    }, 20s));
    std::lock_guard g(m);
    EXPECT_NE(peticion.find("GET /app/a7e5d0c3f1b8964e2d0a?protocol=7&client=js&version=8.4.0&flash=false HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(peticion.find("\r\nOrigin: https://kick.test\r\n"), std::string::npos);
    // The helper returns the first text frame, so the subscription must be the first text the
    // client sends, ahead of its reply to Pusher's ping.
    EXPECT_EQ(trama_cliente(respuesta, 0x1), R"({"event":"pusher:subscribe","data":{"auth":"","channel":"chatrooms.77.v2"}})");
    // A pong, opcode 0xA, has to carry back the payload of the ping it answers.
    EXPECT_EQ(trama_cliente(respuesta, 0xA), "latido");
    EXPECT_NE(respuesta.size(), 0u);
}

TEST_F(ConexionesChat, una_conexion_sin_hilo_sale_de_la_lista_y_la_siguiente_vuelve_a_probar) {
    apoyo::ServidorHttp web(2);
    web.responder("GET", "/api/v2/channels/nadie/chatroom", 404, R"({"message":"Not found"})");
    maquina.entorno().fijar_variable("KESTRUN_KICK_WEB", web.base());
    poner(escenas_chat(false, false, "", "nadie", true));
    // The recorder's thread list refuses every new thread, as when the system refuses one.
    g().hilos_directo.bloquear().envenenar();
    // No thread can be started here, so the entry made for the connection has to be taken out
    // again. If it stayed, later calls would take the pair for running and it would not be tried
    // again.
    ch::sincronizar_chats(apoyo::grabador());
    EXPECT_TRUE(ch::chats_en_marcha(apoyo::grabador()).empty()) << "a connection with no thread is not left as running";
    EXPECT_FALSE(estado("kick"));
    g().hilos_directo.sanar();
    ch::sincronizar_chats(apoyo::grabador());
    EXPECT_EQ(ch::chats_en_marcha(apoyo::grabador()).size(), 1u);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado("kick") && estado("kick")->error; }, 20s));
    // The refused start made no request, and the clock stands still, so the working thread has
    // made its first attempt and is waiting for the next.
    EXPECT_EQ(web.peticiones().size(), 1u);
    apagar();
}

TEST_F(ConexionesChat, un_mensaje_de_kick_de_mas_de_64_kib_corta_la_conexion) {
    apoyo::ServidorHttp web(2);
    web.responder("GET", "/api/v2/channels/luna/chatroom", 200, R"({"id":77,"chatroom_id":1})");
    const auto cert = prueba_tls::autoridad().emitir({"ws.pusher.test"}, "pusher");
    prueba_tls::ServidorTls pusher(cert.first, cert.second, [&](SSL* s) {
        prueba_tls::escribir(s, prueba_tls::abrir_websocket(prueba_tls::leer_hasta(s, "\r\n\r\n")));
        // The join succeeds and then one message of more than 70 KiB arrives. Its size ends the
        // connection, and the fake stays open meanwhile, so the cut is the client's.
        prueba_tls::escribir(s, prueba_tls::trama_servidor(0x1, R"({"event":"pusher_internal:subscription_succeeded","data":"{}","channel":"chatrooms.77.v2"})") +
                                    prueba_tls::trama_servidor(0x1, mensaje_kick_chat(std::string(70 * 1024, 'x'))));
        prueba_tls::leer_hasta(s, "nunca-llega");
    });
    maquina.entorno().fijar_variable("KESTRUN_KICK_WEB", web.base());
    maquina.entorno().fijar_variable("KESTRUN_KICK_PUSHER", "ws.pusher.test:" + std::to_string(pusher.puerto()));
    maquina.entorno().fijar_variable("KESTRUN_KICK_ORIGEN", "https://kick.test");
    poner(escenas_chat(false, false, "", "luna", true));
    ch::sincronizar_chats(apoyo::grabador());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado("kick") && estado("kick")->error; }, 20s));
    EXPECT_EQ(estado("kick")->error->mensaje, "Se ha cortado");
    EXPECT_TRUE(textos().empty()) << "nothing of the oversized message is kept";
    apagar();
}

// ---- Kick alerts --------------------------------------------------------------------------------

class AlertasKick : public ConexionesChat {
protected:
    apoyo::KickFalso kick;
    void SetUp() override {
        // The fake's addresses go into the environment before the base SetUp creates the context,
        // so they are in place from its first use.
        for (const auto& [k, v] : kick.variables(1)) maquina.entorno().fijar_variable(k, v);
        ConexionesChat::SetUp();
        replay::kick::Guardado cuenta{"ana_streams", {}};
        // The tokens are put into the account in protected form before it is saved. Both steps
        // must succeed, or the tests below would fail as if no one had signed in.
        ASSERT_TRUE(replay::kick::proteger_tokens(cuenta, {"acceso-uno", "renovar-uno"}).ok());
        ASSERT_TRUE(replay::kick::guardar_cuenta(cuenta).ok());
    }
    // Meets the three conditions for wanting alerts: a layer, an output for Kick and a live
    // stream. The flag comes last, when the other two are already in place.
    void en_directo() {
        poner(escenas_chat(false, true, "", ""));
        auto s = std::make_shared<replay::directo::SalidaDirecto>();
        s->plataforma = "kick";
        g().salidas_directo.bloquear()->push_back(s);
        g().directo_activo = true;
    }
    std::optional<al::EstadoAlertas> estado_alertas() {
        for (const auto& e : al::estados_alertas(apoyo::grabador()))
            if (e.plataforma == "kick") return e;
        return std::nullopt;
    }
};

TEST_F(AlertasKick, solo_pide_las_suscripciones_que_faltan_y_el_relevo_trae_las_alertas) {
    const auto cert = prueba_tls::autoridad().emitir({"relevo.kick.test"}, "relevo");
    std::mutex m;
    std::string cabecera;
    prueba_tls::ServidorTls relevo(cert.first, cert.second, [&](SSL* s) {
        const auto c = prueba_tls::leer_hasta(s, "\r\n\r\n");
        {
            // The lock covers just the copy. Held during the long read below, it would block the
            // test when it checks the header.
            std::lock_guard g(m);
            cabecera = c;
        }
        prueba_tls::escribir(s, prueba_tls::abrir_websocket(c));
        prueba_tls::escribir(s, prueba_tls::trama_servidor(0x1, R"({"tipo":"channel.subscription.gifts","id":"r1","datos":{"gifter":{"is_anonymous":true},"giftees":[]}})"));
        prueba_tls::leer_hasta(s, "nunca-llega");
    });
    // Two of the four subscriptions already exist in the fake, so the client should ask for just
    // the other two.
    kick.cambiar([](apoyo::KickFalso& k) { k.suscritos = {"channel.followed", "channel.subscription.renewal"}; });
    maquina.entorno().fijar_variable("KESTRUN_KICK_INTERCAMBIO", "https://relevo.kick.test:" + std::to_string(relevo.puerto()));
    en_directo();
    al::lanzar_alertas(apoyo::grabador());
    // A second call while the thread runs adds nothing; the list below still has one entry.
    al::lanzar_alertas(apoyo::grabador());
    EXPECT_EQ(al::alertas_en_marcha(apoyo::grabador()), std::vector<std::string>{"kick"});
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !apoyo::grabador().cola_alertas.bloquear()->esperando.empty(); }, 20s));
    const auto alerta = apoyo::grabador().cola_alertas.bloquear()->esperando.front();
    // The gift has an empty list of recipients and an anonymous giver, so it arrives with a count
    // of one and neither name nor user.
    EXPECT_EQ(alerta, (al::Alerta{"kick:r1", "kick", "", "", 1, al::regalo}));
    EXPECT_TRUE(estado_alertas() && estado_alertas()->conectado);
    const auto posts = kick.peticiones("/public/v1/events/subscriptions");
    std::vector<Json> pedidos;
    for (const auto& p : posts)
        if (p.metodo == "POST") pedidos.push_back(Json::parse(p.cuerpo));
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0], Json::parse(R"({"events":[{"name":"channel.subscription.new","version":1},
        {"name":"channel.subscription.gifts","version":1}],"method":"webhook"})"));
    {
        std::lock_guard g(m);
        EXPECT_NE(cabecera.find("GET /alertas HTTP/1.1\r\n"), std::string::npos);
        EXPECT_NE(cabecera.find("\r\nAuthorization: Bearer acceso-uno\r\n"), std::string::npos);
    }
    // The stream ends: the thread withdraws the four subscriptions and goes.
    apagar();
    EXPECT_TRUE(al::estados_alertas(apoyo::grabador()).empty());
    bool borrado = false;
    // One request removes all four: the two that existed before and the two created here. The ids
    // travel together as repeated id parameters.
    for (const auto& p : kick.peticiones("/public/v1/events/subscriptions"))
        if (p.metodo == "DELETE") borrado = p.consulta == "id=s0&id=s1&id=s2&id=s3";
    EXPECT_TRUE(borrado);
}

TEST_F(AlertasKick, con_todas_suscritas_no_hay_post_y_un_cierre_espera_2_4_8) {
    const auto cert = prueba_tls::autoridad().emitir({"relevo.kick.test"}, "relevo");
    std::atomic<int> sesiones{0};
    prueba_tls::ServidorTls relevo(cert.first, cert.second, [&](SSL* s) {
        ++sesiones;
        // The close frame goes out together with the handshake reply, so the client has to handle
        // bytes that follow the header in the same read.
        prueba_tls::escribir(s, prueba_tls::abrir_websocket(prueba_tls::leer_hasta(s, "\r\n\r\n"), prueba_tls::trama_servidor(0x8, "")));
    });
    kick.cambiar([](apoyo::KickFalso& k) {
        k.suscritos = {"channel.followed", "channel.subscription.new", "channel.subscription.renewal", "channel.subscription.gifts"};
    });
    maquina.entorno().fijar_variable("KESTRUN_KICK_INTERCAMBIO", "https://relevo.kick.test:" + std::to_string(relevo.puerto()));
    en_directo();
    al::lanzar_alertas(apoyo::grabador());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_alertas() && estado_alertas()->error; }, 20s));
    EXPECT_EQ(estado_alertas()->error->mensaje, "Se ha cortado");
    // Each session ends at once, so the wait keeps doubling. An attempt has to last a while before
    // the ladder goes back to two seconds.
    for (const auto espera : {2s, 4s, 8s}) {
        const int antes = sesiones.load();
        ASSERT_TRUE(maquina.reloj().aguardar_esperas(1, 20s));
        maquina.reloj().avanzar(espera - 250ms);
        ASSERT_TRUE(maquina.reloj().aguardar_esperas(1, 20s));
        EXPECT_EQ(sesiones.load(), antes);
        maquina.reloj().avanzar(250ms);
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return sesiones.load() == antes + 1; }, 20s));
    }
    for (const auto& p : kick.peticiones("/public/v1/events/subscriptions")) EXPECT_NE(p.metodo, "POST");
}

TEST_F(AlertasKick, parar_durante_el_saludo_del_relevo_acaba_sin_esperar) {
    const auto cert = prueba_tls::autoridad().emitir({"relevo.kick.test"}, "relevo");
    std::atomic<bool> dentro{false};
    // Both flags are declared before the server because its handler refers to them, so they
    // outlive it.
    std::atomic<bool> soltar{false};
    prueba_tls::ServidorTls relevo(cert.first, cert.second, [&](SSL* s) {
        prueba_tls::leer_hasta(s, "\r\n\r\n");
        // From here the client is waiting for a handshake reply that will not come, which is the
        // moment the test wants to interrupt.
        dentro = true;
        while (!soltar.load()) std::this_thread::sleep_for(20ms);
    });
    kick.cambiar([](apoyo::KickFalso& k) {
        k.suscritos = {"channel.followed", "channel.subscription.new", "channel.subscription.renewal", "channel.subscription.gifts"};
    });
    maquina.entorno().fijar_variable("KESTRUN_KICK_INTERCAMBIO", "https://relevo.kick.test:" + std::to_string(relevo.puerto()));
    en_directo();
    al::lanzar_alertas(apoyo::grabador());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return dentro.load(); }, 20s));
    poner(std::nullopt);  // no alerts layer any more
    ASSERT_TRUE(apoyo::esperar_hasta([] { return al::alertas_en_marcha(apoyo::grabador()).empty(); }, 20s));
    // No thread is waiting on the fake clock, and the clock was not moved, so the thread left the
    // handshake directly and did not pass through a retry wait.
    EXPECT_EQ(maquina.reloj().esperando(), 0);
    // The handler loops until this is set, so it must be released before the server goes away.
    soltar = true;
}

TEST_F(AlertasKick, sin_cuenta_lo_dice_el_estado) {
    // Undoes the account saved by SetUp. The connection is still wanted, so the thread starts and
    // reports the missing login as its error.
    replay::kick::borrar_cuenta();
    en_directo();
    al::lanzar_alertas(apoyo::grabador());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_alertas() && estado_alertas()->error; }, 20s));
    EXPECT_EQ(estado_alertas()->error->mensaje, "Inicia sesión con Kick para ver sus alertas.");
}

// ---- Twitch alerts ------------------------------------------------------------------------------

class AlertasTwitch : public ConexionesChat {
protected:
    apoyo::TwitchFalso twitch;
    void SetUp() override {
        for (const auto& [k, v] : twitch.variables()) maquina.entorno().fijar_variable(k, v);
        maquina.entorno().fijar_variable("KESTRUN_TWITCH_DOMINIO", "twitch.test");
        ConexionesChat::SetUp();
        // The second value is the account's Twitch user id. The subscription checks below expect
        // it as the channel and, for follows, as the moderator.
        replay::twitch::Guardado cuenta{"ana_tw", "4242", {}};
        ASSERT_TRUE(replay::twitch::proteger_tokens(cuenta, {"acceso-uno", "renovar-uno"}).ok());
        ASSERT_TRUE(replay::twitch::guardar_cuenta(cuenta).ok());
    }
    // Puts the layer, the Twitch output and the live flag in place; with one of them missing no
    // alert connection would be wanted.
    void en_directo() {
        poner(escenas_chat(false, true, "", ""));
        auto s = std::make_shared<replay::directo::SalidaDirecto>();
        s->plataforma = "twitch";
        g().salidas_directo.bloquear()->push_back(s);
        g().directo_activo = true;
    }
    std::optional<al::EstadoAlertas> estado_alertas() {
        for (const auto& e : al::estados_alertas(apoyo::grabador()))
            if (e.plataforma == "twitch") return e;
        return std::nullopt;
    }
};

TEST_F(AlertasTwitch, la_sesion_crea_las_cuatro_suscripciones_un_409_vale_y_las_notificaciones_llegan) {
    const auto cert = prueba_tls::autoridad().emitir({"eventsub.twitch.test"}, "eventsub");
    twitch.cambiar([](apoyo::TwitchFalso& t) {
        t.validado = R"({"login":"ana_tw","user_id":"4242","scopes":["channel:read:subscriptions","moderator:read:followers"]})";
        // A 409 says that the subscription already exists, which is as good as having created it.
        // The 500 is a real failure, but it must not stop the others or the connection.
        t.estados_suscripcion["channel.subscribe"] = 409;
        t.estados_suscripcion["channel.subscription.gift"] = 500;  // logged, the others go on
    });
    std::atomic<int> sesiones{0};
    prueba_tls::ServidorTls eventsub(cert.first, cert.second, [&](SSL* s) {
        ++sesiones;
        const auto c = prueba_tls::leer_hasta(s, "\r\n\r\n");
        if (c.find("GET /ws HTTP/1.1") == std::string::npos) return;
        // The welcome gives the session id that the subscriptions must name. The notification
        // follows in the same write, so it can be read before they have all been created.
        prueba_tls::escribir(s, prueba_tls::abrir_websocket(c) +
                                    prueba_tls::trama_servidor(0x1, R"({"metadata":{"message_type":"session_welcome"},"payload":{"session":{"id":"S1","keepalive_timeout_seconds":10}}})") +
                                    prueba_tls::trama_servidor(0x1, R"({"metadata":{"message_id":"n1","message_type":"notification","subscription_type":"channel.follow"},"payload":{"event":{"user_name":"Ana","user_id":"7"}}})"));
        prueba_tls::leer_hasta(s, "nunca-llega");
    });
    maquina.entorno().fijar_variable("KESTRUN_TWITCH_EVENTSUB", "wss://eventsub.twitch.test:" + std::to_string(eventsub.puerto()) + "/ws");
    en_directo();
    al::lanzar_alertas(apoyo::grabador());
    // The alert may be queued before the state says connected, so both are waited for.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !apoyo::grabador().cola_alertas.bloquear()->esperando.empty() && estado_alertas() && estado_alertas()->conectado; }, 20s));
    EXPECT_EQ(apoyo::grabador().cola_alertas.bloquear()->esperando.front(), (al::Alerta{"twitch:n1", "twitch", "Ana", "7", 1, al::seguidor}));
    std::vector<std::string> tipos;
    for (const auto& p : twitch.peticiones("/helix/eventsub/subscriptions")) {
        const auto j = Json::parse(p.cuerpo);
        tipos.push_back(j["type"].get<std::string>() + "/" + j["version"].get<std::string>());
        EXPECT_EQ(j["transport"], Json::parse(R"({"method":"websocket","session_id":"S1"})"));
        EXPECT_EQ(j["condition"]["broadcaster_user_id"], "4242");
        EXPECT_EQ(p.cabecera("authorization"), "Bearer acceso-uno");
        EXPECT_FALSE(p.cabecera("client-id").empty());
    }
    // All four are tried in this order, including the two that are answered with 409 and 500. Each
    // kind has its own version, and follows use version 2.
    EXPECT_EQ(tipos, (std::vector<std::string>{"channel.follow/2", "channel.subscribe/1", "channel.subscription.message/1",
                                               "channel.subscription.gift/1"}));
    // The follow subscription is the first request, and it needs a moderator besides the channel.
    // The account acts as both.
    EXPECT_EQ(Json::parse(twitch.peticiones("/helix/eventsub/subscriptions")[0].cuerpo)["condition"]["moderator_user_id"], "4242");
    apagar();
    // One session in all: the failed subscription did not make the client drop the connection and
    // start again.
    EXPECT_EQ(sesiones.load(), 1);
}

TEST_F(AlertasTwitch, sin_el_permiso_de_suscripciones_no_conecta) {
    // The token is valid but lacks the scope for reading subscriptions. Trying again would not
    // help, so the user is asked to sign in once more.
    twitch.cambiar([](apoyo::TwitchFalso& t) { t.validado = R"({"login":"ana_tw","user_id":"4242","scopes":["moderator:read:followers"]})"; });
    maquina.entorno().fijar_variable("KESTRUN_TWITCH_EVENTSUB", "wss://eventsub.twitch.test:1/ws");
    en_directo();
    al::lanzar_alertas(apoyo::grabador());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_alertas() && estado_alertas()->error; }, 20s));
    EXPECT_EQ(estado_alertas()->error->mensaje, "Vuelve a iniciar sesión con Twitch para dar permiso a las alertas.");
    EXPECT_FALSE(estado_alertas()->conectado);
    // The permission is checked before anything is created, so no subscription request goes out.
    EXPECT_TRUE(twitch.peticiones("/helix/eventsub/subscriptions").empty());
}

TEST_F(AlertasTwitch, una_peticion_de_reconexion_pasa_a_la_segunda_direccion_sin_suscribir_otra_vez) {
    const auto cert = prueba_tls::autoridad().emitir({"eventsub.twitch.test"}, "eventsub");
    twitch.cambiar([](apoyo::TwitchFalso& t) {
        t.validado = R"({"login":"ana_tw","user_id":"4242","scopes":["channel:read:subscriptions","moderator:read:followers"]})";
    });
    // The id also serves as the user, so the three followers are different people and none is
    // dropped as a repeat. The third arrives with two waiting, too few for merging.
    const auto notificacion = [](const std::string& id) {
        return prueba_tls::trama_servidor(0x1, R"({"metadata":{"message_id":")" + id +
                                       R"(","message_type":"notification","subscription_type":"channel.follow"},"payload":{"event":{"user_name":"U)" +
                                       id + R"(","user_id":")" + id + R"("}}})");
    };
    std::atomic<bool> primera_cerrada{false};
    // Built before the first server because its port has to be written into the reconnection
    // address that the first one sends.
    prueba_tls::ServidorTls segunda(cert.first, cert.second, [&](SSL* s) {
        const auto c = prueba_tls::leer_hasta(s, "\r\n\r\n");
        if (c.find("GET /ws2 ") == std::string::npos) return;
        prueba_tls::escribir(s, prueba_tls::abrir_websocket(c) +
                                    prueba_tls::trama_servidor(0x1, R"({"metadata":{"message_type":"session_welcome"},"payload":{"session":{"id":"S2","keepalive_timeout_seconds":10}}})") +
                                    notificacion("n3"));
        prueba_tls::leer_hasta(s, "nunca-llega");
    });
    const std::string otra = "wss://eventsub.twitch.test:" + std::to_string(segunda.puerto()) + "/ws2";
    prueba_tls::ServidorTls primera(cert.first, cert.second, [&](SSL* s) {
        const auto c = prueba_tls::leer_hasta(s, "\r\n\r\n");
        if (c.find("GET /ws ") == std::string::npos) return;
        // n2 is sent on the old connection after the request to move, so the client must go on
        // reading there until the new session is ready.
        prueba_tls::escribir(s, prueba_tls::abrir_websocket(c) +
                                    prueba_tls::trama_servidor(0x1, R"({"metadata":{"message_type":"session_welcome"},"payload":{"session":{"id":"S1","keepalive_timeout_seconds":10}}})") +
                                    notificacion("n1") +
                                    prueba_tls::trama_servidor(0x1, R"({"metadata":{"message_type":"session_reconnect"},"payload":{"session":{"id":"S1","reconnect_url":")" + otra + R"("}}})") +
                                    notificacion("n2"));
        prueba_tls::leer_hasta(s, "nunca-llega");  // until the client closes it
        // Reached when the client closes the old connection. The test waits for it, since a client
        // that kept both open would leave the first session hanging.
        primera_cerrada = true;
    });
    maquina.entorno().fijar_variable("KESTRUN_TWITCH_EVENTSUB", "wss://eventsub.twitch.test:" + std::to_string(primera.puerto()) + "/ws");
    en_directo();
    al::lanzar_alertas(apoyo::grabador());
    const auto ids = [] {
        std::vector<std::string> r;
        for (const auto& a : apoyo::grabador().cola_alertas.bloquear()->esperando) r.push_back(a.id);
        // n2 and n3 come over different connections and may arrive in either order, so the ids are
        // sorted before they are compared.
        std::sort(r.begin(), r.end());
        return r;
    };
    const bool llegadas = apoyo::esperar_hasta([&] { return ids().size() == 3 && primera_cerrada.load(); }, 20s);
    // A failed assertion leaves the test at once and destroys the local servers. The connections
    // are therefore ended first, while the servers still exist.
    if (!llegadas) apagar();
    ASSERT_TRUE(llegadas) << ids().size() << " " << primera_cerrada.load() << " " << twitch.peticiones("/helix/eventsub/subscriptions").size();
    EXPECT_EQ(ids(), (std::vector<std::string>{"twitch:n1", "twitch:n2", "twitch:n3"}));
    // Four requests belong to the first session and none to the second, because a session reached
    // through a reconnection address keeps its subscriptions.
    EXPECT_EQ(twitch.peticiones("/helix/eventsub/subscriptions").size(), 4u);
    EXPECT_TRUE(estado_alertas() && estado_alertas()->conectado);
    apagar();
}

}  // namespace
