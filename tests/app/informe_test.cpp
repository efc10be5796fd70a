// The report switches and the week through the real start-up: `informe_estado` and
// `informe_cambiar` against informe.json and fps.json in the data folder, and the weekly thread of
// the application's thread table on the fake clock.
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "fps/sesion.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "supabase/informe/datos/datos.hpp"

namespace prueba_informe_app {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where the fake clock stands when a Maquina is made: the commands below store exactly this value
// until a test advances it.
constexpr std::uint64_t kAhora = 1'750'000'000;
// Seven days in seconds: 7 × 86400.
constexpr std::uint64_t kSemana = 604800;

fs::path archivo() { return *nucleo::ruta_datos("informe.json"); }

// The edge of the week is exclusive: "Vieja" ended exactly 604800 s ago and is left out. Were it
// counted, the answer would say 3660 seconds and 2 plays instead of 3600 and 1.
TEST(InformeComandos, estado_con_las_jugadas_y_sesiones_de_la_semana) {
    prueba::Maquina m;
    apoyo::AplicacionPrueba a;
    apoyo::escribir(archivo(), fmt::format(R"({{"partida":false,"jugadas":[)"
                                           R"({{"id":"vieja","nombre":"Vieja","fin":{},"segundos":60}},)"
                                           R"({{"id":"steam:1","nombre":"Uno","fin":{},"segundos":3600}}]}})",
                                           kAhora - kSemana, kAhora));
    // The frame rate and temperatures come from this session, the time played from informe.json:
    // its 3000 s do not touch the 3600. The average 59.6 is answered rounded, as 60.0, and the
    // processor's temperature, never set here, as null.
    fps::Sesion s;
    s.id = "steam:1";
    s.fecha = kAhora - 10;
    s.segundos = 3000;
    s.fps_media = 59.6f;
    s.gpu_temp_max = 77.0f;
    fps::guardar_sesiones({s});
    auto r = a.despachar("informe_estado");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, R"({"partida":false,"semanal":true,"semana":{"segundos":3600,"partidas":1,"fps_media":60.0,)"
                      R"("gpu_temp_max":77.0,"cpu_temp_max":null,"juegos":[["steam:1","Uno",3600]]}})");
}

