// The hall of fame and the community nickname through the real start-up: the commands on the
// application's dispatcher, over a published database in the data folder, the backend's live copy
// and the fixes board as loopback fakes; and a real lab run's stored result as the community
// record the contribution pass would send.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/arranque.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "bench/lab/envio.hpp"
#include "bench/lab/resultados.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/formas_comprobar.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = nucleo::json;

// Each test gets its own machine, two loopback servers and application. The application comes up
// last, in SetUp, and a test then publishes data or replies and drives it only through dispatched
// commands.
class BenchComunidad : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    apoyo::ServidorHttp backend;
    apoyo::ServidorHttp tablon;
    // Optional so that construction can wait for SetUp; as a plain member it would start before
    // the server addresses are set.
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override {
        fs::create_directories(datos);
        maquina.variable("KESTRUN_BACKEND_URL", backend.url("/rest/v1/"));
        maquina.variable("KESTRUN_FIXVYR_URL", tablon.url("/rest/v1/"));
        a.emplace();
    }
    // The application ends here, while both servers and the machine it was pointed at still exist.
    void TearDown() override { a.reset(); }
    // Dispatches a command that must succeed, and checks the reply against the form registered for
    // that command. It uses EXPECT because ASSERT cannot leave a function that returns a value; a
    // failed command gives a null Json, so the text of a failed reply is never parsed.
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->despachar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        if (!r.exito) return Json();
        Json j = *json::analizar(r.json);
        EXPECT_TRUE(puente::formas::comprobar_respuesta(comando, j).empty()) << comando << ": " << r.json;
        return j;
    }
    // The value column has no type, so SQLite keeps '4' as text, while the hall is expected to
    // give the number 4. lab_runs stays empty, which gives the empty "lab" list.
    void publicar() {
        sqlite3* bd = nullptr;
        ASSERT_EQ(sqlite3_open((datos / "VornelleKestrun.db").c_str(), &bd), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(bd,
                               "CREATE TABLE meta(key TEXT, value);"
                               "INSERT INTO meta VALUES('bench_cpu_version','4'),('bench_gpu_version','2'),"
                               "('lab_version','3'),('generated_at','2024-05-01T00:00:00Z');"
                               "CREATE TABLE bench_runs(position INTEGER, nickname TEXT, parts TEXT);"
                               "INSERT INTO bench_runs VALUES(1,'<b>Ana</b>','{\"cpu\":\"X\"}');"
                               "CREATE TABLE lab_runs(position INTEGER, nickname TEXT);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(bd);
    }
    // The same date goes in the row and inside its data. There is no GPU version, so a hall taken
    // from this copy has a null one.
    void copia_en_directo(const std::string& generado) {
        const Json fila = {{"actualizado", generado},
                           {"datos",
                            {{"generado", generado},
                             {"version_cpu", 5},
                             {"filas", Json::array({{{"position", 1}, {"nickname", "Live"}}})}}}};
        // The row is captured by value because the handler runs after this function has returned.
        backend.ruta("GET", "/rest/v1/publico", [fila](const apoyo::PeticionRecibida& p) {
            Json f = {{"actualizado", fila["actualizado"]}};
            // The data goes out only when the query names it, so a request for the date alone gets
            // just the date.
            if (p.consulta.find("datos") != std::string::npos) f["datos"] = fila["datos"];
            return apoyo::RespuestaFalsa{200, {}, json::escribir(Json::array({f}))};
        });
    }
};

// The database is dated May and the live copy April, so the versions must be 4 and 2, not the
// copy's 5.
TEST_F(BenchComunidad, hall_de_la_base_y_de_la_copia_en_directo) {
    publicar();
    copia_en_directo("2024-04-01T00:00:00Z");  // older than the database
    Json h = ok("bench_comunidad");
    EXPECT_EQ(json::escribir(h),
              R"({"ve":true,"hay":true,"version_cpu":4,"version_gpu":2,)"
              R"("filas":[{"position":1,"nickname":"<b>Ana</b>","parts":{"cpu":"X"}}],"lab":[],"version_lab":3})")
        << "rows pass as stored";
    // The live copy is kept on disk even though the database won.
    EXPECT_TRUE(fs::exists(datos / "hall_directo.json"));
}

TEST_F(BenchComunidad, copia_en_directo_mas_nueva_sin_base) {
    copia_en_directo("2024-06-01T00:00:00Z");
    Json h = ok("bench_comunidad");
    EXPECT_EQ(h["hay"], true);
    EXPECT_EQ(h["version_cpu"], 5);
    EXPECT_EQ(h["version_gpu"], nullptr);
    EXPECT_EQ(h["filas"][0]["nickname"], "Live");
    // The hall's own minute: a second call is answered from the file.
    const auto pedidas = backend.cuantas();
    ok("bench_comunidad");
    EXPECT_EQ(backend.cuantas(), pedidas);
}

TEST_F(BenchComunidad, sin_base_ni_servidor) {
    // Replaced after start-up, and still expected to apply to the next command. With neither
    // source the command succeeds with an empty hall instead of an error.
    maquina.variable("KESTRUN_BACKEND_URL", "http://127.0.0.1:1/rest/v1/");
    EXPECT_EQ(json::escribir(ok("bench_comunidad")),
              R"({"ve":true,"hay":false,"version_cpu":null,"version_gpu":null,"filas":[],"lab":[],"version_lab":null})");
}

TEST_F(BenchComunidad, apodo_se_cambia_y_se_lee) {
    EXPECT_EQ(ok("bench_apodo"), "") << "no settings file";
    tablon.responder("POST", "/rest/v1/rpc/fix_apodo", 200, "null");
    // Outer spaces and the exclamation marks go and the inner run of spaces becomes one; the board
    // accepted the name, so nothing is pending.
    EXPECT_EQ(ok("bench_apodo_cambiar", {{"apodo", "  Red   Fox!! "}}), (Json{{"apodo", "Red Fox"}, {"pendiente", false}}));
    EXPECT_EQ(ok("bench_apodo"), "Red Fox");
    ASSERT_EQ(tablon.cuantas(), 1u);
    EXPECT_EQ((*json::analizar(tablon.peticiones()[0].cuerpo))["p_apodo"], "Red Fox");

    // Dispatched directly because ok() would fail the test on a refusal. One letter is below the
    // minimum of two.
    const auto corto = a->despachar("bench_apodo_cambiar", {{"apodo", "R"}});
    EXPECT_FALSE(corto.exito);
    EXPECT_EQ(corto.error, "El apodo debe tener entre 2 y 20 letras");
    EXPECT_EQ(ok("bench_apodo"), "Red Fox") << "a refusal stores nothing";
    // Nothing is left of "?!" after cleaning, and an empty name clears the stored one instead of
    // being refused as too short.
    EXPECT_EQ(ok("bench_apodo_cambiar", {{"apodo", "?!"}})["apodo"], "");
    EXPECT_EQ(ok("bench_apodo"), "");
    EXPECT_EQ(tablon.cuantas(), 1u) << "clearing asks nothing of the board";
    // A missing, numeric or null nickname is refused; null does not count as clearing.
    for (const Json& malo : {Json::object(), Json{{"apodo", 5}}, Json{{"apodo", nullptr}}})
        EXPECT_FALSE(a->despachar("bench_apodo_cambiar", malo).exito) << malo;
}

TEST_F(BenchComunidad, apodo_sin_tablon_queda_pendiente) {
    maquina.variable("KESTRUN_FIXVYR_URL", "http://127.0.0.1:1/rest/v1/");
    // With the board unreachable the name is still stored, marked as pending, and its accented
    // letters survive the cleaning.
    EXPECT_EQ(ok("bench_apodo_cambiar", {{"apodo", "Zoë Łukasz"}}), (Json{{"apodo", "Zoë Łukasz"}, {"pendiente", true}}));
    EXPECT_EQ(ok("bench_apodo"), "Zoë Łukasz");
    EXPECT_NE(apoyo::leer(datos / "fixvyr_apodo.json").find("Zoë Łukasz"), std::string::npos);
}

TEST_F(BenchComunidad, resultado_real_del_lab_como_registro_de_la_comunidad) {
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    // Every measuring part is off, so the run stores a result without benchmarking anything.
    const Json lab = ok("benchlab_pasar", {{"opciones",
                                            {{"cpu", false}, {"ram", false}, {"gpu", false}, {"repeticiones", 0},
                                             {"etiqueta", "ci"}}}});
    const auto lista = bench::lab::leer_resultados();
    // Must stop the test here, since the next lines index the first result.
    ASSERT_EQ(lista.size(), 1u);
    ASSERT_TRUE(lista[0].piezas) << "the run stored this machine's parts";
    // The padded nickname must come out trimmed. The pair holds the result's date and the record,
    // whose key is that same date as text.
    auto r = bench::lab::preparar_envio(lista, " Red Fox ", 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, lab["fecha"].get<std::uint64_t>());
    EXPECT_LT(json::escribir(r->second).size(), bench::comunidad::kMaxRegistroLab);
    EXPECT_EQ(r->second["os"], "linux");
    EXPECT_EQ(r->second["nickname"], "Red Fox");
    EXPECT_EQ(r->second["key"], std::to_string(r->first));
    // The contribution filter sends only results made on Windows.
    EXPECT_EQ(bench::lab::filtrar_resultados(lista, 0, 0, {0, 0}), (bench::lab::Mejor{0, 0}));
}

}  // namespace
