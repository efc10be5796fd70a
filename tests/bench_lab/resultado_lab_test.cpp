/*
 * Pins the JSON form of a Lab record and the rule by which two Piezas count as the same machine.
 * Most tests go through two helpers: leer parses text and converts it to a Lab, and escrito turns
 * a Lab back into compact text. Reading is tested as tolerant of unknown and missing keys but
 * strict about types, ranges and lengths, and writing as exact down to key order and number form.
 * The tests share no state, so they can run in any order.
 */
#include "bench/resultado_lab.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace bench;
namespace json = nucleo::json;

// A record that parses but does not convert is reported without stopping the test: the caller then
// goes on with a default Lab.
Lab leer(std::string_view texto) {
    auto j = json::analizar(texto);
    EXPECT_TRUE(j) << texto;
    auto l = lab::leer_resultado(*j);
    EXPECT_TRUE(l) << texto << ": " << (l ? "" : l.mensaje());
    return l ? *l : Lab{};
}

// Compact form, without spaces. The searches for exact fragments below depend on that.
std::string escrito(const Lab& l) { return json::escribir(Json(l)); }

TEST(RegistroLab, objeto_vacio_da_los_valores_por_defecto_y_las_29_claves) {
    const Lab l = leer("{}");
    EXPECT_EQ(l, lab::resultado_por_defecto());
    const Json j = l;
    // Has to be an ASSERT: the loop below uses the position in j as an index into orden, and an
    // object with more keys would run past its end.
    ASSERT_EQ(j.size(), 29u);
    const char* orden[] = {"fecha", "version", "version_gpu", "kestrun", "os", "etiqueta", "repeticiones",
                           "cpu_modelo", "gpu_modelo", "hilos", "ram_texto", "piezas", "instrucciones", "puntos",
                           "datos", "escalado", "nucleos", "entre_nucleos", "curva", "ancho_hilos", "gpu", "dx12",
                           "curva_gpu", "ajustes", "avisos", "valida", "enviada", "no_mejora", "mejor"};
    std::size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) EXPECT_EQ(it.key(), orden[i]);
    EXPECT_TRUE(j["piezas"].is_null());
    // Scores without a value are written as null, not left out, so the five keys are present even
    // in an empty record.
    EXPECT_EQ(json::escribir(j["puntos"]), R"({"total":null,"cpu":null,"ram":null,"gpu":null,"dx12":null})");
}

