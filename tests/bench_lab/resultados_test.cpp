/*
 * Exercises the stored list of lab results: reading, saving, labelling and deleting runs, marking
 * the best of each group and picking the run to contribute. The fixture works on two files in the
 * data folder, benchlab.json for the runs and benchlab_borradas.json for deleted fechas. Tests put
 * a list or raw text there, call one operation, then compare the returned list with what the file
 * holds. Damaged files are set aside and their names noted in a shared list, which tomar_danados
 * empties as it returns it.
 */
#include "bench/lab/resultados.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = nucleo::json;
using namespace bench;
using namespace bench::lab;

// Runs built here share versions and piezas, so by default they belong to one group and one
// machine. A test then changes just the field it is about.
Lab resultado(std::uint64_t fecha, std::optional<std::uint32_t> total, std::string os = "windows", bool valida = true) {
    Lab l;
    l.fecha = fecha;
    l.os = std::move(os);
    l.valida = valida;
    l.puntos.total = total;
    l.version = 3;
    l.version_gpu = 2;
    l.piezas = Piezas{};
    l.piezas->cpu_modelo = "R7";
    return l;
}

// Keeps order and duplicates, so one comparison shows both which runs are left and where they
// stand.
std::vector<std::uint64_t> fechas(const std::vector<Lab>& lista) {
    std::vector<std::uint64_t> r;
    for (const auto& l : lista) r.push_back(l.fecha);
    return r;
}

std::vector<bool> mejores(const std::vector<Lab>& lista) {
    std::vector<bool> r;
    for (const auto& l : lista) r.push_back(l.mejor);
    return r;
}

class Resultados : public ::testing::Test {
protected:
    // Declared first because members are built in declaration order: m already exists when
    // carpeta_datos() is called for the next member, and it is destroyed after the paths.
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path archivo = datos / "benchlab.json";
    fs::path borradas = datos / "benchlab_borradas.json";

    void SetUp() override {
        fs::create_directories(datos);
        // Drops names noted earlier, since tests compare this list with an exact value.
        nucleo::tomar_danados();
    }
    void TearDown() override {
        // The renamer set by a test refers to the fixture's own members, so it must be gone before
        // the fixture is destroyed. This also runs after a failed assertion.
        plataforma::prueba::fijar_renombrar(nullptr);
    }
    void poner(const std::vector<Lab>& lista) { guardar_resultados(lista); }
    // Copies set aside keep the file's name and add a suffix. The final dot in the prefix leaves
    // out benchlab.json itself.
    std::vector<fs::path> apartados() {
        std::vector<fs::path> r;
        for (const auto& e : fs::directory_iterator(datos))
            if (e.path().filename().string().starts_with("benchlab.json.")) r.push_back(e.path());
        return r;
    }
};

TEST_F(Resultados, sin_archivo_lista_vacia_y_nada_creado) {
    EXPECT_TRUE(leer_resultados().empty());
    EXPECT_FALSE(fs::exists(archivo));
}

TEST_F(Resultados, archivo_danado_apartado_y_anotado) {
    // "[{}, 2]" holds one readable record, yet the whole file is refused: a list is never read in
    // part. An empty or blank file counts as damaged too, unlike a missing one.
    for (const char* texto : {"{}", "[1]", "[{}, 2]", "", "  \n", "[{\"fecha\":1.5}]", "[{\"piezas\":5}]"}) {
        apoyo::escribir(archivo, texto);
        EXPECT_TRUE(leer_resultados().empty()) << texto;
        EXPECT_FALSE(fs::exists(archivo)) << texto;
        EXPECT_EQ(nucleo::tomar_danados(), std::vector<std::string>{"benchlab.json"}) << texto;
        // Clears the copies so that each text starts from the same folder.
        for (const auto& p : apartados()) fs::remove(p);
    }
}

// A run is added first and the list cut to 50: a longer file was not written here. It is read
// up to 50 runs, not set aside, and the next write leaves 50.
TEST_F(Resultados, un_archivo_con_mas_de_50_se_lee_hasta_50) {
    std::string texto = "[";
    // Fechas run from 1000 down to 601, so the first 50 end at 1000 - 49 = 951.
    for (int i = 0; i < 400; ++i) texto += (i ? "," : "") + json::escribir(Json(resultado(1000 - i, 10)));
    apoyo::escribir(archivo, texto + "]");
    const auto leida = leer_resultados();
    ASSERT_EQ(leida.size(), 50u);
    EXPECT_EQ(leida.front().fecha, 1000u);
    EXPECT_EQ(leida.back().fecha, 951u);
    EXPECT_TRUE(apartados().empty());
    EXPECT_TRUE(nucleo::tomar_danados().empty());
    etiquetar(1000, "primera");
    const auto j = json::analizar(apoyo::leer(archivo));
    ASSERT_TRUE(j.ok());
    EXPECT_EQ(j->size(), 50u);
}

