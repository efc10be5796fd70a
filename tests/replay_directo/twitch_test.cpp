// The Twitch sign-in against Twitch faked on loopback: the device code and its poll, the saved
// account, the refresh, the stream key in the streaming settings, the sign-out and the session
// fetch.
#include "replay/directo/twitch.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "apoyo/grabador.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/twitch_falso.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/directo/sesion.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;
namespace twitch = replay::twitch;
using namespace std::chrono_literals;
using nucleo::Resultado;

// A file that can't be opened reads as an empty string.
std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The result is dereferenced unchecked, so the text must be valid JSON. Values such as null or an
// array do parse, and the tables below use them as answers of the wrong shape.
Json analizar(const std::string& s) { return *nucleo::json::analizar(s); }

// ---- pure pieces --------------------------------------------------------------------------------

TEST(TwitchRespuestas, el_codigo_de_dispositivo_solo_vale_con_enlace_de_twitch_y_su_intervalo_se_acota) {
    struct Caso {
        int estado;
        const char* cuerpo;
        bool vale;
        std::uint64_t intervalo;
        std::uint64_t caduca;
    };
    // The accepted rows also fix the limits: a missing interval becomes 5, 0 rises to 1, 120 falls
    // to 60, and a missing expires_in becomes 1800. The refused links each put twitch.tv where a
    // loose comparison could accept it: as a prefix of another host, in the path, before an @,
    // with a port, over plain http or under another subdomain. The last rows lack a code, carry a
    // bad status or aren't objects.
    const Caso casos[] = {
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"https://www.twitch.tv/activate","expires_in":600,"interval":5})", true, 5, 600},
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"https://www.twitch.tv/activate","interval":0})", true, 1, 1800},
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"https://twitch.tv/activate","interval":120})", true, 60, 1800},
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"HTTPS://WWW.Twitch.TV/activate"})", true, 5, 1800},
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"https://www.twitch.tv?x"})", true, 5, 1800},
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"https://twitch.tv.malo.test/activate"})", false, 0, 0},
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"https://malo.test/twitch.tv"})", false, 0, 0},
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"https://www.twitch.tv@malo.test/"})", false, 0, 0},
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"https://www.twitch.tv:8443/activate"})", false, 0, 0},
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"http://www.twitch.tv/activate"})", false, 0, 0},
        {200, R"({"device_code":"d","user_code":"U","verification_uri":"https://id.twitch.tv/activate"})", false, 0, 0},
        {200, R"({"device_code":"d","user_code":"","verification_uri":"https://www.twitch.tv/activate"})", false, 0, 0},
        {200, R"({"user_code":"U","verification_uri":"https://www.twitch.tv/activate"})", false, 0, 0},
        {400, R"({"device_code":"d","user_code":"U","verification_uri":"https://www.twitch.tv/activate"})", false, 0, 0},
        {200, R"([1,2])", false, 0, 0},
        {200, "null", false, 0, 0},
    };
    for (const auto& c : casos) {
        const auto d = twitch::leer_dispositivo(c.estado, analizar(c.cuerpo));
        ASSERT_EQ(d.has_value(), c.vale) << c.cuerpo;
        // The two numbers in a refused row are placeholders that are not compared.
        if (!d) continue;
        EXPECT_EQ(d->intervalo, c.intervalo) << c.cuerpo;
        EXPECT_EQ(d->caduca, c.caduca) << c.cuerpo;
        EXPECT_EQ(d->codigo_usuario, "U");
    }
}

TEST(TwitchRespuestas, cada_respuesta_de_sondeo_tiene_su_salida) {
    struct Caso {
        int estado;
        const char* cuerpo;
        twitch::Sondeo sondeo;
    };
    // With status 200 the access token decides, and a missing refresh token is no obstacle. With
    // 400 the message decides, and an expired token shares its outcome with the 500 answer.
    const Caso casos[] = {
        {200, R"({"access_token":"a","refresh_token":"r"})", twitch::Sondeo::acceso},
        {200, R"({"access_token":"a"})", twitch::Sondeo::acceso},
        {200, R"({"access_token":""})", twitch::Sondeo::sin_acceso},
        {200, R"({})", twitch::Sondeo::sin_acceso},
        {400, R"({"message":"authorization_pending"})", twitch::Sondeo::esperar},
        {400, R"({"message":"slow_down"})", twitch::Sondeo::mas_despacio},
        {400, R"({"message":"access_denied"})", twitch::Sondeo::rechazado},
        {400, R"({"message":"expired_token"})", twitch::Sondeo::no_vale},
        {500, "null", twitch::Sondeo::no_vale},
    };
    for (const auto& c : casos) EXPECT_EQ(twitch::leer_sondeo(c.estado, analizar(c.cuerpo)).sondeo, c.sondeo) << c.cuerpo;
    // A missing refresh token is read as an empty string, not as a failure.
    EXPECT_EQ(twitch::leer_sondeo(200, analizar(R"({"access_token":"a"})")).tokens, (twitch::Tokens{"a", ""}));
}

TEST(TwitchRespuestas, la_clave_y_los_espectadores_salen_del_primer_elemento) {
    // The spaces around the key are trimmed, which is also why a key of blanks counts as none in
    // the list below.
    EXPECT_EQ(twitch::clave_de_respuesta(analizar(R"({"data":[{"stream_key":"  k1 "}]})")), "k1");
    for (const char* c : {R"({"data":[]})", R"({"data":[{"stream_key":"  "}]})", R"({"data":[{"stream_key":5}]})", "{}", "null",
                          R"({"data":{"stream_key":"k"}})"})
        EXPECT_FALSE(twitch::clave_de_respuesta(analizar(c))) << c;
    EXPECT_EQ(twitch::espectadores_de_respuesta(analizar(R"({"data":[{"viewer_count":150}]})")), 150u);
    // Zero viewers is a real count and must stay distinct from having no count, which is what an
    // empty list, a negative number or a number in quotes give.
    EXPECT_EQ(twitch::espectadores_de_respuesta(analizar(R"({"data":[{"viewer_count":0}]})")), 0u);
    for (const char* c : {R"({"data":[]})", R"({"data":[{"viewer_count":-3}]})", R"({"data":[{"viewer_count":"7"}]})", "null"})
        EXPECT_FALSE(twitch::espectadores_de_respuesta(analizar(c))) << c;
}

// ---- against the fake ---------------------------------------------------------------------------

class Twitch : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::TwitchFalso falso;
    // Read while the fixture is being constructed, before SetUp changes the language, so that
    // TearDown can put it back.
    std::string idioma_antes = idioma::codigo_actual();
    std::optional<nucleo::Ambito> ambito;
    fs::path datos;
    // Guards `avisos`, which the subscription's callback raises while the test reads it.
    std::mutex m;
    int avisos = 0;
    std::optional<nucleo::Suscripcion> sub;

    void SetUp() override {
        // The variables point the code under test at the fake, so they are set before the context
        // is created and before any request.
        for (const auto& [k, v] : falso.variables()) maquina.entorno().fijar_variable(k, v);
        ambito.emplace(nucleo::Contexto::crear());
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        // The tests compare whole Spanish sentences, so the language can't depend on the machine
        // that runs them.
        idioma::poner_idioma("es");
        sub.emplace([this](const std::string& n, const Json& c) {
            std::lock_guard g(m);
            // Only notices with a null body count; the tests use this number to know that
            // background work has finished.
            if (n == "replay-twitch" && c.is_null()) ++avisos;
        });
    }
    void TearDown() override {
        (void)twitch::cancelar(ses());
        // The callback uses this fixture's members, so the subscription ends before the context
        // goes, and the sign-in is cancelled before both.
        sub.reset();
        ambito.reset();
        idioma::poner_idioma(idioma_antes);
    }
    // The sign-in the test's recorder state keeps, as an application's does.
    twitch::Sesion& ses() { return apoyo::grabador().sesion_twitch; }
    int avisos_dados() {
        std::lock_guard g(m);
        return avisos;
    }
    // Writes an account as a finished sign-in would leave it, with its tokens protected. An ASSERT
    // in a helper leaves only the helper, so after a failure here the test goes on, already marked
    // as failed.
    void cuenta(const twitch::Tokens& t) {
        twitch::Guardado g{"ana_tw", "4242", {}};
        ASSERT_TRUE(twitch::proteger_tokens(g, t).ok());
        ASSERT_TRUE(twitch::guardar_cuenta(g).ok());
    }
    // Reads the tokens back from disk through the product's own functions, so a comparison covers
    // both the protection and the saving.
    std::optional<twitch::Tokens> par_guardado() { return twitch::leer_tokens(twitch::leer_cuenta().tokens); }
    replay::ajustes::Destino destino() { return replay::ajustes::leer_directo().destinos["twitch"]; }
    // Token refreshes go to this same path, so the number means polls only in tests that don't
    // refresh.
    std::size_t sondeos() { return falso.peticiones("/oauth2/token").size(); }

    // Moves the fake clock by `d` in the poll's steps, each once the poll waits for it.
    void pasar(std::chrono::milliseconds d) {
        // The poll sleeps in 250 ms steps, so 5 s takes 20 rounds. A length that isn't a multiple
        // of 250 ms is rounded up: 300 ms would move the clock 500.
        for (; d.count() > 0; d -= 250ms) {
            // Without this wait the clock could move while the poll is still busy with a request,
            // and that step would not count towards its interval.
            ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(250ms, 1, 20s));
            maquina.reloj().avanzar(250ms);
        }
    }
    // Waits (real time) until the fake has had `n` polls.
    bool sondeos_llegan(std::size_t n) { return apoyo::esperar_hasta([&] { return sondeos() >= n; }, 20s); }
};

