// The feature's switch: turning it off stops a running capture and drops what it counted.
#include "fps/comandos.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "apoyo/temporal.hpp"
#include "fps/sesion.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_comandos_fps {

// Overrides nothing, so the base class's own behaviour is all it has. The tests need only a
// non-null object for iniciar to hand over.
class MedicionVacia final : public fps::Medicion {};

// A host that agrees to every measurement and counts just one thing, the calls to terminar, so a
// test can tell whether switching off took the path that hands over a finished capture.
class AnfitrionFijo final : public fps::Anfitrion {
public:
    bool puede_medir() override { return true; }
    std::shared_ptr<fps::Medicion> iniciar() override { return std::make_shared<MedicionVacia>(); }
    void midiendo() override {}
    void juegos_terminados(std::vector<std::string>, std::shared_ptr<fps::Medicion>) override {}
    void terminar(std::shared_ptr<fps::Medicion>, std::vector<std::string>) override { ++terminadas; }
    int terminadas = 0;
};

class NingunJuego final : public fps::JuegosAbiertos {
public:
    std::vector<std::string> juegos_en_marcha() override { return {}; }
};

TEST(ActivarFps, apagar_con_una_captura_en_marcha_la_para_sin_hacer_sesiones) {
    prueba::Maquina maquina;
    auto contexto = nucleo::Contexto::crear();
    nucleo::Ambito ambito(contexto);
    std::mutex m;
    std::vector<Json> eventos;
    // sub is declared after m and eventos, so it is destroyed before them; its handler refers to
    // both.
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        if (n != "fps") return;
        std::lock_guard g(m);
        eventos.push_back(c);
    });
    auto anfitrion = std::make_shared<AnfitrionFijo>();
    fps::Funciones f{{}, {}, std::make_shared<fps::Capturas>(anfitrion), std::make_shared<NingunJuego>()};
    // Both settings start on. The later check finds {false, true}, so switching off must leave the
    // second one as the user had it.
    ASSERT_TRUE(fps::guardar_ajustes({true, true}));
    f.capturas->medir({"steam:570"});
    ASSERT_TRUE(f.capturas->en_marcha());

    auto e = fps::activar(f, false);
    ASSERT_TRUE(e) << e.error().mensaje;
    EXPECT_FALSE(e->activado);
    EXPECT_FALSE(e->midiendo);
    EXPECT_TRUE(e->falta_reiniciar_sesion);  // asked for once, not in force here
    EXPECT_EQ(fps::leer_ajustes(), (fps::Ajustes{false, true}));
    EXPECT_FALSE(f.capturas->en_marcha());
    EXPECT_TRUE(f.capturas->medidos().empty());
    EXPECT_EQ(anfitrion->terminadas, 0);  // no report, so no session
    EXPECT_TRUE(fps::leer_sesiones().empty());
    {
        // The lock ends with this block because the second activar may publish again, and the
        // handler takes the same mutex.
        std::lock_guard g(m);
        ASSERT_EQ(eventos.size(), 1u);
        EXPECT_EQ(eventos[0], (Json{{"midiendo", false}}));
    }
    // Off again with nothing running: no event.
    ASSERT_TRUE(fps::activar(f, false));
    std::lock_guard g(m);
    EXPECT_EQ(eventos.size(), 1u);
}

}  // namespace prueba_comandos_fps
