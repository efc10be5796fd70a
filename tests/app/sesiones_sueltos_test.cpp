// Play time of games as a Linux player has them, through the real start-up and real processes: a
// game added by hand that is a script, and a Steam game; the watcher's passes run on the fake
// clock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/pasadas.hpp"
#include "apoyo/temporal.hpp"
#include "app/ventana_principal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"

namespace prueba_sesiones_sueltos {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SesionesSueltos : public ::testing::Test {
protected:
    void SetUp() override {
        procesos = plataforma::procesos_del_sistema();
        plataforma::fijar_procesos(procesos);
        plataforma::fijar_notificaciones(avisos);
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        apoyo::escribir(datos / "general.json", R"({"bienvenida":true,"idioma":"es"})");
    }
    void TearDown() override {
        if (pid) (void)procesos->terminar(*pid, 5s);
        a.reset();
        plataforma::fijar_notificaciones(nullptr);
        plataforma::fijar_procesos(nullptr);
    }

    // `espera`: how long the watcher's reactions wait for the window's loop to answer them.
    void arrancar(biblioteca::Juego j, std::chrono::milliseconds espera = 2s) {
        apoyo::AplicacionPrueba::Config c;
        c.espera_hilo_principal = espera;
        a.emplace(c);
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        (*a)->biblioteca().reemplazar({std::move(j)});
    }
    // The game runs `segundos` of the fake clock, from the pass that first saw it, then ends.
    void jugar(const plataforma::Orden& o, std::uint64_t segundos) {
        auto r = procesos->iniciar(o);
        ASSERT_TRUE(r) << r.mensaje();
        pid = *r;
        auto& e = (*a)->sesiones();
        ASSERT_TRUE(rondas_hasta([&] { return !e.juegos_en_marcha.bloquear()->empty(); })) << "the game is never seen";
        ASSERT_TRUE(rondas_hasta([&] {
            auto g = e.inicios_en_curso.bloquear();
            return !g->empty() && static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()) >= g->begin()->second + segundos;
        }));
        ASSERT_TRUE(procesos->terminar(*pid, 5s));
        pid.reset();
        ASSERT_TRUE(rondas_hasta([&] { return e.juegos_en_marcha.bloquear()->empty(); }));
    }
    Json horas(const std::string& id) {
        auto r = a->despachar("horas_jugadas");
        EXPECT_TRUE(r.exito) << r.error;
        return nucleo::json::analizar(r.json).valor_o(Json::object()).value(id, Json());
    }
    bool rondas_hasta(const std::function<bool()>& c) { return apoyo::pasadas_hasta(m.reloj(), (*a)->sesiones(), c); }

    plataforma::prueba::Maquina m;
    std::shared_ptr<plataforma::Procesos> procesos;
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos =
        std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    std::optional<plataforma::Pid> pid;
    fs::path datos;
    std::optional<apoyo::AplicacionPrueba> a;
};

// A game added by hand that is a script runs as its interpreter; it is still the game.
TEST_F(SesionesSueltos, un_juego_suelto_que_es_un_script_cuenta_sus_horas) {
    const fs::path carpeta = m.raiz() / "Juegos" / "Faro";
    const fs::path guion = carpeta / "faro.sh";
    apoyo::escribir(guion, "#!/bin/sh\nwhile true; do sleep 1; done\n");
    fs::permissions(guion, fs::perms::owner_all);
    biblioteca::Juego j;
    j.id = "sinlauncher:faro";
    j.tienda = biblioteca::Tienda::sinlauncher;
    j.nombre = "Faro";
    j.carpeta = carpeta.string();
    j.instalado = true;
    arrancar(j);

    plataforma::Orden o;
    o.programa = guion;
    o.carpeta = carpeta;
    jugar(o, 70);
    const Json h = horas("sinlauncher:faro");
    ASSERT_TRUE(h.is_object()) << a->despachar("horas_jugadas").json;
    EXPECT_EQ(h["sesiones"], 1);
    EXPECT_GE(h["segundos"].get<std::uint64_t>(), 70u);
}

biblioteca::Juego juego_steam(const fs::path& carpeta) {
    biblioteca::Juego j;
    j.id = "steam:620";
    j.tienda = biblioteca::Tienda::steam;
    j.id_tienda = "620";
    j.nombre = "Portal 2";
    j.carpeta = carpeta.string();
    j.instalado = true;
    return j;
}

// Shorter than a minute counts nothing, as designed, and the player hears it once: on the desktop
// when the window is not there to be seen (as it is not while the game runs), else from the page.
TEST_F(SesionesSueltos, una_sesion_corta_no_cuenta_y_se_dice_una_vez_en_el_escritorio) {
    const fs::path carpeta = m.raiz() / "steamapps" / "common" / "Portal 2";
    fs::create_directories(carpeta);
    fs::copy_file("/bin/sleep", carpeta / "portal2_linux");
    arrancar(juego_steam(carpeta));
    plataforma::Orden o;
    o.programa = carpeta / "portal2_linux";
    o.argumentos = {"600"};
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        jugar(o, 30);
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return !avisos->mostradas().empty(); }, 10s));
        EXPECT_EQ(horas("steam:620").value("sesiones", 0), 0) << "a session under a minute leaves no time";
        // Told on the desktop, so the page does not say it again.
        EXPECT_EQ(a->despachar("sesion_corta").json, "null");
    }
    const std::vector<plataforma::prueba::Notificacion> esperadas = {
        {"Kestrun", "Portal 2 se cerró antes de un minuto, y las sesiones de menos de un minuto no se cuentan"}};
    EXPECT_EQ(avisos->mostradas(), esperadas);
}

TEST_F(SesionesSueltos, una_sesion_corta_con_la_ventana_a_la_vista_la_dice_la_pagina_una_vez) {
    const fs::path carpeta = m.raiz() / "steamapps" / "common" / "Portal 2";
    fs::create_directories(carpeta);
    fs::copy_file("/bin/sleep", carpeta / "portal2_linux");
    // The window's loop below turns on a thread of the test's, which a loaded machine may leave
    // waiting longer than the program's own loop would be.
    arrancar(juego_steam(carpeta), 30s);
    // The window stays open for the game.
    (*a)->sesiones().potato_por_juego = false;
    if (!a->shell->existe_ventana(app::ventana::kPrincipal)) {
        auto creada = app::ventana::crear_ventana_principal(**a);
        ASSERT_TRUE(creada.ok()) << creada.mensaje();
    }
    app::ventana::mostrar_principal(**a);
    a->shell->procesar_pendientes();
    // The window's loop turns all along, as the program's does: the watcher's reaction to a
    // session's end asks it, from the watcher's thread, whether the window is there and in view.
    // A failed check below leaves the test early: the thread's own stop ends the loop then too.
    std::jthread bucle([&](std::stop_token fin) {
        while (!fin.stop_requested()) {
            a->shell->procesar_pendientes();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    plataforma::Orden o;
    o.programa = carpeta / "portal2_linux";
    o.argumentos = {"600"};
    jugar(o, 30);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return a->despachar("sesion_corta").json != "null"; }, 30s));
    EXPECT_EQ(a->despachar("sesion_corta").json, "null") << "taken once";
    jugar(o, 30);
    bucle.request_stop();
    bucle.join();
    a->shell->procesar_pendientes();
    EXPECT_EQ(a->despachar("sesion_corta").json, "null") << "said once, not after every short session";
    EXPECT_TRUE(avisos->mostradas().empty());
    EXPECT_EQ(horas("steam:620").value("segundos", 0), 0);
}

}  // namespace prueba_sesiones_sueltos
