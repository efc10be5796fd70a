// The Kick sign-in against Kick and the exchange service faked on loopback: the listener, the
// saved account, the refresh, the stream key in the streaming settings and the sign-out.
#include "replay/directo/kick.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "apoyo/esperar.hpp"
#include "apoyo/grabador.hpp"
#include "apoyo/kick_falso.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/proteccion_falsa.hpp"
#include "replay/directo/sesion.hpp"
#include "replay/directo_ajustes.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;
namespace kick = replay::kick;
using namespace std::chrono_literals;
using nucleo::Resultado;

// Binary mode keeps the bytes as they are on disk, so a test can compare line ends and indentation
// exactly. A file that cannot be opened reads as an empty string, with no error.
std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Each test gets its own test machine, fake service, port and context. The order of the members
// matters: the subscription comes last, so it is destroyed before the mutex and the counter its
// callback uses.
class Kick : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::KickFalso falso;
    // Chosen once per test and used on both sides: SetUp hands it to the program through the
    // environment, and the tests visit it as the browser would.
    std::uint16_t puerto = apoyo::puerto_libre();
    // Read while the fixture is constructed, before SetUp changes the language, so that TearDown
    // can put the earlier one back.
    std::string idioma_antes = idioma::codigo_actual();
    // Optional because the context must not exist until SetUp has set the environment variables,
    // and because TearDown ends it at a chosen moment.
    std::optional<nucleo::Ambito> ambito;
    fs::path datos;
    // Guards avisos: the event callback may run on another thread than the test that reads the
    // count.
    std::mutex m;
    int avisos = 0;
    std::optional<nucleo::Suscripcion> sub;

    // The order counts: the variables go in before the context is created, and the data folder is
    // asked for only once that context exists.
    void SetUp() override {
        for (const auto& [k, v] : falso.variables(puerto)) maquina.entorno().fijar_variable(k, v);
        ambito.emplace(nucleo::Contexto::crear());
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        // The expected messages and page texts in these tests are the Spanish ones, so the
        // language is fixed whatever the machine uses.
        idioma::poner_idioma("es");
        // Counts only the events named replay-kick that carry null; one with any other payload
        // would not be counted, and a test waiting for it would fail.
        sub.emplace([this](const std::string& n, const Json& c) {
            std::lock_guard g(m);
            if (n == "replay-kick" && c.is_null()) ++avisos;
        });
    }
    // The pending sign-in is cancelled first, while the context and the port's settings are still
    // there. Then the subscription goes before the context it was made in, and the language is
    // restored last.
    void TearDown() override {
        (void)kick::cancelar(ses());
        sub.reset();
        ambito.reset();
        idioma::poner_idioma(idioma_antes);
    }
    // The sign-in the test's recorder state keeps, as an application's does.
    kick::Sesion& ses() { return apoyo::grabador().sesion_kick; }
    int avisos_dados() {
        std::lock_guard g(m);
        return avisos;
    }

    // A signed-in account with this pair, as a sign-in leaves it.
    void cuenta(const kick::Tokens& t, std::string usuario = "") {
        // The fatal assertions below leave only this helper, not the test that called it. The name
        // may be empty, which stands for an account whose user is not known yet.
        kick::Guardado g{std::move(usuario), {}};
        ASSERT_TRUE(kick::proteger_tokens(g, t).ok());
        ASSERT_TRUE(kick::guardar_cuenta(g).ok());
    }
    // Goes through the saved file and undoes the protection, so it shows what a later start would
    // find. It is empty when there is no pair or when it cannot be read back.
    std::optional<kick::Tokens> par_guardado() { return kick::leer_tokens(kick::leer_cuenta().tokens); }

    // Starts a sign-in and gives the address the browser was handed.
    std::string empezar() {
        // The function returns a string, so fatal assertions cannot be used here. A failed start
        // is recorded and gives an empty address, which callers can test for.
        auto r = kick::entrar(ses());
        EXPECT_TRUE(r.ok()) << r.mensaje();
        if (!r) return {};
        EXPECT_EQ(r->estado, "esperando");
        const auto pedidas = maquina.acciones().pedidas();
        // The check is followed by an early return because calling back() on an empty list is
        // undefined behaviour.
        EXPECT_FALSE(pedidas.empty());
        if (pedidas.empty()) return {};
        // The link in the returned state and the one the browser was asked to open must be the
        // same, as both carry the attempt's state and challenge.
        EXPECT_EQ(pedidas.back().objetivo, r->enlace);
        return pedidas.back().objetivo;
    }
    // The listener settles the sign-in apart from the test's own thread, so the state is polled
    // instead of read once. The 20 s are only a ceiling: the wait ends as soon as the state
    // matches.
    bool esperar_estado(const std::string& estado) {
        return apoyo::esperar_hasta([&] { return kick::cargar_cuenta(ses()).estado == estado; }, 20s);
    }
    // Reads the settings again and returns a copy, so a test has to call it once more after an
    // action that changes the key or the server.
    replay::ajustes::Destino destino_kick() { return replay::ajustes::leer_directo().destinos["kick"]; }
};

// ---- pure pieces --------------------------------------------------------------------------------

