/*
 * Compares the stress run's CSV text with strings written out in full: single curve rows, number
 * formatting, the sensor block, a whole result and the file path. A change in column order,
 * rounding, quoting or translation therefore shows up as a text difference. Two small helpers
 * split the output into lines and count its fields, and they hold only while the writers leave no
 * comma inside a field. Labels enter as Spanish keys and come out in the current interface
 * language, a setting that outlives a single test.
 */
#include "bench/estres_csv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

// A named namespace: the area's tests are compiled together, and these using-directives
// would reach the others.
namespace prueba_estres_csv {

using namespace bench;
using namespace bench::estres;

// Knows nothing of quotes: a comma inside a quoted cell would count as one more field, which is
// how the tests notice a separator that was not replaced. An empty line counts as 1.
std::size_t campos(const std::string& linea) {
    return static_cast<std::size_t>(std::count(linea.begin(), linea.end(), ',')) + 1;
}

std::vector<std::string> lineas(const std::string& t) {
    std::vector<std::string> r;
    std::size_t i = 0;
    // p has no initial value, but the condition assigns it before anything reads it. i ends at
    // t.size() only when the last character is a line feed; a tail without one is not returned and
    // fails the check below.
    for (std::size_t p; (p = t.find('\n', i)) != std::string::npos; i = p + 1) r.push_back(t.substr(i, p - i));
    EXPECT_EQ(i, t.size()) << "every line ends with a line feed";
    return r;
}

// The language is the application's; each test puts Spanish back.
class EstresCsv : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test body early, so a test stopped while in English or
    // German does not change the labels the next one expects.
    void TearDown() override { idioma::poner_idioma("es"); }
};

TEST_F(EstresCsv, cabecera_de_140_bytes) {
    EXPECT_EQ(kCabeceraCsv.size(), 140u);
    EXPECT_TRUE(kCabeceraCsv.ends_with("vram_uso_pct,errores\n"));
    EXPECT_EQ(campos(std::string(kCabeceraCsv)), 14u);
}

TEST_F(EstresCsv, linea_de_muestra) {
    // Measures left unset give empty cells, not zeros, so five stand between 100.0 and 44.5; the
    // error count has no empty form and prints 0.
    Punto segundo12;
    segundo12.s = 12;
    segundo12.ct = 71.0f;
    segundo12.cw = 118.3f;
    segundo12.cm = 5201.0f;
    segundo12.cu = 100.0f;
    segundo12.rt = 44.5f;
    segundo12.ru = 61.2f;
    EXPECT_EQ(fila_csv(segundo12), "12,71.0,118.3,5201.0,100.0,,,,,,44.5,61.2,,0\n");

    // Every column in its place: the processor use after its clock, the graphics use after its
    // clock, the memory temperature after the graphics use.
    Punto todo{3, 1, 2, 3, 5, 6, 7, 8, 10, 4, 9, 11, 12, 4};
    // The braces follow the members' declaration order and the row follows the column order: 4,
    // the tenth value given, is printed fifth, and 10, the ninth, is printed eleventh. The
    // measures read 1 to 12 in the row, so two swapped columns would show.
    EXPECT_EQ(fila_csv(todo), "3,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10.0,11.0,12.0,4\n");

    Punto nada;
    nada.s = 7;
    // The largest 64-bit unsigned value: a detour through a signed or floating type would change
    // its digits.
    nada.e = 18446744073709551615ull;
    EXPECT_EQ(fila_csv(nada), "7,,,,,,,,,,,,,18446744073709551615\n");
    EXPECT_EQ(campos(fila_csv(nada).substr(0, fila_csv(nada).size() - 1)), 14u);
}

