/*
 * Checks how saved benchmark runs are scored, marked as best and kept in bench.json, and pins the
 * JSON layout shared by runs and lab results. Several tests start from corrida(), which fills the
 * processor, memory and graphics parts so that a test can then blank one. The Historial fixture
 * runs the real read and save against a data folder, while the DisposicionHistorial tests convert
 * structs and JSON with no file involved. A file that does not read as a list of runs is set aside
 * and its name reported, so the file tests watch both the folder and nucleo::tomar_danados().
 */
#include "bench/lab/comunidad.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = nucleo::json;
using namespace bench;
namespace comunidad = bench::comunidad;

// Creates all three measured parts even when a score is 0, so a test can tell a part that is there
// without a score from one it later removes with reset(). The run and its graphics part carry
// separate versions, because graphics scores are compared on their own version.
Resultado corrida(std::uint32_t version, std::uint32_t un, std::uint32_t todos, std::uint32_t ram,
                  std::uint32_t gpu_version, std::uint32_t gpu, bool valida = true) {
    Resultado r;
    r.version = version;
    r.valida = valida;
    r.cpu = ResCpu{};
    r.cpu->un_nucleo = un;
    r.cpu->todos = todos;
    r.ram = ResRam{};
    r.ram->puntos = ram;
    r.gpu = ResGpu{};
    r.gpu->version = gpu_version;
    r.gpu->puntos = gpu;
    return r;
}

// Results come in a fixed order: processor, memory, graphics, total. clave says which results may
// be compared: run version 3 for the processor, graphics version 2 for graphics, and 3002 for the
// total, which depends on both. The processor and total are allowed a 1e-9 margin for
// floating-point arithmetic, while the memory score must come through exactly.
TEST(PuntosResultado, casos) {
    auto p = comunidad::puntos_resultado(corrida(3, 985, 10000, 1000, 2, 1000));
    ASSERT_TRUE(p[0].hay);
    EXPECT_NEAR(p[0].valor, 1000.0, 1e-9);
    EXPECT_EQ(p[0].clave, 3u);
    EXPECT_EQ(p[1].valor, 1000.0);
    EXPECT_EQ(p[2].clave, 2u);
    ASSERT_TRUE(p[3].hay);
    EXPECT_NEAR(p[3].valor, 1000.0, 1e-9);
    EXPECT_EQ(p[3].clave, 3002u);

    p = comunidad::puntos_resultado(corrida(3, 985, 10000, 1000, 2, 0));
    EXPECT_TRUE(p[0].hay && p[1].hay);
    EXPECT_FALSE(p[2].hay || p[3].hay) << "graphics 0: no graphics, no total";
    // Here the memory part is absent, where the case before had a graphics part scored 0. Both
    // count as no score: the part's own result and the total go, and the other parts keep theirs.
    auto sin_ram = corrida(3, 985, 10000, 1000, 2, 500);
    sin_ram.ram.reset();
    p = comunidad::puntos_resultado(sin_ram);
    EXPECT_FALSE(p[1].hay || p[3].hay);
    EXPECT_TRUE(p[2].hay);
    // The processor result needs both of its numbers, so 0 for one core with 10000 for all cores
    // gives none instead of a partial score.
    auto medio = corrida(3, 0, 10000, 0, 2, 0);
    p = comunidad::puntos_resultado(medio);
    EXPECT_FALSE(p[0].hay || p[1].hay || p[2].hay || p[3].hay);
}