TEST(KickPkce, el_verificador_y_el_estado_usan_el_alfabeto_y_el_reto_es_sha256_en_base64_url) {
    const std::string alfabeto = kick::kAlfabetoPkce;
    // The unreserved characters PKCE allows in a verifier: 26 capitals, 26 small letters, 10
    // digits and the four signs - . _ ~ add up to 66.
    ASSERT_EQ(alfabeto.size(), 66u);
    std::set<char> vistos;
    for (int i = 0; i < 50; ++i) {
        const auto v = kick::aleatorio_pkce(64);
        // PKCE takes verifiers of 43 to 128 characters, so 64 is inside the range.
        ASSERT_EQ(v.size(), 64u);
        for (char c : v) {
            ASSERT_NE(alfabeto.find(c), std::string::npos) << v;
            vistos.insert(c);
        }
    }
    // With 3200 draws over 66 characters each one is expected about 48 times, so missing even one
    // is very unlikely. The bound of 60 leaves room for chance and still catches a generator that
    // uses just part of the alphabet.
    EXPECT_GT(vistos.size(), 60u) << "3200 draws reach nearly every character";
    EXPECT_NE(kick::aleatorio_pkce(24), kick::aleatorio_pkce(24));
    // Computed apart with the openssl command: SHA-256, Base64, "+/" as "-_", no "=".
    EXPECT_EQ(kick::reto_s256("abc"), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
    // A SHA-256 digest has 32 bytes, that is 256 bits; at 6 bits a character it takes 43
    // characters once the padding is dropped, whatever the length of the input.
    EXPECT_EQ(kick::reto_s256(""), "47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU");
}

TEST(KickPkce, la_direccion_de_autorizacion_codifica_sus_valores) {
    kick::Configuracion c;
    c.oauth = "https://id.ejemplo.test/oauth";
    c.cliente = "01ABC";
    c.puerto = 47615;
    // Spaces in the scope must come out as %20 and not as a plus sign, and the redirect's colons
    // and slashes are escaped too. The signs - _ . ~ in the challenge and the state stay as they
    // are.
    EXPECT_EQ(kick::direccion_autorizacion(c, "RETO-_", "est.~"),
              "https://id.ejemplo.test/oauth/authorize?response_type=code&client_id=01ABC&redirect_uri="
              "http%3A%2F%2Flocalhost%3A47615%2Fkick&scope=user%3Aread%20channel%3Aread%20streamkey%3Aread%20events%"
              "3Asubscribe&code_challenge=RETO-_&code_challenge_method=S256&state=est.~");
    // Escaping works on UTF-8 bytes, with capital hexadecimal digits: é is the two bytes C3 A9 and
    // so becomes %C3%A9, while the unreserved ~ is left alone.
    EXPECT_EQ(kick::codificar("a b/é~"), "a%20b%2F%C3%A9~");
}

TEST(KickVisita, cada_peticion_del_navegador_se_lee_como_dice_la_tabla) {
    // One raw request, how it must be classified, and the code taken from it. The code is empty
    // for every class except codigo.
    struct Caso {
        std::string bytes;
        kick::Visita visita;
        std::string codigo;
    };
    const std::string s = "EstadoBueno";
    // The rules the rows pin down: path and parameter names match exactly, capitals included. A
    // request with neither a non-empty code nor an error is otra. With one of them, the state must
    // match or it is ajena. An error needs no value and wins over a code sent with it. A byte that
    // is not valid UTF-8, such as FF, becomes U+FFFD, the bytes EF BF BD.
    const std::vector<Caso> casos = {
        {"GET /favicon.ico HTTP/1.1\r\n\r\n", kick::Visita::otra, ""},
        {"GET /kick HTTP/1.1\r\n\r\n", kick::Visita::otra, ""},
        {"GET /kick?state=EstadoBueno HTTP/1.1\r\n\r\n", kick::Visita::otra, ""},
        {"GET /kick?state=EstadoBueno&code= HTTP/1.1\r\n\r\n", kick::Visita::otra, ""},
        {"GET /kick?state=EstadoBueno&code HTTP/1.1\r\n\r\n", kick::Visita::otra, ""},
        {"GET /kickx?state=EstadoBueno&code=c HTTP/1.1\r\n\r\n", kick::Visita::otra, ""},
        {"GET /Kick?state=EstadoBueno&code=c HTTP/1.1\r\n\r\n", kick::Visita::otra, ""},
        {"", kick::Visita::otra, ""},
        {"GET\r\n", kick::Visita::otra, ""},
        {"GET /kick?code=c&state=otro HTTP/1.1\r\n\r\n", kick::Visita::ajena, ""},
        {"GET /kick?code=c HTTP/1.1\r\n\r\n", kick::Visita::ajena, ""},
        {"GET /kick?code=c&State=EstadoBueno HTTP/1.1\r\n\r\n", kick::Visita::ajena, ""},
        // A later occurrence replaces an earlier one.
        {"GET /kick?state=otro&code=c&state=EstadoBueno HTTP/1.1\r\n\r\n", kick::Visita::codigo, "c"},
        {"GET /kick?state=EstadoBueno&code=c&state=otro HTTP/1.1\r\n\r\n", kick::Visita::ajena, ""},
        // A refusal counts only with the attempt's state: anyone on this machine could send one.
        {"GET /kick?error=access_denied&state=EstadoBueno HTTP/1.1\r\n\r\n", kick::Visita::rechazada, ""},
        {"GET /kick?error=access_denied&state=otro HTTP/1.1\r\n\r\n", kick::Visita::ajena, ""},
        {"GET /kick?error HTTP/1.1\r\n\r\n", kick::Visita::ajena, ""},
        {"GET /kick?error&code=c&state=EstadoBueno HTTP/1.1\r\n\r\n", kick::Visita::rechazada, ""},
        // Values pass exactly as sent, never percent-decoded.
        {"GET /kick?code=a%2Fb%2B+c&state=EstadoBueno HTTP/1.1\r\n\r\n", kick::Visita::codigo, "a%2Fb%2B+c"},
        {"GET /kick?code=c&state=Estado%42ueno HTTP/1.1\r\n\r\n", kick::Visita::ajena, ""},
        // Any Unicode white space separates the pieces; only the first line counts.
        {"GET\t/kick?code=x&state=EstadoBueno\u3000HTTP/1.1\n\n", kick::Visita::codigo, "x"},
        {"GET   /kick?code=x&state=EstadoBueno", kick::Visita::codigo, "x"},
        {"GET /favicon.ico HTTP/1.1\r\nX: /kick?code=c&state=EstadoBueno\r\n\r\n", kick::Visita::otra, ""},
        {std::string("GET /kick?code=\xff&state=EstadoBueno HTTP/1.1\r\n"), kick::Visita::codigo, "\xEF\xBF\xBD"},
    };
    for (const auto& c : casos) {
        // Puts the request in the failure message, since all the rows share the same two checks.
        SCOPED_TRACE(c.bytes);
        const auto l = kick::leer_visita(c.bytes, s);
        EXPECT_EQ(l.visita, c.visita);
        EXPECT_EQ(l.codigo, c.codigo);
    }
}

TEST(KickRespuestas, el_canal_y_los_tokens_se_leen_de_lo_que_dice_kick) {
    // Dereferences the parse result without a check, so it may be given only text that is valid
    // JSON. The replies refused below are well-formed and wrong just in shape.
    auto j = [](const char* t) { return *nucleo::json::analizar(t); };
    // The spaces around the key and the address are there to be trimmed: "  k1 " has to come out
    // as "k1".
    const auto c = kick::canal_de_respuesta(j(R"({"data":[{"slug":"ana","stream":{"key":"  k1 ","url":" rtmps://x/app "}}]})"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->clave, "k1");
    EXPECT_EQ(c->servidor, "rtmps://x/app");
    EXPECT_EQ(c->slug, "ana");
    // Only the key is required. An address of the wrong type or a slug that is absent reads as
    // empty text and does not spoil the reply.
    const auto sin_url = kick::canal_de_respuesta(j(R"({"data":[{"stream":{"key":"k","url":5}}]})"));
    ASSERT_TRUE(sin_url);
    EXPECT_EQ(sin_url->servidor, "");
    EXPECT_EQ(sin_url->slug, "");
    // Each of these lacks a usable key: the list is empty or no list, the stream is absent or no
    // object, or the key is a number or only spaces, which trimming leaves empty.
    for (const char* malo : {R"(null)", R"({"data":[]})", R"({"data":{}})", R"({"data":[5]})", R"({"data":[{"slug":"a"}]})",
                             R"({"data":[{"stream":[]}]})", R"({"data":[{"stream":{"key":"   "}}]})",
                             R"({"data":[{"stream":{"key":7}}]})"})
        EXPECT_FALSE(kick::canal_de_respuesta(j(malo))) << malo;

    EXPECT_EQ(kick::tokens_de_respuesta(200, j(R"({"access_token":"a","refresh_token":"r"})")), (kick::Tokens{"a", "r"}));
    // A missing refresh token is accepted and shown as empty text; the renewal relies on this to
    // know that it has to keep the one it already had.
    EXPECT_EQ(kick::tokens_de_respuesta(200, j(R"({"access_token":"a"})")), (kick::Tokens{"a", ""}));
    // Only status 200 counts as success: a 201 is refused even with a good access token in its
    // body.
    EXPECT_FALSE(kick::tokens_de_respuesta(201, j(R"({"access_token":"a"})")));
    EXPECT_FALSE(kick::tokens_de_respuesta(200, j(R"({"access_token":""})")));
    EXPECT_FALSE(kick::tokens_de_respuesta(200, j(R"({"access_token":1})")));
    EXPECT_FALSE(kick::tokens_de_respuesta(200, j("null")));
}

// ---- the sign-in ------------------------------------------------------------------------------------

TEST_F(Kick, el_navegador_vuelve_con_el_codigo_y_la_cuenta_queda_guardada_protegida_con_su_clave) {
    const auto enlace = empezar();
    EXPECT_TRUE(enlace.starts_with(falso.servidor().url("/oauth/authorize?response_type=code&client_id=01J0KESTRUNPRUEBA000000000")));
    EXPECT_NE(enlace.find("redirect_uri=http%3A%2F%2Flocalhost%3A" + std::to_string(puerto) + "%2Fkick"), std::string::npos);
    const auto estado = apoyo::KickFalso::parametro(enlace, "state");
    const auto reto = apoyo::KickFalso::parametro(enlace, "code_challenge");
    EXPECT_EQ(estado.size(), 24u);
    const auto e = kick::cargar_cuenta(ses());
    EXPECT_EQ(e.estado, "esperando");
    // The machine's test clock has not been advanced, so the whole wait of 300 seconds is left
    // however long the test really takes.
    EXPECT_EQ(e.quedan, 300u);

    // The code carries percent escapes on purpose. If they were decoded on the way, the exchange
    // would receive c/=1 and the check on its body would fail.
    const auto pagina = apoyo::visitar(puerto, "/kick?code=c%2F%3D1&state=" + estado);
    EXPECT_TRUE(pagina.starts_with("HTTP/1.1 200 OK\r\n")) << pagina;
    EXPECT_NE(pagina.find("Cache-Control: no-store"), std::string::npos);
    EXPECT_NE(pagina.find("Sesión iniciada con Kick"), std::string::npos);
    ASSERT_TRUE(esperar_estado("dentro"));
    // The user's name is waited for separately, because it can appear after the state has already
    // turned to dentro.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return kick::cargar_cuenta(ses()).usuario == "ana_streams"; }, 20s));

    const auto token = falso.peticiones("/intercambio/token");
    ASSERT_EQ(token.size(), 1u);
    const auto cuerpo = *nucleo::json::analizar(token[0].cuerpo);
    EXPECT_EQ(cuerpo["code"], "c%2F%3D1") << "passed on exactly as the browser sent it";
    const std::string verificador = cuerpo["code_verifier"];
    EXPECT_EQ(verificador.size(), 64u);
    // This ties both halves of PKCE together: hashing the verifier sent to the exchange must give
    // the challenge that was in the browser's address.
    EXPECT_EQ(kick::reto_s256(verificador), reto);

    const auto texto = leer(datos / "replayvyr_kick.json");
    // Neither the two tokens nor the stream key may appear as plain text in the account file. The
    // next check shows that the pair can still be recovered from it.
    for (const char* secreto : {"acceso-uno", "renovar-uno", "sk_us-west-2_secreta"})
        EXPECT_EQ(texto.find(secreto), std::string::npos) << texto;
    EXPECT_EQ(par_guardado(), (kick::Tokens{"acceso-uno", "renovar-uno"}));
    const auto d = destino_kick();
    // This mark says the key came from the sign-in and was not typed, and it decides whether
    // signing out removes it.
    EXPECT_TRUE(d.de_sesion);
    EXPECT_EQ(d.servidor, "rtmps://ingest.kick.test:443/app/");
    EXPECT_EQ(supabase::desproteger(d.clave), "sk_us-west-2_secreta");
    // One request to the channel has to be enough for both the user's name and the stream key.
    EXPECT_EQ(falso.peticiones("/public/v1/channels").size(), 1u);
    EXPECT_EQ(falso.peticiones("/public/v1/channels")[0].cabecera("authorization"), "Bearer acceso-uno");
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return avisos_dados() >= 1; }, 20s)) << "the page is told after the state changes";
    EXPECT_EQ(kick::cargar_cuenta(ses()).error, "");
}