// Follows one sign-in from the device code to the stream key, checking at each stop what was sent
// to Twitch and what was left on disk.
TEST_F(Twitch, el_codigo_concedido_deja_la_cuenta_protegida_y_la_clave_de_la_sesion) {
    auto r = twitch::empezar_login(ses());
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(r->estado, "esperando");
    EXPECT_EQ(r->codigo, "ABCD-EFGH");
    EXPECT_EQ(r->enlace, "https://www.twitch.tv/activate");
    EXPECT_EQ(r->quedan, 1800u);
    const auto dispositivo = falso.peticiones("/oauth2/device");
    ASSERT_EQ(dispositivo.size(), 1u);
    EXPECT_EQ(dispositivo[0].cabecera("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(apoyo::TwitchFalso::campo(dispositivo[0].cuerpo, "client_id"), "kestrunprueba0000000000000000a");
    EXPECT_EQ(apoyo::TwitchFalso::campo(dispositivo[0].cuerpo, "scopes"), twitch::kAlcances);

    // Pending once, then granted: one poll every five seconds.
    pasar(4750ms);
    // 19 steps have passed, one short of the five-second interval.
    EXPECT_EQ(sondeos(), 0u);
    pasar(250ms);
    // The first poll must have reached the fake before the permission is granted below; otherwise
    // it could be answered with the tokens and the pending case would go untested.
    ASSERT_TRUE(sondeos_llegan(1));
    falso.cambiar([](auto& t) { t.conceder(); });
    pasar(5s);
    // The fake clock doesn't drive the requests that follow the grant, so their result is awaited
    // in real time.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return twitch::cargar_cuenta(ses()).estado == "dentro"; }, 20s));
    // Index 0 is the pending poll; this is the one that brought the tokens.
    const auto sondeo = falso.peticiones("/oauth2/token")[1];
    EXPECT_EQ(apoyo::TwitchFalso::campo(sondeo.cuerpo, "device_code"), "dc-secreto");
    EXPECT_EQ(apoyo::TwitchFalso::campo(sondeo.cuerpo, "grant_type"), "urn:ietf:params:oauth:grant-type:device_code");
    // The validation request uses the OAuth prefix, while the API requests further down use Bearer
    // with the same token.
    EXPECT_EQ(falso.peticiones("/oauth2/validate").at(0).cabecera("authorization"), "OAuth acceso-uno");

    // The stream key is fetched after the tokens arrive, so the checks of that request and of the
    // settings wait for the notice.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return avisos_dados() >= 1; }, 20s));
    const auto e = twitch::cargar_cuenta(ses());
    EXPECT_EQ(e.usuario, "ana_tw");
    EXPECT_EQ(e.error, "");
    const auto texto = leer(datos / "replayvyr_twitch.json");
    // None of the secrets may appear as plain text in the account file, though the tokens must
    // still be recoverable from it, as the check of the saved pair shows.
    for (const char* secreto : {"acceso-uno", "renovar-uno", "live_4242_secreta", "dc-secreto"})
        EXPECT_EQ(texto.find(secreto), std::string::npos) << texto;
    const auto j = analizar(texto);
    EXPECT_EQ(j["usuario"], "ana_tw");
    EXPECT_EQ(j["id"], "4242");
    EXPECT_EQ(par_guardado(), (twitch::Tokens{"acceso-uno", "renovar-uno"}));
    const auto clave = falso.peticiones("/helix/streams/key");
    ASSERT_EQ(clave.size(), 1u);
    EXPECT_EQ(clave[0].consulta, "broadcaster_id=4242");
    EXPECT_EQ(clave[0].cabecera("authorization"), "Bearer acceso-uno");
    EXPECT_EQ(clave[0].cabecera("client-id"), "kestrunprueba0000000000000000a");
    const auto d = destino();
    EXPECT_TRUE(d.de_sesion);
    // The settings hold the key protected as well, so it has to be unprotected before comparing.
    EXPECT_EQ(supabase::desproteger(d.clave), "live_4242_secreta");
}

TEST_F(Twitch, el_intervalo_cero_sondea_cada_segundo_y_slow_down_anade_cinco) {
    falso.cambiar([](auto& t) {
        t.dispositivo =
            R"({"device_code":"d","user_code":"U","verification_uri":"https://www.twitch.tv/activate","interval":0})";
        // A queued answer for the next poll: slow_down adds five seconds to the interval of one.
        t.sondeos.emplace_back(400, R"({"message":"slow_down"})");
    });
    ASSERT_TRUE(twitch::empezar_login(ses()).ok());
    pasar(1s);
    ASSERT_TRUE(sondeos_llegan(1));
    // From now on six seconds between polls.
    pasar(5750ms);
    // 23 steps after the first poll make 5.75 s, still under the new six seconds.
    EXPECT_EQ(sondeos(), 1u);
    pasar(250ms);
    ASSERT_TRUE(sondeos_llegan(2));
    pasar(5750ms);
    // The third poll keeps to six seconds too, so the increase lasts beyond the poll that follows
    // it.
    EXPECT_EQ(sondeos(), 2u);
}

TEST_F(Twitch, el_intervalo_de_120_se_queda_en_60) {
    falso.cambiar([](auto& t) {
        t.dispositivo =
            R"({"device_code":"d","user_code":"U","verification_uri":"https://www.twitch.tv/activate","interval":120})";
    });
    ASSERT_TRUE(twitch::empezar_login(ses()).ok());
    pasar(59750ms);
    // 239 steps make 59.75 s; the next one completes the minute and brings the poll, where the 120
    // that was asked for would still be waiting.
    EXPECT_EQ(sondeos(), 0u);
    pasar(250ms);
    ASSERT_TRUE(sondeos_llegan(1));
}

TEST_F(Twitch, un_enlace_de_otro_sitio_o_una_respuesta_mala_no_dan_codigo) {
    // The first answer is well formed but links to another host; the second is a server error
    // whose body isn't JSON. Both must end in the same sentence.
    for (const auto& caso : std::vector<std::pair<int, std::string>>{
             {200, R"({"device_code":"d","user_code":"U","verification_uri":"https://twitch-activar.test/activate"})"},
             {500, "<html>"}}) {
        falso.cambiar([&](auto& t) {
            t.estado_dispositivo = caso.first;
            t.dispositivo = caso.second;
        });
        const auto r = twitch::empezar_login(ses());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), "Twitch no ha dado el código. Prueba otra vez en un rato.");
        EXPECT_EQ(twitch::cargar_cuenta(ses()).estado, "fuera");
        // With no code accepted there is no link to open, so a refused address never reaches the
        // browser.
        EXPECT_FALSE(twitch::abrir_enlace(ses()).ok());
    }
}

TEST_F(Twitch, un_segundo_inicio_sustituye_el_codigo_y_el_primer_sondeo_acaba_callado) {
    ASSERT_TRUE(twitch::empezar_login(ses()).ok());
    falso.cambiar([](auto& t) {
        t.dispositivo = R"({"device_code":"d2","user_code":"WXYZ","verification_uri":"https://www.twitch.tv/activate"})";
    });
    const auto r = twitch::empezar_login(ses());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->codigo, "WXYZ");
    // The first poll wakes on its next step and leaves; only the second one polls.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(250ms, 2, 20s));
    // Both polls were seen waiting on the clock just before, so the first step wakes the two of
    // them and the replaced one can notice and leave.
    pasar(5s);
    ASSERT_TRUE(sondeos_llegan(1));
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(250ms, 1, 20s));
    // The wait above finds the remaining poll asleep again after its request, so the count is
    // settled and a poll from the replaced sign-in would show in it.
    EXPECT_EQ(sondeos(), 1u);
    EXPECT_EQ(apoyo::TwitchFalso::campo(falso.peticiones("/oauth2/token")[0].cuerpo, "device_code"), "d2");
    EXPECT_EQ(twitch::cargar_cuenta(ses()).codigo, "WXYZ");
    // The replaced poll must not announce its end, since the window would take it for news of the
    // sign-in still under way.
    EXPECT_EQ(avisos_dados(), 0);
}

