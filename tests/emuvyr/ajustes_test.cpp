// emuvyr.json: the lenient reader, the set-aside of damaged files, the writer's layout, and
// changes made at once that must all survive.
#include "emuvyr/ajustes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/emuladores.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_ajustes_emuvyr {

namespace fs = std::filesystem;

// Puts emuvyr.json on disk by hand or through the emuvyr functions, then checks what the reader
// returns and what is left in the folder. The settings are cached in the state of the current
// nucleo context, so a test that wants the file read afresh enters a new context through
// nucleo::Ambito. Each test creates its Maquina before it asks for this path, and the path must
// have a value, since the optional is dereferenced directly.
fs::path archivo() { return *emuvyr::ruta_ajustes(); }

// Looks for the start of the name only, as what follows the dash is not fixed here.
bool apartado() {
    const auto nombres = apoyo::entradas(archivo().parent_path());
    return std::any_of(nombres.begin(), nombres.end(), [](const std::string& n) { return n.starts_with("emuvyr.json.dañado-"); });
}

TEST(AjustesEmuvyr, lectura) {
    emuvyr::Ajustes completo;
    completo.carpetas = {"/juegos"};
    completo.elegidos = {{"ps1", "duckstation"}};
    completo.auto_ = {{"emuvyr:ps2:0123456789ab", {15, 5}}};
    completo.nucleos = {{"snes", "snes9x"}};
    emuvyr::Ajustes solo_carpetas;
    solo_carpetas.carpetas = {"a", "b"};
    struct Caso {
        const char* que;
        std::optional<std::string> texto;  // nothing: no file
        emuvyr::Ajustes esperado;
        bool apartado;
    };
    // A damaged file gives plain defaults, with nothing rescued: "auto without maximo" also loses
    // its valid carpetas. An unknown key alone is no damage, and an array is read by position, its
    // first item being carpetas.
    const Caso casos[] = {
        {"no file", std::nullopt, {}, false},
        {"empty object", "{}", {}, false},
        {"all keys",
         R"({"carpetas":["/juegos"],"emuladores":[],"aprendidos":[],"elegidos":{"ps1":"duckstation"},)"
         R"("auto":{"emuvyr:ps2:0123456789ab":{"cada":15,"maximo":5}},"nucleos":{"snes":"snes9x"}})",
         completo, false},
        {"an unknown key is ignored", R"({"consolas":[1],"carpetas":["a","b"]})", solo_carpetas, false},
        {"an array of the fields", R"([["a","b"]])", solo_carpetas, false},
        {"auto without maximo", R"({"carpetas":["a"],"auto":{"x":{"cada":15}}})", {}, true},
        {"a repeated key", R"({"carpetas":["a"],"carpetas":["b"]})", {}, true},
        {"a value of the wrong type", R"({"carpetas":"a"})", {}, true},
        {"text after the value", R"({} {})", {}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        plataforma::prueba::Maquina m;
        // A new context for each case; with the old one the cache could answer with the previous
        // case's settings.
        nucleo::Ambito ambito(nucleo::Contexto::crear(nucleo::carpeta_datos_del_entorno()));
        fs::create_directories(archivo().parent_path());
        if (c.texto) apoyo::escribir(archivo(), *c.texto);
        EXPECT_EQ(emuvyr::leer_ajustes(apoyo::estado_emuvyr()), c.esperado);
        EXPECT_EQ(apartado(), c.apartado);
        // The original name is gone once a file is set aside, and reading must not create one
        // where there was none.
        EXPECT_EQ(fs::exists(archivo()), c.texto && !c.apartado);
    }
}

TEST(AjustesEmuvyr, tras_un_archivo_danado_se_escriben_las_seis_claves_en_orden) {
    plataforma::prueba::Maquina m;
    fs::create_directories(archivo().parent_path());
    // The damage is the entry without maximo; the unknown key would merely be ignored.
    apoyo::escribir(archivo(), R"({"consolas":1,"auto":{"x":{"cada":15}}})");
    auto a = emuvyr::leer_ajustes(apoyo::estado_emuvyr());
    EXPECT_TRUE(apartado());
    a.carpetas.push_back("/j");
    emuvyr::guardar_ajustes(apoyo::estado_emuvyr(), a);
    EXPECT_EQ(apoyo::leer(archivo()),
              "{\n  \"carpetas\": [\n    \"/j\"\n  ],\n  \"emuladores\": [],\n  \"aprendidos\": [],\n"
              "  \"elegidos\": {},\n  \"auto\": {},\n  \"nucleos\": {}\n}");
}

TEST(AjustesEmuvyr, una_clave_de_mas_se_pierde_al_escribir) {
    plataforma::prueba::Maquina m;
    fs::create_directories(archivo().parent_path());
    apoyo::escribir(archivo(), R"({"consolas":["x"],"carpetas":["a"]})");
    (void)emuvyr::cambiar_ajustes(apoyo::estado_emuvyr(), [](emuvyr::Ajustes&) {});
    // The callback changed nothing, yet the file was written again from the known fields, which is
    // how the extra key went.
    const auto texto = apoyo::leer(archivo());
    EXPECT_EQ(texto.find("consolas"), std::string::npos);
    EXPECT_NE(texto.find("\"a\""), std::string::npos);
}

TEST(AjustesEmuvyr, el_archivo_se_lee_una_vez_y_cada_lector_tiene_su_copia) {
    plataforma::prueba::Maquina m;
    fs::create_directories(archivo().parent_path());
    apoyo::escribir(archivo(), R"({"carpetas":["a"]})");
    auto copia = emuvyr::leer_ajustes(apoyo::estado_emuvyr());
    copia.carpetas.push_back("b");
    apoyo::escribir(archivo(), R"({"carpetas":["c"]})");
    // Neither "b", added to a caller's copy, nor "c", written to disk behind the cache, shows up.
    EXPECT_EQ(emuvyr::leer_ajustes(apoyo::estado_emuvyr()).carpetas, std::vector<std::string>{"a"});
}

// Saving whole settings and changing them in place are separate ways to write, so the search is
// stored again and checked for each.
TEST(AjustesEmuvyr, escribir_vacia_la_busqueda_de_emuladores) {
    plataforma::prueba::Maquina m;
    emuvyr::guardar_busqueda(apoyo::estado_emuvyr(), {emuvyr::EmuladorInstalado{"/usr/bin/retroarch", {"snes"}, std::nullopt, "retroarch", "RetroArch", false}});
    ASSERT_TRUE(emuvyr::busqueda_guardada(apoyo::estado_emuvyr()));
    emuvyr::guardar_ajustes(apoyo::estado_emuvyr(), {});
    EXPECT_FALSE(emuvyr::busqueda_guardada(apoyo::estado_emuvyr()));
    emuvyr::guardar_busqueda(apoyo::estado_emuvyr(), {});
    (void)emuvyr::cambiar_ajustes(apoyo::estado_emuvyr(), [](emuvyr::Ajustes& a) { a.carpetas.push_back("x"); });
    EXPECT_FALSE(emuvyr::busqueda_guardada(apoyo::estado_emuvyr()));
}

TEST(AjustesEmuvyr, cambios_a_la_vez_no_se_pierden) {
    plataforma::prueba::Maquina m;
    constexpr int kHilos = 8;
    std::vector<std::thread> hilos;
    // The context is handed to every thread, which enters it with its own Ambito, so all eight
    // work on the same cache and file.
    auto ctx = nucleo::contexto_compartido();
    for (int i = 0; i < kHilos; ++i)
        hilos.emplace_back([i, ctx] {
            nucleo::Ambito a(ctx);
            (void)emuvyr::cambiar_ajustes(apoyo::estado_emuvyr(), [i](emuvyr::Ajustes& x) {
                // Odd threads add to one list and even ones to the other, so a lost update shows
                // whichever list it hits.
                if (i % 2) x.carpetas.push_back("c" + std::to_string(i));
                else x.aprendidos.push_back("a" + std::to_string(i));
            });
        });
    for (auto& h : hilos) h.join();
    const auto en_cache = emuvyr::leer_ajustes(apoyo::estado_emuvyr());
    // Four entries in each list. If two threads had read the same settings before either wrote,
    // one addition would be missing from the sum.
    EXPECT_EQ(en_cache.carpetas.size() + en_cache.aprendidos.size(), std::size_t{kHilos});
    // The file holds the same as the cache: a fresh application reads it.
    nucleo::Ambito otra(nucleo::Contexto::crear(nucleo::carpeta_datos_del_entorno()));
    EXPECT_EQ(emuvyr::leer_ajustes(apoyo::estado_emuvyr()), en_cache);
}

}  // namespace prueba_ajustes_emuvyr