TEST_F(Resultados, guardado_con_dos_espacios_y_leido_igual) {
    std::vector<Lab> lista{resultado(2, 10), resultado(1, 5)};
    poner(lista);
    const std::string t = apoyo::leer(archivo);
    EXPECT_TRUE(t.starts_with("[\n  {\n    \"fecha\": 2,")) << t.substr(0, 40);
    // Reading fills in mejor, which lista did not have when it was saved, so the expected list is
    // marked the same way before comparing.
    marcar_mejores(lista);
    EXPECT_EQ(leer_resultados(), lista);
}

TEST_F(Resultados, un_flotante_no_finito_no_estropea_la_lista) {
    auto l = resultado(7, 10);
    l.entre_nucleos = {{0, std::numeric_limits<float>::infinity()}, {1, 0}};
    l.datos = {Dato{"ram.latencia", std::nan(""), 0, "ns", true}};
    poner({l});
    const auto leida = leer_resultados();
    ASSERT_EQ(leida.size(), 1u);
    // The infinity was saved as null and comes back as 0, which keeps the file readable.
    EXPECT_EQ(leida[0].entre_nucleos[0][1], 0.0f);
    EXPECT_TRUE(apartados().empty());
}

TEST_F(Resultados, danado_que_no_se_puede_apartar_sobrevive_a_la_escritura) {
    const std::string roto = "[{\"fecha\": 1, \"fecha\": 2}]";
    apoyo::escribir(archivo, roto);
    // Every set-aside is refused; the writer's own last step still works.
    plataforma::prueba::fijar_renombrar([&](const fs::path&, const fs::path& a) -> std::error_code {
        // The second path is the destination. Only a rename onto archivo gets an empty error code,
        // so an operation that did write would replace the damaged text, and the last check would
        // notice.
        if (a == archivo) {
            std::error_code ec;
            return ec;
        }
        return std::make_error_code(std::errc::permission_denied);
    });
    EXPECT_TRUE(etiquetar(1, "x").empty());
    EXPECT_TRUE(borrar(1).empty());
    EXPECT_EQ(apoyo::leer(archivo), roto);
}

TEST_F(Resultados, mejor_por_grupo) {
    // The underscore matters: GCC predefines linux as a macro in its GNU modes.
    auto linux_ = resultado(5, 100, "linux");
    auto otra_version = resultado(6, 1);
    otra_version.version = 4;
    std::vector<Lab> lista{resultado(9, 100), resultado(8, 100),         resultado(7, 200, "windows", false),
                           resultado(4, std::nullopt), linux_, otra_version, resultado(3, 99)};
    lista[0].mejor = false;
    lista[3].mejor = true;  // a stale flag is cleared
    marcar_mejores(lista);
    // In the Windows group 0 and 1 tie at 100 and the front one wins; 2 has 200 but is not valid,
    // and 3 has no total. 4 and 5 are alone in their groups, by os and by version, so even a total
    // of 1 is the best there.
    EXPECT_EQ(mejores(lista), (std::vector<bool>{true, false, false, false, true, true, false}));
    // A later greater total wins.
    lista.push_back(resultado(2, 101));
    marcar_mejores(lista);
    EXPECT_EQ(mejores(lista), (std::vector<bool>{false, false, false, false, true, true, false, true}));
}

// An empty os is worked out from ajustes on reading. In these cases linux results only when
// "Windows" is the sole entry and its value does not name Windows, in any letter case. Another
// entry beside it, or no such entry, gives windows.
TEST_F(Resultados, os_de_registros_antiguos) {
    struct Caso {
        std::vector<ParTexto> ajustes;
        const char* os;
    } casos[] = {
        {{{"Windows", "Windows 11 Pro 26100"}}, "windows"},
        {{{"Windows", "WINDOWS 10"}}, "windows"},
        {{{"Windows", "Ubuntu 24.04"}}, "linux"},
        {{{"Windows", "Win"}}, "linux"},
        {{{"Windows", "Arch Linux"}, {"Modo de juego", "No"}}, "windows"},
        {{{"Integridad de memoria", "Sí"}, {"Windows", "Fedora"}}, "windows"},
        {{{"Programación de GPU por hardware", "Sí"}}, "windows"},
        {{{"Procesador", "R7"}}, "windows"},
        {{}, "windows"},
    };
    std::vector<Lab> lista;
    for (const auto& c : casos) {
        Lab l;
        l.ajustes = c.ajustes;
        lista.push_back(l);
    }
    // This copy has the Ubuntu entry, which would give linux if os were worked out again.
    Lab ya = lista[2];
    ya.os = "windows";  // a filled `os` is kept
    lista.push_back(ya);
    poner(lista);
    const auto leida = leer_resultados();
    ASSERT_EQ(leida.size(), std::size(casos) + 1);
    for (std::size_t i = 0; i < std::size(casos); ++i) EXPECT_EQ(leida[i].os, casos[i].os) << i;
    EXPECT_EQ(leida.back().os, "windows");
}