// Graphics are ranked by their own version, so run 3 of v4 takes that mark from run 0 of v3 with
// 1000 against 900, although their processor scores are never compared. Run 2 has the highest
// scores of the list and still must not win or keep the others from winning.
TEST(MejorHistorial, por_categoria_y_version) {
    std::vector<Resultado> l{
        corrida(3, 1000, 10000, 500, 2, 900),   // 0: best processor of v3 (tie, first)
        corrida(3, 1000, 10000, 600, 2, 100),   // 1: best memory of v3
        corrida(3, 9000, 90000, 9000, 2, 9000, false),  // invalid: never
        corrida(4, 10, 10, 1, 2, 1000),         // 3: best of v4 everything, and graphics shared by v2 key
        corrida(3, 1000, 10000, 500, 2, 800),   // 4: ties lose
    };
    // Run 4 goes in marked and must come out unmarked, so marcar_mejores() has to clear old marks
    // as well as set new ones.
    l[4].mejor = true;  // stale
    comunidad::marcar_mejores(l);
    std::vector<bool> m;
    for (const auto& r : l) m.push_back(r.mejor);
    EXPECT_EQ(m, (std::vector<bool>{true, true, false, true, false}));
}

// Members are built in the order they are declared: maquina is in place before datos asks for the
// data folder, and archivo is derived from datos. Reordering them would break that chain.
class Historial : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path archivo = datos / "bench.json";
    void SetUp() override {
        fs::create_directories(datos);
        // Taking the list of damaged files also empties it, so a name left by an earlier test
        // cannot show up in this one.
        nucleo::tomar_danados();
    }
    void TearDown() override {
        // A test's renamer may hold references into the fixture, as the lambda that compares with
        // archivo does, so it is dropped before the fixture is destroyed.
        plataforma::prueba::fijar_renombrar(nullptr);
    }
};

TEST_F(Historial, lectura_de_casos) {
    // A missing file is a normal start: reading gives no results, creates nothing and reports no
    // damage.
    EXPECT_TRUE(comunidad::leer_resultados().empty());
    EXPECT_FALSE(fs::exists(archivo));
    EXPECT_TRUE(nucleo::tomar_danados().empty());

    apoyo::escribir(archivo, "[]");
    EXPECT_TRUE(comunidad::leer_resultados().empty());
    EXPECT_TRUE(fs::exists(archivo));

    // An unknown key is skipped, a null part is absent and an empty object is a part with default
    // values. So the second run has a processor part with no tests, fps_4k stays empty for null,
    // and fps, which has no key, reads as 0.
    apoyo::escribir(archivo, R"([{"futura": 1, "cpu": null, "ram": null, "gpu": null, "piezas": null},
        {"cpu": {}, "ram": {"caches": [[32, 1.5], [1024, 80]], "real": {"completos": {"ddr5": true, "mts": 6000}}},
         "gpu": {"pcie": {}, "fps_4k": null}}])");
    auto l = comunidad::leer_resultados();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_FALSE(l[0].cpu || l[0].ram || l[0].gpu || l[0].piezas || l[0].valida);
    ASSERT_TRUE(l[1].cpu && l[1].ram && l[1].gpu);
    EXPECT_TRUE(l[1].cpu->pruebas.empty());
    EXPECT_FALSE(l[1].cpu->juego_cache);
    EXPECT_EQ(l[1].ram->caches, (std::vector<Par>{{32, 1.5f}, {1024, 80.0f}}));
    ASSERT_TRUE(l[1].ram->real && l[1].ram->real->completos);
    EXPECT_EQ(l[1].ram->real->completos->mts, 6000u);
    EXPECT_EQ(l[1].gpu->pcie, Enlace{});
    EXPECT_FALSE(l[1].gpu->fps_4k);
    EXPECT_EQ(l[1].gpu->fps, 0.0f);
    EXPECT_TRUE(l[1].gpu->frenos.empty());
}

