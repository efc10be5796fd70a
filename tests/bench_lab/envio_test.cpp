/*
 * Checks the records prepared for the community database from a benchmark run or a lab result,
 * down to key order, rounding and size. Each test takes a complete sample from corrida() or
 * resultado_lab(), changes what it is about and passes it through envio() or envio_lab(), which
 * unwrap the prepared JSON. A result without parts or with a date outside the calendar gives no
 * record. The two kinds differ on purpose: benchmark values are rounded and all their warnings
 * sent, while lab values mostly go unrounded, without the load warning and under a size limit. The
 * date conversion and the search for comparable runs are tested directly.
 */
#include "bench/lab/envio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nucleo/json.hpp"

namespace {

using namespace bench;
namespace comunidad = bench::comunidad;
namespace json = nucleo::json;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The graphics memory is 11.994 so that rounding shows: it must be sent as 11.99. Fields left
// unset, such as the graphics watts, let tests check how a missing value is sent.
Piezas piezas() {
    Piezas p;
    p.cpu_marca = "AMD";
    p.cpu_modelo = "Ryzen 7 7800X3D";
    p.cpu_nucleos = 8;
    p.cpu_hilos = 16;
    p.gpu_marca = "NVIDIA";
    p.gpu_modelo = "RTX 4070";
    p.gpu_vram_gb = 11.994f;
    p.ram_gb = 32;
    p.ram_tipo = "DDR5";
    p.ram_mts = 6000;
    p.ram_modulos = 2;
    return p;
}

// Only the processor was measured, so ram and gpu stay absent until a test adds them. The date is
// the one whose UTC text the tests expect, 2024-04-05T19:34:38Z.
Resultado corrida() {
    Resultado r;
    r.fecha = 1712345678;
    r.version = 4;
    r.kestrun = "2.1.0";
    r.hilos = 16;
    r.piezas = piezas();
    r.cpu = ResCpu{};
    r.cpu->un_nucleo = 1500;
    r.cpu->todos = 12000;
    r.cpu->escala = 8.0f;
    r.cpu->pruebas = {{"zip", 700, 5000}};
    r.valida = true;
    return r;
}

// Uses EXPECT because ASSERT needs a function that returns void. When there is no record the
// failure is noted and a null Json returned, so an empty optional is never dereferenced.
Json envio(const Resultado& r, std::string_view apodo = "Ana") {
    auto j = comunidad::preparar_envio(r, apodo);
    EXPECT_TRUE(j.has_value());
    return j ? *j : Json();
}

std::vector<std::string> claves(const Json& j) {
    std::vector<std::string> v;
    for (const auto& [k, _] : j.items()) v.push_back(k);
    return v;
}

TEST(EnvioBench, sin_registro) {
    struct Caso {
        const char* nombre;
        Resultado r;
    };
    // Each copy breaks one condition of an otherwise good run, so a refusal can only come from
    // that condition. Having parts is not enough: at least one of processor, memory or graphics
    // must have been measured.
    Resultado sin_piezas = corrida();
    sin_piezas.piezas.reset();
    Resultado sin_partes = corrida();
    sin_partes.cpu.reset();
    Resultado fuera = corrida();
    fuera.fecha = std::numeric_limits<std::uint64_t>::max();
    for (const auto& c : {Caso{"sin piezas", sin_piezas}, Caso{"sin cpu, ram ni gpu", sin_partes},
                          Caso{"fecha fuera del calendario", fuera}})
        EXPECT_FALSE(comunidad::preparar_envio(c.r, "Ana")) << c.nombre;
}

TEST(EnvioBench, registro_completo_en_orden) {
    Resultado r = corrida();
    r.avisos = {{"calor", 12.345f, std::nullopt, "texto que no se envía"}};
    const Json j = envio(r, "  Ana ");
    EXPECT_EQ(claves(j), (std::vector<std::string>{"key", "run_at", "app_version", "versions", "nickname", "parts",
                                                   "cpu", "ram", "gpu", "warnings"}));
    EXPECT_EQ(j["key"], "1712345678") << "a text, not a number";
    EXPECT_EQ(j["run_at"], "2024-04-05T19:34:38Z");
    EXPECT_EQ(j["app_version"], "2.1.0");
    EXPECT_EQ(j["nickname"], "Ana");
    EXPECT_EQ(j["ram"], nullptr);
    EXPECT_EQ(j["gpu"], nullptr);
    // Values the run never measured keep their key with null, as mhz_single does, so the key list
    // is the same whatever was measured.
    EXPECT_EQ(claves(j["cpu"]), (std::vector<std::string>{"single", "multi", "scale", "tests", "variation_pct", "errors",
                                                           "mhz_single", "mhz_multi", "limit_pct", "temp_max",
                                                           "watts_max", "halves", "hybrid"}));
    EXPECT_EQ(j["cpu"]["tests"], *json::analizar(R"([{"id":"zip","single":700,"multi":5000}])"));
    EXPECT_EQ(j["cpu"]["mhz_single"], nullptr);
    EXPECT_EQ(json::escribir(j["warnings"]), R"([{"id":"calor","n":12.35,"m":null}])")
        << "rounded, without the notice's text";
    EXPECT_EQ(claves(j["parts"]),
              (std::vector<std::string>{"cpu_brand", "cpu_model", "cpu_cores", "cpu_threads", "gpu_brand", "gpu_model",
                                        "gpu_vram_gb", "gpu_watts", "ram_gb", "ram_type", "ram_mts", "ram_rated_mts",
                                        "ram_rated_cl", "ram_modules", "laptop"}));
    EXPECT_EQ(j["parts"]["gpu_vram_gb"], 11.99);
}

// The cpu entry carries the run's version and also covers memory, so a run with memory alone sends
// 4 there. The gpu entry comes from the graphics part's own version, 7, and is null without that
// part.
TEST(EnvioBench, versiones_por_partes) {
    Resultado solo_ram = corrida();
    solo_ram.cpu.reset();
    solo_ram.ram = ResRam{};
    EXPECT_EQ(json::escribir(envio(solo_ram)["versions"]), R"({"cpu":4,"gpu":null})");

    Resultado solo_gpu = corrida();
    solo_gpu.cpu.reset();
    solo_gpu.gpu = ResGpu{};
    solo_gpu.gpu->version = 7;
    EXPECT_EQ(json::escribir(envio(solo_gpu)["versions"]), R"({"cpu":null,"gpu":7})");
}

TEST(EnvioBench, textos_recortados) {
    struct Caso {
        std::string entrada;
        Json esperado;
    };
    // Blanks are cut from both ends, including the ideographic and no-break spaces, but kept
    // inside: "a  b" stays whole. A text with nothing left is sent as null, not as an empty
    // string. The nickname and the graphics adapter follow the same rule.
    for (const auto& c : {Caso{"   ", nullptr}, Caso{"", nullptr}, Caso{"\t Red Fox \n", "Red Fox"},
                          Caso{"\xE3\x80\x80" "Zoë\xC2\xA0", "Zoë"}, Caso{"a  b", "a  b"}}) {
        EXPECT_EQ(envio(corrida(), c.entrada)["nickname"], c.esperado) << c.entrada;
        Resultado r = corrida();
        r.gpu = ResGpu{};
        r.gpu->adaptador = c.entrada;
        EXPECT_EQ(envio(r)["gpu"]["adapter"], c.esperado) << c.entrada;
    }
}

TEST(EnvioBench, piezas) {
    Piezas p = piezas();
    p.ram_mts = 0;
    // The thread count sent is the larger of the parts' and the run's: 8 and 16 give 16, 8 and 4
    // give 8. A memory speed of 0 means unknown and is sent as null.
    p.cpu_hilos = 8;
    Json j = comunidad::piezas_envio(p, 16);
    EXPECT_EQ(j["ram_mts"], nullptr);
    EXPECT_EQ(j["cpu_threads"], 16);
    EXPECT_EQ(comunidad::piezas_envio(p, 4)["cpu_threads"], 8);
    p.gpu_w = 200;
    p.portatil = true;
    j = comunidad::piezas_envio(p, 0);
    EXPECT_EQ(j["gpu_watts"], 200);
    EXPECT_EQ(j["laptop"], true);
}

TEST(EnvioBench, redondeo_a_dos_decimales) {
    struct Caso {
        float valor;
        Json esperado;
    };
    // Halves round away from zero: -0.125 gives -0.13, where rounding to even would give -0.12.
    // Infinities and NaN become null. 1e38 must come back unchanged, and multiplying it by 100 in
    // float would overflow, so the rounding has to cope with values of that size.
    for (const auto& c : {Caso{12.345f, 12.35}, Caso{-0.125f, -0.13}, Caso{kInf, nullptr}, Caso{-kInf, nullptr},
                          Caso{std::nanf(""), nullptr}, Caso{3.0f, 3.0}, Caso{1e38f, static_cast<double>(1e38f)}}) {
        Resultado r = corrida();
        r.gpu = ResGpu{};
        r.gpu->fps = c.valor;
        r.cpu->escala = c.valor;
        const Json j = envio(r);
        EXPECT_EQ(j["gpu"]["fps"], c.esperado) << c.valor;
        EXPECT_EQ(j["cpu"]["scale"], c.esperado) << c.valor;
    }
}

TEST(EnvioBench, memoria_con_y_sin_tiempos) {
    Resultado r = corrida();
    r.ram = ResRam{};
    r.ram->puntos = 900;
    // Stored cache pairs are sent as objects with kb and ns, each time rounded: 1.234 becomes
    // 1.23.
    r.ram->caches = {{32, 1.234f}, {1024, kInf}};
    Json j = envio(r)["ram"];
    EXPECT_EQ(json::escribir(j["caches"]), R"([{"kb":32,"ns":1.23},{"kb":1024,"ns":null}])");
    EXPECT_EQ(j["timings"], nullptr);
    // Once the real timings exist the object is sent, with null for those not known; before that
    // the whole entry is null.
    r.ram->real = RamReal{};
    r.ram->real->mts = 6000;
    j = envio(r)["ram"];
    EXPECT_EQ(json::escribir(j["timings"]), R"({"mts":6000,"cl":null,"trcd":null,"trp":null,"tras":null})");
}

TEST(FechaUtc, limites_del_calendario) {
    EXPECT_EQ(comunidad::fecha_utc(0), "1970-01-01T00:00:00Z");
    // The argument is seconds since 1970 in UTC.
    EXPECT_EQ(comunidad::fecha_utc(1712345678), "2024-04-05T19:34:38Z");
    EXPECT_EQ(comunidad::fecha_utc(253402300799), "9999-12-31T23:59:59Z");
    EXPECT_EQ(comunidad::fecha_utc(100'000'000'000), "5138-11-16T09:46:40Z");
    // As a signed 64-bit number this value would be -1, one second before 1970, so it must be
    // refused and not converted. The next one fits the signed type and is still far beyond the
    // calendar.
    EXPECT_FALSE(comunidad::fecha_utc(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_FALSE(comunidad::fecha_utc(std::numeric_limits<std::int64_t>::max()));
}

// The first four entries each fail for one reason: no_mejora, no parts, a model that differs only
// in letter case, and not valid. The search then returns entry 4 and leaves the cursor at 5, so
// calling again goes on from there.
TEST(SiguienteIgual, salta_los_que_no_cuentan) {
    Resultado ref = corrida();
    std::vector<Resultado> lista(6, corrida());
    lista[0].no_mejora = true;
    lista[1].piezas.reset();
    lista[2].piezas->cpu_modelo = "RYZEN 7 7800X3D";
    lista[3].valida = false;
    lista[4].enviada = true;  // sent results still count
    lista[4].fecha = 44;
    lista[5].fecha = 55;
    comunidad::Cursor c{lista, 0};
    const Resultado* a = comunidad::siguiente_igual(c, ref);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->fecha, 44u);
    EXPECT_EQ(c.posicion, 5u) << "just after the one returned";
    const Resultado* b = comunidad::siguiente_igual(c, ref);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->fecha, 55u);
    EXPECT_EQ(comunidad::siguiente_igual(c, ref), nullptr);
    // A finished cursor stays finished: asking again gives null once more instead of starting
    // over.
    EXPECT_EQ(comunidad::siguiente_igual(c, ref), nullptr);

    Resultado sin_piezas = corrida();
    sin_piezas.piezas.reset();
    // Entry 1 has no parts either, yet it is not a match: two runs with unknown parts are not
    // taken as the same machine.
    comunidad::Cursor d{lista, 0};
    EXPECT_EQ(comunidad::siguiente_igual(d, sin_piezas), nullptr);
}

// ---- lab records ------------------------------------------------------------------------------

Lab resultado_lab() {
    // The label is private text, and the exact key list in the tests shows that it is not sent.
    // version_gpu is left alone, which makes the graphics version null.
    Lab l;
    l.fecha = 1712345678;
    l.version = 3;
    l.kestrun = "2.1.0";
    l.os = "windows";
    l.hilos = 16;
    l.piezas = piezas();
    l.instrucciones = "avx2";
    l.repeticiones = 2;
    l.puntos.total = 5000;
    l.etiqueta = "no se envía";
    return l;
}

// Passes a list of one and asks for index 0. The result pairs the lab's date with the record, and
// the date is checked here so that tests only handle the JSON.
Json envio_lab(const Lab& l, std::string_view apodo = "Ana") {
    auto r = lab::preparar_envio({l}, apodo, 0);
    EXPECT_TRUE(r.has_value());
    if (!r) return Json();
    EXPECT_EQ(r->first, l.fecha);
    return r->second;
}

TEST(EnvioLab, registro_en_orden) {
    Lab l = resultado_lab();
    l.ajustes = {{"Plan de energía", "Alto rendimiento"}};
    // The second number of each core is its class, which is dropped: {0, 1, 812.5, 5100} is sent
    // as [0,812.5,5100]. An infinite speed and an unknown clock both become null.
    l.nucleos = {{0, 1, 812.5f, 5100}, {1, 2, kInf, std::nullopt}};
    l.curva = {{1, 2.5f}};
    const Json j = envio_lab(l);
    EXPECT_EQ(claves(j), (std::vector<std::string>{"key", "run_at", "app_version", "versions", "nickname", "parts",
                                                   "isa", "os", "scores", "data", "repetitions", "noise", "settings",
                                                   "curves", "warnings"}));
    EXPECT_EQ(json::escribir(j["versions"]), R"({"lab":3,"gpu":null})") << "version_gpu 0";
    EXPECT_EQ(json::escribir(j["scores"]), R"({"total":5000,"cpu":null,"ram":null,"gpu":null,"dx12":null})");
    EXPECT_EQ(json::escribir(j["settings"]), R"([["Plan de energía","Alto rendimiento"]])");
    EXPECT_EQ(claves(j["curves"]),
              (std::vector<std::string>{"ram", "gpu", "threads", "bandwidth", "cores", "latency"}));
    EXPECT_EQ(json::escribir(j["curves"]["cores"]), R"([[0,812.5,5100],[1,null,null]])") << "no core class";
    EXPECT_EQ(json::escribir(j["curves"]["ram"]), R"([[1,2.5]])");
    EXPECT_EQ(j["parts"]["gpu_vram_gb"], 11.99) << "the one rounded value";

    Lab con_gpu = resultado_lab();
    con_gpu.version_gpu = 2;
    EXPECT_EQ(envio_lab(con_gpu)["versions"]["gpu"], 2);
}

TEST(EnvioLab, datos_y_ruido) {
    Lab l = resultado_lab();
    // Noise is sent only when above zero, so a's first 0, b's -1 and e's NaN add no entry, while
    // c's infinity passes and becomes null. The repeated a then brings 0.5, which puts it after d
    // in noise, although in data it keeps its first place.
    l.datos = {{"a", 1.5, 0.0f, "", false},  {"b", 2.0, -1.0f, "", false},          {"c", 3.0, kInf, "", false},
               {"d", 4.0, 0.25f, "", false}, {"e", 5.0, std::nanf(""), "", false}, {"a", std::nan(""), 0.5f, "", false}};
    const Json j = envio_lab(l);
    EXPECT_EQ(json::escribir(j["data"]), R"({"a":null,"b":2.0,"c":3.0,"d":4.0,"e":5.0})")
        << "a repeated id keeps its first place and its last value";
    EXPECT_EQ(json::escribir(j["noise"]), R"({"c":null,"d":0.25,"a":0.5})");
}

TEST(EnvioLab, tabla_entre_nucleos) {
    struct Caso {
        std::vector<std::vector<float>> tabla;
        const char* esperado;
    };
    // Times between cores are taken as the same both ways, so row i sends only the values after
    // column i, less the zeros at its end: {0, 5, 0} gives [5.0]. Rows may have uneven lengths;
    // {1, 2, 3, 0, 4} as row 3 gives [4.0]. A single row has no pair and gives an empty table.
    const Caso casos[] = {
        {{}, "[]"},
        {{{0, 5}}, "[]"},
        {{{0, 5, 0}, {5, 0, 7}, {0, 7, 0}}, "[[5.0],[7.0],[]]"},
        {{{0, 1, 0, 0}, {1, 0}, {0}, {1, 2, 3, 0, 4}}, "[[1.0],[],[],[4.0]]"},
    };
    for (const auto& c : casos) {
        Lab l = resultado_lab();
        l.entre_nucleos = c.tabla;
        EXPECT_EQ(json::escribir(envio_lab(l)["curves"]["latency"]), c.esperado);
    }
}

TEST(EnvioLab, avisos_sin_carga) {
    Lab l = resultado_lab();
    // Rounding would turn 91.005f into a two-decimal value; the long number is that float written
    // out as a double.
    l.avisos = {{"carga", 30.0f, std::nullopt, std::nullopt}, {"calor", 91.005f, kInf, "t"}};
    EXPECT_EQ(json::escribir(envio_lab(l)["warnings"]), R"([{"id":"calor","n":91.00499725341797,"m":null}])")
        << "not rounded";
    Resultado r = corrida();
    r.avisos = {{"carga", 30.0f, std::nullopt, std::nullopt}};
    EXPECT_EQ(envio(r)["warnings"].size(), 1u) << "a benchmark record sends every notice";
}

TEST(EnvioLab, tope_de_tamano) {
    Lab l = resultado_lab();
    l.entre_nucleos = {{0, 5, 0}, {5, 0, 7}, {0, 7, 0}};
    l.instrucciones.clear();
    const std::size_t base = json::escribir(envio_lab(l)).size();
    // The sizes are unsigned, so the subtraction below would wrap to a huge length if the base
    // record were already over the limit.
    ASSERT_LT(base, comunidad::kMaxRegistroLab);

    // Each x takes one byte in the JSON text, so this padding brings the record to exactly the
    // limit, which is still allowed with its latency table.
    l.instrucciones.assign(comunidad::kMaxRegistroLab - base, 'x');
    Json justo = envio_lab(l);
    EXPECT_EQ(json::escribir(justo).size(), 15360u);
    EXPECT_EQ(json::escribir(justo["curves"]["latency"]), "[[5.0],[7.0],[]]");

    // One byte over the limit empties the latency table, the part given up to make room.
    l.instrucciones.push_back('x');
    Json pasado = envio_lab(l);
    EXPECT_EQ(pasado["curves"]["latency"], Json::array());
    EXPECT_EQ(pasado["isa"], l.instrucciones) << "nothing else is trimmed";
}

TEST(EnvioLab, sin_registro) {
    Lab sin_piezas = resultado_lab();
    sin_piezas.piezas.reset();
    Lab fuera = resultado_lab();
    fuera.fecha = std::numeric_limits<std::uint64_t>::max();
    // The last argument picks one entry and does not search on: 0 and 1 fail although entry 2 is
    // good.
    const std::vector<Lab> lista{sin_piezas, fuera, resultado_lab()};
    EXPECT_FALSE(lab::preparar_envio(lista, "", 0));
    EXPECT_FALSE(lab::preparar_envio(lista, "", 1));
    EXPECT_TRUE(lab::preparar_envio(lista, "", 2));
    EXPECT_FALSE(lab::preparar_envio(lista, "", 3)) << "past the end";
    // A blank nickname does not stop the record; it is sent with null as its name.
    EXPECT_EQ(lab::preparar_envio(lista, " ", 2)->second["nickname"], nullptr);
}

}  // namespace
