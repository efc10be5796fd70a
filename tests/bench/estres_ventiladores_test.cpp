/*
 * Exercises the fan hold of the stress run from its client side: taking the fans, giving them back
 * when the hold is stopped, and the keep-alive notices sent while the run's heartbeat is recent.
 * The requests go over a local socket either to the real service loop working on fixture files or
 * to a fake that records requests and returns a set reply. A fake clock stands in for time, so
 * pauses and ages are checked to the millisecond. The client finds the socket through an
 * environment variable that Banco sets, so a Banco comes first in each test.
 */
#include "bench/estres_ventiladores.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "apoyo/servicio_sensores_falso.hpp"
#include "apoyo/servicio_sensores_real.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

// A named namespace: the area's tests are compiled together.
namespace prueba_estres_ventiladores {

namespace fs = std::filesystem;
using namespace bench::estres;
using namespace std::chrono_literals;

// A fixture machine whose sensor service listens on a socket of the test's.
struct Banco {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    // socket and raiz are built from tmp, and chip from raiz, so these members must stay declared
    // in this order.
    fs::path socket = tmp.ruta() / "s.sock";
    fs::path raiz = tmp.ruta() / "maquina";
    fs::path chip = raiz / "sys/class/hwmon/hwmon1";
    std::atomic<std::uint64_t> latido{0};
    Banco() {
        maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
        // The service answers from a thread of the test, so the fixture's service manager reports
        // this very process as the service's pid.
        maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
        // A board's fan chip: one running fan on a channel the board drives itself (mode 5).
        apoyo::escribir(chip / "name", "nct6798\n");
        apoyo::escribir(chip / "fan1_input", "900\n");
        apoyo::escribir(chip / "pwm1", "200\n");
        apoyo::escribir(chip / "pwm1_enable", "5\n");
    }
};

TEST(EstresVentiladores, el_servicio_real_sujeta_y_devuelve_los_ventiladores) {
    Banco b;
    apoyo::ServicioEnHilo servicio(b.socket, b.raiz);  // the real service program's loop
    struct Caso {
        // The request is held to 50 to 100 percent, then scaled to 0 to 255 and rounded: 30
        // becomes 50, and 127.5 is written as 128; 75 gives 191.25, written as 191.
        std::uint8_t pedido, puesto;
        const char* pwm;
    } casos[] = {{30, 50, "128\n"}, {120, 100, "255\n"}, {75, 75, "191\n"}};
    for (const auto& c : casos) {
        // A new clock per case, so the time slept is counted from zero.
        nucleo::reloj::RelojFalso reloj;
        auto m = poner_ventiladores(c.pedido, b.latido);
        ASSERT_TRUE(m) << m.mensaje();
        EXPECT_EQ((*m)->porcentaje, c.puesto);
        EXPECT_EQ(apoyo::leer(b.chip / "pwm1"), c.pwm) << int(c.pedido);
        EXPECT_EQ(apoyo::leer(b.chip / "pwm1_enable"), "1\n") << "held by hand";
        // Taking the fans stamps the heartbeat. The two values can be equal only because the fake
        // clock stands still between them.
        EXPECT_EQ(b.latido.load(), ahora_ms());
        // Stopping the hold sends the fans back to the board and also empties the pointer.
        parar_hilo(*m);
        EXPECT_FALSE(*m);
        EXPECT_EQ(apoyo::leer(b.chip / "pwm1"), "200\n") << "given back as it was";
        EXPECT_EQ(apoyo::leer(b.chip / "pwm1_enable"), "5\n");
        EXPECT_EQ(reloj->dormido(), 0ms) << "given back at the first attempt";
    }
}

TEST(EstresVentiladores, respuestas_del_servicio_y_sus_frases) {
    Banco b;
    apoyo::ServicioSensoresFalso servicio(b.socket, R"({"ok":true,"error":null,"canales":["pwm1"]})");
    {
        nucleo::reloj::RelojFalso reloj;
        auto m = poner_ventiladores(30, b.latido);
        ASSERT_TRUE(m);
        EXPECT_EQ((*m)->porcentaje, 50) << "no duty in the reply: the one asked for";
        parar_hilo(*m);
        auto m2 = poner_ventiladores(120, b.latido);
        ASSERT_TRUE(m2);
        EXPECT_EQ((*m2)->porcentaje, 100);
        parar_hilo(*m2);
    }
    // The limits are applied before sending, so 30 and 120 never reach the service, and each stop
    // sends one single "volver".
    EXPECT_EQ(servicio.peticiones(), (std::vector<std::string>{"ventiladores poner 50", "ventiladores volver",
                                                                "ventiladores poner 100", "ventiladores volver"}));

    // Error codes are matched exactly: "Antitrampas" with a capital gets the general sentence, as
    // does a refusal with no code. A reply that is not JSON gets the sentence used when no service
    // answers.
    struct Caso {
        const char* respuesta;
        const char* frase;
    } casos[] = {
        {R"({"ok":false,"error":"sin chip"})", "Tu placa no deja mover sus ventiladores desde Kestrun"},
        {R"({"ok":false,"error":"no compatible"})", "Tu placa no deja mover sus ventiladores desde Kestrun"},
        {R"({"ok":false,"error":"antitrampas"})", "Cierra el juego antes de pasar la prueba"},
        {R"({"ok":false,"error":"sin ventiladores"})", "No se ve ningún ventilador conectado a la placa"},
        {R"({"ok":false,"error":"Antitrampas"})",
         "No se han podido poner los ventiladores: prueba otra vez o pásala en automático"},
        {R"({"ok":false})", "No se han podido poner los ventiladores: prueba otra vez o pásala en automático"},
        {"no es json", "No se han podido poner los ventiladores: activa o actualiza los sensores avanzados"},
    };
    for (const char* idioma : {"es", "de"}) {
        idioma::poner_idioma(idioma);
        for (const auto& c : casos) {
            servicio.responder(c.respuesta);
            auto m = poner_ventiladores(80, b.latido);
            ASSERT_FALSE(m) << c.respuesta;
            // Said in the language of its reading; the log keeps the source sentence.
            EXPECT_EQ(idioma::motivo(m.error()), idioma::traducir(c.frase)) << c.respuesta;
            EXPECT_EQ(m.mensaje(), c.frase) << c.respuesta;
        }
    }
    // The language is set for the whole process, so later tests need it put back.
    idioma::poner_idioma("es");
}

TEST(EstresVentiladores, sin_servicio_no_empieza_y_devolver_prueba_tres_veces) {
    Banco b;  // nothing listens on the socket
    nucleo::reloj::RelojFalso reloj;
    auto m = poner_ventiladores(80, b.latido);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.mensaje(), "No se han podido poner los ventiladores: activa o actualiza los sensores avanzados");

