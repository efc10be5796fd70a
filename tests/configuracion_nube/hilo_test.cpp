// One pass of the settings thread: silent before the welcome, the local copy written once until it
// changes, graphics values recorded at most every 30 minutes, and no push while a choice is pending.
#include <gtest/gtest.h>

#include <thread>

#include "maquina_ajustes.hpp"

namespace prueba_ajustes_nube {
namespace {

using namespace std::chrono_literals;

// memoria lives as long as the test, and it is what lets one pass know what earlier ones did: the
// last copy written and when graphics values were recorded. Calling pasada directly keeps the
// tests free of threads.
class HiloAjustes : public MaquinaAjustes {
protected:
    GraficosContados graficos;
    configuracion::MemoriaHilo memoria;
    void pasada() { configuracion::pasada_sincronizar(servicios, graficos, memoria); }
};

TEST_F(HiloAjustes, antes_de_la_bienvenida_no_toca_nada) {
    dato("hud.json", Json{{"a", 1}});
    for (int i = 0; i < 3; ++i) pasada();
    EXPECT_FALSE(hay_dato("configuracion.json"));
    EXPECT_FALSE(hay_dato("configuracion_nube.json"));
    EXPECT_EQ(graficos.puestos + graficos.anotados, 0);
    EXPECT_TRUE(nube.peticiones().empty());
}

TEST_F(HiloAjustes, la_copia_local_una_vez_y_luego_solo_al_cambiar) {
    bienvenida_hecha();
    desvincular(nube::Ranura::principal);
    dato("hud.json", Json{{"a", 1}});
    pasada();
    ASSERT_TRUE(hay_dato("configuracion.json"));
    auto copia = leer_dato("configuracion.json");
    EXPECT_EQ(copia["archivos"]["hud.json"]["a"], 1);
    EXPECT_TRUE(copia.contains("version"));
    // Without a cloud the graphics steps still run.
    EXPECT_EQ(graficos.puestos, 1);

    // The data has not changed, so the deleted copy is not written again. A pass compares with
    // what it remembers and does not look at whether the file is there. Changing a from 1 to 2
    // brings it back.
    fs::remove(datos() / "configuracion.json");
    pasada();
    EXPECT_FALSE(hay_dato("configuracion.json"));
    dato("hud.json", Json{{"a", 2}});
    pasada();
    EXPECT_EQ(leer_dato("configuracion.json")["archivos"]["hud.json"]["a"], 2);
    EXPECT_TRUE(nube.peticiones().empty());
}

// The first pass records at once. Fourteen steps of 120 s make 1680 s, still under the 1800 s
// limit, and the fifteenth reaches it exactly. Applying the values has no such limit, hence 15
// after 1 + 14 passes.
TEST_F(HiloAjustes, valores_graficos_como_mucho_cada_media_hora) {
    bienvenida_hecha();
    desvincular(nube::Ranura::principal);
    pasada();
    EXPECT_EQ(graficos.anotados, 1);
    for (int i = 0; i < 14; ++i) {
        reloj->avanzar(120s);
        pasada();
    }
    EXPECT_EQ(graficos.anotados, 1);
    EXPECT_EQ(graficos.puestos, 15);
    reloj->avanzar(120s);
    pasada();
    EXPECT_EQ(graficos.anotados, 2);
}

// Being pending holds back only the cloud side; the graphics steps are local and still run.
TEST_F(HiloAjustes, pendiente_pone_graficos_pero_no_sube) {
    bienvenida_hecha();
    configuracion::EstadoNube e;
    e.pendiente = true;
    fijar_estado(e);
    dato("hud.json", Json{{"a", 1}});
    pasada();
    EXPECT_EQ(graficos.puestos, 1);
    EXPECT_TRUE(nube.peticiones().empty());
}

TEST_F(HiloAjustes, con_nube_sube_ajustes_y_horas) {
    bienvenida_hecha();
    fijar_estado(configuracion::EstadoNube{});
    dato("hud.json", Json{{"a", 1}});
    dato("horas.json", Json{{"j", Json{{"segundos", 5}, {"ultima_vez", 1}, {"sesiones", 1}}}});
    pasada();
    ASSERT_TRUE(de_nube("configuracion-linux.json"));
    EXPECT_EQ((*de_nube("configuracion-linux.json"))["archivos"]["hud.json"]["a"], 1);
    ASSERT_TRUE(de_nube("historial.json"));
    EXPECT_EQ((*de_nube("historial.json"))["archivos"]["horas.json"]["j"]["segundos"], 5);
}

TEST_F(HiloAjustes, el_hilo_espera_20_s_y_para_al_pedirlo) {
    bienvenida_hecha();
    desvincular(nube::Ranura::principal);
    {
        std::jthread hilo(apoyo::en_este_contexto([this](std::stop_token p) { configuracion::hilo_sincronizar(p, servicios, graficos); }));
        // The clock is moved only once the thread is known to be waiting. Seeing the 120 s wait
        // later means the first pass has finished, so its file can be checked without a race.
        ASSERT_TRUE(reloj->aguardar_esperas_de(20s));
        EXPECT_FALSE(hay_dato("configuracion.json"));
        reloj->avanzar(20s);
        ASSERT_TRUE(reloj->aguardar_esperas_de(120s));
        EXPECT_TRUE(hay_dato("configuracion.json"));
    }
    // Leaving the block asks the jthread to stop and joins it, so the counter can be read. It is
    // still 1: the stop ends the 120 s wait without another pass.
    EXPECT_EQ(graficos.puestos, 1);
}

}  // namespace
}  // namespace prueba_ajustes_nube