// Only the step from off to on starts a week. The stored 5 gives way to the clock's time on the
// first call, and a second call with the summary already on must leave it there.
TEST(InformeComandos, encender_el_resumen_empieza_la_semana_una_sola_vez) {
    prueba::Maquina m;
    apoyo::AplicacionPrueba a;
    apoyo::escribir(archivo(), R"({"partida":true,"semanal":false,"ultimo_resumen":5,"jugadas":[]})");

    auto r = a.despachar("informe_cambiar", Json{{"partida", false}, {"semanal", true}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(Json::parse(r.json)["partida"], false);
    EXPECT_EQ(informe::leer_datos().ultimo_resumen, kAhora);

    // Moves the clock so that a wrongly restarted week would show, as 1750000100.
    m.reloj().avanzar(100s);
    r = a.despachar("informe_cambiar", Json{{"partida", true}, {"semanal", true}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(informe::leer_datos().ultimo_resumen, kAhora) << "already on: the week goes on";
    EXPECT_EQ(apoyo::leer(archivo()), R"({"partida":true,"semanal":true,"ultimo_resumen":1750000000,"jugadas":[]})");

    // Switching off keeps the week's start; a refused call changes nothing.
    ASSERT_TRUE(a.despachar("informe_cambiar", Json{{"partida", true}, {"semanal", false}}).exito);
    EXPECT_EQ(informe::leer_datos().ultimo_resumen, kAhora);
    // Both calls below are refused, one for a missing switch and one for a text where a boolean
    // belongs. The whole file is compared, so a half-applied change would show too.
    const auto antes = apoyo::leer(archivo());
    EXPECT_FALSE(a.despachar("informe_cambiar", Json{{"partida", true}}).exito);
    EXPECT_FALSE(a.despachar("informe_cambiar", Json{{"partida", true}, {"semanal", "si"}}).exito);
    EXPECT_EQ(apoyo::leer(archivo()), antes);
}

// The play has no "segundos", which is enough for the whole file to be unreadable. The command
// still succeeds, with the defaults.
TEST(InformeComandos, un_archivo_danado_se_aparta_y_cambiar_escribe_uno_nuevo) {
    prueba::Maquina m;
    apoyo::AplicacionPrueba a;
    apoyo::escribir(archivo(), R"({"jugadas":[{"id":"a","nombre":"A","fin":1}]})");
    auto r = a.despachar("informe_estado");
    ASSERT_TRUE(r.exito);
    EXPECT_EQ(Json::parse(r.json)["semanal"], true);
    ASSERT_TRUE(a.despachar("informe_cambiar", Json{{"partida", false}, {"semanal", true}}).exito);
    // The start stays at 0 because the weekly summary is on by default: asking for it again is no
    // step from off to on. The play of the damaged file is not carried over.
    EXPECT_EQ(apoyo::leer(archivo()), R"({"partida":false,"semanal":true,"ultimo_resumen":0,"jugadas":[]})");
    const auto nombres = apoyo::entradas(archivo().parent_path());
    // The damaged file is kept beside the new one under a longer name, so only the beginning of
    // that name is checked.
    EXPECT_TRUE(std::any_of(nombres.begin(), nombres.end(), [](const std::string& n) { return n.starts_with("informe.json.dañado-"); }));
}

TEST(InformeHilo, el_hilo_semanal_de_la_aplicacion_muestra_tu_semana_de_juego) {
    prueba::Maquina m;
    m.procesos().fijar_actual(getpid(), fs::path(apoyo::carpeta_binarios()) / "test_app");
    auto avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    // Put in place before the application exists and taken away after the inner block has
    // destroyed it, so its threads never find the recorder gone.
    plataforma::fijar_notificaciones(avisos);
    {
        apoyo::AplicacionPrueba a;
        // A week started seven days ago, with a play in it.
        apoyo::escribir(archivo(), fmt::format(R"({{"ultimo_resumen":{},"jugadas":[{{"id":"steam:1","nombre":"Uno","fin":{},"segundos":5400}}]}})",
                                               kAhora - kSemana, kAhora - 60));
        // The week is written before this call, so it is already due whenever the thread first
        // reads it.
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        // In the interface's language, which the application takes from the system.
        const std::string titulo = idioma::traducir("Tu semana de juego");
        auto mostrada = [&] {
            for (const auto& n : avisos->mostradas())
                if (n.titulo == titulo) return true;
            return false;
        };
        bool vista = false;
        // The clock goes forward a minute at a time, with up to 2 s of real waiting after each
        // step for the thread to act. It stops at the first notice, or gives up after 40 steps.
        for (int i = 0; i < 40 && !vista; ++i) {
            m.reloj().avanzar(60s);
            vista = apoyo::esperar_hasta(mostrada, 2s);
        }
        ASSERT_TRUE(vista);
        // The 5400 s of the one play are said as "1 h 30 min", both in the total and beside the
        // game's name.
        for (const auto& n : avisos->mostradas())
            if (n.titulo == titulo)
                EXPECT_EQ(n.cuerpo, idioma::traducir("Esta semana: {t} en {n} partidas", {{"t", "1 h 30 min"}, {"n", "1"}}) +
                                        "\n" + idioma::traducir("Lo más jugado: {juegos}", {{"juegos", "Uno (1 h 30 min)"}}));
        // Strictly later than kAhora, since the clock had advanced at least 60 s before the notice
        // was seen.
        EXPECT_GT(informe::leer_datos().ultimo_resumen, kAhora);
    }
    plataforma::fijar_notificaciones(nullptr);
}

}  // namespace prueba_informe_app
