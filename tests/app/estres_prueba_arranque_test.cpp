// Stress tests started as the page starts them, through the real start-up and the real engine on
// the real clock: the real sensor service reads a fixture tree at 60 °C, the processor part alone
// runs, and the run is cancelled from the page or stopped by the application closing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servicio_sensores_en_hilo.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_estres_prueba_arranque {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts a stress run with the page's own command, ends one by the cancel command and the next by
// destroying the application, and checks what each ending leaves behind. The request goes through
// the dispatcher, whose answer fulfils a promise, while a subscription counts live states and
// keeps the end and power-off events under one mutex. The sensor service and this recorder of
// notices must be in place before the application is built. The subscription outlives the
// application, so events sent while it shuts down are still caught.
class NotificacionesGrabadas final : public plataforma::Notificaciones {
public:
    std::atomic<int> vistas{0};
    // Reports success after counting, so the caller carries on as if the notice had been shown.
    nucleo::Resultado<void> mostrar(const std::string&, const std::string&) override {
        ++vistas;
        return nucleo::hecho();
    }
};

class EstresPruebaArranque : public testing::Test {
protected:
    void SetUp() override {
        nucleo::reloj::instalar(nullptr);
        socket_ = tmp_.ruta() / "s.sock";
        const fs::path raiz = tmp_.ruta() / "maquina";
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "k10temp\n");
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "60000\n");
        maquina_.variable("KESTRUN_SENSORES_SOCKET", socket_.string());
        // The sensor service runs on a thread of this process, so the pid the fake manager gives
        // is the test's own.
        maquina_.gestor().pid = static_cast<plataforma::Pid>(::getpid());
        servicio_ = std::make_unique<apoyo::ServicioSensoresEnHilo>(socket_, raiz);
        ASSERT_TRUE(servicio_->escuchando());
        plataforma::fijar_notificaciones(avisos_);
        a_.emplace();
        sub_.emplace([this](const std::string& n, const Json& c) {
            std::lock_guard g(m_);
            if (n == "estres_estado") ++estados_;
            if (n == "estres_fin") fines_.push_back(c);
            if (n == "estres_apagar") apagar_.push_back(c);
        });
    }
    // The application goes first, so the recorder is still installed if a run ends during the
    // shutdown.
    void TearDown() override {
        a_.reset();
        plataforma::fijar_notificaciones(nullptr);
    }

    // estres_pasar as the page calls it; the answer comes when the run ends.
    std::future<puente::Respuesta> empezar() {
        // A promise can only be moved. Behind a shared pointer the callback stays copyable and
        // keeps the promise alive after this function has returned.
        auto promesa = std::make_shared<std::promise<puente::Respuesta>>();
        auto r = promesa->get_future();
        puente::Invocacion inv;
        inv.comando = "estres_pasar";
        // Asks for both a power-off and a notice, so the checks can tell which of them a cancelled
        // run still carries out.
        inv.argumentos = {{"opciones",
                           {{"cpu", true}, {"minutos", 1}, {"cpu_pruebas", {"primos"}}, {"cpu_hilos", "n"}, {"cpu_n", 1},
                            {"al_acabar", "apagar"}, {"aviso", true}, {"duracion", 60}}}};
        inv.webview = inv.ventana = "main";
        inv.contestar = [promesa](puente::Respuesta x) { promesa->set_value(std::move(x)); };
        (*a_)->despachador().despachar(std::move(inv));
        return r;
    }
    // Counts from the last time estados_ was set to zero. The lock is taken anew for each check,
    // which lets the event callback in between.
    bool esperar_estados(std::size_t n) {
        return apoyo::esperar_hasta(
            [&] {
                std::lock_guard g(m_);
                return estados_ >= n;
            },
            20s);
    }

    plataforma::prueba::Maquina maquina_;
    apoyo::CarpetaTemporal tmp_;
    fs::path socket_;
    std::unique_ptr<apoyo::ServicioSensoresEnHilo> servicio_;
    std::shared_ptr<NotificacionesGrabadas> avisos_ = std::make_shared<NotificacionesGrabadas>();
    std::mutex m_;
    std::size_t estados_ = 0;
    std::vector<Json> fines_;
    std::vector<Json> apagar_;
    std::optional<apoyo::AplicacionPrueba> a_;
    std::optional<nucleo::Suscripcion> sub_;  // to the application's events
};