TEST_F(Twitch, el_rechazo_y_el_codigo_caducado_se_dicen_y_no_guardan_nada) {
    falso.cambiar([](auto& t) { t.sondeos.emplace_back(400, R"({"message":"access_denied"})"); });
    ASSERT_TRUE(twitch::empezar_login(ses()).ok());
    pasar(5s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return twitch::cargar_cuenta(ses()).error == "Has rechazado el permiso en Twitch."; }, 20s));
    EXPECT_EQ(twitch::cargar_cuenta(ses()).estado, "fuera");

    falso.cambiar([](auto& t) {
        // The code lasts 3 s but the interval is the default 5, so it has run out by the time the
        // first poll is due.
        t.dispositivo =
            R"({"device_code":"d","user_code":"U","verification_uri":"https://www.twitch.tv/activate","expires_in":3})";
    });
    const auto r = twitch::empezar_login(ses());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->quedan, 3u);
    // Starting again clears the refusal left by the previous attempt.
    EXPECT_EQ(r->error, "");
    // Each step needs a waiting poll, so the expiry is expected when the interval ends and not at
    // the third second.
    pasar(5s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return twitch::cargar_cuenta(ses()).error == "El código ha caducado. Vuelve a iniciar sesión."; }, 20s));
    EXPECT_EQ(twitch::cargar_cuenta(ses()).estado, "fuera");
    EXPECT_FALSE(fs::exists(datos / "replayvyr_twitch.json"));
}

