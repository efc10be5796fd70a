// The advanced sensors through the real start-up: the status command against no service and
// against the real service on a fixture machine, its cache while the main window is minimised,
// the activation's answer when the administrator's prompt is dismissed, and the card's install,
// failures and removal against the service manager on a private bus.
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/notificaciones_dbus.hpp"
#include "apoyo/servicio_sensores_real.hpp"
#include "apoyo/systemd_dbus.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "app/ventana_principal.hpp"
#include "hw/estado.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/servicio_sensores.hpp"
#include "plataforma/servicios.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using apoyo::ServicioEnHilo;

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
    maquina.procesos().fijar_actual(4242, fs::path(apoyo::carpeta_binarios()) / "kestrun");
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
    maquina.procesos().fijar_actual(4242, fs::path(apoyo::carpeta_binarios()) / "kestrun");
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
        hay = gpu_extra::datos_sensores(*a->hw().lecturas).has_value();
    }
    ASSERT_TRUE(hay);
    EXPECT_EQ(gpu_extra::datos_sensores(*a->hw().lecturas)->cpu->temp, 47.5f);
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "60000\n");
    EXPECT_EQ(gpu_extra::datos_sensores(*a->hw().lecturas)->cpu->temp, 47.5f);  // shared for a moment
    EXPECT_EQ(respuesta(a.llamar("sensores_avanzados_activar"))["activo"], true);
    EXPECT_EQ(gpu_extra::datos_sensores(*a->hw().lecturas)->cpu->temp, 60.0f);
}

// The card's way on Linux with only the administrator's step faked: the platform's own client of
// the service manager talks D-Bus to a manager on a private bus, which starts the real service
// once the installer has put its unit in place. A refused or failed install says why and leaves
// nothing loaded; an install starts the unit and reads the machine; a removal turns it off.
TEST(SensoresAvanzados, instalar_fallar_y_quitar_con_el_gestor_en_un_bus_privado) {
    apoyo::BusPrivado bus;
    if (bus.direccion().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    apoyo::SystemdFalso systemd(bus.direccion());
    ASSERT_TRUE(systemd.propietario());
    const std::string unidad = "vornelle-sensores.service";

    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    const fs::path socket = tmp / "s.sock";
    maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    maquina.procesos().fijar_actual(4242, fs::path(apoyo::carpeta_binarios()) / "kestrun");
    plataforma::fijar_gestor_servicios(plataforma::gestor_systemd(bus.direccion()));
    const fs::path raiz = tmp / "maquina";
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "k10temp\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "47500\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");

    std::mutex mx;
    std::optional<ServicioEnHilo> servicio;
    int codigo = plataforma::kElevacionCancelada;
    // The manager starts the service in this process, so its socket's peer is the unit's process.
    systemd.al_arrancar([&](const std::string&) {
        std::lock_guard g(mx);
        if (!servicio) servicio.emplace(socket, raiz);
        return static_cast<std::uint32_t>(::getpid());
    });
    maquina.elevacion().responder = [&](const fs::path&, const std::vector<std::string>& args) -> nucleo::Resultado<int> {
        if (args.back() == "--instalar") {
            int c;
            {
                std::lock_guard g(mx);
                c = codigo;
            }
            if (c == 0) systemd.cargar(unidad, true);
            return c;
        }
        {
            std::lock_guard g(mx);
            servicio.reset();
        }
        systemd.cargar(unidad, false);
        return 0;
    };

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(a->crear_ventana(app::ventana::config_principal()));
    ASSERT_TRUE(a.shell->operar_ventana("main", "show", Json::object()));
    EXPECT_EQ(respuesta(a.llamar("sensores_avanzados"))["activo"], false);

    struct Caso {
        int codigo;
        const char* mensaje;
    } fallos[] = {
        {plataforma::kElevacionCancelada, "Cancelado: sin tu contraseña de administrador no se puede instalar."},
        {127, "El sistema no ha dado el permiso de administrador: la contraseña no era correcta o tu usuario no "
              "puede instalar programas."},
        {5, "No se ha podido instalar el servicio de sensores: alguna de las carpetas del sistema donde va "
            "(/usr/local/lib, /etc/systemd/system, /etc/polkit-1/rules.d) no es solo del administrador o no se "
            "puede escribir."},
        {6, "El servicio de sensores está copiado, pero systemd no ha podido recargar su configuración. Prueba otra "
            "vez o reinicia el PC."},
        {9, "No se ha podido instalar el servicio de sensores (9)."},
    };
    for (const auto& c : fallos) {
        SCOPED_TRACE(c.codigo);
        {
            std::lock_guard g(mx);
            codigo = c.codigo;
        }
        // Past the client's pause between two starts of the unit.
        maquina.reloj().avanzar(10s);
        EXPECT_EQ(rechazo(a.llamar("sensores_avanzados_activar")), c.mensaje);
        EXPECT_FALSE(systemd.cargada(unidad));
        EXPECT_EQ(respuesta(a.llamar("sensores_avanzados"))["activo"], false);
    }

    {
        std::lock_guard g(mx);
        codigo = 0;
    }
    maquina.reloj().avanzar(10s);
    Json e = respuesta(a.llamar("sensores_avanzados_activar"));
    EXPECT_EQ(e["activo"], true);
    EXPECT_EQ(e["pawnio"], true);
    EXPECT_EQ(e["version"], 17);
    EXPECT_EQ(e["actualizar"], false);
    EXPECT_EQ(e["cpu"]["marca"], "AMD");
    EXPECT_EQ(e["cpu"]["temp"].get<double>(), 47.5);
    const auto llamadas = systemd.llamadas();
    EXPECT_NE(std::find(llamadas.begin(), llamadas.end(), "StartUnit " + unidad), llamadas.end());
    // The server was checked to be the unit's own process before it was read.
    EXPECT_NE(std::find(llamadas.begin(), llamadas.end(), "MainPID " + unidad), llamadas.end());
    EXPECT_EQ(respuesta(a.llamar("sensores_avanzados"))["activo"], true);

    maquina.reloj().avanzar(10s);
    EXPECT_EQ(respuesta(a.llamar("sensores_avanzados_quitar"))["activo"], false);
    EXPECT_FALSE(systemd.cargada(unidad));
    maquina.reloj().avanzar(10s);
    EXPECT_EQ(respuesta(a.llamar("sensores_avanzados"))["activo"], false);
}

}  // namespace
