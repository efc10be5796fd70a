// The Discord presence through the real start-up: the set-up starts its thread, the session
// watcher sees a library game (a stand-in process) run and wakes it, and the local Discord program
// (a fake IPC socket) is told the game; the settings' switch clears it at once.
#include <gtest/gtest.h>

#include <chrono>

#include "apoyo/aplicacion.hpp"
#include "apoyo/discord_falso.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/pasadas.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace prueba_discord_arranque {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Prepares a machine with one installed Steam game and a runtime folder for the Discord socket,
// all before an application exists. The test body then builds the fake Discord and the application
// on top, so start-up already finds these files and variables. The game's folder, executable and
// socket folder are kept as fields because the library entry, the process and the fake Discord
// must agree on them.
class DiscordArranque : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");
        carpeta = m.maquina.unidad('D') / "SteamLibrary" / "steamapps" / "common" / "Cumbre";
        apoyo::MaquinaGraficos::juego_unreal(carpeta, "Cumbre");
        exe = carpeta / "Cumbre" / "Binaries" / "Win64" / "Cumbre.exe";
        ipc = m.maquina.raiz() / "run";
        m.maquina.variable("XDG_RUNTIME_DIR", ipc.string());
        // The handshake must carry this same number as its client_id.
        m.maquina.variable("KESTRUN_DISCORD_APLICACION", "1234567890123456789");
    }

    // The id "steam:10" is also the key under which the session's start time is looked up later.
    biblioteca::Juego juego() const {
        biblioteca::Juego j;
        j.tienda = biblioteca::Tienda::steam;
        j.id_tienda = "10";
        j.id = "steam:10";
        j.nombre = "Cumbre";
        j.carpeta = carpeta.string();
        j.lanzador = biblioteca::Enlace{"steam://rungameid/10"};
        j.instalado = true;
        return j;
    }

    apoyo::MaquinaGraficos m;
    fs::path carpeta, exe, ipc;
};

TEST_F(DiscordArranque, el_juego_en_marcha_llega_a_discord_y_el_interruptor_lo_borra) {
    // Built before the application, so it also outlives it: locals are destroyed in reverse order.
    apoyo::DiscordFalso dc(ipc);
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    a->biblioteca().reemplazar({juego()});
    auto hilos = a->hilos().en_marcha();
    EXPECT_NE(std::find(hilos.begin(), hilos.end(), "discord"), hilos.end());

    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !dc.recibidas().empty(); })) << "no handshake";
    EXPECT_EQ(dc.recibidas()[0].op, 0u);
    EXPECT_EQ(dc.recibidas()[0].cuerpo["client_id"], "1234567890123456789");

    m.maquina.proceso(4242, "Cumbre.exe", exe.string());
    ASSERT_TRUE(apoyo::pasadas_hasta(m.maquina.reloj(), a->sesiones(),
                                     [&] { return !a->sesiones().juegos_en_marcha.bloquear()->empty(); }));
    // A cleared activity arrives as null, so the last one is checked to be an object before its
    // details are read.
    auto mostrado = [&] {
        auto v = dc.actividades();
        return !v.empty() && v.back().is_object() && v.back()["details"] == "Cumbre en Vornelle Kestrun";
    };
    ASSERT_TRUE(apoyo::esperar_hasta(mostrado)) << "woken by the watcher, without its 15 s";
    const auto inicio = a->sesiones().inicios_en_curso.bloquear()->at("steam:10");
    EXPECT_EQ(dc.actividades().back()["timestamps"]["start"], inicio);

    // Counted before the switch so the new messages can be found by position: with 2 already
    // received, the cleared activity is r[2] and the closing message r[3].
    const auto antes = dc.recibidas().size();
    ASSERT_TRUE(a.llamar("discord_cambiar", {{"activo", false}}).exito);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return dc.recibidas().size() >= antes + 2; }));
    const auto r = dc.recibidas();
    EXPECT_TRUE(r[antes].cuerpo["args"]["activity"].is_null()) << r[antes].cuerpo.dump();
    // Opcode 2 is the close message of Discord's IPC protocol, as 0 is the handshake.
    EXPECT_EQ(r[antes + 1].op, 2u);
}

}  // namespace prueba_discord_arranque
