// informe.json, the week's summary and its thread on the fake clock.
#include "supabase/informe/semana.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "supabase/informe/datos/datos.hpp"

namespace prueba_semana {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks informe.json and the weekly summary. leer_datos reads the switches, the time of the last
// summary and the plays; calcular_semana reduces plays and sessions to one week's figures, and
// aviso_semanal turns these into a notification or into nothing. pasada_semanal is called by hand
// on the fake clock, once for each moment of interest, and finds the start of the week in the file
// the earlier pass wrote, so the order of passes and clock steps matters. The constant must equal
// the clock's start, as the expected times are counted from it.
constexpr std::uint64_t kAhora = 1'750'000'000;  // the fake clock's start

fs::path archivo() { return *nucleo::ruta_datos("informe.json"); }

TEST(DatosInforme, interruptores_encendidos_por_defecto_y_una_jugada_incompleta_estropea_el_archivo) {
    prueba::Maquina m;
    struct Caso {
        const char* que;
        const char* texto;
        bool partida, semanal;
        std::size_t jugadas;
        bool apartado;
    } casos[] = {
        {"no switches", R"({"ultimo_resumen":5,"jugadas":[{"id":"a","nombre":"","fin":1,"segundos":2}]})", true, true, 1, false},
        {"switches off", R"({"partida":false,"semanal":false})", false, false, 0, false},
        {"a play without segundos", R"({"partida":false,"jugadas":[{"id":"a","nombre":"A","fin":1}]})", true, true, 0, true},
        {"a key twice", R"({"partida":false,"partida":false})", true, true, 0, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Each case starts in an empty folder; a copy set aside by an earlier case would otherwise
        // be taken for this one's.
        fs::remove_all(archivo().parent_path());
        fs::create_directories(archivo().parent_path());
        apoyo::escribir(archivo(), c.texto);
        auto d = informe::leer_datos();
        // One bad play or a doubled key discards the whole file, not just that part: partida is
        // false in both broken cases and still reads as true.
        EXPECT_EQ(d.partida, c.partida);
        EXPECT_EQ(d.semanal, c.semanal);
        EXPECT_EQ(d.jugadas.size(), c.jugadas);
        const auto nombres = apoyo::entradas(archivo().parent_path());
        const bool apartado = std::any_of(nombres.begin(), nombres.end(),
                                          [](const std::string& n) { return n.starts_with("informe.json.dañado-"); });
        EXPECT_EQ(apartado, c.apartado);
    }
    fs::remove_all(archivo().parent_path());
    const auto d = informe::leer_datos();
    EXPECT_TRUE(d.partida && d.semanal) << "a missing file gives both switches on";
}

TEST(TextoDuracion, al_minuto_mas_cercano_y_nunca_menos_de_uno) {
    const std::pair<std::uint64_t, const char*> casos[] = {
        {0, "1 min"}, {10, "1 min"}, {89, "1 min"}, {90, "2 min"}, {3569, "59 min"}, {3570, "1 h 00 min"},
        {7199, "2 h 00 min"}, {36000 + 9 * 60, "10 h 09 min"},
    };
    // Rounding comes before the choice of form: 3570 s are 59.5 min, which round to 60 and so read
    // 1 h 00 min, while 3569 s stay at 59 min. 0 and 10 s would round to 0 and are raised to 1.
    for (const auto& [d, texto] : casos) EXPECT_EQ(informe::texto_duracion(d), texto) << d;
}

TEST(TextoTemperaturas, grafica_primero_y_nada_sin_ninguna) {
    EXPECT_EQ(informe::texto_temperaturas(80.5f, 69.4f), "gráfica 81 °C, procesador 69 °C");
    EXPECT_EQ(informe::texto_temperaturas(std::nullopt, 69.6f), "procesador 70 °C");
    EXPECT_EQ(informe::texto_temperaturas(std::nullopt, std::nullopt), std::nullopt);
}

fps::Sesion sesion(std::uint64_t fecha, std::uint64_t segundos, float fps, bool generacion = false,
                   std::optional<float> gpu = {}, std::optional<float> cpu = {}) {
    fps::Sesion s;
    s.id = "x";
    s.fecha = fecha;
    s.segundos = segundos;
    s.fps_media = fps;
    s.generacion_detectada = generacion;
    s.gpu_temp_max = gpu;
    s.cpu_temp_max = cpu;
    return s;
}

TEST(CalcularSemana, ventana_nombres_orden_y_frames) {
    const std::vector<informe::Jugada> jugadas = {
        {"fuera", "Fuera", 1000, 99999},  // ended exactly at `desde`
        {"b", "", 1001, 1800},
        {"b", "B", 1500, 1800},  // the name comes from a later play
        {"a", "A", 1600, 3600},
        {"c", "C", 1700, 100},
        {"d", "D", 1800, 50},      // a fourth game is dropped
        {"borde", "", 2000, 10},   // ended exactly at `hasta`
    };
    const std::vector<fps::Sesion> sesiones = {
        sesion(1100, 600, 60), sesion(1200, 1800, 100), sesion(1300, 900, 300, true, 85.0f),
        sesion(1400, 0, 999, false, std::nullopt, 70.0f), sesion(1000, 600, 5, false, 99.0f), sesion(2001, 600, 5),
    };
    // The window leaves out desde and takes in hasta: a play ending at 1000 is dropped and one
    // ending at 2000 is kept, so two weeks back to back count no play twice.
    auto s = informe::calcular_semana(jugadas, sesiones, 1000, 2000);
    EXPECT_EQ(s.partidas, 6u);
    // d and borde are missing from the list of three games but still count in the total.
    EXPECT_EQ(s.segundos, 1800u + 1800 + 3600 + 100 + 50 + 10);
    ASSERT_EQ(s.juegos.size(), 3u);
    EXPECT_EQ(s.juegos[0].nombre, "A");  // 3600 each: ties by name
    EXPECT_EQ(s.juegos[1].nombre, "B");
    EXPECT_EQ(s.juegos[1].id, "b");
    EXPECT_EQ(s.juegos[2].nombre, "C");
    // The mean is weighted by time: (600 × 60 + 1800 × 100) / 2400 = 90, where a plain mean would
    // give 80.
    EXPECT_EQ(s.fps_media, 90.0f) << "frame generation and empty sessions left out of the rate";
    EXPECT_EQ(s.gpu_temp_max, 85.0f) << "a frame-generation session still counts for temperatures";
    // This comes from the session of 0 s, which adds nothing to the rate but does have a
    // temperature.
    EXPECT_EQ(s.cpu_temp_max, 70.0f);
    EXPECT_EQ(Json(s).dump(),
              R"({"segundos":7360,"partidas":6,"fps_media":90.0,"gpu_temp_max":85.0,"cpu_temp_max":70.0,"juegos":[["a","A",3600],["b","B",3600],["c","C",100]]})");

    auto vacia = informe::calcular_semana({}, {}, 0, 10);
    EXPECT_EQ(Json(vacia).dump(),
              R"({"segundos":0,"partidas":0,"fps_media":null,"gpu_temp_max":null,"cpu_temp_max":null,"juegos":[]})");
}

TEST(AvisoSemanal, partes_presentes_y_lo_mas_jugado_con_nombre) {
    informe::Semana s;
    EXPECT_FALSE(informe::aviso_semanal(s)) << "no play time, no notification";
    s.segundos = 7200;
    s.partidas = 3;
    // sin has no name, so the text skips it, but its 1200 s are part of the 7200.
    s.juegos = {{"a", "A", 5400}, {"sin", "", 1200}, {"b", "B", 600}};
    auto a = informe::aviso_semanal(s);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->titulo, "Tu semana de juego");
    EXPECT_EQ(a->cuerpo, "Esta semana: 2 h 00 min en 3 partidas\nLo más jugado: A (1 h 30 min), B (10 min)");
    s.fps_media = 90;
    s.gpu_temp_max = 80;
    // The only game is nameless, so the whole second line goes, not just the entry.
    s.juegos = {{"sin", "", 7200}};
    a = informe::aviso_semanal(s);
    EXPECT_EQ(a->cuerpo, "Esta semana: 2 h 00 min en 3 partidas · 90 FPS medios · Temperatura máxima: gráfica 80 °C");
}

struct Abiertos final : fps::JuegosAbiertos {
    std::vector<std::string> ids;
    std::vector<std::string> juegos_en_marcha() override { return ids; }
};

class HiloSemanal : public ::testing::Test {
protected:
    void SetUp() override { plataforma::fijar_notificaciones(avisos); }
    void TearDown() override { plataforma::fijar_notificaciones(nullptr); }
    prueba::Maquina m;
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    Abiertos abiertos;
};

TEST_F(HiloSemanal, la_primera_pasada_solo_guarda_la_hora_y_la_semana_llega_siete_dias_despues) {
    // With no earlier summary there is no week to sum up, so this pass writes the time along with
    // the defaults, and the seven days are counted from there.
    informe::pasada_semanal(abiertos);
    auto d = informe::leer_datos();
    EXPECT_EQ(d.ultimo_resumen, kAhora);
    EXPECT_TRUE(avisos->mostradas().empty());
    EXPECT_EQ(apoyo::leer(archivo()), R"({"partida":true,"semanal":true,"ultimo_resumen":1750000000,"jugadas":[]})");

    informe::anotar_jugada(archivo(), {"steam:1", "Uno", kAhora + 100, 5400});
    m.reloj().avanzar(std::chrono::seconds(informe::kSemana - 1));
    informe::pasada_semanal(abiertos);
    EXPECT_TRUE(avisos->mostradas().empty()) << "one second early";

    m.reloj().avanzar(1s);
    // The week is now due, and a running game only puts it off: the first pass after the game
    // closes sends it without waiting another week.
    abiertos.ids = {"steam:1"};
    informe::pasada_semanal(abiertos);
    EXPECT_TRUE(avisos->mostradas().empty()) << "held back while a game runs";
    abiertos.ids.clear();
    informe::pasada_semanal(abiertos);
    ASSERT_EQ(avisos->mostradas().size(), 1u);
    EXPECT_EQ(avisos->mostradas()[0].titulo, "Tu semana de juego");
    EXPECT_EQ(avisos->mostradas()[0].cuerpo, "Esta semana: 1 h 30 min en 1 partidas\nLo más jugado: Uno (1 h 30 min)");
    // The new week starts at the time of sending, so another pass at once finds 0 s gone by.
    EXPECT_EQ(informe::leer_datos().ultimo_resumen, kAhora + informe::kSemana);
    informe::pasada_semanal(abiertos);
    EXPECT_EQ(avisos->mostradas().size(), 1u) << "the next week starts now";
}

TEST_F(HiloSemanal, apagado_no_empieza_ninguna_semana_ni_escribe) {
    // The file is compared to the byte: no ultimo_resumen is added, so no week starts counting
    // while the switch is off.
    apoyo::escribir(archivo(), R"({"semanal":false})");
    informe::pasada_semanal(abiertos);
    EXPECT_EQ(apoyo::leer(archivo()), R"({"semanal":false})");
}

}  // namespace prueba_semana