// This test used to have a visit with a state other than the attempt's end the sign-in with
// "Kick no ha dado acceso.": any local user could end a sign-in with one request. A visit
// without the attempt's state, whatever it says, is now told and the wait goes on.
TEST_F(Kick, el_icono_y_la_vuelta_sin_codigo_reciben_404_y_un_estado_ajeno_no_acaba_la_espera) {
    const auto estado = apoyo::KickFalso::parametro(empezar(), "state");
    // The replies are compared whole, so the status line, the headers and the empty body are all
    // fixed by this text.
    const std::string no_encontrado = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(apoyo::visitar(puerto, "/favicon.ico"), no_encontrado);
    EXPECT_EQ(apoyo::visitar(puerto, "/kick?state=" + estado), no_encontrado);
    EXPECT_EQ(apoyo::visitar_bytes(puerto, std::string(20000, 'x')), no_encontrado) << "a bounded head";
    EXPECT_EQ(kick::cargar_cuenta(ses()).estado, "esperando");

    // Unlike the visits above, these carry a code or an error, so they get a page with an
    // explanation and a 400 instead of the bare 404. The first one differs from the good state by
    // a single extra character.
    for (const std::string& ajena : {"/kick?code=c&state=" + estado + "x", std::string("/kick?code=c"),
                                     std::string("/kick?error=access_denied"), std::string("/kick?error=access_denied&state=otro")}) {
        SCOPED_TRACE(ajena);
        const auto pagina = apoyo::visitar(puerto, ajena);
        EXPECT_TRUE(pagina.starts_with("HTTP/1.1 400 Bad Request\r\n")) << pagina;
        EXPECT_NE(pagina.find("No se ha podido iniciar sesión con Kick"), std::string::npos) << pagina;
        EXPECT_NE(pagina.find("Este enlace no es el del inicio de sesión que espera"), std::string::npos) << pagina;
    }
    const auto e = kick::cargar_cuenta(ses());
    EXPECT_EQ(e.estado, "esperando");
    EXPECT_EQ(e.error, "");
    // A visit that does not match must leave no trace: nothing is sent to the exchange, no file is
    // written and no error text is set.
    EXPECT_TRUE(falso.peticiones("/intercambio/token").empty());
    EXPECT_FALSE(fs::exists(datos / "replayvyr_kick.json"));

    // The browser this attempt sent still ends it.
    EXPECT_NE(apoyo::visitar(puerto, "/kick?code=c&state=" + estado).find("Sesión iniciada con Kick"), std::string::npos);
    ASSERT_TRUE(esperar_estado("dentro"));
    EXPECT_EQ(falso.peticiones("/intercambio/token").size(), 1u);
}