TEST_F(Resultados, borrar_todas_las_de_esa_fecha_y_recordarla_una_vez) {
    poner({resultado(3, 1), resultado(2, 1), resultado(3, 2), resultado(1, 1)});
    EXPECT_EQ(fechas(borrar(3)), (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(fechas(leer_resultados()), (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(apoyo::leer(borradas), "[3]");
    // Already recorded: the file is left as it is.
    apoyo::escribir(borradas, "[ 3 ]");
    EXPECT_EQ(fechas(borrar(3)), (std::vector<std::uint64_t>{2, 1}));
    // The inner spaces act as a marker: a rewrite would have produced the compact "[3]".
    EXPECT_EQ(apoyo::leer(borradas), "[ 3 ]");
    // A fecha that matches nothing is still recorded.
    EXPECT_EQ(fechas(borrar(99)), (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(apoyo::leer(borradas), "[3,99]");
}

TEST_F(Resultados, borradas_como_mucho_500) {
    std::string t = "[";
    for (int i = 1; i <= 500; ++i) t += (i > 1 ? "," : "") + std::to_string(i);
    apoyo::escribir(borradas, t + "]");
    // With 500 already recorded, the new fecha goes to the end and the oldest, 1, drops off the
    // front. It is recorded although there is no results file here.
    borrar(1000);
    auto j = json::analizar(apoyo::leer(borradas));
    ASSERT_TRUE(j);
    ASSERT_EQ(j->size(), 500u);
    EXPECT_EQ((*j)[0], Json(2));
    EXPECT_EQ(j->back(), Json(1000));
    // A damaged list counts as empty, and is set aside rather than overwritten.
    apoyo::escribir(borradas, "{}");
    borrar(7);
    EXPECT_EQ(apoyo::leer(borradas), "[7]");
}

// Labels are trimmed, then cut to 40 characters, not bytes: "ñ" plus 39 b is 40 characters but 41
// bytes in UTF-8. Trimming also covers U+3000, the ideographic space.
TEST_F(Resultados, etiquetas) {
    struct Caso {
        std::string dada;
        std::string guardada;
    } casos[] = {
        {"  Mi PC  ", "Mi PC"},
        {"\t\n", ""},
        {std::string(44, 'a') + "ñ", std::string(40, 'a')},
        {"ñ" + std::string(44, 'b'), "ñ" + std::string(39, 'b')},
        {"\u3000doble\u3000", "doble"},
    };
    for (const auto& c : casos) {
        // Saves both runs anew for each case, so no label is left over from the one before.
        poner({resultado(5, 1), resultado(5, 2)});
        const auto lista = etiquetar(5, c.dada);
        ASSERT_EQ(lista.size(), 2u);
        EXPECT_EQ(lista[0].etiqueta, c.guardada) << c.dada;
        EXPECT_EQ(lista[1].etiqueta, "") << "only the first of a fecha";
        EXPECT_EQ(leer_resultados(), lista);
    }
    // An unknown fecha changes nothing, and the list still comes back.
    EXPECT_EQ(fechas(etiquetar(404, "x")), (std::vector<std::uint64_t>{5, 5}));
}

TEST_F(Resultados, cerrojo_del_archivo_compartido) {
    // g must live until the check below; once released, try_lock could succeed.
    auto g = bloqueo_resultados();
    EXPECT_FALSE(nucleo::cerrojo_archivo(archivo).try_lock()) << "the same lock the settings merge takes";
}

TEST_F(Resultados, filtro_de_contribucion) {
    auto enviada = resultado(6, 500);
    enviada.enviada = true;
    auto otra_maquina = resultado(5, 500);
    otra_maquina.piezas->ram_gb = 64;
    auto sin_piezas = resultado(4, 500);
    sin_piezas.piezas.reset();
    auto otra_gpu = resultado(3, 500);
    otra_gpu.version_gpu = 9;
    // The runs meant to be skipped have 500, more than any that counts, so accepting one by
    // mistake would change the answer. Arguments after the list are the reference's index, the
    // index to start from and the best so far as total and index.
    const std::vector<Lab> lista{resultado(10, 100), resultado(9, 500, "linux"), resultado(8, 500, "windows", false),
                                 enviada, otra_maquina, sin_piezas, otra_gpu, resultado(2, 150), resultado(1, 150)};
    // Only 0, 7 and 8 count; 7 and 8 tie and the front one stays.
    EXPECT_EQ(filtrar_resultados(lista, 0, 1, {100, 0}), (Mejor{150, 7}));
    // Starting at 8 meets only the tie at 150, and a tie does not replace the best so far.
    EXPECT_EQ(filtrar_resultados(lista, 0, 8, {150, 7}), (Mejor{150, 7}));
    EXPECT_EQ(filtrar_resultados(lista, 0, 9, {100, 0}), (Mejor{100, 0})) << "nothing walked";
    EXPECT_EQ(filtrar_resultados(lista, 5, 0, {0, 0}), (Mejor{0, 0})) << "a reference without piezas";
    // A Linux result is never sent, even as its own reference.
    EXPECT_EQ(filtrar_resultados(lista, 1, 0, {1, 1}), (Mejor{150, 7}));
}

}  // namespace
