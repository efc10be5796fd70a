// What follows a finished stress test, through the real start-up and the real engine on the fake
// clock (a scripted graphics child, the real sensor service reading a fixture at 60 °C): the end
// notice and the power action leave through the platform's own D-Bus calls, to a notification
// server's mock and to logind's mock, each on a private bus of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/dbusmock.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servicio_sensores_en_hilo.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/hijos.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/hijos_falsos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_estres_al_acabar {

namespace fs = std::filesystem;
namespace pp = plataforma::prueba;
using namespace std::chrono_literals;

constexpr const char* kLogind = "/org/freedesktop/login1";
constexpr const char* kAvisos = "/org/freedesktop/Notifications";

class EstresAlAcabar : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(logind_.listo());
        ASSERT_TRUE(avisos_.listo());
        const fs::path socket = tmp_.ruta() / "s.sock";
        const fs::path raiz = tmp_.ruta() / "maquina";
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "k10temp\n");
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "60000\n");
        maquina_.variable("KESTRUN_SENSORES_SOCKET", socket.string());
        maquina_.gestor().pid = static_cast<plataforma::Pid>(::getpid());
        servicio_ = std::make_unique<apoyo::ServicioSensoresEnHilo>(socket, raiz);
        ASSERT_TRUE(servicio_->escuchando());
        plataforma::fijar_energia(plataforma::energia_linux("/", logind_.direccion()));
        plataforma::fijar_notificaciones(plataforma::notificaciones_dbus(avisos_.direccion()));
        // The child reports at once and at 30 s, then goes quiet: the run's 60 s end it well
        // before its silence would count as a hang.
        constexpr const char* kLinea = R"({"estres":{"seg":1,"fps":59.5,"errores":0}})";
        hijos_->guion({pp::linea(kLinea), pp::pausa(30s), pp::linea(kLinea), pp::colgar()});
        plataforma::fijar_hijos(hijos_);
        a_.emplace();
        sub_.emplace([this](const std::string& n, const Json& c) {
            if (n != "estres_fin" && n != "estres_apagar") return;
            std::lock_guard g(m_);
            eventos_.emplace_back(n, c);
        });
    }
    void TearDown() override {
        sub_.reset();
        a_.reset();
        plataforma::fijar_hijos(nullptr);
        plataforma::fijar_notificaciones(nullptr);
        plataforma::fijar_energia(nullptr);
    }

    // estres_pasar as the page sends it; the answer comes once the run has ended. Until the run
    // announces its end the fake clock moves a quarter second each time the run's loop waits for
    // it with every line the child printed read; not after, when the countdown's own quarter-second
    // checks would take those moves. A run that stops waiting for the clock fails the test (real
    // time, a bound on each step, not on the whole run).
    puente::Respuesta pasar(const Json& opciones) {
        auto promesa = std::make_shared<std::promise<puente::Respuesta>>();
        auto respuesta = promesa->get_future();
        puente::Invocacion inv;
        inv.comando = "estres_pasar";
        inv.argumentos = {{"opciones", opciones}};
        inv.webview = inv.ventana = "main";
        inv.contestar = [promesa](puente::Respuesta x) { promesa->set_value(std::move(x)); };
        (*a_)->despachador().despachar(std::move(inv));
        auto& reloj = maquina_.reloj();
        auto paso = std::chrono::steady_clock::now();
        while (respuesta.wait_for(0ms) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() - paso > 60s) {
                ADD_FAILURE() << "the run stopped waiting for the clock";
                (*a_)->bench().cancelar();
                break;
            }
            if (fin_anunciado()) {
                paso = std::chrono::steady_clock::now();
                break;
            }
            if (!reloj.aguardar_esperas_de(250ms, 1, 20ms) || !hijos_->leidos() || fin_anunciado()) continue;
            reloj.avanzar(250ms);
            paso = std::chrono::steady_clock::now();
        }
        // After a failure the clock keeps moving, so the cancel is seen.
        const bool fallido = !fin_anunciado();
        while (respuesta.wait_for(10ms) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() - paso > 60s) {
                ADD_FAILURE() << "estres_pasar did not answer";
                return {};
            }
            if (fallido) reloj.avanzar(250ms);
        }
        return respuesta.get();
    }

    std::vector<std::string> acciones() {
        std::vector<std::string> r;
        for (auto& l : logind_.llamadas(kLogind))
            if (l == "Suspend" || l == "PowerOff" || l == "Hibernate" || l == "Reboot") r.push_back(l);
        return r;
    }
    bool fin_anunciado() {
        std::lock_guard g(m_);
        return std::any_of(eventos_.begin(), eventos_.end(), [](const auto& e) { return e.first == "estres_fin"; });
    }
    std::vector<std::pair<std::string, Json>> eventos() {
        std::lock_guard g(m_);
        return eventos_;
    }

    apoyo::MockDbus logind_{"logind", "org.freedesktop.login1"};
    apoyo::MockDbus avisos_{"notification_daemon", "org.freedesktop.Notifications"};
    pp::Maquina maquina_;  // its fake clock drives the run and the countdown
    apoyo::CarpetaTemporal tmp_;
    std::unique_ptr<apoyo::ServicioSensoresEnHilo> servicio_;
    std::shared_ptr<pp::HijosFalsos> hijos_ = std::make_shared<pp::HijosFalsos>();
    std::mutex m_;
    std::vector<std::pair<std::string, Json>> eventos_;
    std::optional<apoyo::AplicacionPrueba> a_;
    std::optional<nucleo::Suscripcion> sub_;  // to the application's events
};

