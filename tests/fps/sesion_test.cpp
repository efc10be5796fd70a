// Measured sessions: the percentile and bottleneck rules, and fps.json under the common reader.
#include "fps/sesion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_sesion {

namespace fs = std::filesystem;
using Histograma = std::array<std::uint32_t, fps::kCubetas>;

// Checks the rules that turn frame times into figures and name a bottleneck, using tables of
// numbers, and then the life of fps.json. The file tests work inside a fake machine: they write
// raw text, or records built by sesion, and read them back through the session functions. They
// also look for the renamed file that the reader leaves when it rejects one. Together they hold
// writer and reader to one rule: whatever is saved must be readable next time.
fs::path archivo() { return *nucleo::ruta_datos("fps.json"); }

bool apartado_danado() {
    const auto nombres = apoyo::entradas(archivo().parent_path());
    // Looks for the start of the name because what follows the dash is not fixed here.
    return std::any_of(nombres.begin(), nombres.end(),
                       [](const std::string& n) { return n.starts_with("fps.json.dañado-"); });
}

// Builds a valid record in which the id, the name made from it and the date vary. Fields not set
// here keep the defaults of the type, which the exact text in the writing test spells out.
fps::Sesion sesion(std::string id, std::uint64_t fecha) {
    fps::Sesion s;
    s.id = std::move(id);
    s.nombre = "Juego " + s.id;
    s.fecha = fecha;
    s.segundos = 60;
    s.frames = 3600;
    s.fps_media = 60.1f;
    s.fps_mediana = 60.0f;
    s.fps_1_bajo = 48.3f;
    s.tirones = 2;
    return s;
}

TEST(Percentiles, rangos_y_cubetas) {
    struct Caso {
        const char* que;
        std::vector<std::pair<std::size_t, std::uint32_t>> cubetas;  // bucket, count
        std::uint64_t frames;
        double parte;
        double fps;  // 1000 / ms, one decimal
    };
    // The figures fit buckets 0.05 ms wide, read at their middle: bucket 199 gives 199.5 × 0.05 =
    // 9.975 ms, and 1000 / 9.975 = 100.25 rounds to 100.3. The rank is the share of the frames
    // rounded up. 0.99 of 1000 is 990, so 989 fast frames fall one short and the answer comes from
    // the slow bucket.
    const Caso casos[] = {
        {"16.666 ms frames sit in bucket 333: 60.0", {{333, 10000}}, 10000, 0.5, 60.0},
        {"mostly long frames: the last bucket, 4.0", {{333, 10}, {fps::kCubetas - 1, 990}}, 1000, 0.5, 4.0},
        {"the 99th percentile ranks up: 990 of 1000 is reached in the slow bucket",
         {{199, 989}, {399, 11}}, 1000, 0.99, 50.1},
        {"rank 990 exactly reached in the fast bucket", {{199, 990}, {399, 10}}, 1000, 0.99, 100.3},
        {"an empty histogram gives 250 ms", {}, 0, 0.5, 4.0},
        {"one frame ranks 1, not 0", {{99, 1}}, 1, 0.5, 201.0},
    };
    for (const auto& c : casos) {
        auto h = std::make_unique<Histograma>();
        h->fill(0);
        for (auto [i, n] : c.cubetas) (*h)[i] = n;
        // The case without buckets passes a null histogram, so the 250 ms fallback is reached
        // without reading any counter.
        const double ms = fps::ms_percentil(c.cubetas.empty() ? nullptr : h.get(), c.frames, c.parte);
        EXPECT_DOUBLE_EQ(fps::redondear_decimal(1000.0 / ms), c.fps) << c.que << " ms=" << ms;
    }
    EXPECT_DOUBLE_EQ(fps::ms_percentil(nullptr, 0, 0.5), 250.0);
    EXPECT_DOUBLE_EQ(fps::redondear_decimal(0.25), 0.3);  // half away from zero
}