TEST_F(Twitch, cancelar_acaba_la_espera_y_abrir_lleva_al_enlace) {
    ASSERT_TRUE(twitch::empezar_login(ses()).ok());
    ASSERT_TRUE(twitch::abrir_enlace(ses()).ok());
    EXPECT_EQ(maquina.acciones().pedidas().back().objetivo, "https://www.twitch.tv/activate");
    // With the permission already granted, a poll that survived the cancel would sign in, so its
    // absence can be told from one that is merely pending.
    falso.cambiar([](auto& t) { t.conceder(); });
    EXPECT_EQ(twitch::cancelar(ses()).estado, "fuera");
    // One step wakes the waiting poll so that it can see the cancel.
    pasar(250ms);
    EXPECT_EQ(sondeos(), 0u);
    // The link is forgotten with the code, so opening it again is refused.
    EXPECT_EQ(twitch::abrir_enlace(ses()).mensaje(), "Enlace no permitido");
}

TEST_F(Twitch, sin_identificador_de_cliente_no_hay_inicio) {
    // An empty client identifier counts as not configured.
    maquina.entorno().fijar_variable("KESTRUN_TWITCH_CLIENTE", "");
    EXPECT_FALSE(twitch::disponible());
    EXPECT_FALSE(twitch::cargar_cuenta(ses()).disponible);
    const auto r = twitch::empezar_login(ses());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "Esta versión de Kestrun no tiene el inicio de sesión con Twitch configurado.");
    // The refusal comes before any request is sent.
    EXPECT_TRUE(falso.peticiones("/oauth2/device").empty());
}