// The browser's page says what the program decided, in the words the application shows: it is
// left on a failure when the exchange is refused, never on "Sesión iniciada con Kick".
TEST_F(Kick, rechazar_el_permiso_y_un_intercambio_fallido_se_dicen_y_no_guardan_nada) {
    auto estado = apoyo::KickFalso::parametro(empezar(), "state");
    auto pagina = apoyo::visitar(puerto, "/kick?error=access_denied&state=" + estado);
    EXPECT_NE(pagina.find("No se ha podido iniciar sesión con Kick"), std::string::npos) << pagina;
    EXPECT_NE(pagina.find("Has rechazado el permiso en Kick."), std::string::npos) << pagina;
    // The account is out before the attempt began too: the refusal's text says this one ended.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !kick::cargar_cuenta(ses()).error.empty(); }, 20s));
    EXPECT_EQ(kick::cargar_cuenta(ses()).estado, "fuera");
    EXPECT_EQ(kick::cargar_cuenta(ses()).error, "Has rechazado el permiso en Kick.");

    // From here the fake exchange answers 400. The same session starts again, which also shows
    // that a refused attempt gives the port back.
    falso.cambiar([](apoyo::KickFalso& k) { k.estado_token = 400; });
    estado = apoyo::KickFalso::parametro(empezar(), "state");
    EXPECT_EQ(kick::cargar_cuenta(ses()).error, "") << "a new start empties the status text";
    pagina = apoyo::visitar(puerto, "/kick?code=c&state=" + estado);
    // The page can tell this outcome only because the reply to the browser is held until the
    // exchange has answered.
    EXPECT_EQ(pagina.find("Sesión iniciada con Kick"), std::string::npos) << pagina;
    EXPECT_NE(pagina.find("No se ha podido iniciar sesión con Kick"), std::string::npos) << pagina;
    EXPECT_NE(pagina.find("Kick no ha dado acceso."), std::string::npos) << pagina;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return kick::cargar_cuenta(ses()).error == "Kick no ha dado acceso."; }, 20s));
    EXPECT_EQ(kick::cargar_cuenta(ses()).estado, "fuera");
    EXPECT_FALSE(fs::exists(datos / "replayvyr_kick.json"));
}

