// The frame-rate, hardware-page and speed-test commands through the real start-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servidor_velocidad.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "fps/sesion.hpp"
#include "hw/hw.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "replay/estado.hpp"

namespace prueba_fps_comandos {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sends commands by name to an application started on a simulated machine, and checks both the
// JSON replies and the files left in the data folder. The free helpers build paths, read files and
// seed sessions or a hardware profile, while the fixture holds the machine and an application that
// can be stopped and started again. Process paths, variables and monitors are set before the start
// that should see them. In the speed tests the command runs on a second thread while the test
// thread moves the simulated clock.
fs::path datos(const char* nombre) { return *nucleo::ruta_datos(nombre); }

// For files the test already expects to exist and hold valid JSON, because the parse result is
// dereferenced unchecked.
Json leer_json(const fs::path& ruta) { return *nucleo::json::analizar(apoyo::leer(ruta)); }

// An empty whea_total leaves the session with no error count at all, which is different from a
// count of 0: fps_whea answers null for the first and false for the second.
fps::Sesion sesion(std::string id, std::uint64_t fecha, std::optional<std::uint32_t> whea_total) {
    fps::Sesion s;
    s.id = std::move(id);
    s.nombre = "Juego";
    s.fecha = fecha;
    s.frames = 100;
    s.fps_media = 60.0f;
    if (whea_total) s.whea = whea::Whea{*whea_total, 0, 0, 0, 0};
    return s;
}

// The monitor code is the one pantallas_del_hud gives its first fake screen, which is how that
// screen gets a model name. The folder is created here because this can run before any application
// has started.
void con_perfil() {
    hw::Hw h;
    h.cpu_modelo = "CPU de prueba";
    hw::Monitor m;
    m.codigo = "GSM5BBF";
    m.modelo = "LG 27GP850";
    m.principal = true;
    h.monitores.push_back(m);
    fs::create_directories(datos("hw.json").parent_path());
    apoyo::escribir(datos("hw.json"), hw::texto_hw(h));
}

class ComandosFps : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    // Declared after the machine so that it is destroyed first, while the machine still exists.
    // Being optional, it lets a test prepare the machine before the start, and restart over the
    // same data with reset and emplace.
    std::optional<apoyo::AplicacionPrueba> a;

    // Only for commands that must succeed; refusals are checked by calling despachar directly. A
    // failure is reported with the command's name and error, but the test carries on.
    Json pedir(const std::string& comando, Json args = Json::object()) {
        auto r = a->despachar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return *nucleo::json::analizar(r.json);
    }
};

TEST_F(ComandosFps, estado_y_activar) {
    // The capture program is fetched from beside the application's executable.
    maquina.procesos().fijar_actual(getpid(), fs::path(apoyo::carpeta_binarios()) / "test_app");
    a.emplace();
    EXPECT_EQ(nucleo::json::escribir(pedir("fps_estado")),
              R"({"activado":false,"descargado":false,"permiso":false,"falta_reiniciar_sesion":false,"midiendo":false,"version":"2.6.0","permiso_caducado":false})");
    // Switching on fetches the capture program from beside the application.
    Json e = pedir("fps_activar", {{"activado", true}});
    EXPECT_EQ(e["activado"], true);
    EXPECT_EQ(e["descargado"], true);
    EXPECT_EQ(e["midiendo"], false);
    EXPECT_EQ(leer_json(datos("fps_ajustes.json"))["activado"], true);
    e = pedir("fps_activar", {{"activado", false}});
    EXPECT_EQ(e["activado"], false);
    EXPECT_EQ(leer_json(datos("fps_ajustes.json"))["activado"], false);
    EXPECT_FALSE(a->despachar("fps_activar").exito);  // no switch given
}

// Another copy of the program (moved, or another build) with the same home: the grant given there
// holds, the manifest names the copy that runs, and nothing asks for the permission again.
TEST_F(ComandosFps, tras_mover_el_programa_la_capa_de_la_copia_que_corre_queda_anunciada) {
    // The first run sits at a path different from the second's, so the permission is granted under
    // one location and read back under another.
    maquina.procesos().fijar_actual(getpid(), fs::path("/opt/antes") / "test_app");
    a.emplace();
    pedir("fps_permiso");
    // The first application has to be gone before the path changes; the second then has only what
    // was saved to go by.
    a.reset();
    maquina.procesos().fijar_actual(getpid(), fs::path(apoyo::carpeta_binarios()) / "test_app");
    a.emplace();
    Json e = pedir("fps_estado");
    EXPECT_EQ(e["permiso"], true);
    EXPECT_EQ(e["falta_reiniciar_sesion"], false);
    EXPECT_EQ(e["permiso_caducado"], false);
}

