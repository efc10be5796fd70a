// The advanced sensors through the real start-up: the status command against no service and
// against the real service on a fixture machine, its cache while the main window is minimised,
// and the activation's answer when the administrator's prompt is dismissed.
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "app/ventana_principal.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/servicio_sensores.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ServicioEnHilo {
public:
    ServicioEnHilo(const fs::path& socket, const fs::path& raiz) {
        plataforma::servicio_sensores::Opciones o;
        o.socket = socket;
        o.raiz = raiz;
        hilo_ = std::jthread([o](std::stop_token s) { plataforma::servicio_sensores::servir(o, s); });
        for (int i = 0; i < 500 && !fs::exists(socket); ++i) std::this_thread::sleep_for(10ms);
    }

private:
    std::jthread hilo_;
};

Json respuesta(const puente::Respuesta& r) {
    EXPECT_TRUE(r.exito) << r.error;
    if (!r.exito) return nullptr;
    return *nucleo::json::analizar(r.json);
}

std::string rechazo(const puente::Respuesta& r) {
    EXPECT_FALSE(r.exito);
    return r.error;
}

TEST(SensoresAvanzados, sin_servicio_el_estado_dice_apagados_y_activar_explica_el_permiso) {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    maquina.variable("KESTRUN_SENSORES_SOCKET", (tmp / "s.sock").string());
    // The program beside this one is the service program the build made.
    maquina.procesos().fijar_actual(4242, fs::path(KESTRUN_BINARIO) / "kestrun");
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(a->crear_ventana(app::ventana::config_principal()));
    ASSERT_TRUE(a.shell->operar_ventana("main", "show", Json::object()));
    EXPECT_EQ(respuesta(a.llamar("sensores_avanzados")),
              *nucleo::json::analizar(R"({"tienda":false,"compatible":true,"activo":false,"pawnio":false,"version":null,)"
                                      R"("incluida":17,"actualizar":false,"bloqueado":null,"cpu":null,"ventiladores":false})"));
    EXPECT_EQ(rechazo(a.llamar("sensores_avanzados_activar")), "Cancelado: sin tu contraseña de administrador no se puede instalar.");
    EXPECT_EQ(rechazo(a.llamar("sensores_avanzados_quitar")), "Cancelado: sin tu contraseña de administrador no se puede instalar.");
    // The program carried beside the application was handed over with its digest.
    ASSERT_EQ(maquina.elevacion().llamadas.size(), 2u);
    const auto& l = maquina.elevacion().llamadas[0];
    EXPECT_EQ(l[0], "/bin/sh");
    EXPECT_TRUE(l[4].ends_with("/vornelle-sensores")) << l[4];
    EXPECT_EQ(l[5].size(), 64u);
    EXPECT_EQ(l[6], "--instalar");
    // Nothing names a place to write: the administrator's step writes only into the system's own.
    EXPECT_EQ(l.size(), 7u);
    EXPECT_EQ(maquina.elevacion().llamadas[1][6], "--desinstalar");
}

TEST(SensoresAvanzados, con_la_ventana_minimizada_responde_de_la_cache) {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    const fs::path socket = tmp / "s.sock";
    maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    const fs::path raiz = tmp / "maquina";
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "k10temp\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "47500\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(a->crear_ventana(app::ventana::config_principal()));
    // Whatever the start-up settings say, the window is shown, then minimised.
    ASSERT_TRUE(a.shell->operar_ventana("main", "show", Json::object()));
    ASSERT_TRUE(a.shell->operar_ventana("main", "minimize", Json::object()));
    {
        ServicioEnHilo servicio(socket, raiz);
        Json e = respuesta(a.llamar("sensores_avanzados"));
        EXPECT_EQ(e["activo"], true);
        EXPECT_EQ(e["pawnio"], true);
        EXPECT_EQ(e["version"], 17);
        EXPECT_EQ(e["cpu"]["marca"], "AMD");
        EXPECT_EQ(e["cpu"]["temp"].get<double>(), 47.5);
    }
    // The service is gone, but minimised the application does not ask it.
    EXPECT_EQ(respuesta(a.llamar("sensores_avanzados"))["activo"], true);
    ASSERT_TRUE(a.shell->operar_ventana("main", "unminimize", Json::object()));
    EXPECT_EQ(respuesta(a.llamar("sensores_avanzados"))["activo"], false);
}

TEST(SensoresAvanzados, instalar_olvida_la_lectura_compartida) {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    const fs::path socket = tmp / "s.sock";
    maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    maquina.procesos().fijar_actual(4242, fs::path(KESTRUN_BINARIO) / "kestrun");
    maquina.elevacion().responder = [](const fs::path&, const std::vector<std::string>&) -> nucleo::Resultado<int> {
        return 0;
    };
    const fs::path raiz = tmp / "maquina";
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "k10temp\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "47500\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(a->crear_ventana(app::ventana::config_principal()));
    ASSERT_TRUE(a.shell->operar_ventana("main", "show", Json::object()));
    ServicioEnHilo servicio(socket, raiz);
    // A start-up thread may have asked before the service listened and kept "no service" for a
    // moment, even after this test's first look: each step lets such an answer go stale.
    bool hay = false;
    for (int i = 0; i < 50 && !hay; ++i) {
        maquina.reloj().avanzar(1s);
        hay = gpu_extra::datos_sensores().has_value();
    }
    ASSERT_TRUE(hay);
    EXPECT_EQ(gpu_extra::datos_sensores()->cpu->temp, 47.5f);
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "60000\n");
    EXPECT_EQ(gpu_extra::datos_sensores()->cpu->temp, 47.5f);  // shared for a moment
    EXPECT_EQ(respuesta(a.llamar("sensores_avanzados_activar"))["activo"], true);
    EXPECT_EQ(gpu_extra::datos_sensores()->cpu->temp, 60.0f);
}

}  // namespace
