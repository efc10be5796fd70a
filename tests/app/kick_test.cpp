// The Kick sign-in through the real start-up and dispatcher, against Kick faked on loopback: the
// test plays the browser at the address the shell's opener was given.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/kick_falso.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/alertas.hpp"
#include "replay/estado.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class KickArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::KickFalso kick;
    std::uint16_t puerto = apoyo::puerto_libre();
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        for (const auto& [k, v] : kick.variables(puerto)) maquina.entorno().fijar_variable(k, v);
        fs::create_directories(datos);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        if (a) (void)a->llamar("replay_directo_kick_cancelar");
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    Json ok(const std::string& comando) {
        auto r = a->llamar(comando);
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    Json destino_kick() {
        const Json ajustes = ok("replay_directo_ajustes");
        for (const auto& d : ajustes["destinos"])
            if (d["id"] == "kick") return d;
        return Json();
    }
};

TEST_F(KickArranque, entrar_guardar_la_clave_y_salir_por_los_comandos) {
    std::mutex m;
    int avisos = 0;
    nucleo::Suscripcion sub([&](const std::string& n, const Json&) {
        std::lock_guard g(m);
        if (n == "replay-kick") ++avisos;
    });

    const Json e = ok("replay_directo_kick_entrar");
    EXPECT_EQ(e["estado"], "esperando");
    EXPECT_EQ(e["disponible"], true);
    EXPECT_EQ(e["quedan"], 300);
    const auto pedidas = maquina.acciones().pedidas();
    ASSERT_FALSE(pedidas.empty());
    const std::string enlace = pedidas.back().objetivo;
    EXPECT_EQ(e["enlace"], enlace);

    // The page's "open it again" reaches the opener once more; the browser then comes back.
    ok("replay_directo_kick_abrir");
    EXPECT_EQ(maquina.acciones().pedidas().size(), pedidas.size() + 1);
    const auto pagina = apoyo::visitar(puerto, "/kick?code=codigo-1&state=" + apoyo::KickFalso::parametro(enlace, "state"));
    EXPECT_NE(pagina.find("Sesión iniciada con Kick"), std::string::npos) << pagina;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ok("replay_directo_kick")["usuario"] == "ana_streams"; }, 20s));
    EXPECT_EQ(ok("replay_directo_kick")["estado"], "dentro");
    EXPECT_EQ(kick.peticiones("/intercambio/token").size(), 1u);

    std::ifstream f(datos / "replayvyr_kick.json");
    std::stringstream ss;
    ss << f.rdbuf();
    for (const char* secreto : {"acceso-uno", "renovar-uno", "codigo-1"})
        EXPECT_EQ(ss.str().find(secreto), std::string::npos) << ss.str();
    {
        std::lock_guard g(m);
        EXPECT_GE(avisos, 1);
    }

    // The sign-in fetched the key a moment ago: the page's polls within 59 s fetch nothing more.
    ok("replay_directo_kick");
    ok("replay_directo_kick");
    maquina.reloj().avanzar(60s);
    ok("replay_directo_kick");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return kick.peticiones("/public/v1/channels").size() >= 2; }, 20s));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ok("replay_directo_kick")["error"] == ""; }, 20s));
    EXPECT_EQ(kick.peticiones("/public/v1/channels").size(), 2u);

    const Json d = destino_kick();
    EXPECT_EQ(d["tiene_clave"], true) << d;
    EXPECT_EQ(d["de_sesion"], true) << d;
    EXPECT_EQ(d["servidor"], "rtmps://ingest.kick.test:443/app/") << d;
    EXPECT_EQ(d.dump().find("sk_us-west-2_secreta"), std::string::npos);

    const Json fuera = ok("replay_directo_kick_salir");
    EXPECT_EQ(fuera["estado"], "fuera");
    const auto revocar = kick.peticiones("/oauth/revoke");
    ASSERT_EQ(revocar.size(), 1u);
    EXPECT_EQ(revocar[0].consulta, "token=acceso-uno&token_hint_type=access_token");
    EXPECT_FALSE(fs::exists(datos / "replayvyr_kick.json"));
    EXPECT_EQ(destino_kick()["tiene_clave"], false);
    EXPECT_EQ(destino_kick()["de_sesion"], false);
}

TEST_F(KickArranque, cancelar_deja_de_esperar_y_el_enlace_ya_no_se_abre) {
    ok("replay_directo_kick_entrar");
    const Json e = ok("replay_directo_kick_cancelar");
    EXPECT_EQ(e["estado"], "fuera");
    EXPECT_EQ(e["enlace"], "");
    const auto r = a->llamar("replay_directo_kick_abrir");
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Enlace no permitido");
}

TEST_F(KickArranque, sin_servicio_de_intercambio_la_tarjeta_no_esta_disponible) {
    maquina.entorno().fijar_variable("KESTRUN_KICK_CLIENTE", "");
    EXPECT_EQ(ok("replay_directo_kick")["disponible"], false);
    const auto r = a->llamar("replay_directo_kick_entrar");
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Esta versión de Kestrun no tiene el inicio de sesión con Kick configurado.");
}

TEST_F(KickArranque, probar_la_alerta_tres_veces_deja_las_tres_de_prueba_en_la_cola) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ok("replay_directo_alerta_probar").is_null());
    const auto cola = (*a)->grabador().cola_alertas.bloquear()->esperando;
    ASSERT_EQ(cola.size(), 3u);
    EXPECT_EQ(cola[0].plataforma, "twitch");
    EXPECT_EQ(cola[0].tipo, replay::alertas::seguidor);
    EXPECT_EQ(cola[1].plataforma, "kick");
    EXPECT_EQ(cola[1].tipo, replay::alertas::suscripcion);
    EXPECT_EQ(cola[2].plataforma, "twitch");
    EXPECT_EQ(cola[2].tipo, replay::alertas::regalo);
    EXPECT_EQ(cola[2].cantidad, 5u);
}

}  // namespace
