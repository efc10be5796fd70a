/*
 * Checks how the stress limits are rounded, clamped, read from bench_limites.json and saved back,
 * then the power, free-memory and busy-process queries that go with them. The file tests share a
 * fixture over the data folder: they write text or pass parsed JSON to cambiar_limites, then
 * compare what leer_limites returns with what is left on disk. The service tests install fakes
 * through the fijar_ functions, which replace state shared by the whole process. They put null
 * back at the end so that later tests do not see the fakes.
 */
#include "bench/estres_limites.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/prueba/equipo_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

// A named namespace: the area's tests are compiled together.
namespace prueba_estres_limites {

namespace fs = std::filesystem;
namespace json = nucleo::json;
using namespace bench::estres;

// Non-finite inputs serve two tests: adjusting replaces them with the default of their field,
// while plain writing turns them into null.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

class EstresLimites : public ::testing::Test {
protected:
    // Members are built in this order: m exists before the data folder is asked for, and archivo
    // needs datos.
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path archivo = datos / "bench_limites.json";

    void SetUp() override {
        fs::create_directories(datos);
        // Taking the list also empties it, so notes left by an earlier test cannot fail the checks
        // here.
        nucleo::tomar_danados();
    }
    // Runs even when an ASSERT leaves the test early, so a failing rename never reaches the next
    // test.
    void TearDown() override { plataforma::prueba::fijar_renombrar(nullptr); }
    // Collects the set-aside copies of the limits file. The final dot in the prefix keeps
    // bench_limites.json itself out of the result.
    std::vector<fs::path> apartados() {
        std::vector<fs::path> r;
        for (const auto& e : fs::directory_iterator(datos))
            if (e.path().filename().string().starts_with("bench_limites.json.")) r.push_back(e.path());
        return r;
    }
};

TEST(EstresLimitesAjuste, redondea_y_acota_cada_valor) {
    struct Caso {
        Limites dentro, fuera;
    } casos[] = {
        {{94.5f, 101, 79.4f, 121}, {95, 100, 80, 120}},
        {{120, 69.4f, 120.5f, 79.5f}, {105, 70, 120, 80}},
        {{69.5f, 70.4f, 80.5f, 104.5f}, {70, 70, 81, 105}},  // halves go away from zero
        {{60, 90, 110, 105}, {70, 90, 110, 105}},
        {{kInf, -kInf, kNan, 1e30f}, {95, 90, 110, 120}},
    };
    for (const auto& c : casos) EXPECT_EQ(ajustar_limites(c.dentro), c.fuera) << c.dentro.cpu;
}

// Keys match by exact text, so a capital letter, a trailing space or an empty key names no field.
TEST(EstresLimitesAjuste, claves_exactas) {
    EXPECT_EQ(campo_limites("cpu"), CampoLimites::cpu);
    EXPECT_EQ(campo_limites("vram"), CampoLimites::vram);
    for (const char* otra : {"CPU", "cpu ", "", "temp"}) EXPECT_FALSE(campo_limites(otra)) << otra;
}

// A key that is absent leaves its default, and a number out of range is adjusted like any other:
// cpu 150 reads as 105 and vram 60 as 80.
TEST_F(EstresLimites, archivo_leido_campo_a_campo) {
    struct Caso {
        const char* texto;
        Limites esperado;
    } casos[] = {
        {R"({"cpu": 104.6})", {105, 90, 110, 105}},
        {R"({"cpu": 150, "vram": 60})", {105, 90, 110, 80}},
        {R"({"cpu": 69.5})", {70, 90, 110, 105}},
        {R"({"otra": "x", "gpu": 85.0})", {95, 85, 110, 105}},  // other keys skipped
    };
    for (const auto& c : casos) {
        apoyo::escribir(archivo, c.texto);
        EXPECT_EQ(leer_limites(), c.esperado) << c.texto;
        // An out-of-range number is not damage, so the file stays in place and nothing is noted.
        EXPECT_TRUE(fs::exists(archivo)) << c.texto;
    }
    EXPECT_TRUE(nucleo::tomar_danados().empty());
}

// One bad part discards the whole file: with cpu given twice, neither 80 nor 90 is used and cpu
// reads as 95. A top-level array is damage here, although cambiar_limites accepts one as its
// argument.
TEST_F(EstresLimites, archivo_danado_apartado_con_los_valores_por_defecto) {
    for (const char* texto : {R"({"cpu": "noventa"})", R"({"cpu": 80, "cpu": 90})", "[80, 80]", R"({"cpu": 80} x)",
                              R"({"gpu": null})"}) {
        apoyo::escribir(archivo, texto);
        EXPECT_EQ(leer_limites(), Limites{}) << texto;
        EXPECT_FALSE(fs::exists(archivo)) << texto;
        // This call empties the list as well, which is why each round finds exactly one name.
        EXPECT_EQ(nucleo::tomar_danados(), std::vector<std::string>{"bench_limites.json"}) << texto;
        const auto a = apartados();
        // Has to stop the test on failure, since the next lines index the first element.
        ASSERT_EQ(a.size(), 1u) << texto;
        EXPECT_EQ(apoyo::leer(a[0]), texto);
        // Without this removal the next round would count two set-aside copies.
        fs::remove(a[0]);
    }
}

// A missing file is a normal state: reading gives the defaults, creates no file and reports no
// damage.
TEST_F(EstresLimites, sin_archivo_valores_por_defecto_sin_nada_anotado) {
    EXPECT_EQ(leer_limites(), (Limites{95, 90, 110, 105}));
    EXPECT_FALSE(fs::exists(archivo));
    EXPECT_TRUE(nucleo::tomar_danados().empty());
}

// The file persists from one case to the next, which shows that absent keys take defaults and not
// the stored values: after cpu 60 is saved as 70, changing only gpu gives cpu 95 again. Arrays
// fill the fields by position, so [80, 80] sets cpu and gpu. 1e39 is beyond the range of float and
// ends as the default 95.
TEST_F(EstresLimites, cambiar_guarda_lo_ajustado) {
    struct Caso {
        const char* argumento;
        Limites guardado;
    } casos[] = {
        {R"({"cpu": 94.5})", {95, 90, 110, 105}},   {R"({"cpu": 120})", {105, 90, 110, 105}},
        {R"({"cpu": 60})", {70, 90, 110, 105}},     {R"({"gpu": 101})", {95, 100, 110, 105}},
        {R"({"hotspot": 79.4})", {95, 90, 80, 105}}, {R"({"vram": 121})", {95, 90, 110, 120}},
        {"{}", {95, 90, 110, 105}},                 {R"({"cpu": 1e39})", {95, 90, 110, 105}},
        {"[80, 80]", {80, 80, 110, 105}},           {"[71, 72, 81, 82]", {71, 72, 81, 82}},
        {"[]", {95, 90, 110, 105}},
    };
    for (const auto& c : casos) {
        auto r = cambiar_limites(*json::analizar(c.argumento));
        ASSERT_TRUE(r) << c.argumento << ": " << r.mensaje();
        EXPECT_EQ(*r, c.guardado) << c.argumento;
        // Reading from disk must agree with the returned value, so the adjusted limits are what
        // was stored.
        EXPECT_EQ(leer_limites(), c.guardado) << c.argumento << " read back";
    }
}

TEST_F(EstresLimites, el_archivo_linea_a_linea) {
    ASSERT_TRUE(cambiar_limites(*json::analizar("[80, 80]")));
    // Fixes the exact bytes: two-space indent, fixed key order, one decimal for whole values and
    // no newline after the closing brace.
    EXPECT_EQ(apoyo::leer(archivo), "{\n  \"cpu\": 80.0,\n  \"gpu\": 80.0,\n  \"hotspot\": 110.0,\n  \"vram\": 105.0\n}");
    EXPECT_EQ(json::escribir(escribir_limites({80, 80, 110, 105})),
              R"({"cpu":80.0,"gpu":80.0,"hotspot":110.0,"vram":105.0})");
    // escribir_limites does not adjust its input. A null would make the next read treat the file
    // as damaged, so values must be adjusted before they are written.
    EXPECT_EQ(json::escribir(escribir_limites({kNan, 90, kInf, 105})),
              R"({"cpu":null,"gpu":90.0,"hotspot":null,"vram":105.0})");
}

TEST_F(EstresLimites, argumento_malo_rechazado_y_el_archivo_intacto) {
    // Saves a value other than the default first, so that a reset to defaults would show up as a
    // change in the text.
    ASSERT_TRUE(cambiar_limites(*json::analizar(R"({"cpu": 75})")));
    const std::string antes = apoyo::leer(archivo);
    // One wrong element rejects the whole argument: the valid 80 beside "x" is not kept, and five
    // elements are one too many.
    for (const char* malo : {R"({"cpu": "80"})", R"({"cpu": null})", "[1, 2, 3, 4, 5]", "[80, \"x\"]", "80", "\"x\"",
                             "null", "true"}) {
        auto r = cambiar_limites(*json::analizar(malo));
        ASSERT_FALSE(r) << malo;
        EXPECT_NE(r.mensaje().find("limites"), std::string::npos) << r.mensaje();
        EXPECT_NE(r.mensaje().find("bench_limites_cambiar"), std::string::npos) << r.mensaje();
        EXPECT_EQ(apoyo::leer(archivo), antes) << malo;
    }
}

// A limit the page shows must be the one the next test stops at: a write that did not happen
// is an error, and the file keeps the limits in force.
TEST_F(EstresLimites, escritura_fallida_rechazada_y_el_archivo_como_estaba) {
    ASSERT_TRUE(cambiar_limites(*json::analizar(R"({"cpu": 100})")));
    const std::string antes = apoyo::leer(archivo);
    // Saving goes through the replaceable rename, so making it fail stands for a full disk at the
    // last step.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    auto r = cambiar_limites(*json::analizar(R"({"cpu": 75})"));
    ASSERT_FALSE(r);
    // plantilla holds the untranslated text, while mensaje() gives it in the current language.
    EXPECT_EQ(r.error().plantilla, "No se han podido guardar los límites");
    EXPECT_EQ(r.mensaje(), idioma::traducir("No se han podido guardar los límites"));
    plataforma::prueba::fijar_renombrar(nullptr);
    EXPECT_EQ(apoyo::leer(archivo), antes);
    EXPECT_EQ(leer_limites().cpu, 100);
}

// Power provider that answers every query with a copy of the list it was built with.
class FuentesFijas final : public plataforma::Alimentacion {
public:
    explicit FuentesFijas(std::vector<plataforma::FuenteAlimentacion> f) : f_(std::move(f)) {}
    std::vector<plataforma::FuenteAlimentacion> fuentes() override { return f_; }

private:
    std::vector<plataforma::FuenteAlimentacion> f_;
};

// An omitted presente stays empty, meaning that presence is unknown, which differs from a false.
plataforma::FuenteAlimentacion fuente(const char* tipo, const char* ambito, std::optional<bool> en_linea,
                                      std::optional<bool> presente = std::nullopt) {
    plataforma::FuenteAlimentacion f;
    f.tipo = tipo;
    f.ambito = ambito;
    f.en_linea = en_linea;
    f.presente = presente;
    return f;
}

// The answer is true only with a battery that is present, is not of Device scope, and has no mains
// online beside it. An empty scope counts like System.
TEST(EstresServicios, con_bateria_solo_sin_enchufe) {
    struct Caso {
        std::vector<plataforma::FuenteAlimentacion> fuentes;
        bool esperado;
    } casos[] = {
        {{fuente("Battery", "System", {}, true), fuente("Mains", "", false)}, true},  // a laptop on battery
        {{fuente("Battery", "System", {}, true), fuente("Mains", "", true)}, false},  // the same plugged in
        {{fuente("Mains", "", true)}, false},                                         // a desktop
        {{}, false},
        {{fuente("Battery", "", {}, true)}, true},
        {{fuente("Battery", "System", {}, false), fuente("Mains", "", false)}, false},  // an empty bay
        {{fuente("Battery", "Device", {}, true)}, false},                               // a pad's battery
        {{fuente("Battery", "System", {}), fuente("USB", "", true)}, false},
    };
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        plataforma::fijar_alimentacion(std::make_shared<FuentesFijas>(casos[i].fuentes));
        EXPECT_EQ(consultar_com(), casos[i].esperado) << i;
    }
    plataforma::fijar_alimentacion(nullptr);
}

