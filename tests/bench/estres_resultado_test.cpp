/*
 * Pins the JSON form of a stress test's record down to the byte: key order, nulls, number format
 * and which inputs are refused. Text goes through leer_resultado_de_texto into an Estres or an
 * error, and escribir_resultado turns the record back into text, so most checks compare what was
 * written with a literal or with the stored fixture. Records are plain values built inside each
 * test, and the fixture text is constant, so the tests can run in any order. The remaining tests
 * cover the pieces used outside a whole record: the point and memory blocks of live states, the
 * list of records and the one-line memory description.
 */
#include "bench/estres_resultado.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "hw/hw.hpp"
#include "nucleo/json.hpp"

// A named namespace: the area's tests are compiled together, and these using-directives
// would reach the others.
namespace prueba_estres_resultado {

namespace json = nucleo::json;
using namespace bench;
using namespace bench::estres;

// Loaded once, before the tests run. If it comes out empty, the first assertion of the test below
// stops there instead of reporting a confusing parse error.
const std::string kCompleto = apoyo::leer(std::filesystem::path(apoyo::carpeta_fixtures()) / "bench" / "estres_completo.json");

// Reading and rewriting alone would miss two fields swapped in both reader and writer. Building
// the same record by hand and comparing it with the same bytes ties each key to its field.
TEST(EstresResultado, registro_completo_escrito_y_leido_byte_a_byte) {
    ASSERT_FALSE(kCompleto.empty());
    auto leido = leer_resultado_de_texto(kCompleto);
    ASSERT_TRUE(leido) << leido.mensaje();
    EXPECT_EQ(escribir_resultado(*leido), kCompleto);

    // The same record built field by field writes the same bytes.
    Estres e;
    e.fecha = 1749999400;
    e.kestrun = "2.4.1";
    e.os = "linux";
    e.preset = "Estabilidad";
    // The quotes need escaping and the last letter lies outside ASCII, so the label checks both
    // the escapes and the text encoding.
    e.etiqueta = "Torre \"nueva\", ñ";
    e.potencia = true;
    e.minutos = 30;
    e.segundos = 1800;
    e.fin = "calor";
    e.detalle = "cpu";
    e.calor_temp = 95.5f;
    // The order is errores, de_windows, hecho, parar.
    e.cpu = Parte{2, 1, 123456, 1};
    e.ram = Parte{0, 0, 42, 0};
    // The largest 64-bit count must survive exactly. Passing through a double, which holds 53
    // significant bits, would round it.
    e.gpu = Parte{0, 0, std::numeric_limits<std::uint64_t>::max(), 3};
    e.whea = whea::Whea{3, 1, 1, 0, 1};
    e.ventiladores = "100 %";
    e.cpu_modelo = "AMD Ryzen 9 7950X";
    e.gpu_modelo = "Radeon RX 7900 XTX";
    e.ram_texto = "64 GB DDR5-6000";
    e.instrucciones = "avx512";
    e.hilos = 32;
    e.ram_gb = 48.0f;
    // The options are kept as free JSON, not as a typed record, so their mix of text, null,
    // integer and decimal must come back as it was.
    e.opciones = Json::parse(R"({"cpu":["avx512","mezcla"],"ventiladores":null,"minutos":30,"escala":0.5})");
    e.sitios_de = "nucleo";
    e.sitios = {0, 2, 0};
    e.avisos = {Aviso{"mhz_bajan", 4100.5f, 5200.0f, std::nullopt}, Aviso{"vram_lenta", 812.3f, 640.1f, "lenta"}};
    Punto p0;
    // s is left at its default of 0 for the first point. Readings not set here or in the second
    // point are written as null, not left out.
    p0.ct = 45.5f, p0.cw = 60, p0.cm = 5201, p0.gt = 50, p0.gh = 61.2f, p0.gw = 300, p0.gm = 2500, p0.rt = 40;
    p0.cu = 100, p0.gu = 99.5f, p0.ru = 61.2f, p0.vu = 80;
    Punto p1;
    p1.s = 1;
    p1.e = 2;
    e.curva = {p0, p1};
    e.cpu_temp_max = 95.5f;
    e.cpu_vatios_max = 148.0f;
    e.cpu_mhz_media = 5100.25f;
    e.vcore_max = 1.35f;
    e.ram_temp_max = 52.0f;
    e.gpu_temp_max = 70.0f;
    e.gpu_hotspot_max = 88.5f;
    e.gpu_vatios_max = 355.0f;
    e.gpu_mhz_media = 2480.5f;
    e.gpu_fps_media = 144.2f;
    e.gpu_tflops_media = 0.001f;
    e.sensores = {Fila{"CPU", "Temperatura núcleo {n}", 3, "°C", 80.0f, 40.0f, 95.5f},
                  Fila{"CPU", "Voltaje", std::nullopt, "V", 1.2f, 0.9f, 1.35f}};
    EXPECT_EQ(escribir_resultado(e), kCompleto);

    // A copy owns its lists: changing it leaves the original as it was.
    Estres copia = copiar_resultado(e);
    copia.curva.clear();
    // Empties the options object in place instead of resetting the optional. If the copy shared it
    // with the original, the next comparison would show it.
    copia.opciones->clear();
    EXPECT_EQ(escribir_resultado(e), kCompleto);
}

// An absent value is still written, as null, and an empty list as [], so a reader finds the same
// keys in each record. The text must also read back, which proves null is accepted for each
// optional field.
TEST(EstresResultado, vacio_escribe_cada_clave_en_su_orden) {
    const std::string t = escribir_resultado(Estres{});
    EXPECT_EQ(t,
              R"({"fecha":0,"kestrun":"","os":"","preset":"","etiqueta":"","potencia":false,"minutos":0,"segundos":0,)"
              R"("fin":"","detalle":null,"calor_temp":null,"cpu":null,"ram":null,"gpu":null,"whea":null,)"
              R"("ventiladores":"","cpu_modelo":"","gpu_modelo":"","ram_texto":"","instrucciones":"","hilos":0,)"
              R"("ram_gb":null,"opciones":null,"sitios_de":null,"sitios":[],"avisos":[],"curva":[],)"
              R"("cpu_temp_max":null,"cpu_vatios_max":null,"cpu_mhz_media":null,"vcore_max":null,)"
              R"("ram_temp_max":null,"gpu_temp_max":null,"gpu_hotspot_max":null,"gpu_vatios_max":null,)"
              R"("gpu_mhz_media":null,"gpu_fps_media":null,"gpu_tflops_media":null,"sensores":[]})");
    auto leido = leer_resultado_de_texto(t);
    ASSERT_TRUE(leido);
    EXPECT_EQ(escribir_resultado(*leido), t);
}

// Missing keys take defaults and unknown ones are ignored, but one value that does not fit refuses
// everything. Records may also be arrays filled by position: [3, 1] sets total and procesador and
// leaves the rest at 0, while six values for five fields are refused. 4294967296 is 2^32, one past
// a 32-bit field, whereas hecho takes the full 64 bits.
TEST(EstresResultado, lectura_de_claves_que_faltan_sobran_o_no_encajan) {
    struct Caso {
        const char* texto;
        bool valido;
        const char* escrito_contiene;  // in what the record writes back, when read
    } casos[] = {
        // No key is required: a record of an older version lacks curve, sensors and options.
        {R"({"fecha": 5, "fin": "completa"})", true,
         R"("opciones":null,"sitios_de":null,"sitios":[],"avisos":[],"curva":[])"},
        {R"({"fecha": 5, "clave_futura": {"x": [1, 2]}, "fin": "completa"})", true, R"("fecha":5,)"},
        {R"({"opciones": null})", true, R"("opciones":null)"},
        {R"({"opciones": [1, "dos"]})", true, R"("opciones":[1,"dos"])"},
        {R"({"whea": {"total": 2}})", true, R"("whea":{"total":2,"procesador":0,"memoria":0,"pcie":0,"driver":0})"},
        {R"({"whea": null, "cpu": null})", true, R"("cpu":null,"ram":null,"gpu":null,"whea":null,)"},
        {R"({"whea": [3, 1]})", true, R"("whea":{"total":3,"procesador":1,"memoria":0,"pcie":0,"driver":0})"},
        {R"({"cpu": [1, 2, 3, 4]})", true, R"("cpu":{"errores":1,"de_windows":2,"hecho":3,"parar":4})"},
        {R"({"ram": {"hecho": 18446744073709551615, "otra": 1}})", true,
         R"("ram":{"errores":0,"de_windows":0,"hecho":18446744073709551615,"parar":0})"},
        {R"({"ct": 1, "curva": [{"s": 3, "ct": 71}]})", true, R"("ct":71.0,)"},
        {R"([7, "2.0"])", true, R"("fecha":7,"kestrun":"2.0",)"},
        // A wrong type or a value out of range refuses the whole record.
        {R"({"fecha": "5"})", false, ""},
        {R"({"fecha": -1})", false, ""},
        {R"({"fecha": 1.5})", false, ""},
        {R"({"minutos": 4294967296})", false, ""},
        {R"({"potencia": 1})", false, ""},
        {R"({"detalle": 3})", false, ""},
        {R"({"curva": {}})", false, ""},
        {R"({"curva": [{"ct": "71"}]})", false, ""},
        {R"({"curva": [7]})", false, ""},
        {R"({"sitios": [1, -2]})", false, ""},
        {R"({"whea": {"total": 1.5}})", false, ""},
        {R"({"whea": {"total": "1"}})", false, ""},
        {R"({"whea": 3})", false, ""},
        {R"({"whea": {"total": 4294967296}})", false, ""},
        {R"({"whea": {"pcie": -1}})", false, ""},
        {R"({"whea": {"total": 1, "total": 1}})", false, ""},
        {R"({"whea": [1, 2, 3, 4, 5, 6]})", false, ""},
        {R"({"gpu": {"hecho": -1}})", false, ""},
        {R"({"gpu": {"hecho": 1.0}})", false, ""},
        {R"({"cpu": [1, 2, 3, 4, 5]})", false, ""},
        {R"({"cpu": {"errores": true}})", false, ""},
        {R"({"sensores": [{"n": -1}]})", false, ""},
        {R"({"avisos": [{"id": "mhz_bajan", "n": "4100"}]})", false, ""},
        {R"(5)", false, ""},
        {R"("texto")", false, ""},
        // The whole text is one record: a repeated key, text after it, no text at all.
        {R"({"fecha": 1, "fecha": 2})", false, ""},
        {R"({"fecha": 1} {})", false, ""},
        {"", false, ""},
    };
    for (const auto& c : casos) {
        auto r = leer_resultado_de_texto(c.texto);
        // A case prints its own input on failure, since the table has no names. The cast is there
        // because the comparison needs a plain bool.
        EXPECT_EQ(static_cast<bool>(r), c.valido) << c.texto;
        // Only cases that should be read, and were, are written back. Refused ones carry an empty
        // string, which find would match in any text.
        if (r && c.valido) EXPECT_NE(escribir_resultado(*r).find(c.escrito_contiene), std::string::npos) << c.texto;
    }
    // White space around the record is allowed.
    EXPECT_TRUE(leer_resultado_de_texto(" \n{\"fecha\": 1}\n\t"));
}

// JSON cannot express NaN or infinity, so both become null and read back as absent. Each place
// that holds an optional number is tried: the record itself, a point, a sensor row and a notice.
TEST(EstresResultado, no_finitos_como_null_y_leidos_ausentes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Estres e;
    e.cpu_temp_max = nan;
    e.calor_temp = -inf;
    e.curva.push_back(Punto{});
    e.curva[0].ct = inf;
    // Only the minimum is NaN here. The valid maximum beside it must still be written, so one bad
    // reading does not cost the row its others.
    e.sensores.push_back(Fila{"CPU", "Uso", std::nullopt, "%", 50.0f, nan, 100.0f});
    e.avisos.push_back(Aviso{"mhz_bajan", nan, 5000.0f, std::nullopt});
    const std::string t = escribir_resultado(e);
    EXPECT_NE(t.find(R"("cpu_temp_max":null)"), std::string::npos) << t;
    EXPECT_NE(t.find(R"("calor_temp":null)"), std::string::npos) << t;
    EXPECT_NE(t.find(R"("ct":null)"), std::string::npos) << t;
    EXPECT_NE(t.find(R"("min":null,"max":100.0)"), std::string::npos) << t;
    EXPECT_NE(t.find(R"("n":null,"m":5000.0)"), std::string::npos) << t;
    auto leido = leer_resultado_de_texto(t);
    ASSERT_TRUE(leido) << leido.mensaje();
    EXPECT_FALSE(leido->cpu_temp_max.has_value());
    EXPECT_FALSE(leido->calor_temp.has_value());
    EXPECT_FALSE(leido->curva.at(0).ct.has_value());
    EXPECT_FALSE(leido->sensores.at(0).min.has_value());
    EXPECT_FALSE(leido->avisos.at(0).n.has_value());
}

// Each value must be printed with the fewest digits that identify it as a 32-bit float. Widened to
// a double first, 0.1f would appear as 0.10000000149011612. Whole values keep a decimal, as in
// 148.0, and 3.4e38 is close to the largest float.
TEST(EstresResultado, flotantes_en_su_forma_corta_de_32_bits) {
    struct Caso {
        float v;
        const char* texto;
    } casos[] = {{148.0f, "148.0"}, {0.1f, "0.1"}, {71.26f, "71.26"}, {1e-3f, "0.001"}, {5201.0f, "5201.0"},
                 {-0.5f, "-0.5"},   {3.4e38f, "3.4e+38"}};
    for (const auto& c : casos) {
        Estres e;
        e.vcore_max = c.v;
        const std::string t = escribir_resultado(e);
        // The closing comma marks the end of the number. Without it, "0.1" would also be found
        // inside 0.10000000149011612.
        EXPECT_NE(t.find(std::string("\"vcore_max\":") + c.texto + ","), std::string::npos) << c.texto << " in " << t;
        auto leido = leer_resultado_de_texto(t);
        ASSERT_TRUE(leido);
        // Exact equality is right here: the shortest form must lead back to the very same float.
        EXPECT_EQ(*leido->vcore_max, c.v) << c.texto;
    }
}

TEST(EstresResultado, punto_y_memorias_de_los_estados_en_vivo) {
    // The live state already has a key of its own. Both writers add theirs after it and leave it
    // alone, so the order of the calls is the order in the text.
    Json estado = {{"seg", 12}};
    Punto p;
    p.s = 12;
    p.ct = 71.0f;
    p.e = 1;
    escribir_punto(estado, p);
    escribir_memorias(estado, Memorias{12.5f, 32.0f, std::nullopt, 24.0f});
    EXPECT_EQ(json::escribir(estado),
              R"({"seg":12,"punto":{"s":12,"ct":71.0,"cw":null,"cm":null,"gt":null,"gh":null,"gw":null,"gm":null,)"
              R"("rt":null,"cu":null,"gu":null,"ru":null,"vu":null,"e":1},)"
              R"("memorias":{"ram_gb":12.5,"ram_total_gb":32.0,"vram_gb":null,"vram_total_gb":24.0}})");
    auto m = json::a_registro<Memorias>(estado["memorias"]);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ram_gb, 12.5f);
    EXPECT_FALSE(m->vram_gb);
}

