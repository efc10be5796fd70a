// The stress services through the real start-up: the limit, environment, duration and
// temperature commands through the dispatcher, their answers checked against the declared shapes,
// and the power action after a test against logind's mock on a private bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/dbusmock.hpp"
#include "apoyo/servicio_sensores_real.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "bench/estres_fin.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_estres_servicios {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks the stress page's service commands by sending them through the dispatcher of a started
// application and comparing the answers with exact values and declared shapes. Each test prepares
// its files, sensor service or power backend first and only then starts the application. The
// countdown test drives a fake clock in step with the waiting thread and reads the power calls
// from the mock's log. Tests that lend the application local objects destroy it before those
// objects go out of scope.
class EstresServicios : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    // Members are built in declaration order, so tmp has to stay above this one. The application
    // comes last and is therefore destroyed first.
    fs::path socket = tmp / "s.sock";
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override {
        fs::create_directories(datos);
        maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
        maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    }
    // Kept out of SetUp so that a test can change the machine before the application exists.
    void arrancar() { a.emplace(); }
    // A refused command is recorded as a failure and gives a null Json, so no attempt is made to
    // parse its answer.
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->despachar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        if (!r.exito) return Json();
        Json j = *nucleo::json::analizar(r.json);
        EXPECT_EQ(puente::formas::comprobar_respuesta(comando, j), std::vector<std::string>{}) << comando;
        return j;
    }
};

TEST_F(EstresServicios, limites_leidos_cambiados_y_rechazados) {
    apoyo::escribir(datos / "bench_limites.json", R"({"cpu": 104.6, "vram": 60})");
    arrancar();
    // 104.6 is rounded to 105 and 60 is raised to the minimum of 80; the two limits absent from
    // the file take their defaults, 90 and 110.
    EXPECT_EQ(ok("bench_limites"), Json::parse(R"({"cpu":105.0,"gpu":90.0,"hotspot":110.0,"vram":80.0})"));

    // A change replaces the whole set: vram is not named, so it goes to its default of 105 and not
    // to the 80 read before. 94.5 rounds up to 95, and 79.4 ends at 80.
    EXPECT_EQ(ok("bench_limites_cambiar", {{"limites", Json::parse(R"({"cpu": 94.5, "hotspot": 79.4})")}}),
              Json::parse(R"({"cpu":95.0,"gpu":90.0,"hotspot":80.0,"vram":105.0})"));
    // A list is read in the order cpu, gpu, and the limits it does not reach return to their
    // defaults: hotspot goes from 80 back to 110.
    EXPECT_EQ(ok("bench_limites_cambiar", {{"limites", Json::parse("[80, 80]")}}),
              Json::parse(R"({"cpu":80.0,"gpu":80.0,"hotspot":110.0,"vram":105.0})"));
    const std::string guardado = apoyo::leer(datos / "bench_limites.json");
    EXPECT_EQ(guardado, "{\n  \"cpu\": 80.0,\n  \"gpu\": 80.0,\n  \"hotspot\": 110.0,\n  \"vram\": 105.0\n}");
    EXPECT_EQ(ok("bench_limites"), Json::parse(R"({"cpu":80.0,"gpu":80.0,"hotspot":110.0,"vram":105.0})"));

    // A text in place of a number, more values than there are limits, and a bare number: each is
    // refused whole, with the file left as it was.
    for (const char* malo : {R"({"cpu": "80"})", "[1, 2, 3, 4, 5]", "7"}) {
        auto r = a->despachar("bench_limites_cambiar", {{"limites", Json::parse(malo)}});
        EXPECT_FALSE(r.exito) << malo;
        EXPECT_NE(r.error.find("limites"), std::string::npos) << r.error;
        EXPECT_EQ(apoyo::leer(datos / "bench_limites.json"), guardado) << malo;
    }

    // The page must not show limits the next test would not stop at.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    // With the rename failing as on a full disk, the save cannot replace the file. The language
    // changes for this one call, to see the error translated, and both settings are put back
    // before the checks.
    idioma::poner_idioma("en");
    auto r = a->despachar("bench_limites_cambiar", {{"limites", Json::parse(R"({"cpu": 70})")}});
    idioma::poner_idioma("es");
    plataforma::prueba::fijar_renombrar(nullptr);
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "The limits could not be saved");
    EXPECT_EQ(apoyo::leer(datos / "bench_limites.json"), guardado);
    EXPECT_EQ((*a)->bench().cargar_limites().cpu, 80.0f);
}

