// Watching threads at rest, through the real start-up: the TeamSpeak link without a client sleeps
// while the window is in the tray and looks again as soon as it is shown; the emulator learner
// sleeps until the running-game watcher lists a program it had not listed before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/pasadas.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "app/ventana_principal.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/pe_prueba.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "replay/directo/teamspeak.hpp"

namespace prueba_hilos_reposo {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HilosReposo : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
        plataforma::fijar_monitores(monitores);
        // Nothing listens there: TeamSpeak's client is not running.
        maquina.variable("KESTRUN_TS_PUERTO", "1");
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    }
    void TearDown() override {
        a.reset();
        plataforma::fijar_monitores(nullptr);
    }

    nucleo::reloj::Falso& reloj() { return maquina.reloj(); }
    std::string estado_ts() {
        auto r = a->llamar("ts_estado");
        if (!r.exito) return "";
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() ? j->value("estado", "") : "";
    }
    fs::path appdata() { return *plataforma::entorno()->variable("APPDATA"); }
    std::vector<std::string> aprendidos() {
        auto r = a->llamar("emuvyr_estado", {{"buscar", false}});
        EXPECT_TRUE(r.exito);
        const auto ruta = *nucleo::ruta_datos(emuvyr::kArchivoAjustes);
        std::error_code ec;
        if (!fs::exists(ruta, ec)) return {};
        auto j = nucleo::json::analizar(apoyo::leer(ruta));
        if (!j || !j->contains("aprendidos")) return {};
        return (*j)["aprendidos"].get<std::vector<std::string>>();
    }

    prueba::Maquina maquina;
    std::shared_ptr<plataforma::prueba::MonitoresFalsos> monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    std::optional<apoyo::AplicacionPrueba> a;
};

TEST_F(HilosReposo, teamspeak_sin_cliente_duerme_en_la_bandeja_y_mira_al_mostrarse_la_ventana) {
    ASSERT_TRUE(a->llamar("ts_iniciar", {{"clave", nullptr}}).exito);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_ts() == "sin_teamspeak"; }));
    // Seen, the link keeps its ten-second retry.
    ASSERT_TRUE(reloj().aguardar_esperas_de(10s, 1, 30s));

    // Closed to the tray: the link's retry becomes the long rest.
    EXPECT_TRUE(app::ventana::al_evento_ventana(**a, app::EventoVentana::cierre_pedido));
    reloj().avanzar(10s);
    ASSERT_TRUE(reloj().aguardar_esperas_de(teamspeak::kEnReposo, 1, 30s));
    fs::create_directories(appdata() / "TS3Client");
    for (int i = 0; i < 30; ++i) reloj().avanzar(10s);
    ASSERT_TRUE(reloj().aguardar_esperas_de(teamspeak::kEnReposo, 1, 30s));
    EXPECT_EQ(estado_ts(), "sin_teamspeak") << "no look while the window is in the tray";

    // "Abrir Vornelle Kestrun": the link looks at once, the clock standing still.
    a->icono->creado->al_elegir("abrir");
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return estado_ts() == "sin_clave"; }));
}

TEST_F(HilosReposo, el_aprendiz_de_emuladores_duerme_hasta_que_aparece_un_programa_nuevo) {
    (void)aprendidos();  // the emulator page opened: the learner starts
    // The watcher's passes over an unchanged list leave the learner in its long sleep.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(apoyo::pasada_del_vigilante(reloj(), (*a)->sesiones()));
    ASSERT_TRUE(reloj().aguardar_esperas_de(emuvyr::kAprenderEnReposo, 1, 30s)) << "no ten-second pass";
    EXPECT_TRUE(aprendidos().empty());

    const fs::path exe = maquina.raiz() / "otro" / "RetroArch" / "retroarch.exe";
    apoyo::escribir(exe, pe_prueba::con_textos({{"ProductName", "RetroArch"}}));
    maquina.proceso(5151, "retroarch.exe", exe.string());
    // One pass of the watcher that lists it, and the learner has it without waiting for the clock.
    ASSERT_TRUE(apoyo::pasada_del_vigilante(reloj(), (*a)->sesiones(), 5s));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return aprendidos() == std::vector<std::string>{exe.string()}; }));
}

}  // namespace prueba_hilos_reposo