TEST_F(Historial, archivos_danados) {
    // One bad value rejects the whole file, not just its run. The texts cover blank content, a
    // root that is not a list, a fraction or a negative where a whole count belongs, a repeated
    // key, null for a list, a pair with one number, text after the end and an element that is not
    // an object.
    const char* danados[] = {
        "", "   \n", "{}", "null", R"([{"fecha": 1.5}])", R"([{"version": -1}])", R"([{"fecha": 1, "fecha": 1}])",
        R"([{"gpu": {"frenos": null}}])", R"([{"ram": {"caches": [[32.5, 1]]}}])", R"([{"ram": {"caches": [[32]]}}])",
        R"([] x)", R"([3])",
    };
    for (const char* t : danados) {
        apoyo::escribir(archivo, t);
        EXPECT_TRUE(comunidad::leer_resultados().empty()) << t;
        EXPECT_FALSE(fs::exists(archivo)) << t;
        // Comparing with a list of one name checks that each text is reported exactly once, and it
        // empties the list for the next round.
        EXPECT_EQ(nucleo::tomar_danados(), std::vector<std::string>{"bench.json"}) << t;
        for (const auto& e : fs::directory_iterator(datos))
            if (e.path().filename().string().starts_with("bench.json.")) fs::remove(e.path());
    }
}

TEST_F(Historial, nulo_en_real_simple_no_estropea_y_la_escritura_va_en_orden) {
    auto r = corrida(3, 985, 10000, 1000, 2, 1000);
    r.fecha = 9;
    // JSON has no infinity or NaN, so both are written as null. A plain float reads null back as
    // 0, which keeps one odd measurement from making the whole history count as damaged.
    r.cpu->escala = std::numeric_limits<float>::infinity();
    r.ram->latencia = std::nanf("");
    r.gpu.reset();
    comunidad::guardar_resultados({r});
    const std::string t = apoyo::leer(archivo);
    EXPECT_TRUE(t.starts_with("[\n  {\n    \"fecha\": 9,\n    \"version\": 3,\n    \"kestrun\": \"\",")) << t;
    EXPECT_NE(t.find("\"escala\": null"), std::string::npos);
    EXPECT_NE(t.find("\"gpu\": null"), std::string::npos);
    EXPECT_NE(t.find("\"piezas\": null"), std::string::npos);
    const auto l = comunidad::leer_resultados();
    ASSERT_EQ(l.size(), 1u) << "a null plain float reads as 0";
    EXPECT_EQ(l[0].cpu->escala, 0.0f);
    // corrida() sets no mark, so this one comes from the save or the read. The only run is the
    // best of its categories even without graphics or a total.
    EXPECT_TRUE(l[0].mejor);
    // Written back as the 0 it now is, and stable from then on.
    comunidad::guardar_resultados(l);
    const std::string otra = apoyo::leer(archivo);
    EXPECT_NE(otra.find("\"escala\": 0.0"), std::string::npos);
    comunidad::guardar_resultados(comunidad::leer_resultados());
    EXPECT_EQ(apoyo::leer(archivo), otra);
    // Saving no results writes an empty list and keeps the file.
    comunidad::guardar_resultados({});
    EXPECT_EQ(apoyo::leer(archivo), "[]");
}

TEST_F(Historial, danado_que_no_se_puede_apartar_sobrevive) {
    apoyo::escribir(archivo, "{roto");
    // Refuses any rename whose target is not bench.json, which is what setting the damaged file
    // aside needs.
    plataforma::prueba::fijar_renombrar([&](const fs::path&, const fs::path& a) -> std::error_code {
        if (a == archivo) return {};
        return std::make_error_code(std::errc::permission_denied);
    });
    // Held in a named variable so that it lives across both the read and the save.
    auto bloqueo = comunidad::bloqueo_resultados();
    EXPECT_TRUE(comunidad::leer_resultados().empty());
    // The read gave an empty list, so a save based on it would replace content nobody could
    // recover. It must leave the damaged text as it was.
    comunidad::guardar_resultados({Resultado{}});
    EXPECT_EQ(apoyo::leer(archivo), "{roto");
}

}  // namespace