TEST(EstresResultado, lista_compacta_para_los_comandos) {
    Estres a;
    a.fecha = 2;
    Estres b;
    b.fecha = 1;
    // The records keep the order in which they are passed here, and the search for "},{" shows
    // there is no space or line break between them.
    const std::string t = escribir_lista({a, b});
    EXPECT_TRUE(t.starts_with(R"([{"fecha":2,)")) << t;
    EXPECT_NE(t.find(R"(},{"fecha":1,)"), std::string::npos);
    EXPECT_EQ(escribir_lista({}), "[]");
}

// A capacity or speed of 0 and an empty type count as unknown and drop out together with their
// unit, while the latency is absent only when the optional is empty. Type and speed join with a
// hyphen, as in DDR5-6000. With nothing known the text is empty, with no stray spaces.
TEST(EstresResultado, texto_de_la_memoria) {
    struct Caso {
        std::uint32_t gb;
        const char* tipo;
        std::uint32_t mts;
        std::optional<std::uint32_t> cl;
        const char* texto;
    };
    const Caso casos[] = {
        {32, "DDR5", 6000, 30, "32 GB DDR5-6000 CL30"},
        {16, "DDR4", 0, std::nullopt, "16 GB DDR4"},
        // A speed with no type must still read as a speed.
        {16, "", 3200, std::nullopt, "16 GB 3200 MT/s"},
        {0, "", 3200, 16, "3200 MT/s CL16"},
        {8, "", 0, 22, "8 GB CL22"},
        {0, "", 0, std::nullopt, ""},
    };
    for (const auto& c : casos) {
        hw::Hw h;
        h.ram_gb = c.gb;
        h.ram_tipo = c.tipo;
        h.ram_mts = c.mts;
        h.ram_cl = c.cl;
        EXPECT_EQ(texto_ram(h), c.texto) << c.texto;
    }
}

}  // namespace prueba_estres_resultado