TEST(Cuello, reglas) {
    struct Caso {
        const char* que;
        double media, mediana, gpu, hz;
        Json graficos;
        const char* esperado;
    };
    // A limit in the settings, or vsync, is weighed before GPU use, so 99 % can still give limite.
    // Without them, GPU use must be under 85 and the mean within 1.02 times the rate: at 60 Hz
    // that is 61.2, so 60.5 passes and 61.3 does not. With vsync the median may reach 1.05 times
    // the display, 63 at 60 Hz, which 90 exceeds.
    const Caso casos[] = {
        {"84.9 % at 60 Hz", 60.5, 60.0, 84.9, 0, nullptr, "limite"},
        {"90 % with no limit", 73.0, 77.0, 90, 0, nullptr, "gpu"},
        {"87.9 % with no limit", 53.0, 50.0, 87.9, 0, nullptr, "cpu"},
        {"85 % is not below 85", 60.5, 60.0, 85, 0, nullptr, "cpu"},
        {"the mean above 1.02 x the rate", 61.3, 60.0, 50, 0, nullptr, "cpu"},
        {"the display's own odd rate", 47.9, 48.0, 50, 48, nullptr, "limite"},
        {"a frame limit in the settings, even at full GPU use", 57.0, 58.0, 99, 0, Json{{"limite_fps", 58}}, "limite"},
        {"a limit the game does not reach", 40.0, 41.0, 99, 0, Json{{"limite_fps", 58}}, "gpu"},
        {"vsync on with an unknown display", 77.0, 77.0, 99, 0, Json{{"vsync", true}}, "limite"},
        {"vsync on, the median over 1.05 x the display", 90.0, 90.0, 99, 60, Json{{"vsync", true}}, "gpu"},
        {"vsync off and no limit", 77.0, 77.0, 99, 0, Json{{"vsync", false}, {"limite_fps", 0}}, "gpu"},
        {"a limit that is not a number", 57.0, 58.0, 99, 0, Json{{"limite_fps", "58"}}, "gpu"},
        {"settings that are not an object", 57.0, 58.0, 99, 0, Json::array({58}), "gpu"},
    };
    for (const auto& c : casos) {
        fps::DatosCuello d{c.media, c.mediana, c.gpu, c.hz, c.graficos};
        EXPECT_EQ(fps::cuello(d), c.esperado) << c.que;
    }
}

TEST(ArchivoSesiones, lectura) {
    // Left without its closing brace so that a case can add more keys before closing the record.
    const std::string buena =
        R"({"id":"a","nombre":"A","fecha":1,"segundos":2,"frames":3,"fps_media":1.5,"fps_mediana":1.0,"fps_1_bajo":0.5,"tirones":0)";
    struct Caso {
        const char* que;
        std::optional<std::string> texto;
        std::size_t cuantas;
        bool apartado;
    };
    // One bad record condemns the whole file: the reader returns nothing and sets the file aside,
    // even when a good record stands beside it. Unknown keys are tolerated, but a repeated key is
    // not.
    const Caso casos[] = {
        {"no file", std::nullopt, 0, false},
        {"an empty list", "[]", 0, false},
        {"the nine required fields only", "[" + buena + "}]", 1, false},
        {"other keys ignored", "[" + buena + R"(,"nuevo":[1,2]}])", 1, false},
        {"a record without tirones", R"([{"id":"a","nombre":"A","fecha":1,"segundos":2,"frames":3,"fps_media":1.5,"fps_mediana":1.0,"fps_1_bajo":0.5}])", 0, true},
        {"a null mean", R"([{"id":"a","nombre":"A","fecha":1,"segundos":2,"frames":3,"fps_media":null,"fps_mediana":1.0,"fps_1_bajo":0.5,"tirones":0}])", 0, true},
        {"a key twice", "[" + buena + R"(,"gpu":"x","gpu":"y"}])", 0, true},
        {"a good record beside a bad one", "[" + buena + "},{}]", 0, true},
        {"not a list", "{}", 0, true},
        {"not JSON", "[{", 0, true},
        {"settings that are a number", "[" + buena + R"(,"graficos":3}])", 0, true},
    };
    for (const auto& c : casos) {
        // A new machine for each case keeps a file set aside by one from being seen by the next.
        plataforma::prueba::Maquina m;
        fs::create_directories(archivo().parent_path());
        // No text means no file is written, which keeps a missing file apart from an empty list.
        if (c.texto) apoyo::escribir(archivo(), *c.texto);
        EXPECT_EQ(fps::leer_sesiones().size(), c.cuantas) << c.que;
        EXPECT_EQ(apartado_danado(), c.apartado) << c.que;
    }
}

TEST(ArchivoSesiones, campos_ausentes_toman_su_valor_por_defecto) {
    plataforma::prueba::Maquina m;
    fs::create_directories(archivo().parent_path());
    // The nested whea object has just its total, so the test also covers missing counters inside
    // an optional part.
    apoyo::escribir(archivo(), R"([{"id":"a","nombre":"A","fecha":1,"segundos":2,"frames":3,"fps_media":1.5,"fps_mediana":1.0,"fps_1_bajo":0.5,"tirones":0,"whea":{"total":2}}])");
    auto l = fps::leer_sesiones();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].gpu, "");
    EXPECT_FALSE(l[0].gpu_uso_pct);
    EXPECT_FALSE(l[0].en_directo);
    EXPECT_TRUE(l[0].graficos.is_null());
    ASSERT_TRUE(l[0].whea);
    EXPECT_EQ(l[0].whea->total, 2u);
}