TEST(RegistroLab, lectura_tolerante_y_estricta) {
    // A key of a later version is skipped, the rest still read.
    Lab l = leer(R"({"futura":{"x":[1]},"fecha":17,"etiqueta":"a"})");
    EXPECT_EQ(l.fecha, 17u);
    EXPECT_EQ(l.etiqueta, "a");
    // piezas null is absent; partial piezas keep their defaults.
    EXPECT_FALSE(leer(R"({"piezas":null})").piezas);
    l = leer(R"({"piezas":{"cpu_modelo":"R7","ram_gb":32}})");
    ASSERT_TRUE(l.piezas);
    EXPECT_EQ(l.piezas->cpu_modelo, "R7");
    EXPECT_EQ(l.piezas->ram_gb, 32u);
    EXPECT_EQ(l.piezas->ram_tipo, "");
    // An optional field stays absent when its key is missing, while a plain one such as ram_tipo
    // takes its default.
    EXPECT_FALSE(l.piezas->gpu_w);
    // Plain floats: null (a value that was not finite) is 0, integers are numbers too.
    l = leer(R"({"datos":[{"id":"x","valor":null,"ruido":3}],"nucleos":[{"puntos":null}],"entre_nucleos":[[0,null]]})");
    EXPECT_EQ(l.datos[0].valor, 0.0);
    EXPECT_EQ(l.datos[0].ruido, 3.0f);
    EXPECT_EQ(l.nucleos[0].puntos, 0.0f);
    EXPECT_EQ(l.entre_nucleos, (std::vector<std::vector<float>>{{0, 0}}));

    // One bad value refuses the whole record, however deep it sits. The last text is the list form
    // with 30 elements, one more than the 29 fields, and its first 29 have fitting types, so only
    // the length can make it fail.
    const char* malos[] = {
        R"({"fecha":1,"fecha":2})",          // repeated key
        R"({"fecha":-1})",                   // negative unsigned
        R"({"fecha":1.5})",                  // fraction
        R"({"version":4294967296})",         // past 32 bits
        R"({"nucleos":[{"clase":256}]})",    // past 8 bits
        R"({"curva":[[16]]})",               // pair of one
        R"({"curva":[[16,1,2]]})",           // pair of three
        R"({"curva":[[-1,1]]})",             // negative size
        R"({"ajustes":[["a",1]]})",          // not two texts
        R"({"puntos":null})",                // not optional
        R"({"datos":[{"valor":"1"}]})",      // text for a number
        R"({"valida":1})",                   // number for a boolean
        R"([1,2,3,"","","",0,"","",0,"",null,"",{},[],[],[],[],[],[],[],[],[],[],[],false,false,false,false,1])",
    };
    for (const char* t : malos) {
        auto j = json::analizar(t);
        if (!j) continue;  // the parser refuses it already
        EXPECT_FALSE(lab::leer_resultado(*j)) << t;
    }
    EXPECT_FALSE(json::analizar(R"({"fecha":1,"fecha":2})")) << "a repeated key makes the text unreadable";
    // A bare number is neither an object nor a list, the two forms a record can have.
    EXPECT_FALSE(lab::leer_resultado(Json(3)));
}

TEST(RegistroLab, forma_de_lista_por_posicion) {
    // Position follows the key order checked above: 5 is fecha, 2 version, 1 version_gpu, "1.0"
    // kestrun and "linux" os. A list may stop early, and the remaining fields keep their defaults.
    const Lab l = leer(R"([5, 2, 1, "1.0", "linux"])");
    EXPECT_EQ(l.fecha, 5u);
    EXPECT_EQ(l.version_gpu, 1u);
    EXPECT_EQ(l.os, "linux");
    EXPECT_EQ(l.etiqueta, "");
}