TEST_F(EstresServicios, entorno_duracion_y_temperatura) {
    arrancar();
    const auto antes = maquina.reloj().dormido();
    Json e = ok("bench_entorno");
    // Time slept on the fake clock, so the test itself does not wait for it.
    EXPECT_EQ(maquina.reloj().dormido() - antes, 1500ms) << "the load is measured over 1.5 s";
    EXPECT_EQ(e["juego_abierto"], false);
    EXPECT_GE(e["hilos"].get<std::uint64_t>(), 1u);
    EXPECT_EQ(e["sensores"], Json::array()) << "no outside source and no sensor service";
    EXPECT_EQ(e["sin_temperatura"], true);

    (*a)->bench().prueba_en_curso.store(true);
    EXPECT_EQ(ok("bench_entorno")["juego_abierto"], true) << "a benchmark already runs";
    (*a)->bench().prueba_en_curso.store(false);

    Json d = ok("bench_duracion");
    ASSERT_TRUE(d.is_array());
    EXPECT_EQ(d.size(), 2u);

    // Nothing listens on the socket in this test, so there is no processor temperature to find.
    EXPECT_EQ(ok("estres_temperatura"), false);
}

TEST_F(EstresServicios, temperatura_con_el_servicio_real) {
    // The real service program on a fixture machine whose processor reports its temperature.
    const fs::path raiz = tmp / "maquina";
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "coretemp\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "52000\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Package id 0\n");
    // Listening before the application starts, so that no earlier "no service" answer has to go
    // stale first.
    apoyo::ServicioEnHilo servicio(socket, raiz);
    arrancar();
    EXPECT_EQ(ok("estres_temperatura"), true);
    Json e = ok("bench_entorno");
    EXPECT_EQ(e["sin_temperatura"], false);
    EXPECT_EQ(e["sensores"], Json::array({"vornelle-sensores"}));
    // The service is local to this test and the application belongs to the fixture, so the
    // application is ended here while the service still exists.
    a.reset();
}

TEST_F(EstresServicios, la_pagina_cancela_la_cuenta_atras) {
    apoyo::MockDbus logind("logind", "org.freedesktop.login1");
    ASSERT_TRUE(logind.listo());
    plataforma::fijar_energia(plataforma::energia_linux("/", logind.direccion()));
    nucleo::reloj::RelojFalso reloj;
    arrancar();
    std::vector<Json> avisos;
    std::mutex m;
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        if (n == "estres_apagar") {
            avisos.push_back(c);
            EXPECT_EQ(puente::formas::comprobar_evento(n, c), std::vector<std::string>{});
        }
    });
    auto pasar = [&](int pasos) {
        for (int i = 0; i < pasos; ++i) {
            // Time moves only once the countdown is waiting for its 250 ms. Advancing sooner could
            // pass several steps before the thread had begun its wait.
            ASSERT_TRUE(reloj->aguardar_esperas_de(250ms, 1, 20s)) << i;
            reloj->avanzar(250ms);
        }
    };
    auto acciones = [&] {
        std::vector<std::string> r;
        // The log can hold other calls to logind, so only the two power actions are kept.
        for (auto& l : logind.llamadas("/org/freedesktop/login1"))
            if (l == "PowerOff" || l == "Suspend") r.push_back(l);
        return r;
    };

    (*a)->bench().apagado->apagar_al_acabar("apagar");
    // 236 steps of 250 ms make 59 s, one second short of the 60 announced.
    pasar(236);
    EXPECT_EQ(ok("estres_no_apagar"), nullptr);
    // The countdown sees the cancel at its next check, well before the minute is up.
    reloj->avanzar(70s);
    // Real time, for the countdown's thread to wake and for a wrong call to reach the mock.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(acciones().empty());

    (*a)->bench().apagado->apagar_al_acabar("suspender");
    // 240 steps of 250 ms are the full 60 s. The earlier cancel must not carry over to this
    // countdown.
    pasar(240);
    // The call crosses the bus in real time, so the log is polled for up to 5 s.
    for (int k = 0; k < 500 && acciones().empty(); ++k) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(acciones(), std::vector<std::string>{"Suspend"});
    a.reset();
    plataforma::fijar_energia(nullptr);
    std::lock_guard g(m);
    // Each countdown announces itself once, with its action and its seconds; neither the steps nor
    // the cancel send another event.
    EXPECT_EQ(avisos, (std::vector<Json>{Json::array({"apagar", 60}), Json::array({"suspender", 60})}));
}

}  // namespace prueba_estres_servicios
