// The HUD page's commands through a dispatcher: what each stores and answers, the clamps, the
// lists of saved and replaced layouts, the preview and the page's own frame rate.
#include "hud/comandos.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/despacho.hpp"
#include "apoyo/temporal.hpp"
#include "configuracion/configuracion.hpp"
#include "hud/codigo.hpp"
#include "hud/fuentes.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets its own machine, HUD state and settings state, and calls the commands by name
// through the dispatcher it inherits. The machine is declared before the states, so it is built
// first and destroyed last.
class ComandosHud : public ::testing::Test, protected apoyo::Despacho {
protected:
    plataforma::prueba::Maquina m;
    std::shared_ptr<hud::Estado> estado = std::make_shared<hud::Estado>();
    std::shared_ptr<configuracion::Estado> ajustes = std::make_shared<configuracion::Estado>();

    // The data folder must exist before a command writes into it. Both flags are lowered after
    // registering, so one found raised later was raised by a command of the test.
    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        hud::registrar_comandos(d, estado, ajustes);
        estado->cambiado = false;
        estado->aviso_cambiado = false;
    }
    // Runs a command that must succeed and returns its parsed answer. It uses EXPECT because the
    // fatal assertions of GoogleTest need a function returning void, so a failure is recorded and
    // the test goes on.
    Json ok(const std::string& comando, Json args = Json::object()) {
        auto r = llamar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j ? *j : Json();
    }
    // A default layout with another letter size. The size serves as a mark by which the tests tell
    // which layout ended up where.
    static Json diseno(std::uint32_t tam) {
        hud::Hud h;
        h.tam = tam;
        return h;
    }
    // Keeps the stored order, so comparing the result checks positions as well as names.
    std::vector<std::string> nombres(const Json& estado_hud, const char* lista) {
        std::vector<std::string> r;
        for (const auto& g : estado_hud[lista]) r.push_back(g["nombre"]);
        return r;
    }
};

TEST_F(ComandosHud, hud_estado_responde_el_registro_y_no_crea_el_archivo) {
    const Json e = ok("hud_estado");
    EXPECT_EQ(e, Json(hud::leer_config()));
    EXPECT_FALSE(fs::exists(*nucleo::ruta_datos("hud.json")));
}

TEST_F(ComandosHud, hud_guardar_sin_juegos_ni_pantalla_y_despierta_al_hud) {
    const Json e = ok("hud_guardar", {{"hud", diseno(20)}, {"activo", true}, {"siempre", false}});
    EXPECT_EQ(e["juegos"], nullptr);
    EXPECT_EQ(e["pantalla"], "");
    EXPECT_EQ(e["hud"]["tam"], 20);
    EXPECT_TRUE(estado->cambiado.load());
    EXPECT_EQ(ok("hud_estado"), e) << "the record as written";
    EXPECT_NE(configuracion::senal_atajos(*ajustes), 0u) << "the shortcut keeper looks again";

    // A layout that breaks the record rules is the bridge's argument error; nothing runs.
    estado->cambiado = false;
    auto r = llamar("hud_guardar", {{"hud", {{"tam", 16.5}}}, {"activo", true}, {"siempre", false}});
    EXPECT_FALSE(r.exito);
    EXPECT_NE(r.error.find("invalid args `hud` for command `hud_guardar`"), std::string::npos) << r.error;
    EXPECT_FALSE(estado->cambiado.load());
    // Unlike the games and the screen, which may be left out, this argument has no fallback.
    EXPECT_FALSE(llamar("hud_guardar", {{"hud", diseno(20)}, {"activo", true}}).exito) << "siempre is required";
}