// The first attempt's browser coming back used to end the second attempt with "Kick no ha dado
// acceso."; its state is not the one waited for, so it is now told and the second goes on.
TEST_F(Kick, una_segunda_entrada_sustituye_a_la_pendiente_y_vuelve_a_tener_el_puerto) {
    const auto primero = empezar();
    const auto segundo = empezar();
    ASSERT_FALSE(segundo.empty());
    EXPECT_NE(primero, segundo);
    EXPECT_EQ(kick::cargar_cuenta(ses()).enlace, segundo);
    // Both attempts use the same port, so the first one's address now reaches the second one's
    // listener. Only the state tells them apart.
    const auto pagina = apoyo::visitar(puerto, "/kick?code=c&state=" + apoyo::KickFalso::parametro(primero, "state"));
    EXPECT_TRUE(pagina.starts_with("HTTP/1.1 400 Bad Request\r\n")) << pagina;
    EXPECT_EQ(kick::cargar_cuenta(ses()).estado, "esperando");
    EXPECT_TRUE(falso.peticiones("/intercambio/token").empty());
    apoyo::visitar(puerto, "/kick?code=c&state=" + apoyo::KickFalso::parametro(segundo, "state"));
    ASSERT_TRUE(esperar_estado("dentro"));
}

// This test used to have the sign-in go on over 127.0.0.1 alone while another program held the
// port on [::1]: the redirect names "localhost", which the browser may send to [::1], and that
// program then received the code and the state. The port is now had on both loopbacks or not at
// all; only a machine without IPv6 goes on over IPv4 alone.
TEST_F(Kick, un_puerto_cuyo_ipv6_tiene_otro_programa_no_se_usa) {
    const int otro = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(otro, 0);
    int uno = 1;
    ::setsockopt(otro, IPPROTO_IPV6, IPV6_V6ONLY, &uno, sizeof uno);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(puerto);
    a.sin6_addr = in6addr_loopback;
    // A failed bind is read as a machine without an IPv6 loopback, and the test then checks that
    // the sign-in works over IPv4 alone.
    const bool con_ipv6 = ::bind(otro, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (!con_ipv6) {
        // No IPv6 loopback here: the IPv4 listener alone is the whole of localhost.
        ::close(otro);
        const auto estado = apoyo::KickFalso::parametro(empezar(), "state");
        apoyo::visitar(puerto, "/kick?code=c&state=" + estado);
        EXPECT_TRUE(esperar_estado("dentro"));
        return;
    }
    ASSERT_EQ(::listen(otro, 1), 0);
    // The other socket must still be open during this call and is closed right after it, before
    // the assertions that could leave the test early.
    auto r = kick::entrar(ses());
    ::close(otro);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Otro programa está usando el puerto " + std::to_string(puerto) + ": ciérralo y prueba otra vez.");
    EXPECT_TRUE(maquina.acciones().pedidas().empty()) << "no browser is sent to a listener it may not reach";
    // An empty answer means nobody served the connection, so the IPv4 half was released as well
    // when the IPv6 half could not be had.
    EXPECT_EQ(apoyo::visitar(puerto, "/favicon.ico"), "") << "nothing of ours listens on IPv4 either";
}

// A browser coming back after the user cancelled is answered, and told it is not signed in: the
// program takes nothing from it.
TEST_F(Kick, una_vuelta_tras_cancelar_no_dice_exito_ni_guarda_nada) {
    const auto estado = apoyo::KickFalso::parametro(empezar(), "state");
    // The browser's request is half sent when the user cancels: the listener is reading it.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The state is the right one and the request has no line end yet, so the listener has to keep
    // reading. Only the cancellation can make this visit fail.
    const std::string primera = "GET /kick?code=c&state=" + estado;
    ASSERT_EQ(::send(s, primera.data(), primera.size(), MSG_NOSIGNAL), static_cast<ssize_t>(primera.size()));
    // One poll of the listener (200 ms) takes the connection; this is the only real wait here.
    std::this_thread::sleep_for(600ms);
    const auto e = kick::cancelar(ses());
    EXPECT_EQ(e.estado, "fuera");
    const std::string resto = " HTTP/1.1\r\n\r\n";
    // MSG_NOSIGNAL turns a connection the listener has already closed into a failed send instead
    // of a SIGPIPE that would end the whole test program.
    ASSERT_EQ(::send(s, resto.data(), resto.size(), MSG_NOSIGNAL), static_cast<ssize_t>(resto.size()));
    std::string pagina;
    char b[4096];
    // Reads until the other side closes, as a reply may come in several pieces. It relies on the
    // listener closing the connection after its answer.
    for (ssize_t n; (n = ::recv(s, b, sizeof b, 0)) > 0;) pagina.append(b, static_cast<std::size_t>(n));
    ::close(s);
    EXPECT_EQ(pagina.find("Sesión iniciada con Kick"), std::string::npos) << pagina;
    EXPECT_NE(pagina.find("No se ha podido iniciar sesión con Kick"), std::string::npos) << pagina;
    EXPECT_TRUE(falso.peticiones("/intercambio/token").empty());
    EXPECT_FALSE(fs::exists(datos / "replayvyr_kick.json"));
    EXPECT_EQ(kick::cargar_cuenta(ses()).estado, "fuera");
}

// The wait lasts 300 s. After 100 s there are 200 left; after 199.5 s more half a second is left,
// which is shown as 0 while the attempt is still alive; the last 500 ms reach the limit and end
// it.
TEST_F(Kick, quedan_cuenta_hasta_cero_y_el_tiempo_agotado_lo_dice_la_escucha) {
    empezar();
    maquina.reloj().avanzar(100s);
    EXPECT_EQ(kick::cargar_cuenta(ses()).quedan, 200u);
    maquina.reloj().avanzar(199'500ms);
    EXPECT_EQ(kick::cargar_cuenta(ses()).quedan, 0u) << "whole seconds";
    maquina.reloj().avanzar(500ms);
    // Moving the test clock does not change the state at once: the listener has to notice it in
    // real time, so the result is polled.
    ASSERT_TRUE(esperar_estado("fuera"));
    const auto e = kick::cargar_cuenta(ses());
    EXPECT_EQ(e.quedan, 0u);
    EXPECT_EQ(e.enlace, "");
    EXPECT_EQ(e.error, "Se ha acabado el tiempo. Vuelve a iniciar sesión.");
}

TEST_F(Kick, sin_servicio_de_intercambio_no_hay_entrada_y_el_enlace_solo_se_abre_si_es_de_kick) {
    // No sign-in has been started here, so there is no link of Kick's to open and the request is
    // refused.
    EXPECT_EQ(kick::abrir_enlace(ses()).mensaje(), "Enlace no permitido");
    // The variable changes after SetUp has created the context and still takes effect, so the
    // configuration has to be looked up when it is needed and not kept from the start.
    maquina.entorno().fijar_variable("KESTRUN_KICK_INTERCAMBIO", "");
    EXPECT_FALSE(kick::cargar_cuenta(ses()).disponible);
    auto r = kick::entrar(ses());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Esta versión de Kestrun no tiene el inicio de sesión con Kick configurado.");
    EXPECT_TRUE(maquina.acciones().pedidas().empty());
}

TEST_F(Kick, un_navegador_que_no_abre_deja_la_entrada_esperando) {
    maquina.acciones().fallar_con("No hay navegador");
    auto r = kick::entrar(ses());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay navegador");
    // entrar returned only the error, so the link has to be taken from the account's state. It is
    // still valid because the listener was left running.
    const auto e = kick::cargar_cuenta(ses());
    EXPECT_EQ(e.estado, "esperando");
    // Removes the simulated failure, so that the same link can now be opened without starting
    // another attempt.
    maquina.acciones().fallar_con(std::nullopt);
    EXPECT_TRUE(kick::abrir_enlace(ses()).ok());
    apoyo::visitar(puerto, "/kick?code=c&state=" + apoyo::KickFalso::parametro(e.enlace, "state"));
    EXPECT_TRUE(esperar_estado("dentro"));
}

// ---- the account, the refresh and the key -----------------------------------------------------------

TEST_F(Kick, unos_tokens_que_ya_no_se_descifran_se_leen_dentro_pero_sin_par) {
    {
        // The pair is protected under one identity and read under another, as when the data folder
        // comes from a different account. The inner block ends the first protection before the
        // second one is installed.
        prueba::ProteccionInstalada otro(std::make_shared<prueba::ProteccionFalsa>("otra_cuenta"));
        cuenta({"acceso-uno", "renovar-uno"}, "ana");
    }
    prueba::ProteccionInstalada propia(std::make_shared<prueba::ProteccionFalsa>("jugador"));
    const auto e = kick::cargar_cuenta(ses());
    EXPECT_EQ(e.estado, "dentro");
    EXPECT_EQ(e.usuario, "ana");
    // The name is not protected and can still be shown, but without a readable pair the key
    // request stops before it contacts Kick.
    EXPECT_EQ(kick::pedir_clave_emision(ses()).mensaje(), "No has iniciado sesión con Kick.");
    EXPECT_TRUE(falso.peticiones("/public/v1/channels").empty());
}

TEST_F(Kick, dos_llamadas_con_un_token_caducado_hacen_una_sola_renovacion) {
    cuenta({"acceso-viejo", "renovar-viejo"});
    // The fake accepts only the renewed token, so both calls find theirs expired. The 300 ms delay
    // keeps the first renewal under way while the second call arrives.
    falso.cambiar([](apoyo::KickFalso& k) {
        k.acceso_valido = "acceso-dos";
        k.demora_refresco = 300ms;
    });
    Resultado<void> r1 = nucleo::hecho(), r2 = nucleo::hecho();
    // The context is captured here, on the test's thread, and made current inside the new one by
    // its own Ambito. Without that the call would not run in this test's context.
    std::thread t1([&, c = nucleo::contexto_compartido()] {
        nucleo::Ambito a(c);
        r1 = kick::pedir_clave_emision(ses());
    });
    std::thread t2([&, c = nucleo::contexto_compartido()] {
        nucleo::Ambito a(c);
        r2 = kick::pedir_clave_emision(ses());
    });
    t1.join();
    t2.join();
    EXPECT_TRUE(r1.ok()) << r1.mensaje();
    EXPECT_TRUE(r2.ok()) << r2.mensaje();
    const auto refresco = falso.peticiones("/intercambio/refresh");
    // Two failed tokens but one renewal: the second call has to use the pair the first one
    // obtained instead of spending the same refresh token again.
    ASSERT_EQ(refresco.size(), 1u);
    EXPECT_EQ(*nucleo::json::analizar(refresco[0].cuerpo), (Json{{"refresh_token", "renovar-viejo"}}));
    EXPECT_EQ(par_guardado(), (kick::Tokens{"acceso-dos", "renovar-dos"}));
    // The account was saved without a name; the channel's reply fills it in along with the key.
    EXPECT_EQ(kick::leer_cuenta().usuario, "ana_streams");
}

TEST_F(Kick, la_renovacion_sin_refresh_token_conserva_el_anterior) {
    cuenta({"acceso-viejo", "renovar-viejo"});
    falso.cambiar([](apoyo::KickFalso& k) {
        k.acceso_valido = "acceso-dos";
        // Makes the fake leave the refresh token out of its reply. Saving that absence as empty
        // text would make the next renewal impossible.
        k.renovado = std::nullopt;
    });
    ASSERT_TRUE(kick::pedir_clave_emision(ses()).ok());
    EXPECT_EQ(par_guardado(), (kick::Tokens{"acceso-dos", "renovar-viejo"}));
}

TEST_F(Kick, cada_respuesta_de_la_renovacion_da_su_frase) {
    struct Caso {
        int estado;
        std::string frase;
        bool cuenta_queda;
    };
    // A 400 or 401 from the renewal means the pair is no longer any use, and the account is
    // deleted. A 503 may pass, so the account stays and can be tried again.
    const std::vector<Caso> casos = {
        {401, "La sesión de Kick ha caducado: vuelve a iniciarla.", false},
        {400, "La sesión de Kick ha caducado: vuelve a iniciarla.", false},
        {503, "Kick no responde ahora mismo (error 503). Vuelve a probar en un rato.", true},
        // A second 401 after a good refresh: the key is refused, nothing is deleted.
        {200, "Kick no ha dado la clave de emisión.", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estado);
        // Saved again on every turn, because the previous case may have deleted the account or
        // renewed its tokens.
        cuenta({"acceso-viejo", "renovar-viejo"});
        falso.cambiar([&](apoyo::KickFalso& k) {
            // No token the fake hands out matches this value, so even in the 200 case the retry
            // after the renewal is refused.
            k.acceso_valido = "ninguno";
            k.estado_refresco = c.estado;
        });
        EXPECT_EQ(kick::pedir_clave_emision(ses()).mensaje(), c.frase);
        EXPECT_EQ(fs::exists(datos / "replayvyr_kick.json"), c.cuenta_queda);
        EXPECT_EQ(destino_kick().clave, "");
    }
}

TEST_F(Kick, sin_conexion_con_kick_se_dice_con_el_texto_del_fallo) {
    cuenta({"acceso-uno", "renovar-uno"});
    // Nothing is expected to listen on port 1 of the loopback, so the connection fails at once,
    // without a wait for a timeout.
    maquina.entorno().fijar_variable("KESTRUN_KICK_API", "http://127.0.0.1:1/public/v1");
    const auto m = kick::pedir_clave_emision(ses()).mensaje();
    EXPECT_TRUE(m.starts_with("No se pudo conectar con Kick: ")) << m;
    // Only the presence of a cause after the prefix is checked, because its wording comes from
    // below and may differ between machines.
    EXPECT_GT(m.size(), std::string("No se pudo conectar con Kick: ").size());
}

TEST_F(Kick, una_renovacion_en_vuelo_no_vuelve_a_guardar_la_cuenta_tras_salir) {
    cuenta({"acceso-viejo", "renovar-viejo"});
    falso.cambiar([](apoyo::KickFalso& k) {
        k.acceso_valido = "acceso-dos";
        // The delay keeps the renewal waiting for its answer long enough for the sign-out to run
        // in the middle of it.
        k.demora_refresco = 800ms;
    });
    Resultado<void> r = nucleo::hecho();
    std::thread t([&, c = nucleo::contexto_compartido()] {
        nucleo::Ambito a(c);
        r = kick::pedir_clave_emision(ses());
    });
    ASSERT_TRUE(falso.servidor().esperar_peticiones(2));  // the channel's 401, then the refresh
    // The count above says two requests came in; this one makes sure the refresh is among them, so
    // the sign-out really happens during the renewal.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !falso.peticiones("/intercambio/refresh").empty(); }, 10s));
    const auto e = kick::salir(ses());
    // The thread is joined before the file is checked: by then the late answer has been dealt
    // with, and a wrong save would already be visible.
    t.join();
    EXPECT_EQ(e.estado, "fuera");
    EXPECT_FALSE(fs::exists(datos / "replayvyr_kick.json")) << "the refresh must not sign the user back in";
    EXPECT_EQ(kick::cargar_cuenta(ses()).estado, "fuera");
    EXPECT_EQ(destino_kick().clave, "") << "nor store a key for an account that is gone";
    EXPECT_EQ(falso.peticiones("/oauth/revoke").size(), 1u);
}

TEST_F(Kick, la_clave_de_la_sesion_se_guarda_y_se_retira_sin_tocar_la_escrita_a_mano) {
    // An ingest address of another scheme keeps the server stored before; the key is stored all the same.
    ASSERT_TRUE(replay::ajustes::cambiar_directo([](replay::ajustes::Guardado& g) -> Resultado<void> {
                    g.destinos["kick"].servidor = "rtmps://antes.test/app";
                    return {};
                }).ok());
    falso.cambiar([](apoyo::KickFalso& k) {
        // The address uses http, a scheme that is not accepted for the server, while the key
        // beside it is good. The two are therefore judged apart.
        k.canal = R"({"data":[{"slug":"ana","stream":{"key":"k-nueva","url":"http://ingest.test/app"}}]})";
    });
    cuenta({"acceso-uno", "renovar-uno"});
    ASSERT_TRUE(kick::pedir_clave_emision(ses()).ok());
    auto d = destino_kick();
    EXPECT_EQ(d.servidor, "rtmps://antes.test/app");
    EXPECT_EQ(supabase::desproteger(d.clave), "k-nueva");
    EXPECT_TRUE(d.de_sesion);

    // Signing out of a sign-in's key empties key and server, and revokes the token in the query.
    const auto e = kick::salir(ses());
    EXPECT_EQ(e.estado, "fuera");
    d = destino_kick();
    EXPECT_EQ(d.clave, "");
    EXPECT_EQ(d.servidor, "");
    EXPECT_FALSE(d.de_sesion);
    const auto revocar = falso.peticiones("/oauth/revoke");
    ASSERT_EQ(revocar.size(), 1u);
    // The access token is the one revoked, and both values travel in the query string; the body
    // has to stay empty.
    EXPECT_EQ(revocar[0].consulta, "token=acceso-uno&token_hint_type=access_token");
    EXPECT_TRUE(revocar[0].cuerpo.empty());

    // A key the user typed stays through a sign-out.
    ASSERT_TRUE(replay::directo::guardar_destino("kick", "rtmps://mia.test/app", std::string("k-a-mano"), 6, {}, {}, {}).ok());
    // This saves only the account and asks for no key, so the destination still holds the typed
    // key when the sign-out runs.
    cuenta({"acceso-uno", "renovar-uno"});
    (void)kick::salir(ses());
    d = destino_kick();
    EXPECT_EQ(supabase::desproteger(d.clave), "k-a-mano");
    EXPECT_EQ(d.servidor, "rtmps://mia.test/app");
    EXPECT_FALSE(fs::exists(datos / "replayvyr_kick.json"));
}

TEST_F(Kick, un_archivo_de_cuenta_roto_o_de_otra_forma_se_lee_vacio) {
    // The texts cover an empty file, cut-off JSON, a list, a missing member, a name of the wrong
    // type and null. All must read as no account, without an error.
    for (const char* texto : {"", "{", "[]", R"({"usuario":"a"})", R"({"usuario":1,"tokens":"x"})", "null"}) {
        // The stream is a temporary: it replaces the file and is closed at the end of this
        // statement, so the next line reads the full text.
        std::ofstream(datos / "replayvyr_kick.json") << texto;
        EXPECT_EQ(kick::leer_cuenta(), kick::Guardado{}) << texto;
        EXPECT_EQ(kick::cargar_cuenta(ses()).estado, "fuera") << texto;
    }
    EXPECT_FALSE(kick::leer_tokens("no es hexadecimal"));
    EXPECT_FALSE(kick::leer_tokens(""));
    // Properly protected text whose content lacks the refresh token, so the refusal below comes
    // from the missing member and not from a failure to undo the protection.
    auto p = supabase::proteger(R"({"access":"a"})");
    ASSERT_TRUE(p);
    EXPECT_FALSE(kick::leer_tokens(*p)) << "both members are needed";
}

TEST_F(Kick, la_cuenta_se_escribe_con_sangria_de_dos_espacios_y_los_tokens_compactos) {
    cuenta({"a", "r"}, "ana");
    auto texto = leer(datos / "replayvyr_kick.json");
    // A final line end is accepted but not required; the rest of the text is compared byte by
    // byte.
    if (texto.ends_with('\n')) texto.pop_back();
    const auto j = *nucleo::json::analizar(texto);
    // The protected text cannot be known beforehand, so it is taken from the file itself and set
    // into the expected layout. What is being checked is the indentation, the order of the members
    // and that there are no others.
    EXPECT_EQ(texto, "{\n  \"usuario\": \"ana\",\n  \"tokens\": " + j["tokens"].dump() + "\n}");
    EXPECT_EQ(supabase::desproteger(j["tokens"].get<std::string>()), R"({"access":"a","refresh":"r"})");
}

}  // namespace