TEST_F(EstresCsv, decimales) {
    const float inf = std::numeric_limits<float>::infinity();
    // An absent value, an infinity and a NaN all become an empty cell. A negative that rounds to
    // zero loses its sign (-0.04 gives 0.0), and large values are written digit by digit without
    // an exponent.
    struct Caso {
        std::optional<float> v;
        int decimales;
        const char* texto;
    } casos[] = {
        {72.46f, 1, "72.5"},   {1800.0f, 1, "1800.0"}, {71.26f, 1, "71.3"},  {0.0f, 1, "0.0"},
        {-3.5f, 1, "-3.5"},    {-0.04f, 1, "0.0"},     {0.96f, 1, "1.0"},    {99.96f, 1, "100.0"},
        // Halves go away from zero (0.25 and 2.5 are exact halves in a float; 0.45 is not).
        {0.25f, 1, "0.3"},     {-0.25f, 1, "-0.3"},    {2.25f, 1, "2.3"},    {0.45f, 1, "0.4"},
        {1.25f, 3, "1.250"},   {1.35f, 3, "1.350"},    {0.0005f, 3, "0.001"}, {1.0625f, 3, "1.063"},
        {std::nullopt, 1, ""}, {inf, 1, ""},           {std::numeric_limits<float>::quiet_NaN(), 3, ""},
        {1e20f, 1, "100000002004087734272.0"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(decimal(c.v, c.decimales), c.texto) << (c.v ? *c.v : -1.0f) << " with " << c.decimales;
}

TEST_F(EstresCsv, sin_filas_de_sensores_no_hay_bloque) {
    EXPECT_EQ(csv_sensores({}), "");
    Estres r;
    Punto p;
    p.s = 1;
    r.curva = {p};
    const std::string t = csv_de_resultado(r);
    EXPECT_EQ(t, std::string(kCabeceraCsv) + "1,,,,,,,,,,,,,0\n");
    EXPECT_FALSE(t.ends_with("\n\n"));
}

TEST_F(EstresCsv, bloque_de_sensores) {
    // A row holds last, minimum, maximum but is written minimum, maximum, last: 80.04, 40.0, 95.55
    // becomes 40.0,95.6,80.0. Volts get three decimals, the other units here one.
    const std::vector<Fila> filas = {
        {"CPU", "Temperatura núcleo {n}", 3, "°C", 80.04f, 40.0f, 95.55f},
        {"CPU", "Voltaje", std::nullopt, "V", 1.2f, 0.9f, 1.25f},
        {"GPU", "Sensor, \"raro\"\nfin", std::nullopt, "W", std::nullopt, std::nullopt, std::nullopt},
        {"RAM", "Módulo {n} ({n})", 2, "°C", 41.0f, std::nullopt, 45.0f},
        {"VRM", "Temperatura CCD {n}", std::nullopt, "°C", 60.0f, 60.0f, 60.0f},
        {"Otro, grupo", "x", std::nullopt, "m\"V", 1.0f, 1.0f, 1.0f},
    };
    const std::string t = csv_sensores(filas);
    const auto l = lineas(t);
    // A blank line that sets the block apart from the curve, the header and six rows.
    ASSERT_EQ(l.size(), 8u) << t;
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "pieza,sensor,unidad,minimo,maximo,ultimo");
    EXPECT_EQ(l[2], "CPU,Temperatura núcleo 3,°C,40.0,95.6,80.0");
    EXPECT_EQ(l[3], "CPU,Voltaje,V,0.900,1.250,1.200");
    // Each comma, quote or line feed turns into one space, so the comma, space and quote before
    // raro leave three.
    EXPECT_EQ(l[4], "GPU,Sensor   raro  fin,W,,,");
    EXPECT_EQ(l[5], "RAM,Módulo 2 (2),°C,,45.0,41.0") << "any label fills its number";
    EXPECT_EQ(l[6], "VRM,Temperatura CCD {n},°C,60.0,60.0,60.0") << "without a number the label stays";
    EXPECT_EQ(l[7], "Otro  grupo,x,m V,1.0,1.0,1.0") << "nothing ends a field early";
    for (std::size_t i = 1; i < l.size(); ++i) EXPECT_EQ(campos(l[i]), 6u) << l[i];
}

// Sensor names come from the devices: one a spreadsheet would run as a formula is written as
// text, and a carriage return never splits a row.
TEST_F(EstresCsv, un_nombre_que_parece_formula_se_escribe_como_texto) {
    // A first character of =, +, -, @, tab or carriage return puts an apostrophe before the text
    // and double quotes around the cell. The same sign further in, as in a=b, changes nothing.
    struct Caso {
        std::string nombre;
        std::string celda;
    };
    const Caso casos[] = {
        {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
        {"+1+1", "\"'+1+1\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\t=1", "\"'\t=1\""},
        {"\r=1", "\"' =1\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK( http://x   y )\""},
        {"Tctl\r\n=1", "Tctl  =1"},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto l = lineas(csv_sensores({{"CPU", c.nombre, std::nullopt, "°C", 1.0f, 1.0f, 1.0f}}));
        ASSERT_EQ(l.size(), 3u);
        EXPECT_EQ(l[2], "CPU," + c.celda + ",°C,1.0,1.0,1.0");
        EXPECT_EQ(campos(l[2]), 6u);
    }
    const auto l = lineas(csv_sensores({{"=1+1", "x", std::nullopt, "-V", 1.0f, 1.0f, 1.0f}}));
    EXPECT_EQ(l[2], "\"'=1+1\",x,\"'-V\",1.0,1.0,1.0") << "the group and the unit alike";
}

TEST_F(EstresCsv, etiquetas_en_el_idioma_de_la_interfaz) {
    const std::vector<Fila> filas = {{"CPU", "Temperatura núcleo {n}", 3, "°C", 1.0f, 1.0f, 1.0f},
                                     {"GPU", "Punto caliente", std::nullopt, "°C", 1.0f, 1.0f, 1.0f},
                                     {"CPU", "Tctl/Tdie", std::nullopt, "°C", 1.0f, 1.0f, 1.0f}};
    // The same rows are written again after each change, so the label is looked up at writing
    // time. The number goes where the translation has its {n}: Core 3 temperature,
    // Kern-3-Temperatur.
    idioma::poner_idioma("en");
    auto l = lineas(csv_sensores(filas));
    EXPECT_EQ(l[2], "CPU,Core 3 temperature,°C,1.0,1.0,1.0");
    EXPECT_EQ(l[3], "GPU,Hot spot,°C,1.0,1.0,1.0");
    EXPECT_EQ(l[4], "CPU,Tctl/Tdie,°C,1.0,1.0,1.0") << "a sensor's own name is never translated";
    EXPECT_EQ(l[1], "pieza,sensor,unidad,minimo,maximo,ultimo") << "the block's header is not translated";
    idioma::poner_idioma("de");
    EXPECT_EQ(lineas(csv_sensores(filas))[2], "CPU,Kern-3-Temperatur,°C,1.0,1.0,1.0");
    idioma::poner_idioma("es");
    EXPECT_EQ(lineas(csv_sensores(filas))[2], "CPU,Temperatura núcleo 3,°C,1.0,1.0,1.0");
}

TEST_F(EstresCsv, las_19_etiquetas_tienen_fila_en_cada_tabla) {
    const char* etiquetas[] = {
        "Temperatura",           "Temperatura CCD {n}",    "Temperatura núcleo {n}",    "Uso",
        "Consumo",               "Consumo (% del máximo)", "MHz de media",              "MHz del núcleo más rápido",
        "Frenado (calor o energía)", "Corriente",          "Punto caliente",            "Temperatura de la VRAM",
        "MHz de la memoria",     "Voltaje",                "Ventilador",                "VRAM usada",
        "Usada",                 "Temperatura módulo {n}", "VRM del procesador"};
    for (const auto codigo : idioma::CODIGOS) {
        const auto* tabla = idioma::mapa_de(codigo);
        ASSERT_NE(tabla, nullptr) << codigo;
        for (const char* e : etiquetas) {
            auto it = tabla->find(e);
            ASSERT_NE(it, tabla->end()) << codigo << ": " << e;
            // A translation that lost its {n} would give every core or module the same name in the
            // file.
            if (std::string_view(e).find("{n}") != std::string_view::npos)
                EXPECT_NE(it->second.find("{n}"), std::string::npos) << codigo << ": " << e;
        }
    }
}

TEST(EstresCsvRuta, en_la_carpeta_estres_de_los_datos) {
    plataforma::prueba::Maquina m;
    EXPECT_EQ(ruta_csv(1750000000), *nucleo::carpeta_datos() / "estres" / "1750000000.csv");
    EXPECT_EQ(ruta_csv(0)->filename(), "0.csv");
}

}  // namespace prueba_estres_csv