TEST_F(Twitch, sin_clave_en_la_respuesta_se_dice_y_salir_guarda_la_clave_escrita_a_mano) {
    cuenta({"acceso-uno", "renovar-uno"});
    falso.cambiar([](auto& t) { t.clave = R"({"data":[]})"; });
    EXPECT_EQ(twitch::pedir_clave_emision(ses()).mensaje(), "Twitch no ha dado la clave de emisión.");

    // Saving the destination with a key typed by hand makes that key the user's own, so the
    // sign-out below must leave it alone.
    ASSERT_TRUE(replay::directo::guardar_destino("twitch", "rtmp://live.twitch.test/app", std::string("k-a-mano"), 6, {}, {}, {}).ok());
    const auto e = twitch::cerrar_sesion(ses());
    EXPECT_EQ(e.estado, "fuera");
    EXPECT_FALSE(fs::exists(datos / "replayvyr_twitch.json"));
    const auto revocar = falso.peticiones("/oauth2/revoke");
    ASSERT_EQ(revocar.size(), 1u);
    EXPECT_EQ(apoyo::TwitchFalso::campo(revocar[0].cuerpo, "token"), "acceso-uno");
    // The token to revoke travels in the body and not in the address.
    EXPECT_TRUE(revocar[0].consulta.empty());
    EXPECT_EQ(supabase::desproteger(destino().clave), "k-a-mano");

    // A key the sign-in put there goes with the sign-out.
    cuenta({"acceso-uno", "renovar-uno"});
    falso.cambiar([](auto& t) { t.clave = R"({"data":[{"stream_key":"k-sesion"}]})"; });
    ASSERT_TRUE(twitch::pedir_clave_emision(ses()).ok());
    // This mark, set when the key comes from the account, is what separates the two cases: the
    // typed key outlived the sign-out, and this one is removed by it.
    EXPECT_TRUE(destino().de_sesion);
    (void)twitch::cerrar_sesion(ses());
    EXPECT_EQ(destino().clave, "");
    EXPECT_FALSE(destino().de_sesion);
}

TEST_F(Twitch, la_renovacion_sin_refresh_guarda_el_anterior_y_un_401_de_la_api_renueva_una_vez) {
    // The fake refuses this old access token with a 401, which is what sets off the refresh.
    cuenta({"acceso-viejo", "renovar-uno"});
    // The answer brings no refresh token, so the one already saved has to be kept or the next
    // refresh would have nothing to send.
    falso.cambiar([](auto& t) { t.refresco = R"({"access_token":"acceso-dos"})"; });
    ASSERT_TRUE(twitch::pedir_clave_emision(ses()).ok());
    EXPECT_EQ(par_guardado(), (twitch::Tokens{"acceso-dos", "renovar-uno"}));
    const auto token = falso.peticiones("/oauth2/token");
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(token[0].cuerpo, "client_id=kestrunprueba0000000000000000a&grant_type=refresh_token&refresh_token=renovar-uno");
    // The refused request and its repeat with the new token.
    EXPECT_EQ(falso.peticiones("/helix/streams/key").size(), 2u);
    EXPECT_TRUE(destino().de_sesion);

    // A pair another window saved meanwhile serves without asking Twitch.
    const auto otra = twitch::renovar_twitch(ses(), {"acceso-viejo", "renovar-uno"});
    ASSERT_TRUE(otra.ok());
    EXPECT_EQ(*otra, (twitch::Tokens{"acceso-dos", "renovar-uno"}));
    EXPECT_EQ(falso.peticiones("/oauth2/token").size(), 1u);
}

