// The power-connector watch's commands through the real start-up.
#include <gtest/gtest.h>

#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// The subscription is declared last, so it is destroyed before the mutex and the list its callback
// uses.
class ConectorApp : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    // Initialised after the fake machine, since members are built in declaration order, so the
    // path is resolved with the machine in place.
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<apoyo::AplicacionPrueba> a;
    std::mutex m;
    std::vector<std::string> ajustes;
    std::optional<nucleo::Suscripcion> sub;

    // Kept out of SetUp so a test can put conector.json in place before the application starts.
    void arrancar() {
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        // Keeps only the settings event, as serialised text, so a test can compare the exact
        // content and the number of announcements.
        sub.emplace([this](const std::string& n, const Json& c) {
            if (n != "conector_ajustes") return;
            std::lock_guard g(m);
            ajustes.push_back(nucleo::json::escribir(c));
        });
    }
    // Unsubscribes before the application ends, so nothing is recorded while it shuts down.
    void TearDown() override {
        sub.reset();
        a.reset();
    }
    std::string respuesta(const std::string& comando, Json args = Json::object()) {
        auto r = a->despachar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << r.error;
        return r.json;
    }
};

TEST_F(ConectorApp, estado_y_ajustes_sin_archivo) {
    arrancar();
    EXPECT_EQ(respuesta("conector_estado"), R"("sin_grafica")");
    EXPECT_EQ(respuesta("conector_ajustes"), R"({"activo":true,"cargada":true,"sonido":true,"ultimo":null})");
}

TEST_F(ConectorApp, cambiar_guarda_anuncia_y_conserva_el_ultimo_aviso) {
    fs::create_directories(datos);
    apoyo::escribir(datos / "conector.json",
                    R"({"activo":true,"cargada":true,"sonido":true,"ultimo":{"fecha":1700000000,"nivel":"aviso","corto":"11.52 V"}})");
    arrancar();
    // The call sends only the three switches, so "ultimo" has to be carried over from the stored
    // file.
    const std::string esperado =
        R"({"activo":false,"cargada":true,"sonido":false,"ultimo":{"fecha":1700000000,"nivel":"aviso","corto":"11.52 V"}})";
    EXPECT_EQ(respuesta("conector_cambiar", Json{{"activo", false}, {"cargada", true}, {"sonido", false}}), esperado);
    {
        std::lock_guard g(m);
        // Comparing the whole list also fails on a second announcement of the same change.
        EXPECT_EQ(ajustes, std::vector<std::string>{esperado});
    }
    // Parsing and writing again removes any difference in spacing between the file and the
    // expected text.
    EXPECT_EQ(nucleo::json::escribir(*nucleo::json::analizar(apoyo::leer(datos / "conector.json"))), esperado);
    EXPECT_EQ(respuesta("conector_ajustes"), esperado);
}

TEST_F(ConectorApp, cambiar_sin_un_interruptor_no_guarda_nada) {
    arrancar();
    // The first case lacks "sonido" and the second gives it as text; both must be refused with an
    // error naming it.
    for (Json args : {Json{{"activo", false}, {"cargada", true}}, Json{{"activo", false}, {"cargada", true}, {"sonido", "no"}}}) {
        auto r = a->despachar("conector_cambiar", args);
        EXPECT_FALSE(r.exito);
        EXPECT_NE(r.error.find("sonido"), std::string::npos) << r.error;
    }
    EXPECT_FALSE(fs::exists(datos / "conector.json"));
    // The refused calls carried "activo" as false, so reading true here shows that no part of them
    // was applied in memory either.
    EXPECT_EQ(respuesta("conector_ajustes"), R"({"activo":true,"cargada":true,"sonido":true,"ultimo":null})");
}

// The page's own path: the bridge carries the dispatcher's refusal back to the page, and the
// commands answer there as they do to the dispatcher.
TEST_F(ConectorApp, por_el_puente_la_pagina_recibe_respuestas_y_rechazos) {
    arrancar();
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    // The third case sends the number 1 for "activo", which must not pass as a boolean.
    for (Json args : {Json{{"activo", false}, {"cargada", true}}, Json{{"activo", false}, {"cargada", true}, {"sonido", "no"}},
                      Json{{"activo", 1}, {"cargada", true}, {"sonido", true}}}) {
        auto e = a->error("conector_cambiar", args);
        EXPECT_FALSE(e.empty()) << args;
        // Picks the switch the error must name: with a boolean "sonido" the bad one is "activo",
        // otherwise "sonido". Checking contains() first avoids indexing a missing key.
        EXPECT_NE(e.find(args.contains("sonido") && args["sonido"].is_boolean() ? "activo" : "sonido"), std::string::npos)
            << e;
    }
    EXPECT_FALSE(fs::exists(datos / "conector.json"));
    // A complete call after the three refusals still succeeds, and "ultimo" stays null because no
    // warning was stored.
    auto r = a->llamar("conector_cambiar", Json{{"activo", false}, {"cargada", false}, {"sonido", true}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, R"({"activo":false,"cargada":false,"sonido":true,"ultimo":null})");
    r = a->llamar("conector_estado");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, R"("sin_grafica")");
}

}  // namespace
