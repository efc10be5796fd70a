// A settings backup imported through the real start-up: each file is read by its owner's own
// reader first; one that would not read is left as it is on this PC and named to the page.
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// The import succeeds as a whole even when it has to skip files: three entries of the backup have
// a value of the wrong type and must change nothing here, while the fourth is sound and must be
// written.
TEST(ImportarCopia, los_archivos_que_su_dueno_no_lee_se_quedan_y_se_nombran) {
    prueba::Maquina maquina;
    const fs::path datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    apoyo::escribir(datos / "savevyr.json", R"({"copias_por_juego": 3})");
    apoyo::escribir(datos / "chat.json", R"({"acoplado": true})");
    apoyo::escribir(datos / "sin_launcher.json", R"({"carpetas": []})");
    // Kept as text, so the checks at the end would notice even a rewrite with the same values.
    const std::string savevyr = apoyo::leer(datos / "savevyr.json"), chat = apoyo::leer(datos / "chat.json"),
                      sueltos = apoyo::leer(datos / "sin_launcher.json");

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    const fs::path archivo = maquina.ruta("C:\\Users\\jugador\\copia.json");
    apoyo::escribir(archivo, R"({"tipo": "copia_kestrun", "archivos": {
        "savevyr.json": {"copias_por_juego": "diez"},
        "chat.json": {"acoplado": "no"},
        "sin_launcher.json": {"carpetas": "C:\\Juegos"},
        "hud.json": {"visible": true}}})");
    // Queued before the command runs, because the import takes its path from the answer to the
    // shell's file dialog.
    a.shell->respuestas_dialogo.push_back(std::optional<std::string>(archivo.string()));

    auto r = a.llamar("configuracion_importar");
    ASSERT_TRUE(r.exito) << r.error;
    const Json j = *nucleo::json::analizar(r.json);
    // The comparison is also of order, and hud.json must not be in the list.
    EXPECT_EQ(j["omitidos"], Json::array({"savevyr.json", "chat.json", "sin_launcher.json"})) << r.json;
    EXPECT_EQ(apoyo::leer(datos / "savevyr.json"), savevyr);
    EXPECT_EQ(apoyo::leer(datos / "chat.json"), chat);
    EXPECT_EQ(apoyo::leer(datos / "sin_launcher.json"), sueltos);
    // Parsed and written again, so only the content counts and not the spacing of the stored file.
    // No hud.json was there before.
    EXPECT_EQ(nucleo::json::escribir(*nucleo::json::analizar(apoyo::leer(datos / "hud.json"))), R"({"visible":true})");
}

}  // namespace