// A refresh can fail because Twitch is having trouble or because the session is over. Only a 400
// or a 401 means the latter and removes the account; an unusable answer with status 200 is treated
// like a 503.
TEST_F(Twitch, cada_respuesta_de_renovacion_tiene_su_salida_y_solo_la_caducada_borra_la_cuenta) {
    struct Caso {
        int estado;
        const char* cuerpo;
        const char* mensaje;  // of the key request
        bool queda;           // the account is still there
    };
    const Caso casos[] = {
        {200, R"({"access_token":""})", "Twitch no responde ahora mismo (error 200). Vuelve a probar en un rato.", true},
        {200, "<html>", "Twitch no responde ahora mismo (error 200). Vuelve a probar en un rato.", true},
        {503, "{}", "Twitch no responde ahora mismo (error 503). Vuelve a probar en un rato.", true},
        {400, R"({"message":"Invalid refresh token"})", "La sesión de Twitch ha caducado: vuelve a iniciarla.", false},
        {401, "{}", "La sesión de Twitch ha caducado: vuelve a iniciarla.", false},
    };
    for (const auto& c : casos) {
        // Written again for each row, because the last rows delete it.
        cuenta({"acceso-viejo", "renovar-uno"});
        falso.cambiar([&](auto& t) {
            t.estado_refresco = c.estado;
            t.refresco = c.cuerpo;
        });
        EXPECT_EQ(twitch::pedir_clave_emision(ses()).mensaje(), c.mensaje) << c.cuerpo;
        EXPECT_EQ(fs::exists(datos / "replayvyr_twitch.json"), c.queda) << c.cuerpo;
        // The old pair must survive a passing failure untouched, so that a later attempt can still
        // refresh with it.
        if (c.queda) EXPECT_EQ(par_guardado(), (twitch::Tokens{"acceso-viejo", "renovar-uno"}));
    }
    // A second 401 after a good refresh.
    cuenta({"acceso-viejo", "renovar-uno"});
    falso.cambiar([](auto& t) {
        // The last row left the fake answering 401, so the status is put back. The new token is
        // refused as well, and the request ends with an error instead of refreshing again.
        t.estado_refresco = 200;
        t.refresco = R"({"access_token":"acceso-tres"})";
    });
    EXPECT_EQ(twitch::pedir_clave_emision(ses()).mensaje(), "Twitch no ha dado la clave de emisión.");
}

TEST_F(Twitch, la_linea_del_chat_sale_como_la_cuenta_y_cada_respuesta_tiene_su_frase) {
    const std::string volver = "Vuelve a iniciar sesión con Twitch en Replayvyr para poder escribir en el chat.";
    const std::string rechazado = "Twitch no ha dejado enviar ese mensaje.";
    // Without an account the line is refused before anything is sent.
    EXPECT_EQ(replay::directo::escribir_chat_twitch(apoyo::grabador(), "hola").mensaje(), volver);  // no account
    EXPECT_TRUE(falso.peticiones("/helix/chat/messages").empty());

    struct Caso {
        int estado;
        const char* cuerpo;
        std::string error;
    };
    // A status of 200 isn't enough: the line counts as sent only when is_sent is true, so a
    // dropped message and an empty list are both refusals. A 403 asks for a new sign-in, while a
    // 422 is about the message itself.
    const Caso casos[] = {
        {200, R"({"data":[{"message_id":"m1","is_sent":true}]})", ""},
        {200, R"({"data":[{"message_id":"","is_sent":false,"drop_reason":{"code":"msg_duplicate"}}]})", rechazado},
        {200, R"({"data":[]})", rechazado},
        {403, R"({"status":403})", volver},
        {422, R"({"status":422})", rechazado},
    };
    for (const auto& c : casos) {
        cuenta({"acceso-uno", "renovar-uno"});
        falso.cambiar([&](auto& t) {
            t.estado_chat = c.estado;
            t.chat = c.cuerpo;
        });
        // The fake keeps the requests of earlier rows, so each row counts from where the last one
        // ended.
        const auto antes = falso.peticiones("/helix/chat/messages").size();
        // The quotes and the non-ASCII sign check that the text is escaped properly; the body is
        // parsed again below and compared as JSON.
        const auto r = replay::directo::escribir_chat_twitch(apoyo::grabador(), "¡hola \"chat\"!");
        EXPECT_EQ(r ? "" : r.mensaje(), c.error) << c.cuerpo;
        const auto p = falso.peticiones("/helix/chat/messages");
        ASSERT_EQ(p.size(), antes + 1);
        // The account writes in its own channel, so both identifiers are the same.
        EXPECT_EQ(Json::parse(p.back().cuerpo), Json({{"broadcaster_id", "4242"}, {"sender_id", "4242"}, {"message", "¡hola \"chat\"!"}}));
        EXPECT_EQ(p.back().cabecera("authorization"), "Bearer acceso-uno");
        EXPECT_EQ(p.back().cabecera("client-id"), "kestrunprueba0000000000000000a");
    }
    // None of those answers may set off a refresh, the 403 included: only a 401 does.
    EXPECT_TRUE(falso.peticiones("/oauth2/token").empty());

    // A 401 refreshes once and sends again with the new pair: two requests in all.
    cuenta({"acceso-viejo", "renovar-uno"});
    falso.cambiar([](auto& t) {
        // The last row left the fake answering 422.
        t.estado_chat = 200;
        t.chat = R"({"data":[{"is_sent":true}]})";
    });
    const auto antes = falso.peticiones("/helix/chat/messages").size();
    EXPECT_TRUE(replay::directo::escribir_chat_twitch(apoyo::grabador(), "otra").ok());
    EXPECT_EQ(falso.peticiones("/helix/chat/messages").size(), antes + 2);
    EXPECT_EQ(falso.peticiones("/helix/chat/messages").back().cabecera("authorization"), "Bearer acceso-dos");
    EXPECT_EQ(falso.peticiones("/oauth2/token").size(), 1u);

    // A refresh that fails, or a second 401, asks for the sign-in again.
    cuenta({"acceso-viejo", "renovar-uno"});
    // The account's refresh is now refused, which gives the same sentence as the new token being
    // refused in the case after it.
    falso.cambiar([](auto& t) { t.estado_refresco = 400; });
    EXPECT_EQ(replay::directo::escribir_chat_twitch(apoyo::grabador(), "otra").mensaje(), volver);
    cuenta({"acceso-viejo", "renovar-uno"});
    falso.cambiar([](auto& t) {
        t.estado_refresco = 200;
        t.refresco = R"({"access_token":"acceso-tres"})";
    });
    EXPECT_EQ(replay::directo::escribir_chat_twitch(apoyo::grabador(), "otra").mensaje(), volver);

    // No connection: its own sentence.
    cuenta({"acceso-uno", "renovar-uno"});
    maquina.entorno().fijar_variable("KESTRUN_TWITCH_API", "http://127.0.0.1:1/helix");
    // Searching backwards from position 0 can only match at the start, so this checks the opening
    // and leaves the connection's own error text free.
    EXPECT_EQ(replay::directo::escribir_chat_twitch(apoyo::grabador(), "otra").mensaje().rfind("No se pudo conectar con Twitch: ", 0), 0u);
}

