// A lab run through the real start-up: the command on the application's dispatcher, its progress
// on the application's events, its result in benchlab.json and the history, the cancel command
// and the refusal while another benchmark holds the machine.
#include <gtest/gtest.h>

#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/arranque.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/conexiones.hpp"

namespace {

namespace fs = std::filesystem;

const Json kTodoApagado = {{"cpu", false}, {"ram", false}, {"gpu", false}, {"repeticiones", 0}, {"etiqueta", "ci"}};

class LabPasarArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<apoyo::AplicacionPrueba> a;
    std::mutex m;
    std::vector<Json> progreso;
    std::optional<nucleo::Suscripcion> oyente;

    void SetUp() override {
        fs::create_directories(datos);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        oyente.emplace([this](const std::string& nombre, const Json& carga) {
            if (nombre != "bench_progreso") return;
            std::lock_guard g(m);
            progreso.push_back(carga);
        });
    }
    void TearDown() override {
        oyente.reset();
        a.reset();
    }
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->despachar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
};

TEST_F(LabPasarArranque, una_prueba_sin_fases_se_guarda_y_se_lista) {
    const Json lab = ok("benchlab_pasar", {{"opciones", kTodoApagado}});
    {
        std::lock_guard g(m);
        EXPECT_EQ(progreso, (std::vector<Json>{{{"fase", "preparar"}, {"avance", 0.0}}, {{"fase", "fin"}, {"avance", 1.0}}}));
    }
    EXPECT_EQ(lab["os"], "linux");
    EXPECT_EQ(lab["etiqueta"], "ci");
    EXPECT_EQ(lab["kestrun"], ok("version_app"));
    EXPECT_TRUE(lab["valida"].is_boolean());
    bool integridad = false, ventiladores = false;
    for (const auto& par : lab["ajustes"]) {
        integridad = integridad || par == Json::array({"Integridad de memoria", "off"});
        ventiladores = ventiladores || par == Json::array({"Ventiladores de la placa", "auto"});
    }
    EXPECT_TRUE(integridad) << lab["ajustes"];
    EXPECT_TRUE(ventiladores) << lab["ajustes"];

    auto guardado = nucleo::json::analizar(apoyo::leer(datos / "benchlab.json"));
    ASSERT_TRUE(guardado && guardado->is_array() && guardado->size() == 1u);
    EXPECT_EQ((*guardado)[0]["fecha"], lab["fecha"]);
    EXPECT_EQ((*guardado)[0]["ajustes"], lab["ajustes"]);
    EXPECT_EQ(ok("vista_al_volver"), nullptr) << "the main window stayed open";
    const Json historial = ok("benchlab_historial");
    ASSERT_FALSE(historial.empty());
    EXPECT_EQ(historial[0]["fecha"], lab["fecha"]);
    EXPECT_FALSE((*a)->bench().prueba_en_curso.load());
}

TEST_F(LabPasarArranque, cancelar_y_la_siguiente_empieza) {
    EXPECT_EQ(ok("bench_cancelar"), nullptr);
    EXPECT_TRUE((*a)->bench().parar.load());
    ok("benchlab_pasar", {{"opciones", kTodoApagado}});
    EXPECT_FALSE((*a)->bench().parar.load()) << "a run clears the stop request it found";
    EXPECT_TRUE(fs::exists(datos / "benchlab.json"));
}

TEST_F(LabPasarArranque, rechazada_mientras_corre_otra_prueba) {
    (*a)->bench().prueba_en_curso.store(true);  // as a stress run holds it
    EXPECT_EQ(a->error("benchlab_pasar", {{"opciones", kTodoApagado}}), idioma::traducir("Ya se está pasando una prueba"))
        << "in the interface language";
    EXPECT_FALSE(fs::exists(datos / "benchlab.json"));
    EXPECT_TRUE((*a)->bench().prueba_en_curso.load()) << "the other test's flag is left alone";
    (*a)->bench().prueba_en_curso.store(false);

    Json sin_gpu = kTodoApagado;
    sin_gpu.erase("gpu");
    EXPECT_NE(a->error("benchlab_pasar", {{"opciones", sin_gpu}}).find("opciones"), std::string::npos);
}

TEST_F(LabPasarArranque, capacidades_del_laboratorio) {
    auto proveedor = [&](const std::string& capacidad) { return apoyo::proveedor(**a, "bench", capacidad); };
    EXPECT_EQ(proveedor("inventario"), "hw");
    EXPECT_EQ(proveedor("juego_abierto_lab"), "biblioteca");
    EXPECT_EQ(proveedor("potato_lab"), "sin construir");
    EXPECT_EQ(proveedor("permiso_envio"), "app");
    EXPECT_EQ(proveedor("envio_contribuciones"), "sin construir");
}

}  // namespace