namespace {

// Every object's keys in order, as "path: key key ...", depth first; arrays by their first element.
void claves(const Json& j, const std::string& ruta, std::vector<std::string>& r) {
    if (j.is_object()) {
        std::string linea = ruta + ":";
        for (auto it = j.begin(); it != j.end(); ++it) linea += " " + it.key();
        // The object's own line goes in before its children are visited, which puts parents first
        // in the expected list.
        r.push_back(linea);
        for (auto it = j.begin(); it != j.end(); ++it) claves(it.value(), ruta + "/" + it.key(), r);
    } else if (j.is_array() && !j.empty()) {
        // An empty array adds no line, and neither does one whose first element is a plain value,
        // such as the text in frenos.
        claves(j[0], ruta + "[]", r);
    }
}

}  // namespace

// bench.json's stored layout, every part present: the community database and older versions read
// these keys in this order.
TEST(DisposicionHistorial, claves_en_orden_con_todas_las_partes) {
    Resultado r = corrida(3, 985, 10000, 1000, 2, 1000);
    // Each optional part is filled and each list of objects gets one element, because an absent
    // part or empty list would leave its keys unchecked.
    r.cpu->pruebas = {CpuPrueba{"aes", 1, 2}};
    r.cpu->juego_cache = JuegoCache{96, 1, 2};
    r.ram->caches = {{32, 1.5f}};
    r.ram->real = RamReal{};
    r.ram->real->completos = sensores::Ram{};
    r.gpu->pcie = Enlace{4, 16, 4, 16};
    r.gpu->frenos = {"potencia"};
    r.avisos = {Aviso{"calor", 1.0f, std::nullopt, std::nullopt}};
    r.piezas = Piezas{};
    std::vector<std::string> r_claves;
    claves(Json(r), "", r_claves);
    // The root has an empty path, so its line starts with the colon.
    const std::vector<std::string> esperadas = {
        ": fecha version kestrun cpu_modelo hilos ram_texto cpu ram gpu avisos valida piezas enviada no_mejora mejor",
        "/cpu: un_nucleo todos escala pruebas variacion errores mhz_un_nucleo mhz_todos limite temp_max vatios_max "
        "mitades hibrido vcore_max ppt_max tdc_max edc_max vrm_max juego_cache ppt_limite",
        "/cpu/pruebas[]: id un_nucleo todos",
        "/cpu/juego_cache: mb un_nucleo todos",
        "/ram: puntos lectura escritura copia latencia caches variacion real temp_max fclk uclk",
        "/ram/real: mts cl trcd trp tras completos",
        "/ram/real/completos: ddr5 mts cl trcd trp tras trc trrds trrdl tfaw twtrs twtrl twr trfc cwl trtp gdm cmd2t",
        "/gpu: version puntos fps fps_bajos fps_4k fps_4k_bajos variacion errores adaptador driver tipo medida mhz "
        "mhz_memoria temp_max vatios_max consumo_max uso hotspot_max vram_temp_max voltaje_max ventilador_max pcie frenos",
        "/gpu/pcie: version lineas version_max lineas_max",
        "/avisos[]: id n m texto",
        "/piezas: cpu_marca cpu_modelo cpu_nucleos cpu_hilos gpu_marca gpu_modelo gpu_vram_gb gpu_w ram_gb ram_tipo "
        "ram_mts ram_mts_fabrica ram_cl ram_modulos portatil",
    };
    EXPECT_EQ(r_claves, esperadas);
    // Empty optionals are written as null and keep their key, and a cache entry is a bare pair,
    // not an object.
    EXPECT_EQ(json::escribir(Json(r)["avisos"]), R"([{"id":"calor","n":1.0,"m":null,"texto":null}])");
    EXPECT_EQ(json::escribir(Json(r)["ram"]["caches"]), "[[32,1.5]]");
}