TEST_F(Twitch, sin_conexion_se_dice_con_el_fallo) {
    cuenta({"acceso-uno", "renovar-uno"});
    // Port 1 on loopback stands for a server that can't be reached; the saved tokens are good, so
    // the connection is the only thing that fails.
    maquina.entorno().fijar_variable("KESTRUN_TWITCH_API", "http://127.0.0.1:1/helix");
    const auto r = twitch::pedir_clave_emision(ses());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.mensaje().starts_with("No se pudo conectar con Twitch: ")) << r.mensaje();
}

TEST_F(Twitch, la_sesion_pide_la_clave_una_vez_por_minuto_y_volver_a_probar_la_pide_ya) {
    // Without an account no key is requested, and the next call isn't held back by this one.
    EXPECT_EQ(twitch::estado_con_sesion(ses()).estado, "fuera");
    cuenta({"acceso-uno", "renovar-uno"});
    EXPECT_EQ(twitch::estado_con_sesion(ses()).estado, "dentro");
    // The key is requested in the background, and the notice tells that the request has ended.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return avisos_dados() == 1; }, 20s));
    maquina.reloj().avanzar(10s);
    (void)twitch::estado_con_sesion(ses());
    maquina.reloj().avanzar(49s);
    (void)twitch::estado_con_sesion(ses());
    // 10 s and 49 s make 59 s since the first request, so neither call may ask again.
    EXPECT_EQ(falso.peticiones("/helix/streams/key").size(), 1u);

    // Trying again by hand skips what is left of the minute and also raises the retry number read
    // below.
    replay::directo::reprobar(apoyo::grabador());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return avisos_dados() == 2; }, 20s));
    EXPECT_EQ(falso.peticiones("/helix/streams/key").size(), 2u);
    EXPECT_EQ(replay::directo::reintento(apoyo::grabador()), 1u);

    // A full minute after the second request, so the next call asks again.
    maquina.reloj().avanzar(60s);
    falso.cambiar([](auto& t) { t.clave = "{}"; });
    (void)twitch::estado_con_sesion(ses());
    // A failed request gives its notice too; without it the window would not learn of the error
    // checked next.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return avisos_dados() == 3; }, 20s));
    EXPECT_EQ(twitch::cargar_cuenta(ses()).error, "Twitch no ha dado la clave de emisión.");
}

