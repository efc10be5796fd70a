// The compatibility-tool commands: reading answers nothing, storing and cancelling succeed, the
// rest fail with the page's sentence; missing arguments give the bridge's own error.
#include <gtest/gtest.h>

#include <string>

#include "apoyo/despacho.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "tiendas/proton.hpp"

namespace {

// GoogleTest builds a new fixture for each test, so the commands are registered again on that
// test's own dispatcher, d, before any call.
class Proton : public ::testing::Test, public apoyo::Despacho {
protected:
    void SetUp() override { tiendas::proton::registrar_comandos(d); }
};

TEST_F(Proton, respuestas_de_cada_orden) {
    struct Caso {
        const char* comando;
        Json argumentos;
        bool exito;
        const char* esperado;  // the JSON answer, or the error sentence
    };
    // A null name or tag is a valid argument: proton_elegir succeeds with it, and
    // protonvyr_descargar gets past the argument check to the platform sentence.
    const Caso casos[] = {
        {"proton_juego", {{"id", "no:esta"}}, true, "null"},
        {"proton_elegir", {{"id", "steam:1"}, {"nombre", nullptr}}, true, "null"},
        {"proton_elegir", {{"id", "steam:1"}, {"nombre", "GE-Proton9"}}, true, "null"},
        {"protonvyr_cancelar", Json::object(), true, "null"},
        {"protonvyr_estado", Json::object(), false, "Protonvyr solo está en Linux"},
        {"protonvyr_releases", Json::object(), false, "Protonvyr solo está en Linux"},
        {"protonvyr_tamanos", Json::object(), false, "Protonvyr solo está en Linux"},
        {"protonvyr_descargar", {{"tag", nullptr}}, false, "Protonvyr solo está en Linux"},
        {"protonvyr_borrar", {{"ruta", "x"}}, false, "Protonvyr solo está en Linux"},
        {"protonvyr_borrar_prefijo", {{"ruta", "x"}}, false, "Protonvyr solo está en Linux"},
        {"protonvyr_abrir", {{"ruta", "x"}}, false, "Protonvyr solo está en Linux"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comando);
        auto r = llamar(c.comando, c.argumentos);
        EXPECT_EQ(r.exito, c.exito);
        // The same column holds either outcome, so exito decides whether it is compared with the
        // answer or with the error text.
        EXPECT_EQ(c.exito ? r.json : r.error, c.esperado);
    }
}

// Arguments are checked before the command runs: an absent tag or the number 5 gives "invalid
// args", where a null tag gives the platform sentence.
TEST_F(Proton, argumento_ausente_o_de_otro_tipo_es_error_del_puente) {
    for (const Json& args : {Json::object(), Json{{"tag", 5}}}) {
        auto r = llamar("protonvyr_descargar", args);
        EXPECT_FALSE(r.exito);
        EXPECT_NE(r.error.find("invalid args"), std::string::npos) << r.error;
    }
    // Leaving nombre out is an error, although an explicit null is accepted.
    auto r = llamar("proton_elegir", {{"id", "steam:1"}});
    EXPECT_NE(r.error.find("invalid args"), std::string::npos) << r.error;
}

}  // namespace
