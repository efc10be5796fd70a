// The temperature warning: the step of one part as a table of readings, and the watcher's
// thread against a fake snapshot and running-game list on the fake clock.
#include "hud/aviso_temp.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "hud/capacidades.hpp"
#include "hud/comandos.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(AvisoTemp, tres_lecturas_calientes_lo_alzan_y_tres_claramente_frias_lo_bajan) {
    struct Lectura {
        std::optional<float> temp;
        std::optional<float> parte;  // the part of the warning after it
    };
    struct Caso {
        const char* nombre;
        std::vector<Lectura> lecturas;
    } casos[] = {
        {"84 86 87 88 raise at 88; 83 keeps it; 81 80 79 drop it at the third",
         {{84, {}}, {86, {}}, {87, {}}, {88, 88}, {83, 83}, {81, 81}, {80, 80}, {79, {}}, {90, {}}}},
        {"two hot, one cool, two hot: none", {{86, {}}, {87, {}}, {80, {}}, {86, {}}, {87, {}}, {88, 88}}},
        {"the threshold itself is hot", {{85, {}}, {85, {}}, {85, 85}}},
        {"a missing reading shows no part and keeps the cool count",
         {{90, {}}, {90, {}}, {90, 90}, {80, 80}, {80, 80}, {std::nullopt, {}}, {80, {}}}},
        {"a missing reading breaks the hot run", {{90, {}}, {90, {}}, {std::nullopt, {}}, {90, {}}, {90, {}}, {90, 90}}},
        {"a hot reading restarts the cool count", {{90, {}}, {90, {}}, {90, 90}, {70, 70}, {70, 70}, {86, 86}, {70, 70},
                                                     {70, 70}, {70, {}}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        hud::SensorAviso s;
        for (std::size_t i = 0; i < c.lecturas.size(); ++i)
            EXPECT_EQ(hud::paso_sensor(s, c.lecturas[i].temp, 85), c.lecturas[i].parte) << "reading " << i;
    }
}

class SensoresFijos final : public hud::Instantanea {
public:
    gpu_extra::LecturaHud instantanea() override {
        std::lock_guard g(m);
        ++tomadas;
        gpu_extra::LecturaHud l;
        l.gpu_temp = gpu;
        l.cpu_temp = cpu;
        return l;
    }
    void poner(std::optional<float> g_, std::optional<float> c_) {
        std::lock_guard g(m);
        gpu = g_;
        cpu = c_;
    }
    int contadas() {
        std::lock_guard g(m);
        return tomadas;
    }
    std::mutex m;
    std::optional<float> gpu, cpu;
    int tomadas = 0;
};

class JuegosFijos final : public hud::JuegosAbiertos {
public:
    std::vector<std::string> juegos_abiertos() override {
        std::lock_guard g(m);
        return ids;
    }
    void poner(std::vector<std::string> v) {
        std::lock_guard g(m);
        ids = std::move(v);
    }
    std::mutex m;
    std::vector<std::string> ids;
};

class Vigilante : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    std::shared_ptr<hud::Estado> estado = std::make_shared<hud::Estado>();
    std::shared_ptr<SensoresFijos> lecturas = std::make_shared<SensoresFijos>();
    std::shared_ptr<JuegosFijos> juegos = std::make_shared<JuegosFijos>();
    std::jthread hilo;

    void SetUp() override { fs::create_directories(*nucleo::carpeta_datos()); }
    void TearDown() override {
        hilo.request_stop();
        if (hilo.joinable()) hilo.join();
    }
    void arrancar() {
        hilo = std::jthread(apoyo::en_este_contexto([e = estado, l = lecturas, j = juegos](std::stop_token parada) {
            hud::vigilar_temperatura(parada, e, l, j);
        }));
    }
    // What the session watcher's wake does when the running games change (the start-up test
    // goes through the watcher itself).
    void despertar() { estado->despertador_aviso.despertar(); }
    std::optional<hud::AlertaTemp> alerta() { return hud::bloquear_estado(*estado)->alerta_temp; }
    // One pass more: the clock moves by the pause the thread waits on, and its next wait starts.
    void pasada(std::chrono::milliseconds pausa) {
        ASSERT_TRUE(m.reloj().aguardar_esperas_de(pausa));
        m.reloj().avanzar(pausa);
        ASSERT_TRUE(m.reloj().aguardar_esperas(1));
    }
};