TEST(EstresServicios, memoria_libre_en_gib) {
    auto equipo = std::make_shared<plataforma::prueba::EquipoFalso>();
    plataforma::fijar_equipo(equipo);
    // 3 << 29 is 1,610,612,736 bytes, that is 1.5 GiB. When the amount is unknown the result is 0.
    equipo->libre = std::uint64_t{3} << 29;
    EXPECT_EQ(memoria_sistema(), 1.5f);
    equipo->libre = std::nullopt;
    EXPECT_EQ(memoria_sistema(), 0.0f);
    plataforma::fijar_equipo(nullptr);
}

// Each call returns the next process whose usage divided by the thread count reaches 1 %. With 8
// threads 12.5 gives 1.5625, with 16 it gives 0.78 and drops out. Idle, with id 0, and the
// caller's own id, 42, are in none of the expected lists, and a count of 0 divides by 1.
TEST(EstresServicios, procesos_ocupados_en_orden_sin_el_propio) {
    const std::vector<UsoProceso> lista = {
        {0, "Idle", 700}, {42, "kestrun", 400}, {7, "juego.exe.exe", 12.5}, {8, "poco.exe", 7.9}, {9, "Juego.EXE", 80},
    };
    struct Caso {
        std::uint32_t hilos;
        std::vector<std::pair<std::string, double>> esperado;
    } casos[] = {
        {8, {{"juego", 1.5625}, {"Juego.EXE", 10}}},  // 7.9 / 8 is under 1 %
        {16, {{"Juego.EXE", 5}}},
        {0, {{"juego", 12.5}, {"poco", 7.9}, {"Juego.EXE", 80}}},  // at least one processor
    };
    for (const auto& c : casos) {
        // The cursor carries the position between calls, so each pass over the list needs a fresh
        // one. It ends at the list size once nothing is left.
        std::size_t cursor = 0;
        std::vector<std::pair<std::string, double>> vistos;
        while (auto p = proceso_ocupado(lista, cursor, 42, c.hilos)) vistos.push_back(*p);
        EXPECT_EQ(vistos, c.esperado) << c.hilos;
        EXPECT_EQ(cursor, lista.size());
    }
    // The suffix is removed repeatedly, but only at the end and only in lower case, which is why
    // Juego.EXE keeps its own above.
    EXPECT_EQ(sin_exe("a.exe.exe.exe"), "a");
    EXPECT_EQ(sin_exe(".exe"), "");
    EXPECT_EQ(sin_exe("a.exe.bin"), "a.exe.bin");
}

}  // namespace prueba_estres_limites