TEST(RegistroLab, flotantes_no_finitos_y_forma_corta) {
    Lab l;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // JSON has no infinity or NaN, so both have to come out as null. 0.1f must be written as 0.1;
    // widened to double first, it would show the extra digits of the nearest 32-bit value.
    l.curva = {{16, inf}, {32, 0.1f}};
    l.gpu = {GpuRes{"1080p", nan, 60.5f, inf, 1800u, nan}};
    l.avisos = {Aviso{"ahorro", inf, 2.5f, std::nullopt}};
    l.datos = {Dato{"cpu.mhz_1", std::numeric_limits<double>::infinity(), nan, "MHz", false}};
    const std::string t = escrito(l);
    EXPECT_NE(t.find(R"("curva":[[16,null],[32,0.1]])"), std::string::npos) << t;
    EXPECT_NE(t.find(R"({"id":"1080p","fps":null,"fps_1":60.5,"fps_01":null,"mhz":1800,"vatios":null})"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(R"({"id":"ahorro","n":null,"m":2.5,"texto":null})"), std::string::npos) << t;
    EXPECT_NE(t.find(R"({"id":"cpu.mhz_1","valor":null,"ruido":null,"unidad":"MHz")"), std::string::npos) << t;

    // Read back: optional ones absent, plain ones 0; the file as a whole still reads.
    const Lab r = leer(t);
    EXPECT_FALSE(r.gpu[0].fps_01);
    EXPECT_FALSE(r.gpu[0].vatios);
    EXPECT_EQ(r.gpu[0].fps, 0.0f);
    EXPECT_FALSE(r.avisos[0].n);
    EXPECT_EQ(r.curva[0], (Par{16, 0.0f}));
    EXPECT_EQ(r.curva[1], (Par{32, 0.1f}));
    EXPECT_EQ(r.datos[0].valor, 0.0);
}

TEST(RegistroLab, ida_y_vuelta_de_un_registro_lleno) {
    Lab l;
    l.fecha = 1'700'000'000;
    l.version = 3;
    l.version_gpu = 2;
    l.os = "linux";
    // The largest 64-bit value does not fit exactly in a double, so this catches a reader or
    // writer that passes integers through floating point.
    l.hilos = std::numeric_limits<std::uint64_t>::max();
    l.piezas = Piezas{"AMD", "Ryzen 7 7800X3D", 8, 16, "NVIDIA", "RTX 4070", 11.99f, 200u, 32, "DDR5", 6000, 6000u,
                      30u, 2, true};
    l.puntos = {9000u, 1000u, std::nullopt, 8000u, std::nullopt};
    l.escalado = {{1, 100.25f}, {2, 199.9f}};
    l.nucleos = {{0, 1, 1.5f, 5000u}, {1, 0, 1.25f, std::nullopt}};
    l.entre_nucleos = {{0, 21.3f}, {21.3f, 0}};
    l.ajustes = {{"Windows", "Windows 11 Pro 26100"}, {"Modo de juego", "Sí"}};
    l.avisos = {{"grafica_fallo", std::nullopt, std::nullopt, std::string("ñ")}};
    l.valida = l.mejor = true;
    // Compares floats exactly: 199.9f has no exact binary form, so its text must carry enough
    // digits to give the same float again. Each float here is finite, since an infinity would come
    // back as 0 and break the equality.
    EXPECT_EQ(leer(escrito(l)), l);
    EXPECT_EQ(leer(json::escribir(Json(l), json::Formato::bonito)), l);
    EXPECT_NE(escrito(l).find("\"gpu_vram_gb\":11.99,"), std::string::npos) << "shortest 32-bit form";
}

TEST(RegistroLab, mismas_piezas) {
    // Each case below changes this base in one respect. The "R7 " and "ddr5" cases show that texts
    // are compared exactly, with no trimming or case folding.
    const Piezas base{"AMD", "R7", 8, 16, "NVIDIA", "4070", 12, 200u, 32, "DDR5", 6000, 6000u, 30u, 2, false};
    // cambiar is a plain function pointer, so the lambdas in the table cannot capture anything.
    // misma is the answer expected after the change.
    struct Caso {
        const char* que;
        void (*cambiar)(Piezas&);
        bool misma;
    } casos[] = {
        {"cpu_marca", [](Piezas& p) { p.cpu_marca = "Intel"; }, true},
        {"cpu_nucleos", [](Piezas& p) { p.cpu_nucleos = 6; }, true},
        {"ram_mts", [](Piezas& p) { p.ram_mts = 4800; }, true},
        {"ram_modulos", [](Piezas& p) { p.ram_modulos = 4; }, true},
        {"gpu_vram_gb y gpu_w", [](Piezas& p) { p.gpu_vram_gb = 16; p.gpu_w.reset(); }, true},
        {"portatil", [](Piezas& p) { p.portatil = true; }, false},
        {"cpu_modelo", [](Piezas& p) { p.cpu_modelo = "R7 "; }, false},
        {"gpu_modelo", [](Piezas& p) { p.gpu_modelo = "4080"; }, false},
        {"ram_tipo", [](Piezas& p) { p.ram_tipo = "ddr5"; }, false},
        {"ram_gb", [](Piezas& p) { p.ram_gb = 64; }, false},
    };
    for (const auto& c : casos) {
        // A fresh copy for each case, or earlier changes would pile up and hide which field
        // decided the answer.
        Piezas otra = base;
        c.cambiar(otra);
        EXPECT_EQ(lab::mismas_piezas(base, otra), c.misma) << c.que;
        // The swapped call checks that the answer does not depend on which side holds the change.
        EXPECT_EQ(lab::mismas_piezas(otra, base), c.misma) << c.que;
    }
}

}  // namespace
