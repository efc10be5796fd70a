// The save engine's settings commands through the real start-up, with a save the disk refuses.
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

class AjustesSavevyrArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path archivo = *nucleo::carpeta_datos() / "savevyr.json";
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        fs::create_directories(archivo.parent_path());
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    }
    void TearDown() override {
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    Json estado() {
        auto r = a->llamar("savevyr_estado");
        EXPECT_TRUE(r.exito) << r.error;
        return nucleo::json::analizar(r.json).valor_o(Json());
    }
    // The final rename of the atomic write meets a folder with something in it: refused even to
    // root, and no earlier step of the write notices.
    void bloquear_el_archivo() {
        std::error_code ec;
        fs::remove(archivo, ec);
        fs::create_directories(archivo);
        apoyo::escribir(archivo / "dentro", "x");
    }
};

TEST_F(AjustesSavevyrArranque, un_guardado_fallido_responde_error_y_no_cambia_nada) {
    const Json antes = estado();
    ASSERT_TRUE(antes.is_object());
    bloquear_el_archivo();

    struct Caso {
        const char* comando;
        Json argumentos;
    } casos[] = {
        {"savevyr_cambiar", {{"alCerrar", !antes["al_cerrar"].get<bool>()}, {"config", !antes["config"].get<bool>()}}},
        {"savevyr_extra", {{"cambio", {{"copias_por_juego", 11}, {"compresion", "maxima"}}}}},
    };
    for (const auto& c : casos) {
        auto r = a->llamar(c.comando, c.argumentos);
        EXPECT_FALSE(r.exito) << c.comando;
        EXPECT_NE(r.error.find("savevyr.json"), std::string::npos) << c.comando << ": " << r.error;
        EXPECT_EQ(estado(), antes) << c.comando;
    }
    EXPECT_EQ(apoyo::leer(archivo / "dentro"), "x");

    // Once the disk takes it, the same call goes through and the change is there.
    fs::remove_all(archivo);
    auto r = a->llamar(casos[0].comando, casos[0].argumentos);
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(estado()["al_cerrar"], !antes["al_cerrar"].get<bool>());
    EXPECT_TRUE(fs::is_regular_file(archivo));
}

// A damaged savevyr.json at start: the page hears of the set-aside file and reads that pruning
// waits, until the user changes a setting.
TEST_F(AjustesSavevyrArranque, ajustes_danados_al_arrancar_paran_la_poda_hasta_un_cambio) {
    a.reset();
    apoyo::escribir(archivo, R"({"copias_por_juego": "diez"})");
    a.emplace();
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    const Json antes = estado();
    EXPECT_EQ(antes["poda_en_pausa"], true);
    EXPECT_EQ(antes["copias_por_juego"], 5);
    auto danados = a->llamar("datos_danados");
    ASSERT_TRUE(danados.exito) << danados.error;
    EXPECT_NE(danados.json.find("savevyr.json"), std::string::npos) << danados.json;

    auto r = a->llamar("savevyr_cambiar", {{"alCerrar", !antes["al_cerrar"].get<bool>()}, {"config", antes["config"]}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(estado()["poda_en_pausa"], false);
}

}  // namespace