TEST_F(ComandosFps, sesiones_de_un_juego_y_errores_recientes) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    a.emplace();
    EXPECT_EQ(pedir("fps_juego", {{"id", "a"}}), Json::array());  // no fps.json
    EXPECT_TRUE(pedir("fps_whea").is_null());
    // Asking for "a" must give two of these three, newest first even though the newest is saved
    // last.
    fps::guardar_sesiones({sesion("a", ahora - 40 * 86400, 3), sesion("A", ahora - 100, std::nullopt),
                           sesion("a", ahora - 50, 0)});
    Json l = pedir("fps_juego", {{"id", "a"}});
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0]["fecha"], ahora - 50);
    // "fecha" sorts before "id", so finding "id" first shows that keys keep their written order
    // instead of being sorted.
    EXPECT_EQ(l[0].begin().key(), "id");
    EXPECT_TRUE(l[1]["graficos"].is_null());
    EXPECT_EQ(pedir("fps_juego", {{"id", "b"}}), Json::array());
    EXPECT_FALSE(a->despachar("fps_juego").exito);

    // The 30-day window: the old session's errors do not count, the recent one says none.
    EXPECT_EQ(pedir("fps_whea"), false);
    // One recent session with a count of 1 is enough to turn the answer to true, despite the
    // recent session with 0.
    fps::anadir_sesion(sesion("c", ahora - 10, 1));
    EXPECT_EQ(pedir("fps_whea"), true);
}

TEST_F(ComandosFps, fps_whea_ventanas) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    struct Caso {
        const char* que;
        std::vector<fps::Sesion> sesiones;
        Json esperado;
    };
    // The answer has three values: null when no session in the window has a count, false when the
    // counts there are all 0, true when one is above 0. The window is 30 × 86,400 = 2,592,000
    // seconds, so the first case lies one second outside it and the fourth right on its edge.
    const Caso casos[] = {
        {"only sessions older than 30 days", {sesion("a", ahora - 2'592'001, 5)}, nullptr},
        {"recent sessions without a count", {sesion("a", ahora - 5, std::nullopt)}, nullptr},
        {"one recent count of 1", {sesion("a", ahora - 5, 1)}, true},
        {"exactly 30 days old still counts", {sesion("a", ahora - 2'592'000, 2)}, true},
        {"recent counts all 0", {sesion("a", ahora - 5, 0), sesion("b", ahora - 6, 0)}, false},
    };
    a.emplace();
    for (const auto& c : casos) {
        // Saving replaces the whole list; otherwise the count of 2 from an earlier case would make
        // the last one true.
        fps::guardar_sesiones(c.sesiones);
        EXPECT_EQ(pedir("fps_whea"), c.esperado) << c.que;
    }
}

TEST_F(ComandosFps, pantallas_del_hud) {
    auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    auto primero = plataforma::prueba::MonitoresFalsos::monitor(0, 0, 2560, 1440, 1.0, 0, true);
    primero.dispositivo = "DP-1";
    primero.codigo = "GSM5BBF";
    auto segundo = plataforma::prueba::MonitoresFalsos::monitor(2560, 0, 1920, 1080);
    segundo.dispositivo = "HDMI-1";
    segundo.codigo = "DEL0001";
    monitores->fijar({primero, segundo});
    plataforma::fijar_monitores(monitores);
    a.emplace();
    // No profile: sizes only.
    EXPECT_EQ(pedir("hud_pantallas"), Json::parse(R"([["DP-1","1 · 2560×1440 · principal"],["HDMI-1","2 · 1920×1080"]])"));
    con_perfil();
    // Restarted so that the application starts with the profile just written. That profile knows
    // only the first screen's code, so the second keeps its size-only label.
    a.reset();
    a.emplace();
    EXPECT_EQ(pedir("hud_pantallas"),
              Json::parse(R"([["DP-1","1 · LG 27GP850 (2560×1440) · principal"],["HDMI-1","2 · 1920×1080"]])"));
    // The application goes first, then the fake monitors are withdrawn so they don't carry over
    // into another test.
    a.reset();
    plataforma::fijar_monitores(nullptr);
}

TEST_F(ComandosFps, metricas_cambiar_guarda_los_nueve_interruptores) {
    a.emplace();
    // Only "red" is a known switch here: "otra" is dropped and the switches not sent are saved as
    // true.
    EXPECT_TRUE(pedir("metricas_cambiar", {{"metricas", {{"red", false}, {"otra", 1}}}}).is_null());
    EXPECT_EQ(nucleo::json::escribir(leer_json(datos("metricas.json"))),
              R"({"rutas":true,"hardware":true,"pantallas":true,"perifericos":true,"red":false,"pais":true,"partidas":true,"bench":true,"aimvyr":true})");
    EXPECT_EQ(pedir("metricas_estado")["red"], false);
    EXPECT_FALSE(a->despachar("metricas_cambiar").exito);
    EXPECT_FALSE(a->despachar("metricas_cambiar", {{"metricas", {{"red", "no"}}}}).exito);
    EXPECT_EQ(leer_json(datos("metricas.json"))["red"], false);  // nothing written by a refused call
}