    apoyo::ServicioSensoresFalso servicio(b.socket, R"({"ok":true,"error":null,"porcentaje":80,"canales":["pwm1"]})");
    auto puesto = poner_ventiladores(80, b.latido);
    ASSERT_TRUE(puesto);
    servicio.responder("");  // the service stops answering
    // Taken after the fans were set, so that only the pauses of giving them back are measured.
    const auto antes = reloj->dormido();
    parar_hilo(*puesto);
    EXPECT_EQ(reloj->dormido() - antes, 900ms) << "three attempts, three pauses";
    // One request to set the fans plus three failed attempts to give them back.
    EXPECT_EQ(servicio.cuantas.load(), 4);
}

TEST(EstresVentiladores, el_aviso_solo_mientras_late_la_prueba) {
    Banco b;
    apoyo::ServicioSensoresFalso servicio(b.socket, R"({"ok":true,"error":null,"porcentaje":80,"canales":["pwm1"]})");
    nucleo::reloj::RelojFalso reloj;
    std::atomic<std::uint64_t> latido{ahora_ms()};
    // Declared after everything it refers to, so it is joined before the heartbeat, the clock and
    // the service are destroyed.
    std::jthread hilo([&](std::stop_token s) { seguir_ventiladores(s, latido); });
    // Each step waits, for up to 20 s, until the thread is asleep in its 250 ms wait. Moving the
    // clock earlier would lose a wake and break the count of steps.
    auto pasar = [&](int pasos) {
        for (int i = 0; i < pasos; ++i) {
            ASSERT_TRUE(reloj->aguardar_esperas_de(250ms, 1, 20s));
            reloj->avanzar(250ms);
        }
    };
    auto seguidas = [&] {
        int n = 0;
        for (const auto& p : servicio.peticiones()) n += p == "ventiladores seguir";
        return n;
    };
    pasar(11);
    EXPECT_EQ(seguidas(), 0) << "2.75 s";
    pasar(1);
    // The notice leaves from the other thread after the clock has moved, so it is awaited in real
    // time, for about 2 s at most.
    for (int k = 0; k < 200 && seguidas() < 1; ++k) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(seguidas(), 1) << "3 s";
    // The heartbeat now 60,000 ms old at the next wake: silence.
    latido.store(ahora_ms() + 3000 - 60000);
    pasar(12);
    // Once the thread sleeps again its twelfth pass is over, so an unchanged count proves that
    // nothing was sent and not merely that it was late.
    ASSERT_TRUE(reloj->aguardar_esperas_de(250ms, 1, 20s));
    EXPECT_EQ(seguidas(), 1);
    // Twelve steps add the 3000 ms back, which leaves an age of 59,999 ms when the notice falls
    // due.
    latido.store(ahora_ms() + 3000 - 59999);  // one millisecond younger: still alive
    pasar(12);
    for (int k = 0; k < 200 && seguidas() < 2; ++k) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(seguidas(), 2);
    hilo.request_stop();
}

}  // namespace prueba_estres_ventiladores
