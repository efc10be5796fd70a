// The start-up's network measurement on the fake clock: its waits, the 30-day rule, the switches
// and the metered connection.
#include "contribuir/red.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "contribuir/capacidades.hpp"
#include "contribuir/metricas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace {

using namespace std::chrono_literals;
using contribuir::MotivoRed;

// The counters are atomic because the measuring thread raises them while the test reads them.
// `fecha` is not, so it has to be set before the thread starts.
class MedicionFalsa final : public contribuir::MedicionRed {
public:
    std::optional<std::uint64_t> fecha;
    std::atomic<int> actualizado{0}, medido{0};
    void actualizar_hw() override { ++actualizado; }
    std::optional<std::uint64_t> fecha_red() override { return fecha; }
    void medir() override { ++medido; }
};

// Atomic because the tests flip these while the thread is running and looking at them.
class ActividadFalsa final : public contribuir::Actividad {
public:
    std::atomic<bool> juego{false}, prueba{false};
    bool juego_abierto() override { return juego; }
    bool prueba_en_curso() override { return prueba; }
};

class MedirRed : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<supabase::Estado> envio = std::make_shared<supabase::Estado>();
    std::shared_ptr<MedicionFalsa> medicion = std::make_shared<MedicionFalsa>();
    std::shared_ptr<ActividadFalsa> actividad = std::make_shared<ActividadFalsa>();
    contribuir::Vecinos v;

    void SetUp() override {
        v.envio = envio;
        v.red = medicion;
        v.actividad = actividad;
        // Contributing is turned on here, so a test that does not touch the switch gets as far as
        // the measurement.
        ASSERT_TRUE(supabase::poner_contribuir(*envio, true));
    }
    std::uint64_t ahora() { return static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()); }

    // Runs the thread past its first wait; the result once it ends.
    MotivoRed correr(bool medida = false) {
        std::stop_source parada;
        auto hilo = std::async(std::launch::async, [&] { return contribuir::hilo_medir_red(parada.get_token(), v, [&] { return medida; }); });
        // The clock may advance only once the thread is asleep on it. Advanced earlier, the 300
        // seconds would pass before the wait began, and the thread would then sleep for time that
        // never comes.
        EXPECT_TRUE(maquina.reloj().aguardar_esperas_de(300s));
        maquina.reloj().avanzar(300s);
        return hilo.get();
    }
};

}  // namespace

// Thirty days are 2,592,000 seconds: that age is still recent and one second more is measured
// again. A date in the future counts as recent, and no date at all is measured.
TEST_F(MedirRed, regla_de_los_treinta_dias_y_permisos) {
    struct Caso {
        const char* nombre;
        std::optional<std::int64_t> edad;  // of the last measurement, once the thread looks
        bool envio, red, medida;
        MotivoRed esperado;
    };
    const Caso casos[] = {
        {"sin perfil", std::nullopt, true, true, false, MotivoRed::medida},
        {"treinta días justos", 2'592'000, true, true, false, MotivoRed::reciente},
        {"un segundo más", 2'592'001, true, true, false, MotivoRed::medida},
        {"fecha futura", -50, true, true, false, MotivoRed::reciente},
        {"envío apagado", 2'592'001, false, true, false, MotivoRed::sin_envio},
        {"red no compartida", 2'592'001, true, false, false, MotivoRed::sin_permiso},
        {"conexión medida", 2'592'001, true, true, true, MotivoRed::conexion_medida},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The fake is shared by all the cases, so its count starts again in each.
        medicion->medido = 0;
        ASSERT_TRUE(supabase::poner_contribuir(*envio, c.envio));
        contribuir::Metricas m;
        m.red = c.red;
        ASSERT_TRUE(contribuir::guardar_metricas(m));
        // The thread decides after its first 300 seconds, so the ages are counted from that moment
        // and not from now.
        const auto cuando = ahora() + 300;
        // Signed arithmetic, so an age of -50 gives a date 50 seconds after the thread looks.
        medicion->fecha = c.edad ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(cuando) - *c.edad))
                                 : std::nullopt;
        EXPECT_EQ(correr(c.medida), c.esperado);
        EXPECT_EQ(medicion->medido, c.esperado == MotivoRed::medida ? 1 : 0);
    }
}

TEST_F(MedirRed, espera_de_minuto_en_minuto_mientras_se_juega) {
    actividad->juego = true;
    std::stop_source parada;
    // With no function to ask about the connection, it is taken as not metered: the thread ends up
    // measuring.
    auto hilo = std::async(std::launch::async, [&] { return contribuir::hilo_medir_red(parada.get_token(), v, {}); });
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(300s));
    maquina.reloj().avanzar(300s);
    // Each turn waits for the thread to be asleep again before advancing, so it looks at the
    // activity once per minute. While a game is open not even the hardware is updated.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
        EXPECT_EQ(medicion->actualizado, 0);
        maquina.reloj().avanzar(60s);
    }
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
    // Changed while the thread sleeps, so it never sees the instant between the two lines when
    // neither is running.
    actividad->juego = false;
    actividad->prueba = true;  // a stress test keeps it waiting too
    maquina.reloj().avanzar(60s);
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
    actividad->prueba = false;
    maquina.reloj().avanzar(60s);
    EXPECT_EQ(hilo.get(), MotivoRed::medida);
    EXPECT_EQ(medicion->actualizado, 1);
}

// The clock is never advanced here: the stop request itself has to end the 300-second wait, or
// `get` would not return.
TEST_F(MedirRed, se_para_con_la_aplicacion) {
    std::stop_source parada;
    auto hilo = std::async(std::launch::async, [&] { return contribuir::hilo_medir_red(parada.get_token(), v, {}); });
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(300s));
    parada.request_stop();
    EXPECT_EQ(hilo.get(), MotivoRed::parada);
    EXPECT_EQ(medicion->medido, 0);
}