TEST_F(ComandosFps, medir_la_red_con_su_avance_y_pararla) {
    apoyo::ServidorVelocidad servidor;
    maquina.variable("KESTRUN_RED_HOST", "127.0.0.1");
    maquina.variable("KESTRUN_RED_PUERTO", std::to_string(servidor.puerto()));
    maquina.variable("KESTRUN_RED_CA", servidor.ca().string());
    con_perfil();
    a.emplace();
    std::mutex m;
    std::vector<Json> progreso;
    // The callback can run on the thread that carries the command, so the list is guarded by the
    // mutex. The subscription is declared after both and so ends before they do.
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        if (n != "red_progreso") return;
        std::lock_guard g(m);
        progreso.push_back(c);
    });
    // The command waits on the simulated clock, which only this thread moves, so calling it here
    // directly would never finish.
    auto fin = std::async(std::launch::async, [&] { return a->despachar("red_medir"); });
    for (int intentos = 0; intentos < 3000 && fin.wait_for(0s) != std::future_status::ready; ++intentos) {
        // With no 250 ms wait pending yet, go round again and recheck whether the command has
        // ended, rather than move the clock with nobody waiting on it.
        if (!maquina.reloj().aguardar_esperas_de(250ms, 1, 100ms)) continue;
        const auto antes = servidor.bajados() + servidor.subidos();
        // Lets real bytes flow before each simulated 250 ms passes, so the measured speed is not
        // zero. The result is ignored: in a phase without traffic, the clock still moves after 2
        // s.
        apoyo::esperar_hasta([&] { return servidor.bajados() + servidor.subidos() > antes; }, 2s);
        maquina.reloj().avanzar(250ms);
    }
    auto r = fin.get();
    ASSERT_TRUE(r.exito) << r.error;
    Json h = *nucleo::json::analizar(r.json);
    EXPECT_GT(h["red_bajada_mbps"].get<double>(), 0.0);
    EXPECT_GT(h["red_subida_mbps"].get<double>(), 0.0);
    // The figure must match in the reply and the saved profile, and the next check reads the
    // upload back through hw_estado.
    EXPECT_EQ(leer_json(datos("hw.json"))["red_bajada_mbps"], h["red_bajada_mbps"]);
    EXPECT_EQ(pedir("hw_estado")["red_subida_mbps"], h["red_subida_mbps"]);
    {
        std::lock_guard g(m);
        ASSERT_GE(progreso.size(), 82u);
        EXPECT_EQ(progreso.front()["fase"], "ping");
        EXPECT_EQ(progreso.back()["fase"], "fin");
        EXPECT_EQ(progreso.back()["bajada"], h["red_bajada_mbps"]);
    }
    // A stop asked for while nothing runs answers at once; the next test clears it.
    EXPECT_TRUE(pedir("red_parar").is_null());
}

TEST_F(ComandosFps, la_subida_del_directo_se_mide_y_se_niega_en_directo) {
    apoyo::ServidorVelocidad servidor;
    maquina.variable("KESTRUN_RED_HOST", "127.0.0.1");
    maquina.variable("KESTRUN_RED_PUERTO", std::to_string(servidor.puerto()));
    maquina.variable("KESTRUN_RED_CA", servidor.ca().string());
    a.emplace();

    (*a)->grabador().directo_activo = true;
    auto en_directo = a->despachar("replay_directo_medir_subida");
    (*a)->grabador().directo_activo = false;
    // Checked only after the flag is back to false, since a failed ASSERT leaves the test at once.
    ASSERT_FALSE(en_directo.exito);
    EXPECT_EQ(en_directo.error, "Para el directo antes de medir la subida.");
    // No bytes received shows the refusal came before any upload began.
    EXPECT_EQ(servidor.subidos(), 0u);

    // A game the watcher found running keeps its connection to itself.
    *(*a)->sesiones().juegos_en_marcha.bloquear() = {"manual:a"};
    auto con_juego = a->despachar("replay_directo_medir_subida");
    (*a)->sesiones().juegos_en_marcha.bloquear()->clear();
    ASSERT_FALSE(con_juego.exito);
    EXPECT_EQ(con_juego.error, "Cierra el juego para medir la velocidad (así no le quita conexión)");
    EXPECT_EQ(servidor.subidos(), 0u);

    // With the stream flag and the running game both cleared, the same command must now go
    // through.
    auto fin = std::async(std::launch::async, [&] { return a->despachar("replay_directo_medir_subida"); });
    for (int intentos = 0; intentos < 3000 && fin.wait_for(0s) != std::future_status::ready; ++intentos) {
        if (!maquina.reloj().aguardar_esperas_de(250ms, 1, 100ms)) continue;
        // Watches uploads alone, as this command downloads nothing.
        const auto antes = servidor.subidos();
        apoyo::esperar_hasta([&] { return servidor.subidos() > antes; }, 2s);
        maquina.reloj().avanzar(250ms);
    }
    auto r = fin.get();
    ASSERT_TRUE(r.exito) << r.error;
    const Json mbps = *nucleo::json::analizar(r.json);
    ASSERT_TRUE(mbps.is_number());
    EXPECT_GT(mbps.get<double>(), 0.0);
    EXPECT_EQ(servidor.bajados(), 0u);  // the upload alone
}

}  // namespace prueba_fps_comandos
