// The community readers through the real start-up: the hardware statistics from the rules
// database, a library game's frame-rate estimate and its requirements verdict.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "fichas/requisitos.hpp"
#include "fps/sesion.hpp"
#include "hw/hw.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_comunidad_lectores {

namespace fs = std::filesystem;

// Dereferences the path without a check, so call it only where the data folder can be resolved.
fs::path datos(const char* nombre) { return *nucleo::ruta_datos(nombre); }

// Members are destroyed in reverse order: the game folder goes first, then the application, and
// the fake machine last, so the application never outlives the machine it runs on.
class LectoresComunidad : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    // Left empty by SetUp, so each test writes its files first and then starts the application
    // with emplace().
    std::optional<apoyo::AplicacionPrueba> a;
    apoyo::CarpetaTemporal juego;

    void SetUp() override {
        fs::create_directories(datos("hw.json").parent_path());
        hw::Hw h;
        h.gpu_modelo = "NVIDIA GeForce RTX 4070";
        h.cpu_modelo = "AMD Ryzen 7 5800X";
        h.ram_gb = 32;
        h.gpu_vram_gb = 12;
        h.pantalla = "2560x1440";
        h.pantalla_hz = 144;
        apoyo::escribir(datos("hw.json"), hw::texto_hw(h));
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A refusal is
    // recorded with the command's name and its error.
    Json pedir(const std::string& comando, Json args = Json::object()) {
        auto r = a->despachar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return *nucleo::json::analizar(r.json);
    }
};

TEST_F(LectoresComunidad, estadisticas_desde_la_base_de_reglas) {
    a.emplace();
    EXPECT_EQ(pedir("estadisticas_hw"), Json::parse(R"({"estado":"sin_datos"})"));
    // Ends the first application before the database file is created, so the second start-up is
    // the one that finds it.
    a.reset();
    sqlite3* bd = nullptr;
    ASSERT_EQ(sqlite3_open(datos("VornelleKestrun.db").string().c_str(), &bd), SQLITE_OK);
    // The figures agree with each other: 30 of 50 installations is 60.0 percent. The total is
    // stored as the text '50' but must come back as the number 50.
    ASSERT_EQ(sqlite3_exec(bd,
                           "CREATE TABLE hardware_stats(category, value, installations, percent, position);"
                           "INSERT INTO hardware_stats VALUES('gpu', 'RTX 4070', 30, 60.0, 1);"
                           "CREATE TABLE meta(key, value); INSERT INTO meta VALUES('hw_installations', '50');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(bd);
    a.emplace();
    const Json r = pedir("estadisticas_hw");
    EXPECT_EQ(r["estado"], "ok");
    EXPECT_EQ(r["datos"]["equipos"], 50);
    EXPECT_EQ(r["datos"]["categorias"]["gpu"][0]["valor"], "RTX 4070");
}

TEST_F(LectoresComunidad, estimacion_y_veredicto_de_un_juego_de_la_biblioteca) {
    fps::Sesion s;
    s.id = "steam:1";
    s.nombre = "Uno";
    s.segundos = 120;
    // 12000 frames in 120 seconds give the 100 fps mean set below. The card, processor and
    // resolution repeat the profile written in SetUp.
    s.frames = 12000;
    s.fps_media = 100;
    s.fps_1_bajo = 80;
    s.cuello = "gpu";
    s.gpu = "NVIDIA GeForce RTX 4070";
    s.cpu = "AMD Ryzen 7 5800X";
    s.graficos = {{"calidad", "alto"}, {"resolucion", "2560x1440"}};
    fps::guardar_sesiones({s});
    // Both files hold a single letter, so only their names can lead to the DLSS upscaling and
    // frame generation expected below.
    apoyo::escribir(juego / "nvngx_dlss.dll", "x");
    apoyo::escribir(juego / "sl.dlss_g.dll", "x");
    requisitos::Mapa m;
    requisitos::Req rec;
    // The PC's 32 GB exceed these 16 GB, in keeping with the "recomendado" verdict expected at the
    // end.
    rec.ram_gb = 16;
    rec.gpu = 1;
    rec.cpu = 1;
    m["steam:1"].recomendado = rec;
    m["steam:1"].fecha = 1;
    apoyo::escribir(datos("requisitos.json"), requisitos::escribir_requisitos(m));

    a.emplace();
    biblioteca::Juego uno;
    // The same id keys the saved session and the requirements entry, which is what ties the three
    // together.
    uno.id = "steam:1";
    uno.id_tienda = "1";
    uno.nombre = "Uno";
    uno.carpeta = juego.ruta().string();
    uno.instalado = true;
    (*a)->biblioteca().reemplazar({uno});

    const Json e = pedir("fps_estimados", {{"id", "steam:1"}});
    EXPECT_EQ(e["fuente"], "tuyas");
    EXPECT_EQ(e["fps"], 100);
    EXPECT_EQ(e["pantalla_hz"], 144);
    EXPECT_EQ(e["opciones"], Json::parse(R"({"escalado":"DLSS","generacion":[{"nombre":"DLSS","veces":2,"factor":1.8}],"tiene_rayos":false,"rayos":null})"));
    // An unknown game is a successful answer holding null, while leaving out the id is a refusal.
    EXPECT_TRUE(pedir("fps_estimados", {{"id", "steam:otro"}}).is_null());
    EXPECT_FALSE(a->despachar("fps_estimados").exito);

    EXPECT_EQ(pedir("requisitos_detalle", {{"id", "steam:1"}})["nivel"], "recomendado");
    EXPECT_EQ(pedir("requisitos_niveles")["steam:1"], "recomendado");
    EXPECT_TRUE(pedir("requisitos_detalle", {{"id", "steam:otro"}}).is_null());
}

}  // namespace prueba_comunidad_lectores