TEST_F(EstresPruebaArranque, cancelada_desde_la_pagina_y_parada_al_cerrar) {
    auto primera = empezar();
    ASSERT_TRUE(esperar_estados(2)) << "the live readings come about once a second";
    EXPECT_TRUE((*a_)->bench().estres_en_marcha.load());
    const auto otra = a_->despachar("estres_pasar", {{"opciones", {{"cpu", true}}}});
    EXPECT_FALSE(otra.exito);
    EXPECT_EQ(otra.error, "Ya se está pasando una prueba");
    ASSERT_TRUE(a_->despachar("bench_cancelar").exito);
    // The run was asked to last a minute, so an answer within 15 s can only come from the cancel.
    ASSERT_EQ(primera.wait_for(15s), std::future_status::ready);
    const auto r = primera.get();
    ASSERT_TRUE(r.exito) << r.error;
    const Json j = *nucleo::json::analizar(r.json);
    EXPECT_EQ(j["fin"], "cancelada");
    EXPECT_EQ(puente::formas::comprobar_respuesta("estres_pasar", j), std::vector<std::string>{});
    EXPECT_EQ(avisos_->vistas.load(), 1) << "a cancelled run still shows its notice";
    {
        std::lock_guard g(m_);
        ASSERT_EQ(fines_.size(), 1u);
        // Read without waiting, so the end event has to be sent before the answer, and with the
        // same content.
        EXPECT_EQ(fines_[0], j);
        EXPECT_TRUE(apagar_.empty()) << "a cancelled run powers nothing off";
    }
    auto lista = a_->despachar("estres_historial");
    ASSERT_TRUE(lista.exito);
    EXPECT_EQ(nucleo::json::analizar(lista.json)->at(0)["fecha"], j["fecha"]);

    // A second run, then the application closes under it.
    const auto fecha_antes = j["fecha"];
    std::this_thread::sleep_for(1100ms);  // results are keyed by their start second
    auto segunda = empezar();
    {
        // The first run left at least two states counted, and without this the next wait would
        // pass at once. If the second run's opening state is already in and gets wiped, two later
        // samples satisfy the wait instead.
        std::lock_guard g(m_);
        estados_ = 0;
    }
    ASSERT_TRUE(esperar_estados(2));
    const auto antes = std::chrono::steady_clock::now();
    // Destroying the application has to stop a run with most of its minute left, and return only
    // once the result is on disk, as the file is read straight after.
    a_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - antes, 10s);
    const std::string guardado = apoyo::leer(*nucleo::carpeta_datos() / "estres.json");
    const Json historial = *nucleo::json::analizar(guardado);
    ASSERT_EQ(historial.size(), 2u) << "the run stopped by the exit is kept";
    // The newest result comes first, so index 0 is the second run.
    EXPECT_NE(historial[0]["fecha"], fecha_antes);
    EXPECT_EQ(historial[0]["fin"], "cancelada");
    EXPECT_FALSE(fs::exists(*nucleo::carpeta_datos() / "estres_en_curso.json"));
    EXPECT_EQ(avisos_->vistas.load(), 1) << "no notice for a run the exit stopped";
    std::lock_guard g(m_);
    // One end event for each run; the second arrived during the reset above.
    EXPECT_EQ(fines_.size(), 2u);
    EXPECT_TRUE(apagar_.empty());
}

}  // namespace prueba_estres_prueba_arranque