TEST_F(EstresAlAcabar, el_aviso_y_la_suspension_llegan_por_dbus) {
    using Textos = std::vector<std::vector<std::string>>;
    struct Caso {
        const char* al_acabar;
        bool aviso;
        Textos notificaciones;  // as the notification server received them
        std::vector<std::string> acciones;  // as logind received them
    } casos[] = {
        {"suspender", false, {}, {"Suspend"}},
        {"nada", true, {{"Vornelle Kestrun", "", "Prueba de estrés acabada", "Estable: sin errores"}}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.al_acabar) + (c.aviso ? " con aviso" : " sin aviso"));
        ASSERT_TRUE(logind_.olvidar_llamadas(kLogind));
        ASSERT_TRUE(avisos_.olvidar_llamadas(kAvisos));
        {
            std::lock_guard g(m_);
            eventos_.clear();
        }
        const auto r = pasar({{"gpu", true},
                              {"minutos", 1},
                              {"gpu_tipos", {"vram"}},
                              {"gpu_pct", 0},
                              {"gpu_vram", 0},
                              {"al_acabar", c.al_acabar},
                              {"aviso", c.aviso}});
        ASSERT_TRUE(r.exito) << r.error;
        const Json j = *nucleo::json::analizar(r.json);
        ASSERT_EQ(j["fin"], "completa") << j.dump();
        EXPECT_EQ(j["segundos"], 60);
        EXPECT_EQ(puente::formas::comprobar_respuesta("estres_pasar", j), std::vector<std::string>{});

        // The notice is shown before the run answers.
        EXPECT_EQ(avisos_.textos(kAvisos, "Notify"), c.notificaciones);
        const auto vistos = eventos();
        ASSERT_GE(vistos.size(), 1u);
        EXPECT_EQ(vistos[0], std::make_pair(std::string("estres_fin"), j));
        if (c.acciones.empty()) {
            EXPECT_EQ(vistos.size(), 1u) << "no countdown";
            EXPECT_TRUE(acciones().empty());
            continue;
        }
        ASSERT_EQ(vistos.size(), 2u);
        EXPECT_EQ(vistos[1], std::make_pair(std::string("estres_apagar"), Json::array({c.al_acabar, 60})));

        // The countdown checks every quarter second: at 59.75 s it still counts, at 60 s it acts.
        auto& reloj = maquina_.reloj();
        for (int i = 0; i < 239; ++i) {
            ASSERT_TRUE(reloj.aguardar_esperas_de(250ms, 1, 20s)) << "step " << i;
            reloj.avanzar(250ms);
        }
        ASSERT_TRUE(reloj.aguardar_esperas_de(250ms, 1, 20s));
        EXPECT_TRUE(acciones().empty()) << "59.75 s";
        reloj.avanzar(250ms);
        // The action runs on the countdown's thread: real time, bounded.
        EXPECT_TRUE(apoyo::esperar_hasta([&] { return !acciones().empty(); }, 30s));
        EXPECT_EQ(acciones(), c.acciones);
        EXPECT_EQ(avisos_.textos(kAvisos, "Notify"), c.notificaciones) << "nothing more after the countdown";
    }
}

}  // namespace prueba_estres_al_acabar
