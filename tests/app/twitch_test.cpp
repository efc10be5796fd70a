// The Twitch sign-in through the real start-up and dispatcher, against Twitch faked on loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/kick_falso.hpp"
#include "apoyo/twitch_falso.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/directo/kick.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/registro.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Fixture that starts the whole application on a test machine and drives it by command name, the
// way the page does. Tests change the fake Twitch, step the test clock, then read the result back
// through commands, the data folder or the requests the fake received.
class TwitchArranque : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the machine exists before datos
    // is resolved and outlives the application.
    prueba::Maquina maquina;
    apoyo::TwitchFalso twitch;
    fs::path datos = *nucleo::carpeta_datos();
    // Optional so that SetUp can start the application after the environment is ready and TearDown
    // can stop it before the language is restored.
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        // The fake's variables go in before the application exists, so no part of start-up runs
        // without them.
        for (const auto& [k, v] : twitch.variables()) maquina.entorno().fijar_variable(k, v);
        fs::create_directories(datos);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        // A test compares an error message word for word in Spanish, so the language is fixed
        // here.
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, hence the check. The result is dropped because
        // there may be no sign-in to cancel.
        if (a) (void)a->llamar("replay_directo_twitch_cancelar");
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    // Returns a value, so ASSERT cannot be used: a failed command is recorded with its name and
    // error, and the caller gets a null Json.
    Json ok(const std::string& comando) {
        auto r = a->llamar(comando);
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    Json destino(const std::string& id) {
        const Json ajustes = ok("replay_directo_ajustes");
        for (const auto& d : ajustes["destinos"])
            if (d["id"] == id) return d;
        return Json();
    }
    // Moves the clock in 250 ms steps, each one only once a wait of that length is pending, so no
    // step passes unnoticed. 5 s takes 20 steps; 300 ms would round up to 500 ms.
    void pasar(std::chrono::milliseconds d) {
        for (; d.count() > 0; d -= 250ms) {
            ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(250ms, 1, 20s));
            maquina.reloj().avanzar(250ms);
        }
    }
};

TEST_F(TwitchArranque, entrar_con_el_codigo_guardar_la_clave_y_salir_por_los_comandos) {
    // The handler and the test share avisos under this mutex. Both are declared before sub, so
    // they outlive the subscription.
    std::mutex m;
    int avisos = 0;
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        if (n == "replay-twitch") {
            ++avisos;
            // The notice carries no data: the new state has to be asked for with a command.
            EXPECT_TRUE(c.is_null());
        }
    });

    const Json e = ok("replay_directo_twitch_entrar");
    EXPECT_EQ(e["estado"], "esperando");
    EXPECT_EQ(e["disponible"], true);
    EXPECT_EQ(e["codigo"], "ABCD-EFGH");
    EXPECT_EQ(e["quedan"], 1800);
    // The whole reply is searched, so the secret would be found under any key.
    EXPECT_EQ(e.dump().find("dc-secreto"), std::string::npos);
    ok("replay_directo_twitch_abrir");
    EXPECT_EQ(maquina.acciones().pedidas().back().objetivo, "https://www.twitch.tv/activate");

    twitch.cambiar([](auto& t) { t.conceder(); });
    pasar(5s);
    // Moving the clock only wakes the sign-in; its requests finish in real time, so the state is
    // polled for up to 20 s.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ok("replay_directo_twitch")["estado"] == "dentro"; }, 20s));
    // The notice may arrive after the state changes, so it has its own wait.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        std::lock_guard g(m);
        return avisos >= 1;
    }, 20s));
    const Json dentro = ok("replay_directo_twitch");
    EXPECT_EQ(dentro["usuario"], "ana_tw");
    EXPECT_EQ(dentro["error"], "");

    std::ifstream f(datos / "replayvyr_twitch.json");
    std::stringstream ss;
    ss << f.rdbuf();
    for (const char* secreto : {"acceso-uno", "renovar-uno", "dc-secreto", "live_4242_secreta"})
        EXPECT_EQ(ss.str().find(secreto), std::string::npos) << ss.str();
    // The settings say that a key exists and that it comes from the session, but never show the
    // key.
    const Json d = destino("twitch");
    EXPECT_EQ(d["tiene_clave"], true) << d;
    EXPECT_EQ(d["de_sesion"], true) << d;
    EXPECT_EQ(d.dump().find("live_4242_secreta"), std::string::npos);
    // The sign-in fetched the key a moment ago: the page's polls within 59 s fetch nothing more.
    ok("replay_directo_twitch");
    EXPECT_EQ(twitch.peticiones("/helix/streams/key").size(), 1u);
    EXPECT_EQ(replay::texto_registro().find("live_4242_secreta"), std::string::npos);

    const Json fuera = ok("replay_directo_twitch_salir");
    EXPECT_EQ(fuera["estado"], "fuera");
    // Checked without waiting: the revocation must have been sent by the time the command returns.
    EXPECT_EQ(twitch.peticiones("/oauth2/revoke").size(), 1u);
    EXPECT_FALSE(fs::exists(datos / "replayvyr_twitch.json"));
    EXPECT_EQ(destino("twitch")["de_sesion"], false);
}

TEST_F(TwitchArranque, volver_a_probar_pide_la_clave_de_kick_y_de_twitch_enseguida) {
    apoyo::KickFalso kick;
    for (const auto& [k, v] : kick.variables(apoyo::puerto_libre())) maquina.entorno().fijar_variable(k, v);
    // Both signed in, each key fetched a moment ago by the state polls.
    replay::kick::Guardado gk;
    // Accounts are saved straight to storage, tokens protected first, so the test needs no sign-in
    // by code.
    ASSERT_TRUE(replay::kick::proteger_tokens(gk, {"acceso-uno", "renovar-uno"}).ok());
    ASSERT_TRUE(replay::kick::guardar_cuenta(gk).ok());
    replay::twitch::Guardado gt{"ana_tw", "4242", {}};
    ASSERT_TRUE(replay::twitch::proteger_tokens(gt, {"acceso-uno", "renovar-uno"}).ok());
    ASSERT_TRUE(replay::twitch::guardar_cuenta(gt).ok());
    ok("replay_directo_kick");
    ok("replay_directo_twitch");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return kick.peticiones("/public/v1/channels").size() == 1; }, 20s));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return twitch.peticiones("/helix/streams/key").size() == 1; }, 20s));
    // The clock has not moved, so these repeated polls should fetch nothing. The second request
    // awaited below must then come from the retry, not from a key that grew old.
    ok("replay_directo_kick");
    ok("replay_directo_twitch");

    EXPECT_TRUE(ok("replay_directo_reprobar").is_null());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return kick.peticiones("/public/v1/channels").size() == 2; }, 20s));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return twitch.peticiones("/helix/streams/key").size() == 2; }, 20s));
    EXPECT_NE(replay::texto_registro().find("volver a probar (lo ha pedido el usuario)"), std::string::npos);
}

TEST_F(TwitchArranque, sin_identificador_de_cliente_la_tarjeta_no_esta_disponible) {
    // Set after start-up and still effective: the identifier is read when a command needs it, and
    // empty counts as absent.
    maquina.entorno().fijar_variable("KESTRUN_TWITCH_CLIENTE", "");
    EXPECT_EQ(ok("replay_directo_twitch")["disponible"], false);
    // Called directly because ok() would record the expected refusal as a failure.
    const auto r = a->llamar("replay_directo_twitch_entrar");
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Esta versión de Kestrun no tiene el inicio de sesión con Twitch configurado.");
    EXPECT_FALSE(a->llamar("replay_directo_twitch_abrir").exito);
}

}  // namespace
