// The stress page's live sensor view through the real start-up: the page's request starts one
// sampling thread in the application's set, its readings arrive about once a second in the shape
// the pages expect, clearing starts the lowest and highest values again, and the thread leaves
// the set once the page stops asking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servicio_sensores_en_hilo.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "bench/estres_sensores.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_estres_sensores_arranque {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool en_marcha(apoyo::AplicacionPrueba& a) {
    const auto v = a->hilos().en_marcha();
    return std::find(v.begin(), v.end(), bench::estres_sensores::kNombreHilo) != v.end();
}

TEST(EstresSensoresArranque, lecturas_limpiar_y_fin_del_hilo) {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    const fs::path socket = tmp.ruta() / "s.sock";
    const fs::path raiz = tmp.ruta() / "maquina";
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "k10temp\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "47500\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon1/name", "nct6798\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon1/temp1_input", "38500\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon1/temp1_label", "SYSTIN\n");
    maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    apoyo::ServicioSensoresEnHilo servicio(socket, raiz);
    ASSERT_TRUE(servicio.escuchando());

    apoyo::AplicacionPrueba a;
    std::mutex m;
    std::vector<Json> eventos;
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        if (n != "estres_sensores") return;
        std::lock_guard g(m);
        eventos.push_back(c);
    });
    auto cuantos = [&] {
        std::lock_guard g(m);
        return eventos.size();
    };
    // The fake clock moves a second at a time until `condicion` holds.
    auto avanzar_hasta = [&](auto condicion) {
        return apoyo::esperar_hasta([&] {
            if (condicion()) return true;
            maquina.reloj().avanzar(1s);
            std::this_thread::sleep_for(5ms);
            return condicion();
        });
    };

    for (int i = 0; i < 2; ++i) {
        auto r = a.despachar("estres_sensores");
        ASSERT_TRUE(r.exito) << r.error;
        EXPECT_EQ(r.json, "null");
    }
    EXPECT_TRUE(en_marcha(a));
    // The service's answer shows up once an earlier "no service" has gone stale.
    auto con_servicio = [&] {
        std::lock_guard g(m);
        for (const auto& e : eventos)
            for (const auto& f : e.at("sensores"))
                if (f.at("grupo") == "placa" && f.at("nombre") == "SYSTIN") return true;
        return false;
    };
    ASSERT_TRUE(avanzar_hasta([&] {
        // The page asks every 3 s; asking more often changes nothing.
        (void)a.despachar("estres_sensores");
        return con_servicio();
    }));
    {
        std::lock_guard g(m);
        for (const auto& e : eventos)
            EXPECT_EQ(puente::formas::comprobar_evento("estres_sensores", e), std::vector<std::string>{});
        const auto& ultimo = eventos.back();
        EXPECT_EQ(ultimo.at("punto").at("ct"), 47.5);
    }

    // Cleared: the next sample starts every row again.
    ASSERT_TRUE(a.despachar("estres_sensores_limpiar").exito);
    EXPECT_TRUE(a->bench().tabla.bloquear()->empty());
    const auto antes = cuantos();
    ASSERT_TRUE(avanzar_hasta([&] { return cuantos() > antes; }));
    {
        std::lock_guard g(m);
        for (const auto& f : eventos.back().at("sensores")) {
            EXPECT_EQ(f.at("min"), f.at("ahora")) << f.dump();
            EXPECT_EQ(f.at("max"), f.at("ahora")) << f.dump();
        }
    }

    // The page stops asking: the thread leaves the set by itself.
    ASSERT_TRUE(avanzar_hasta([&] { return !en_marcha(a); }));
    EXPECT_FALSE(a->bench().hilo_activo.load());
}

}  // namespace prueba_estres_sensores_arranque
