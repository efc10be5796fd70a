// The cached public row against a loopback backend, on the fake clock.
#include "aimvyr/cache.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Exercises leer_cache from the HTTP request to the file on disk, with a handler on the loopback
// server playing the backend's row. Tests change fila, move the fake clock and read again through
// leer. The handler tells a query for the version alone from one that also wants the data and
// counts them apart, so versiones and descargas show whether a read asked nothing, only compared
// versions or downloaded. The fixture's marca goes into every leer of a test, which is how the
// minute between questions carries over from one read to the next.
class CachePublica : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp servidor;
    aimvyr::MarcaCache marca;
    // Read by the handler at each request, so a change in mid-test shows in the next answer; null
    // stands for a row that does not exist.
    Json fila = {{"actualizado", "v1"}, {"datos", {{"top", {1, 2}}}}};
    int versiones = 0, descargas = 0;

    void SetUp() override {
        fs::create_directories(datos());
        m.variable("KESTRUN_BACKEND_URL", servidor.url("/rest/v1/"));
        m.variable("KESTRUN_BACKEND_CLAVE", "clave_publica_de_prueba");
        servidor.ruta("GET", "/rest/v1/publico", [this](const apoyo::PeticionRecibida& p) {
            EXPECT_EQ(p.cabecera("apikey"), "clave_publica_de_prueba");
            // %2C is the percent-encoded comma of "actualizado,datos"; a select of actualizado
            // alone does not match and counts as a version query.
            const bool con_datos = p.consulta.find("select=actualizado%2Cdatos") != std::string::npos;
            EXPECT_NE(p.consulta.find("clave=eq.aimvyr"), std::string::npos) << p.consulta;
            (con_datos ? descargas : versiones)++;
            if (fila.is_null()) return apoyo::RespuestaFalsa{200, {}, "[]"};
            Json f = {{"actualizado", fila["actualizado"]}};
            if (con_datos) f["datos"] = fila["datos"];
            return apoyo::RespuestaFalsa{200, {}, nucleo::json::escribir(Json::array({f}))};
        });
    }
    fs::path datos() const { return *nucleo::carpeta_datos(); }
    std::optional<Json> leer() { return aimvyr::leer_cache("aimvyr", "aimvyr_hall.json", marca); }
};

