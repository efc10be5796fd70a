// The daily usage record and its thread.
#include <regex>

#include "maquina.hpp"
#include "supabase/uso.hpp"

using namespace prueba_supabase;

namespace {

// Runs the daily usage record against a fake server, a fake clock and real files. A pass sends one
// row to envios when consent is given, the remote channel is on and uso.json does not already name
// today's day and version; it writes uso.json only after the server has accepted the row. Most
// tests call uso::pasada directly, while the last one starts the thread and moves the clock by
// hand. SetUp's 201 answer stands until a test registers another.
class Uso : public Maquina {
protected:
    void SetUp() override {
        Maquina::SetUp();
        servidor.responder("POST", "/rest/v1/envios", 201, "");
    }
    std::size_t envios() const { return recibidas("envios").size(); }
    // Replaces the remote settings file and loads it into the same state again, so a test can
    // switch the channel between two passes.
    void remoto(const std::string& doc) {
        apoyo::escribir(archivo("ajustes_remotos.json"), doc);
        supabase::cargar_ajustes_remotos(*propio);
    }
};

}  // namespace

TEST_F(Uso, la_primera_pasada_envia_el_registro_y_apunta_el_dia) {
    consentir();
    uso::pasada(*propio, "1.0.0");
    auto p = recibidas("envios");
    ASSERT_EQ(p.size(), 1u);
    auto fila = cuerpo(p[0]);
    auto registro = *nucleo::json::analizar(fila["contenido"].get<std::string>());
    std::vector<std::string> claves;
    for (auto it = registro.begin(); it != registro.end(); ++it) claves.push_back(it.key());
    // Order counts here: an object that sorts its keys would start with day.
    EXPECT_EQ(claves, (std::vector<std::string>{"format", "v", "id", "installation", "day", "version", "origin", "system"}));
    EXPECT_EQ(registro["format"], "vornelle.uso");
    EXPECT_EQ(registro["v"], 1);
    EXPECT_TRUE(std::regex_match(registro["id"].get<std::string>(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    // The installation as the contribution envelopes of the same table carry it: its keyed
    // hash, never the identifier the fixes board knows the user by.
    const auto propia = supabase::instalacion(*propio);
    ASSERT_EQ(propia.size(), 32u);
    EXPECT_EQ(registro["installation"], supabase::instalacion_enviada(propia));
    EXPECT_EQ(registro["installation"].get<std::string>().size(), 64u);
    EXPECT_EQ(p[0].cuerpo.find(propia), std::string::npos) << p[0].cuerpo;
    EXPECT_EQ(registro["day"], "2025-06-15");
    EXPECT_EQ(registro["version"], "1.0.0");
    EXPECT_EQ(registro["system"], "linux");
    EXPECT_EQ(fila["id"], registro["id"]);
    EXPECT_EQ(fila["instalacion"], registro["installation"]);
    EXPECT_EQ(apoyo::leer(archivo("uso.json")), R"({"dia":"2025-06-15","version":"1.0.0"})");
}

TEST_F(Uso, una_vez_por_dia_y_version) {
    consentir();
    uso::pasada(*propio, "1.0.0");
    uso::pasada(*propio, "1.0.0");
    EXPECT_EQ(envios(), 1u);
    uso::pasada(*propio, "1.1.0");  // an update during the day
    EXPECT_EQ(envios(), 2u);
    // The clock starts on the 15th, so nine hours must carry it into the 16th; the version stays
    // 1.1.0 and the new day alone allows the third row.
    reloj->avanzar(std::chrono::hours(9));  // past midnight
    uso::pasada(*propio, "1.1.0");
    EXPECT_EQ(envios(), 3u);
    EXPECT_EQ(apoyo::leer(archivo("uso.json")), R"({"dia":"2025-06-16","version":"1.1.0"})");
    // A new id for every record.
    auto p = recibidas("envios");
    EXPECT_NE(cuerpo(p[0])["id"], cuerpo(p[1])["id"]);
}

TEST_F(Uso, sin_consentimiento_no_sale_nada_ni_se_crea_identificador) {
    uso::pasada(*propio, "1.0.0");
    EXPECT_EQ(envios(), 0u);
    EXPECT_FALSE(fs::exists(archivo("uso.json")));
    EXPECT_FALSE(fs::exists(archivo("contribuir.json")));
    EXPECT_EQ(supabase::ajustes(*propio).instalacion, "");
}

TEST_F(Uso, el_canal_apagado_en_remoto_no_envia_ni_escribe) {
    consentir();
    remoto(R"({"envios":{"supabase":false}})");
    uso::pasada(*propio, "1.0.0");
    EXPECT_EQ(envios(), 0u);
    EXPECT_FALSE(fs::exists(archivo("uso.json")));
    // The pass made while the channel was off noted no day, so the next one on the same day still
    // sends.
    remoto(R"({"envios":{"supabase":true}})");
    uso::pasada(*propio, "1.0.0");
    EXPECT_EQ(envios(), 1u);
}

TEST_F(Uso, otras_claves_se_leen_y_se_pierden_al_escribir) {
    consentir();
    apoyo::escribir(archivo("uso.json"), R"({"extra":[1],"dia":"2025-06-15","version":"1.0.0"})");
    uso::pasada(*propio, "1.0.0");
    // The unknown key does not spoil the file: day and version still match and nothing is sent.
    EXPECT_EQ(envios(), 0u);
    uso::pasada(*propio, "2.0.0");
    EXPECT_EQ(apoyo::leer(archivo("uso.json")), R"({"dia":"2025-06-15","version":"2.0.0"})");
}

TEST_F(Uso, un_archivo_danado_cuenta_como_nunca_enviado) {
    consentir();
    apoyo::escribir(archivo("uso.json"), "{roto");
    uso::pasada(*propio, "1.0.0");
    EXPECT_EQ(envios(), 1u);
    EXPECT_EQ(apoyo::leer(archivo("uso.json")), R"({"dia":"2025-06-15","version":"1.0.0"})");
}

TEST_F(Uso, un_envio_fallido_no_cambia_nada_y_se_reintenta_cada_hora) {
    consentir();
    servidor.responder("POST", "/rest/v1/envios", 500, "caído");
    auto hilo = uso::arrancar(propio);
    // The clock may move only once the thread is waiting on it; otherwise the wait would be
    // measured from the later time and the 19 s and 1 s steps would miss the 20 s mark.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return reloj->esperando() == 1; }, kEspera));
    reloj->avanzar(19s);
    EXPECT_EQ(envios(), 0u);
    reloj->avanzar(1s);
    ASSERT_TRUE(servidor.esperar_peticiones(1));
    // Once the thread is waiting again the 500 has been dealt with, so the file and the log can be
    // checked.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return reloj->esperando() == 1; }, kEspera));
    EXPECT_FALSE(fs::exists(archivo("uso.json")));
    EXPECT_EQ(lineas_con("[uso] respuesta 500: caído").size(), 1u);
    // 3599 s and then 1 s put the retry at 3600 s exactly.
    reloj->avanzar(3599s);
    EXPECT_EQ(envios(), 1u);
    servidor.responder("POST", "/rest/v1/envios", 201, "");
    reloj->avanzar(1s);
    ASSERT_TRUE(servidor.esperar_peticiones(2));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(archivo("uso.json")); }, kEspera));
    hilo.parar();
}