TEST_F(Vigilante, mientras_se_juega_alza_el_aviso_y_al_acabar_lo_quita) {
    juegos->poner({"steam:1"});
    lecturas->poner(90, 70);
    arrancar();
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(hud::kPausaJugando)) << "a game runs: 2 s between readings";
    EXPECT_EQ(alerta(), std::nullopt);
    pasada(hud::kPausaJugando);
    pasada(hud::kPausaJugando);
    EXPECT_EQ(alerta(), (hud::AlertaTemp{90.0f, std::nullopt})) << "the third hot reading of the graphics card";

    lecturas->poner(91, 96);
    pasada(hud::kPausaJugando);
    EXPECT_EQ(alerta(), (hud::AlertaTemp{91.0f, std::nullopt})) << "the processor has one hot reading so far";

    juegos->poner({});
    pasada(hud::kPausaJugando);
    EXPECT_EQ(alerta(), std::nullopt) << "the game ended: no warning";
    const int tomadas = lecturas->contadas();
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(hud::kPausaSinJuego)) << "no game: asleep until one starts";
    EXPECT_EQ(lecturas->contadas(), tomadas) << "no reading without a game";

    // A game starting is heard at once, as the session watcher tells the overlays, without the
    // clock moving.
    juegos->poner({"steam:1"});
    despertar();
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(hud::kPausaJugando));
    EXPECT_EQ(alerta(), std::nullopt) << "the counts started again";
    EXPECT_EQ(lecturas->contadas(), tomadas + 1) << "read as soon as the game started";
}

TEST_F(Vigilante, sin_juego_no_despierta_hasta_que_uno_empieza_o_cambia_el_aviso) {
    arrancar();
    // On the old 10-second pause this wait was never of five minutes.
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(hud::kPausaSinJuego)) << "one long sleep, not a poll";
    const int tomadas = lecturas->contadas();
    m.reloj().avanzar(hud::kPausaSinJuego - 1s);
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(hud::kPausaSinJuego)) << "still the same sleep";
    EXPECT_EQ(lecturas->contadas(), tomadas);

    // A change of the warning wakes it; with no game it reads no sensor and sleeps again.
    ASSERT_TRUE(hud::guardar_aviso(*estado, hud::AvisoTemp{true, 70, 70}));
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(hud::kPausaSinJuego)) << "woken and asleep again";
    EXPECT_EQ(lecturas->contadas(), tomadas);

    // A game that starts while the warning is off is watched for changes of the settings only.
    ASSERT_TRUE(hud::guardar_aviso(*estado, hud::AvisoTemp{false, 70, 70}));
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(hud::kPausaSinJuego));
    juegos->poner({"steam:1"});
    despertar();
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(std::chrono::milliseconds(hud::kReleerAjustes)));
    EXPECT_EQ(lecturas->contadas(), tomadas);
}

TEST_F(Vigilante, apagar_el_aviso_se_nota_en_la_siguiente_pasada_y_los_umbrales_se_releen) {
    juegos->poner({"steam:1"});
    lecturas->poner(70, 90);
    arrancar();
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(hud::kPausaJugando));
    ASSERT_TRUE(hud::guardar_aviso(*estado, hud::AvisoTemp{true, 85, 88})) << "the processor's threshold under 90";
    pasada(hud::kPausaJugando);
    pasada(hud::kPausaJugando);
    pasada(hud::kPausaJugando);
    EXPECT_EQ(alerta(), (hud::AlertaTemp{std::nullopt, 90.0f}));

    ASSERT_TRUE(hud::guardar_aviso(*estado, hud::AvisoTemp{false, 85, 88}));
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(std::chrono::milliseconds(hud::kReleerAjustes)))
        << "switched off: read at once, the game still running";
    EXPECT_EQ(alerta(), std::nullopt) << "counts cleared";

    // A change made behind the watcher's back (another program, a copy of the settings) is read
    // within a minute while a game runs.
    ASSERT_TRUE(hud::cambiar_config([](hud::Ajustes& a) { a.aviso_temp = hud::AvisoTemp{true, 85, 88}; }));
    m.reloj().avanzar(hud::kReleerAjustes);
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(hud::kPausaJugando)) << "watching again after 60 s";
}

}  // namespace