TEST(ArchivoSesiones, escritura_compacta_en_orden_sin_detalles) {
    plataforma::prueba::Maquina m;
    auto s = sesion("a", 100);
    s.gpu_uso_pct = 97.3f;
    s.cuello = "gpu";
    // The writer chooses the keys and their order: detalles is left out, and vsync comes before
    // limite_fps although it is given last here.
    s.graficos = Json{{"detalles", Json{{"x", 1}}}, {"limite_fps", 0}, {"vsync", false}};
    s.whea = whea::Whea{};
    fps::guardar_sesiones({s});
    // The exact text also shows that floats are written in their short form, 60.1 and not the
    // longer digits of the same value as a double, and that empty optionals become null.
    EXPECT_EQ(apoyo::leer(archivo()),
              R"([{"id":"a","nombre":"Juego a","fecha":100,"segundos":60,"frames":3600,"fps_media":60.1,)"
              R"("fps_mediana":60.0,"fps_1_bajo":48.3,"tirones":2,"gpu_uso_pct":97.3,"cuello":"gpu",)"
              R"("ram_max_pct":null,"virtual_max_pct":null,"vram_max_gb":null,"cpu_temp_max":null,)"
              R"("gpu_temp_max":null,"ram_temp_max":null,"generacion_detectada":false,)"
              R"("generacion_desconocida":false,"en_directo":null,"graficos":{"vsync":false,"limite_fps":0},)"
              R"("enviada":false,"monitor":null,"gpu":"","cpu":"","sistema":"",)"
              R"("whea":{"total":0,"procesador":0,"memoria":0,"pcie":0,"driver":0}}])");
    auto l = fps::leer_sesiones();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_FALSE(l[0].graficos.contains("detalles"));
}

// A session whose frames were all long has no mean: the file must still read next time.
TEST(ArchivoSesiones, una_cifra_requerida_no_finita_se_guarda_como_cero_y_el_archivo_sigue_legible) {
    plataforma::prueba::Maquina m;
    auto s = sesion("a", 1);
    // JSON has no NaN or infinity, and a null in a required field makes the reader reject the
    // file. Required figures are therefore saved as 0, while an optional one can simply become
    // empty.
    s.fps_media = std::numeric_limits<float>::quiet_NaN();
    s.fps_1_bajo = std::numeric_limits<float>::infinity();
    s.gpu_temp_max = std::numeric_limits<float>::quiet_NaN();
    fps::anadir_sesion(s);
    // Adding a second session makes the code read back what the first call wrote, so an unreadable
    // file would show up as a lost session.
    fps::anadir_sesion(sesion("b", 2));
    auto l = fps::leer_sesiones();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].fps_media, 0.0f);
    EXPECT_EQ(l[0].fps_1_bajo, 0.0f);
    EXPECT_FALSE(l[0].gpu_temp_max);
    EXPECT_FALSE(apartado_danado());
}

TEST(ArchivoSesiones, se_guardan_las_1000_mas_nuevas) {
    plataforma::prueba::Maquina m;
    std::vector<fps::Sesion> lista;
    for (std::uint64_t i = 0; i < fps::kMaxSesiones; ++i) lista.push_back(sesion("j" + std::to_string(i), i));
    fps::guardar_sesiones(lista);
    // The list is full at this point, from j0 on, so the newcomer pushes out j0, the oldest, and
    // lands at the end.
    fps::anadir_sesion(sesion("nueva", 5000));
    auto l = fps::leer_sesiones();
    ASSERT_EQ(l.size(), fps::kMaxSesiones);
    EXPECT_EQ(l.front().id, "j1");
    EXPECT_EQ(l.back().id, "nueva");
}

TEST(ArchivoSesiones, dos_sesiones_a_la_vez_no_se_pierden) {
    plataforma::prueba::Maquina m;
    // Repeated because a lost update depends on how the two threads happen to interleave. Adding
    // reads the list, appends and writes it back; without mutual exclusion one thread could
    // overwrite the other's session.
    for (int vuelta = 0; vuelta < 10; ++vuelta) {
        fps::guardar_sesiones({});
        // The wrapper takes the test's context into the new thread, so both threads work on this
        // machine's file.
        std::thread a(apoyo::en_este_contexto([] { fps::anadir_sesion(sesion("a", 1)); }));
        std::thread b(apoyo::en_este_contexto([] { fps::anadir_sesion(sesion("b", 2)); }));
        a.join();
        b.join();
        ASSERT_EQ(fps::leer_sesiones().size(), 2u) << vuelta;
    }
}

TEST(SesionesDeJuego, la_mas_nueva_primero_y_el_id_exacto) {
    plataforma::prueba::Maquina m;
    EXPECT_TRUE(fps::sesiones_de_juego("a").empty());  // no file
    // The id that differs in letter case must not match. The file runs from oldest to newest, so
    // the dates 4 and 1 below also show that the order is reversed.
    fps::guardar_sesiones({sesion("a", 1), sesion("A", 2), sesion("b", 3), sesion("a", 4)});
    auto l = fps::sesiones_de_juego("a");
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].fecha, 4u);
    EXPECT_EQ(l[1].fecha, 1u);
    EXPECT_TRUE(fps::sesiones_de_juego("nunca").empty());
}

}  // namespace prueba_sesion