TEST_F(Twitch, los_espectadores_salen_del_canal_y_uno_apagado_no_da_cifra) {
    // No account means no count, which isn't the same as zero.
    EXPECT_FALSE(twitch::pedir_espectadores(ses()));
    cuenta({"acceso-uno", "renovar-uno"});
    EXPECT_EQ(twitch::pedir_espectadores(ses()), 120u);
    EXPECT_EQ(falso.peticiones("/helix/streams").at(0).consulta, "user_id=4242");
    falso.cambiar([](auto& t) { t.streams = R"({"data":[]})"; });
    EXPECT_FALSE(twitch::pedir_espectadores(ses()));
    // A refused refresh gives no count and keeps the account.
    falso.cambiar([](auto& t) {
        // The fake now accepts only another token, so the saved one gets a 401 and the refresh
        // that follows is refused.
        t.validos = {"otro"};
        t.estado_refresco = 401;
    });
    EXPECT_FALSE(twitch::pedir_espectadores(ses()));
    // The key request deletes the account on this same refusal; asking for viewers must not sign
    // the user out in the middle of a stream.
    EXPECT_TRUE(fs::exists(datos / "replayvyr_twitch.json"));
}

TEST_F(Twitch, el_hilo_de_espectadores_anota_cada_30_segundos_y_guarda_el_pico) {
    cuenta({"acceso-uno", "renovar-uno"});
    auto& g = apoyo::grabador();
    using Entrada = nucleo::Cerrojo<replay::directo::EstadoDestino>;
    const auto entrada = [&](const char* plataforma, const char* fase) {
        auto d = std::make_shared<Entrada>();
        {
            // The lock lives only in this block, so it is released before the entry joins the
            // shared list.
            auto e = d->bloquear();
            e->plataforma = plataforma;
            e->fase = fase;
        }
        g.destinos_directo.bloquear()->push_back(d);
        return d;
    };
    const auto tw = entrada("twitch", "directo");
    // Same platform as the first entry but not live yet, so it must stay without a count.
    const auto conectando = entrada("twitch", "conectando");
    const auto kick = entrada("kick", "directo");  // no Kick account: no count
    // Set before the thread starts, because the thread runs for as long as the stream is active.
    g.directo_activo = true;
    nucleo::Hilo hilo("replayvyr-espectadores", [&g](std::stop_token p) { replay::directo::hilo_espectadores(g, p); });

    const auto medio_minuto = [&] {
        // The thread sleeps one second at a time, so half a minute is 30 steps, each given only
        // once it is asleep.
        for (int i = 0; i < 30; ++i) {
            ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1s, 1, 20s));
            maquina.reloj().avanzar(1s);
        }
    };
    // Each pair is the count Twitch gives and the peak expected after it: 80 leaves the peak at
    // 120, 150 raises it, and 90 leaves it at 150.
    const std::pair<std::uint32_t, std::uint32_t> pasos[] = {{120, 120}, {80, 120}, {150, 150}, {90, 150}};
    std::size_t pedidas = 0;
    for (const auto& paso : pasos) {
        const std::uint32_t n = paso.first, pico = paso.second;
        // Builds {"data":[{"viewer_count":120}]} for the first step.
        falso.cambiar([n](auto& t) { t.streams = Json({{"data", {{{"viewer_count", n}}}}}).dump(); });
        medio_minuto();
        ++pedidas;
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return tw->bloquear()->espectadores == n; }, 20s)) << n;
        EXPECT_EQ(tw->bloquear()->pico, pico);
    }
    // Offline: the last count stays.
    falso.cambiar([](auto& t) { t.streams = R"({"data":[]})"; });
    medio_minuto();
    // One request in each half minute: four steps and this one make five, so the connecting entry
    // and the Kick one add none.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return falso.peticiones("/helix/streams").size() == pedidas + 1; }, 20s));
    // The request arriving doesn't mean its answer has been handled. Once the thread is asleep
    // again it has been, and the unchanged numbers below mean something.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1s, 1, 20s));
    EXPECT_EQ(tw->bloquear()->espectadores, 90u);
    EXPECT_EQ(tw->bloquear()->pico, 150u);
    // Neither of these entries ever received a number, not even a zero.
    EXPECT_FALSE(conectando->bloquear()->espectadores);
    EXPECT_FALSE(kick->bloquear()->espectadores);

    g.directo_activo = false;
    // The flag is lowered first, so the thread finds it down when this second wakes it.
    maquina.reloj().avanzar(1s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !hilo.en_marcha(); }, 20s));
}

TEST_F(Twitch, un_archivo_de_cuenta_roto_se_lee_vacio) {
    // Empty, cut short, an array, tokens or an id of the wrong type, and a bare null: a file that
    // is only partly right is dropped whole and its user name isn't kept.
    for (const char* texto : {"", "{", "[]", R"({"usuario":"a","tokens":"x"})", R"({"usuario":"a","id":1,"tokens":"x"})", "null"}) {
        // The temporary stream replaces the file and closes it in this statement, before it is
        // read back.
        std::ofstream(datos / "replayvyr_twitch.json") << texto;
        EXPECT_EQ(twitch::leer_cuenta(), twitch::Guardado{}) << texto;
        EXPECT_EQ(twitch::cargar_cuenta(ses()).estado, "fuera") << texto;
    }
}

}  // namespace
