// The lab history commands through the real start-up, on a data folder holding one result made
// on Windows (before `os` existed) and one made here, and the settings import beside them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "bench/lab/resultados.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// Two saved results, newest first, and the tests count on that order: index 0 is date 200 and
// index 1 is date 100. The older one has an empty `os`, no label and no curve, so its system can
// come only from the "Windows" line of its `ajustes`. The newer one carries nulls in its points
// and in its curve.
constexpr const char* kGuardado = R"([
  {"fecha": 200, "version": 3, "version_gpu": 2, "os": "linux", "etiqueta": "", "valida": true,
   "puntos": {"total": 900, "cpu": 800, "ram": null, "gpu": null, "dx12": null},
   "ajustes": [["Windows", "Debian GNU/Linux 13"]], "curva": [[16, 1.5], [32, null]]},
  {"fecha": 100, "version": 3, "version_gpu": 2, "os": "", "valida": true,
   "puntos": {"total": 1000},
   "ajustes": [["Windows", "Windows 11 Pro 26100"], ["Modo de juego", "Sí"]]}
])";

// Members are built in declaration order, so the data folder is asked for once the test machine
// exists. The application is optional so that SetUp can build it after the results file is on
// disk, and it is destroyed before the machine.
class LabArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override {
        fs::create_directories(datos);
        apoyo::escribir(datos / "benchlab.json", kGuardado);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    }
    // A failed command is reported and gives a null Json, whose size is 0, so the size assertions
    // in the tests stop before anything is indexed.
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->despachar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
};

TEST_F(LabArranque, historial_borrar_y_etiqueta) {
    Json lista = ok("benchlab_historial");
    ASSERT_EQ(lista.size(), 2u) << lista;
    EXPECT_EQ(lista[0]["os"], "linux");
    EXPECT_EQ(lista[1]["os"], "windows") << "filled from its report";
    EXPECT_EQ(lista[0]["mejor"], true) << "each system is its own group";
    EXPECT_EQ(lista[1]["mejor"], true);
    EXPECT_EQ(lista[0]["curva"], Json::parse("[[16,1.5],[32,0.0]]")) << "a latency that was not finite reads as 0";
    EXPECT_EQ(lista[0].size(), 29u);

    // The date is the key of a result. The answer is the whole list again, so the labelled result
    // is still at index 1, and the spaces around the label are gone.
    lista = ok("benchlab_etiqueta", {{"fecha", 100}, {"etiqueta", "  Torre  "}});
    EXPECT_EQ(lista[1]["etiqueta"], "Torre");
    EXPECT_EQ(ok("benchlab_historial")[1]["etiqueta"], "Torre");

    // Besides leaving the list, the date is noted in benchlab_borradas.json. The import test
    // depends on that note to keep the result out.
    lista = ok("benchlab_borrar", {{"fecha", 200}});
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]["fecha"], 100);
    EXPECT_EQ(apoyo::leer(datos / "benchlab_borradas.json"), "[200]");

    // Arguments are checked before anything is read or written.
    for (const Json& malo : {Json::object(), Json{{"fecha", -1}}, Json{{"fecha", "100"}}}) {
        auto r = a->despachar("benchlab_borrar", malo);
        EXPECT_FALSE(r.exito) << malo;
    }
    EXPECT_FALSE(a->despachar("benchlab_etiqueta", {{"fecha", 100}}).exito);
    // The file still reads [200], so none of the refused calls above added a date.
    EXPECT_EQ(apoyo::leer(datos / "benchlab_borradas.json"), "[200]");
}

TEST_F(LabArranque, importar_copia_deja_fuera_las_borradas_y_espera_al_cerrojo) {
    // Leaves one local result, date 100, which is the count expected while the lock is held.
    ok("benchlab_borrar", {{"fecha", 200}});
    const fs::path archivo = maquina.ruta("C:\\Users\\jugador\\copia.json");
    // The other PC's copy still holds the result deleted here, and one this PC lacks.
    apoyo::escribir(archivo, R"({"tipo": "copia_kestrun", "historial": {"benchlab.json": [
        {"fecha": 300, "version": 3, "version_gpu": 2, "os": "windows", "valida": true, "puntos": {"total": 5}},
        {"fecha": 200, "version": 3, "version_gpu": 2, "os": "linux", "valida": true, "puntos": {"total": 900}}]}})");
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(archivo.string()));

    // While the file's lock is held the import cannot touch benchlab.json.
    std::future<puente::Respuesta> importar;
    {
        auto cerrojo = bench::lab::bloqueo_resultados();
        // The future is declared outside the block because one made by std::async waits for its
        // task when destroyed. Destroyed inside, it would wait for an import that is itself
        // waiting for the lock.
        importar = std::async(std::launch::async, [&] {
            nucleo::Ambito ambito(a->estado_nucleo);
            return a->llamar("configuracion_importar");
        });
        // A timeout alone could also mean a slow import, so the file is read as well while the
        // lock is still held.
        EXPECT_EQ(importar.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        const Json lista = *nucleo::json::analizar(apoyo::leer(datos / "benchlab.json"));
        EXPECT_EQ(lista.size(), 1u) << "untouched while held";
    }
    // Collected after the block has released the lock; asking for it earlier would never return.
    auto r = importar.get();
    ASSERT_TRUE(r.exito) << r.error;
    const Json lista = ok("benchlab_historial");
    // Of the dates 100 (here), 300 and 200 (in the copy), 200 is dropped because it was deleted
    // here, which leaves 300 and 100, newest first.
    ASSERT_EQ(lista.size(), 2u) << "the deleted result stays deleted: " << lista;
    EXPECT_EQ(lista[0]["fecha"], 300);
    EXPECT_EQ(lista[0]["enviada"], true) << "what comes from another PC is never sent from here";
    EXPECT_EQ(lista[1]["fecha"], 100);
}

}  // namespace