// The pieces the three writers share (the bench.json runs, the lab results, the stress history)
// write one layout: the same parts, warnings and graphics tests give the same text in each.
TEST(DisposicionHistorial, piezas_compartidas_por_los_tres_escritores) {
    Piezas p;
    p.cpu_modelo = "Ryzen";
    // NaN here and infinity in the warning and the dx12 test must read the same in the text as a
    // value that was never set: null.
    p.gpu_vram_gb = std::numeric_limits<float>::quiet_NaN();
    p.ram_cl = 30;
    const std::vector<Aviso> avisos = {Aviso{"carga", 0.25f, std::numeric_limits<float>::infinity(), std::string("x")}};
    Resultado r;
    r.piezas = p;
    r.avisos = avisos;
    Lab l;
    l.piezas = p;
    l.avisos = avisos;
    l.gpu = {GpuRes{"escena", 120.5f, 90, std::nullopt, 1800, 210.25f}};
    l.dx12 = {GpuRes{"dx", std::numeric_limits<float>::infinity(), 1, 2.5f, std::nullopt, std::nullopt}};
    l.ajustes = {{"Sistema", "Debian"}};
    const Json jr = r, jl = l;
    // Comparing the two writers first shows they agree; the literal text after it stops both from
    // changing together unnoticed.
    EXPECT_EQ(json::escribir(jr["piezas"]), json::escribir(jl["piezas"]));
    EXPECT_EQ(json::escribir(jl["piezas"]),
              R"({"cpu_marca":"","cpu_modelo":"Ryzen","cpu_nucleos":0,"cpu_hilos":0,"gpu_marca":"","gpu_modelo":"",)"
              R"("gpu_vram_gb":null,"gpu_w":null,"ram_gb":0,"ram_tipo":"","ram_mts":0,"ram_mts_fabrica":null,"ram_cl":30,)"
              R"("ram_modulos":0,"portatil":false})");
    EXPECT_EQ(json::escribir(jr["avisos"]), R"([{"id":"carga","n":0.25,"m":null,"texto":"x"}])");
    EXPECT_EQ(json::escribir(jl["avisos"]), json::escribir(jr["avisos"]));
    EXPECT_EQ(json::escribir(jl["gpu"]), R"([{"id":"escena","fps":120.5,"fps_1":90.0,"fps_01":null,"mhz":1800,"vatios":210.25}])");
    EXPECT_EQ(json::escribir(jl["dx12"]), R"([{"id":"dx","fps":null,"fps_1":1.0,"fps_01":2.5,"mhz":null,"vatios":null}])");
    EXPECT_EQ(json::escribir(jl["ajustes"]), R"([["Sistema","Debian"]])");
    r.piezas.reset();
    EXPECT_TRUE(Json(r)["piezas"].is_null());
}

TEST(DisposicionHistorial, lectura_de_una_prueba_grafica) {
    struct Caso {
        const char* texto;
        std::optional<GpuRes> esperado;
    };
    // A graphics test is read from an object or from an array in field order, and either may stop
    // short: ["dx12"] leaves the rest at defaults. Null gives 0 for fps_1 and empty for vatios. A
    // wrong type is an error, as is -1 or 1.5 for mhz.
    const Caso casos[] = {
        {R"({"id":"escena"})", GpuRes{"escena", 0, 0, std::nullopt, std::nullopt, std::nullopt}},
        {"{}", GpuRes{}},
        {R"({"id":"e","fps":60,"fps_1":null,"otra":[1],"vatios":null})", GpuRes{"e", 60, 0, std::nullopt, std::nullopt, std::nullopt}},
        {R"(["dx12",60,50,40,1500,150])", GpuRes{"dx12", 60, 50, 40.0f, 1500u, 150.0f}},
        {R"(["dx12"])", GpuRes{"dx12", 0, 0, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"id":3})", std::nullopt},
        {R"({"id":"e","mhz":-1})", std::nullopt},
        {R"({"id":"e","mhz":1.5})", std::nullopt},
        {R"({"id":"e","fps":"60"})", std::nullopt},
        {R"("escena")", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto g = json::registro_de_texto<GpuRes>(c.texto);
        EXPECT_EQ(g.ok(), c.esperado.has_value()) << (g ? "" : g.mensaje());
        // Compared only when both sides have a value, since the check above has already recorded
        // any disagreement.
        if (g && c.esperado) EXPECT_EQ(*g, *c.esperado);
    }
}