TEST_F(CachePublica, descarga_una_vez_y_pregunta_como_mucho_cada_minuto) {
    EXPECT_EQ(leer(), (Json{{"top", {1, 2}}}));
    EXPECT_EQ(versiones, 1);
    EXPECT_EQ(descargas, 1);
    EXPECT_EQ(apoyo::leer(datos() / "aimvyr_hall.json"), R"({"actualizado":"v1","datos":{"top":[1,2]}})");

    // The data changes while actualizado stays at v1, so any read that gave this text would reveal
    // a download the version did not call for.
    fila["datos"] = "cambiado sin avisar";
    m.reloj().avanzar(59'999ms);
    EXPECT_EQ(leer(), (Json{{"top", {1, 2}}}));
    EXPECT_EQ(versiones, 1) << "asked less than a minute ago";

    // This brings the wait to exactly 60,000 ms, which already counts as a full minute.
    m.reloj().avanzar(1ms);
    EXPECT_EQ(leer(), (Json{{"top", {1, 2}}})) << "unchanged actualizado keeps the cache";
    EXPECT_EQ(versiones, 2);
    EXPECT_EQ(descargas, 1);

    fila = {{"actualizado", "v2"}, {"datos", "nuevo"}};
    m.reloj().avanzar(60s);
    EXPECT_EQ(leer(), Json("nuevo"));
    EXPECT_EQ(descargas, 2);
    EXPECT_EQ(apoyo::leer(datos() / "aimvyr_hall.json"), R"({"actualizado":"v2","datos":"nuevo"})");
}

TEST_F(CachePublica, actualizado_se_compara_como_valor_json) {
    apoyo::escribir(datos() / "aimvyr_hall.json", R"({"actualizado":1,"datos":"viejo"})");
    fila = {{"actualizado", 1.0}, {"datos", "nuevo"}};
    EXPECT_EQ(leer(), Json("nuevo")) << "1.0 is not 1";
    // An object serves as a version too and is compared by content: it equals the one in the file,
    // so "igual" stays although the row now says "otro".
    fila = {{"actualizado", {{"a", 1}, {"b", {1, 2}}}}, {"datos", "otro"}};
    apoyo::escribir(datos() / "aimvyr_hall.json", R"({"actualizado":{"a":1,"b":[1,2]},"datos":"igual"})");
    m.reloj().avanzar(60s);
    EXPECT_EQ(leer(), Json("igual"));
    EXPECT_EQ(descargas, 1);
}

TEST_F(CachePublica, sin_servidor_responde_la_cache_o_nada) {
    // The requests are meant to fail at connecting, so each answer below can come only from the
    // file.
    m.variable("KESTRUN_BACKEND_URL", "http://127.0.0.1:1/rest/v1/");
    EXPECT_EQ(leer(), std::nullopt) << "no cache, no answer";
    apoyo::escribir(datos() / "aimvyr_hall.json", R"({"actualizado":"v0","datos":[3]})");
    m.reloj().avanzar(60s);
    EXPECT_EQ(leer(), Json::array({3}));
    apoyo::escribir(datos() / "aimvyr_hall.json", R"({"actualizado":"v0"})");
    EXPECT_EQ(leer(), Json(nullptr)) << "a cache without datos answers null";
}

TEST_F(CachePublica, sin_fila_o_con_error) {
    fila = nullptr;
    EXPECT_EQ(leer(), std::nullopt);
    servidor.responder("GET", "/rest/v1/publico", 500, "{}");
    apoyo::escribir(datos() / "aimvyr_hall.json", R"({"actualizado":"v0","datos":"guardado"})");
    m.reloj().avanzar(60s);
    EXPECT_EQ(leer(), Json("guardado"));
}

TEST_F(CachePublica, cache_danada_cuenta_como_ninguna_y_se_reemplaza) {
    apoyo::escribir(datos() / "aimvyr_hall.json", "{roto");
    EXPECT_EQ(leer(), (Json{{"top", {1, 2}}}));
    EXPECT_EQ(apoyo::leer(datos() / "aimvyr_hall.json"), R"({"actualizado":"v1","datos":{"top":[1,2]}})");
    // A single entry also rules out a temporary file left behind by the replacement.
    std::size_t archivos = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(datos())) ++archivos;
    EXPECT_EQ(archivos, 1u) << "nothing set aside";
}

TEST_F(CachePublica, cada_cache_tiene_su_minuto) {
    EXPECT_TRUE(leer());
    // The clock stands still between the two reads: with a shared mark the second would ask
    // nothing and, having no otra.json, would have no answer.
    aimvyr::MarcaCache otra;
    EXPECT_TRUE(aimvyr::leer_cache("aimvyr", "otra.json", otra));
    EXPECT_EQ(versiones, 2);
}

TEST_F(CachePublica, dos_lecturas_a_la_vez_preguntan_una_sola_vez) {
    apoyo::escribir(datos() / "aimvyr_hall.json", R"({"actualizado":"v1","datos":"guardado"})");
    // Once the first call's check has reached the backend, the minute is taken.
    auto primera = std::async(std::launch::async, [this] { return leer(); });
    // If this ends the test early, the destructor of the std::async future still waits for the
    // thread, so the fixture is not destroyed under it.
    ASSERT_TRUE(servidor.esperar_peticiones(1));
    EXPECT_EQ(leer(), Json("guardado")) << "the second answers from the file";
    EXPECT_EQ(primera.get(), Json("guardado"));
    EXPECT_EQ(versiones, 1);
}

}  // namespace