// The values are clamped, 30 to 50 and 130 to 110. A field left out takes the record's default, 85
// or 95, and not what was stored before.
TEST_F(ComandosHud, hud_aviso_temp_sustituye_los_tres_campos_dentro_de_50_a_110) {
    struct Caso {
        Json aviso;
        Json esperado;
    } casos[] = {
        {{{"gpu", 30}, {"cpu", 130}}, {{"activo", true}, {"gpu", 50}, {"cpu", 110}}},
        {{{"activo", false}}, {{"activo", false}, {"gpu", 85}, {"cpu", 95}}},
        {Json::array({true, 70}), {{"activo", true}, {"gpu", 70}, {"cpu", 95}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.aviso.dump());
        // Storing 100 and 100 first is what tells the two apart: a command that merged with the
        // old record would answer 100 where 85 or 95 is expected.
        ok("hud_aviso_temp", {{"aviso", {{"activo", true}, {"gpu", 100}, {"cpu", 100}}}});
        // The preparing call raises the flag too, so it is lowered again before the call under
        // test.
        estado->aviso_cambiado = false;
        const Json e = ok("hud_aviso_temp", {{"aviso", c.aviso}});
        EXPECT_EQ(e["aviso_temp"], c.esperado);
        EXPECT_TRUE(estado->aviso_cambiado.load());
    }
}

TEST_F(ComandosHud, hud_probar_pone_y_quita_la_vista_previa_sin_tocar_el_archivo) {
    EXPECT_EQ(ok("hud_probar", {{"hud", diseno(30)}}), nullptr);
    // The object bloquear() returns lasts only until the end of the statement, so nothing is still
    // locked when the next command runs.
    ASSERT_TRUE(estado->prueba.bloquear()->has_value());
    EXPECT_EQ((*estado->prueba.bloquear())->tam, 30u);
    EXPECT_TRUE(estado->cambiado.exchange(false));
    EXPECT_EQ(ok("hud_probar", {{"hud", nullptr}}), nullptr);
    EXPECT_FALSE(estado->prueba.bloquear()->has_value());
    ok("hud_probar", {{"hud", diseno(30)}});
    ok("hud_probar");
    EXPECT_FALSE(estado->prueba.bloquear()->has_value()) << "no argument empties it too";
    EXPECT_FALSE(fs::exists(*nucleo::ruta_datos("hud.json")));
}

// Both ends of the frame rate are excluded: 0 and 10000 are dropped while 9999.9 is kept. A
// negative time drops the pair as well. Dropped values are no error, the answer is null either
// way.
TEST_F(ComandosHud, hud_fps_propios_guarda_solo_valores_entre_0_y_10000) {
    struct Caso {
        double fps, ms;
        bool guarda;
    } casos[] = {{0, 5, false}, {144.5, 6.9, true}, {10000, 1, false}, {60, -1, false}, {9999.9, 0.1, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fps);
        *hud::bloquear_fps_propios(*estado) = std::nullopt;
        // Moving the clock gives each case its own instant, so a stale one would not match. The
        // clock then stands still, which allows the exact comparison below.
        m.reloj().avanzar(1s);
        EXPECT_EQ(ok("hud_fps_propios", {{"fps", c.fps}, {"ms", c.ms}}), nullptr);
        // The guard g lives until the end of the pass, also when it ends by continue, and is gone
        // before the next pass writes the value again.
        auto g = hud::bloquear_fps_propios(*estado);
        ASSERT_EQ(g->has_value(), c.guarda);
        if (!c.guarda) continue;
        // The stored fields are floats. A value such as 6.9 differs between float and double, so
        // the expected side is narrowed first.
        EXPECT_EQ((*g)->fps, static_cast<float>(c.fps));
        EXPECT_EQ((*g)->ms, static_cast<float>(c.ms));
        EXPECT_EQ((*g)->instante, nucleo::reloj::monotono());
    }
}

TEST_F(ComandosHud, guardar_con_nombre_recorta_limita_y_sustituye_el_mismo_nombre) {
    ok("hud_guardar_nombre", {{"nombre", "Mío"}, {"hud", diseno(10)}});
    ok("hud_guardar_nombre", {{"nombre", "mío"}, {"hud", diseno(11)}});
    // Five seconds later, the date of the replacing entry can be told from that of the first save.
    m.reloj().avanzar(5s);
    Json e = ok("hud_guardar_nombre", {{"nombre", "  Mío  "}, {"hud", diseno(12)}});
    // New entries go to the front. After two saves the list is "mío", "Mío"; the third is trimmed
    // to "Mío", takes the place of the old one and moves to the front.
    EXPECT_EQ(nombres(e, "guardados"), (std::vector<std::string>{"Mío", "mío"})) << "same name replaced, case kept apart";
    EXPECT_EQ(e["guardados"][0]["hud"]["tam"], 12);
    EXPECT_EQ(e["guardados"][0]["fecha"], nucleo::reloj::segundos_utc());
    EXPECT_FALSE(estado->cambiado.load()) << "the layout in use did not change";

    const std::string cincuenta(50, 'n');
    e = ok("hud_guardar_nombre", {{"nombre", cincuenta}, {"hud", diseno(13)}});
    EXPECT_EQ(nombres(e, "guardados")[0], std::string(40, 'n'));
    // U+3000 is the ideographic space, so trimming has to cover more than the ASCII blanks.
    e = ok("hud_guardar_nombre", {{"nombre", " \u3000 "}, {"hud", diseno(14)}});
    EXPECT_EQ(nombres(e, "guardados")[0], "") << "a blank name is stored empty";

    // Renaming cuts the same way and may give two entries one name.
    e = ok("hud_renombrar", {{"lista", "guardados"}, {"indice", 1}, {"nombre", std::string(45, 'x') + " "}});
    EXPECT_EQ(nombres(e, "guardados")[1], std::string(40, 'x'));
    // The list is now the blank name, the forty x, "Mío" and "mío". Saving replaces an equal name,
    // but renaming does not look for one, so entries 2 and 3 end up alike and only the index tells
    // them apart.
    e = ok("hud_renombrar", {{"lista", "guardados"}, {"indice", 2}, {"nombre", "mío"}});
    EXPECT_EQ(nombres(e, "guardados"), (std::vector<std::string>{"", std::string(40, 'x'), "mío", "mío"}));
    EXPECT_EQ(e["guardados"][2]["hud"]["tam"], 12) << "the layout and date stay";
}

TEST_F(ComandosHud, borrar_y_renombrar_eligen_la_lista_y_fuera_de_ella_no_cambian_nada) {
    ok("hud_guardar_nombre", {{"nombre", "A"}, {"hud", diseno(10)}});
    ok("hud_guardar_nombre", {{"nombre", "B"}, {"hud", diseno(11)}});
    ok("hud_guardar", {{"hud", diseno(20)}, {"activo", true}, {"siempre", false}});
    // Two saves leave exactly one replaced layout in the history, the entry that the first
    // deletion below removes.
    ok("hud_guardar", {{"hud", diseno(21)}, {"activo", true}, {"siempre", false}});
    Json e = ok("hud_estado");
    ASSERT_EQ(e["anteriores"].size(), 1u);

    // The capital letter matters: the list name is compared exactly, so this deletes from the
    // history and leaves the saved layouts alone.
    e = ok("hud_borrar", {{"lista", "Guardados"}, {"indice", 0}});
    EXPECT_EQ(e["anteriores"].size(), 0u) << "any other text than \"guardados\" is the history";
    EXPECT_EQ(nombres(e, "guardados"), (std::vector<std::string>{"B", "A"}));

    e = ok("hud_borrar", {{"lista", "guardados"}, {"indice", 2}});
    EXPECT_EQ(nombres(e, "guardados"), (std::vector<std::string>{"B", "A"})) << "index at the length: nothing";
    // The history is empty by now, so index 0 is already past its end. The command still succeeds
    // and answers the unchanged record.
    EXPECT_EQ(ok("hud_renombrar", {{"lista", "anteriores"}, {"indice", 0}, {"nombre", "x"}}), e);
    e = ok("hud_borrar", {{"lista", "guardados"}, {"indice", 0}});
    EXPECT_EQ(nombres(e, "guardados"), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(llamar("hud_borrar", {{"lista", "guardados"}, {"indice", -1}}).exito) << "the index is unsigned";

    // A profile's saved layout can be deleted while the HUD uses it: the settings keep their
    // layout in use, the name simply stops being offered.
    e = ok("hud_borrar", {{"lista", "guardados"}, {"indice", 0}});
    EXPECT_TRUE(e["guardados"].empty());
    EXPECT_EQ(e["hud"]["tam"], 21);
}

TEST_F(ComandosHud, exportar_e_importar_por_los_comandos) {
    const Json codigo = ok("hud_exportar", {{"hud", diseno(20)}});
    ASSERT_TRUE(codigo.is_string());
    const Json h = ok("hud_importar", {{"codigo", "\n  " + codigo.get<std::string>() + "  \n"}});
    // The imported layout equals the whole exported one, not just its letter size.
    EXPECT_EQ(h, diseno(20));
    EXPECT_FALSE(estado->cambiado.load()) << "nothing saved, nothing previewed";
    EXPECT_FALSE(fs::exists(*nucleo::ruta_datos("hud.json")));
    EXPECT_EQ(error("hud_importar", {{"codigo", "VRNQ-HUD-"}}), "El código está incompleto o mal copiado");
}

// The bridge runs synchronous commands on more than one thread: each read-change-write of the file
// holds its lock, so neither command writes over the other's change. On a memory-backed folder,
// so the test measures the lock and not the disk's flushes.
TEST(ComandosHudALaVez, un_guardar_y_un_aviso_a_la_vez_no_se_pierden) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char plantilla[] = "/dev/shm/kestrun-hud-XXXXXX";
    ASSERT_NE(::mkdtemp(plantilla), nullptr);
    const fs::path raiz = plantilla;
    {
        // The inner block ends the machine's life before the folder it works in is removed.
        plataforma::prueba::Maquina m(raiz / "maquina");
        fs::create_directories(*nucleo::carpeta_datos());
        // The using declarations make the inherited d and llamar public, since a plain TEST has no
        // fixture to reach them through.
        struct Llamadas : apoyo::Despacho {
            using apoyo::Despacho::d;
            using apoyo::Despacho::llamar;
        } x;
        hud::registrar_comandos(x.d, std::make_shared<hud::Estado>(), std::make_shared<configuracion::Estado>());
        std::jthread a(apoyo::en_este_contexto([&] {
            for (int i = 0; i < 200; ++i) {
                // This thread changes the layout, the switches and the screen, the other only the
                // warning. Each command rewrites the same file, so an update made from an old copy
                // would bring back the other thread's earlier value.
                auto r = x.llamar("hud_guardar", {{"hud", Json::object()}, {"activo", i % 2 == 0}, {"siempre", false},
                                                  {"pantalla", "M" + std::to_string(i)}});
                // A failed assertion here leaves only the lambda. The thread stops early, and the
                // values checked at the end show it too.
                ASSERT_TRUE(r.exito) << r.error;
            }
        }));
        std::jthread b(apoyo::en_este_contexto([&] {
            for (int i = 0; i < 200; ++i) {
                auto r = x.llamar("hud_aviso_temp", {{"aviso", {{"gpu", 50 + i % 60}}}});
                ASSERT_TRUE(r.exito) << r.error;
            }
        }));
        // The threads would join by themselves only at the end of the block, after the file had
        // been read, so they are joined here.
        a.join();
        b.join();
        const hud::Ajustes fin = hud::leer_config();
        // The last pass has i = 199: odd, so the HUD is off, and the screen is M199. The warning
        // ends at 50 + 19 = 69; the loop stays within 50 to 109, so no clamp alters a value.
        EXPECT_FALSE(fin.activo);
        EXPECT_EQ(fin.pantalla, "M199");
        EXPECT_EQ(fin.aviso_temp.gpu, 50u + 199 % 60);
    }
    fs::remove_all(raiz);
}

}  // namespace

// The families the HUD's drawing finds: the project's own fonts (fonts-noto-core) among them, and
// each face named once.
TEST_F(ComandosHud, hud_fuentes_da_las_familias_de_esta_maquina_ordenadas_y_sin_repetir) {
    const auto f = ok("hud_fuentes").get<std::vector<std::string>>();
    // An empty list would pass the order and repetition checks below without proving anything.
    ASSERT_FALSE(f.empty());
    EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
    // Comparing neighbours finds every repeated name only because the list is sorted.
    EXPECT_EQ(std::adjacent_find(f.begin(), f.end()), f.end());
    EXPECT_NE(std::find(f.begin(), f.end(), "Noto Sans"), f.end());
    EXPECT_LE(f.size(), hud::kMaxFuentes);
}
