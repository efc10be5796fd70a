// The emulator area's folder commands through the real start-up and the shell's folder picker.
#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/ajustes.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

class CarpetasEmuvyr : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path juegos = m.raiz() / "Juegos de consola";
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    void arrancar() {
        fs::create_directories(datos);
        fs::create_directories(juegos);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    Json en_archivo() { return *nucleo::json::analizar(apoyo::leer(datos / "emuvyr.json")); }
};

TEST_F(CarpetasEmuvyr, anadir_y_quitar_con_el_dialogo_del_shell) {
    arrancar();
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(juegos.string()));
    EXPECT_EQ(ok("emuvyr_anadir_carpeta"), Json(true));
    ASSERT_FALSE(a->shell->dialogos.empty());
    EXPECT_TRUE(a->shell->dialogos.back().carpeta);
    EXPECT_EQ(a->shell->dialogos.back().titulo, "Carpeta con tus juegos de consola");
    EXPECT_EQ(en_archivo()["carpetas"], Json::array({juegos.string()}));

    // The same folder under other ASCII letter case is there already.
    std::string otra = juegos.string();
    std::transform(otra.begin(), otra.end(), otra.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    fs::create_directories(otra);
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(otra));
    EXPECT_EQ(ok("emuvyr_anadir_carpeta"), Json(true));
    EXPECT_EQ(en_archivo()["carpetas"], Json::array({juegos.string()}));

    // Closed without a choice, or a picker that fails: nothing changes.
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>());
    EXPECT_EQ(ok("emuvyr_anadir_carpeta"), Json(false));
    a->shell->respuestas_dialogo.push_back(nucleo::fallo("el diálogo no se abrió"));
    EXPECT_EQ(a->error("emuvyr_anadir_carpeta"), "el diálogo no se abrió");
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>((m.raiz() / "no existe").string()));
    EXPECT_EQ(a->error("emuvyr_anadir_carpeta"), "No se encuentra la carpeta");
    idioma::poner_idioma("en");
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>((m.raiz() / "no existe").string()));
    EXPECT_EQ(a->error("emuvyr_anadir_carpeta"), "The folder cannot be found");
    EXPECT_EQ(a->shell->dialogos.back().titulo, "Folder with your console games");
    EXPECT_EQ(en_archivo()["carpetas"], Json::array({juegos.string()}));

    // Removing ignores ASCII letter case; a trailing separator is another text.
    EXPECT_EQ(ok("emuvyr_quitar_carpeta", {{"ruta", juegos.string() + "/"}}), Json(nullptr));
    EXPECT_EQ(en_archivo()["carpetas"], Json::array({juegos.string()}));
    EXPECT_EQ(ok("emuvyr_quitar_carpeta", {{"ruta", otra}}), Json(nullptr));
    EXPECT_EQ(en_archivo()["carpetas"], Json::array());
    EXPECT_FALSE(a->llamar("emuvyr_quitar_carpeta", Json::object()).exito);
    EXPECT_TRUE(fs::is_directory(juegos));  // only the settings change
}

TEST_F(CarpetasEmuvyr, un_emuvyr_json_danado_se_aparta_al_primer_comando) {
    fs::create_directories(datos);
    apoyo::escribir(datos / "emuvyr.json", R"({"carpetas":["/viejo"],"auto":{"x":{"cada":15}}})");
    arrancar();
    EXPECT_EQ(ok("emuvyr_quitar_carpeta", {{"ruta", "/otro"}}), Json(nullptr));
    const auto nombres = apoyo::entradas(datos);
    EXPECT_TRUE(std::any_of(nombres.begin(), nombres.end(), [](const std::string& n) { return n.starts_with("emuvyr.json.dañado-"); }));
    const Json escrito = en_archivo();
    EXPECT_EQ(escrito["carpetas"], Json::array());
    std::vector<std::string> claves;
    for (auto it = escrito.begin(); it != escrito.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"carpetas", "emuladores", "aprendidos", "elegidos", "auto", "nucleos"}));
}

}  // namespace
