// The requirements of the library's games: requisitos.json read and written, the cache's load rule,
// a store's requirement text read line by line, release-date texts, and the fetch against a fake
// Steam store on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "fichas/estado.hpp"
#include "fichas/requisitos.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using comunidad::Entrada;
using requisitos::Req;

// The other fields stay absent or empty, so a comparison with this value also checks that a line
// of text filled nothing but the memory.
Req req_ram(float gb) {
    Req r;
    r.ram_gb = gb;
    return r;
}

// ---- requisitos.json ------------------------------------------------------------------------

TEST(RequisitosArchivo, lectura_de_entradas_y_sus_fallos) {
    Entrada vacia;
    Entrada completa;
    completa.appid = 570;
    completa.minimo = Req{8.0f, 9700, 4560, 2.0f, "GTX 970", "i5-4460"};
    completa.fecha = 1700000000;
    completa.salida = 1699963200;
    completa.con_salida = true;
    Entrada solo_fecha;
    solo_fecha.fecha = 5;
    // An entry may be an object or an array in the order appid, minimo, recomendado, fecha,
    // salida, con_salida. The array may stop early, as [null,null,null,5] does after fecha, but a
    // seventh value is refused. Unknown object fields are ignored, while repeated ones, wrong
    // types and negative numbers refuse the whole file, not just the entry. null stands for an
    // absent minimo, yet is refused for gpu_texto.
    struct Caso {
        std::string texto;
        bool vale;
        requisitos::Mapa esperado;
    } casos[] = {
        {"{}", true, {}},
        {" \t\r\n{} \n", true, {}},
        {"[]", false, {}},
        {"{} x", false, {}},
        {"{}{}", false, {}},
        {R"({"a":{}})", true, {{"a", vacia}}},
        {R"({"a":{"minimo":null,"extra":5}})", true, {{"a", vacia}}},
        {R"({"a":{"appid":570,"minimo":{"ram_gb":8,"gpu":9700,"cpu":4560,"vram_gb":2.0,"gpu_texto":"GTX 970","cpu_texto":"i5-4460"},"recomendado":null,"fecha":1700000000,"salida":1699963200,"con_salida":true}})",
         true, {{"a", completa}}},
        {R"({"a":[570,[8,9700,4560,2.0,"GTX 970","i5-4460"],null,1700000000,1699963200,true]})", true, {{"a", completa}}},
        {R"({"a":[null,null,null,5]})", true, {{"a", solo_fecha}}},
        {R"({"a":[null,null,null,5,null,false,1]})", false, {}},
        {R"({"a":{"fecha":1,"fecha":2}})", false, {}},
        {R"({"a":{},"a":{}})", false, {}},
        {R"({"a":5})", false, {}},
        {R"({"a":"x"})", false, {}},
        {R"({"a":{"fecha":-1}})", false, {}},
        {R"({"a":{"fecha":1.5}})", false, {}},
        {R"({"a":{"appid":"570"}})", false, {}},
        {R"({"a":{"con_salida":1}})", false, {}},
        {R"({"a":{"minimo":{"gpu":-3}}})", false, {}},
        {R"({"a":{"minimo":{"gpu_texto":null}}})", false, {}},
        {R"({"a":{"minimo":5}})", false, {}},
        {"{\"a\":{", false, {}},
    };
    for (const auto& c : casos) {
        auto m = requisitos::leer_requisitos(c.texto);
        EXPECT_EQ(m.ok(), c.vale) << c.texto;
        if (m && c.vale) EXPECT_EQ(*m, c.esperado) << c.texto;
    }
}

TEST(RequisitosArchivo, escritura_compacta_con_numeros_cortos) {
    Entrada sin_nada;
    sin_nada.fecha = 1700000000;
    Entrada con_todo;
    con_todo.appid = 570;
    con_todo.minimo = Req{8.0f, std::nullopt, 4560, 0.5f, "", "Intel Core i5"};
    // 2/3 has no exact float, so it shows the short form that is written: 0.6666667, enough digits
    // to read the same float back. A whole number keeps its decimal, as in 8.0.
    con_todo.recomendado = Req{2.0f / 3.0f, 9700, std::nullopt, std::nullopt, "GTX 970", ""};
    con_todo.fecha = 1;
    con_todo.salida = 1699963200;
    con_todo.con_salida = true;
    // JSON has no infinity, so ram_gb is written as null.
    Entrada no_finita;
    no_finita.minimo = Req{std::numeric_limits<float>::infinity(), 1, std::nullopt, std::nullopt, "", ""};
    // appid, minimo, recomendado and fecha are written even when unset, as null or 0; salida and
    // con_salida are left out of the rows that don't set them.
    struct Caso {
        Entrada entrada;
        std::string esperado;
    } casos[] = {
        {sin_nada, R"({"x":{"appid":null,"minimo":null,"recomendado":null,"fecha":1700000000}})"},
        {con_todo,
         R"({"x":{"appid":570,"minimo":{"ram_gb":8.0,"gpu":null,"cpu":4560,"vram_gb":0.5,"gpu_texto":"","cpu_texto":"Intel Core i5"},)"
         R"("recomendado":{"ram_gb":0.6666667,"gpu":9700,"cpu":null,"vram_gb":null,"gpu_texto":"GTX 970","cpu_texto":""},)"
         R"("fecha":1,"salida":1699963200,"con_salida":true}})"},
        {no_finita,
         R"({"x":{"appid":null,"minimo":{"ram_gb":null,"gpu":1,"cpu":null,"vram_gb":null,"gpu_texto":"","cpu_texto":""},"recomendado":null,"fecha":0}})"},
    };
    for (const auto& c : casos) {
        const auto texto = requisitos::escribir_requisitos({{"x", c.entrada}});
        EXPECT_EQ(texto, c.esperado);
        // Read back, the same entry (the float that was not finite comes back absent).
        auto m = requisitos::leer_requisitos(texto);
        ASSERT_TRUE(m) << m.mensaje();
        // The texts are compared and not the maps, because an infinite value would not equal the
        // absent one read back.
        EXPECT_EQ(requisitos::escribir_requisitos(*m), texto);
    }
}

class RequisitosCache : public testing::Test {
protected:
    prueba::Maquina m;
    fichas::Estado estado;
    fs::path ruta;

    RequisitosCache() {
        ruta = *requisitos::ruta_requisitos();
        // Takes and drops what was reported before, so a test's own count starts at zero.
        nucleo::tomar_danados();
    }
};

TEST_F(RequisitosCache, se_carga_una_vez_y_se_guarda_entero) {
    Entrada e;
    e.appid = 10;
    e.minimo = req_ram(4);
    e.fecha = 3;
    apoyo::escribir(ruta, requisitos::escribir_requisitos({{"steam:10", e}}));
    {
        // g goes out of scope with the block, so the access it gives to the map ends before the
        // next step touches estado.
        auto g = requisitos::cache_requisitos(estado);
        EXPECT_TRUE(g->cargado);
        EXPECT_EQ(g->mapa, (requisitos::Mapa{{"steam:10", e}}));
    }
    // Another writer's file is not read again during the run.
    apoyo::escribir(ruta, "{}");
    {
        auto g = requisitos::cache_requisitos(estado);
        EXPECT_EQ(g->mapa.size(), 1u);
        g->mapa["epic:x"].fecha = 9;
    }
    // The file holds {} at this point, so finding two entries afterwards shows that the save
    // writes the whole map from memory and doesn't start from the disk.
    requisitos::guardar_requisitos(estado);
    auto leido = requisitos::leer_requisitos(apoyo::leer(ruta));
    ASSERT_TRUE(leido) << leido.mensaje();
    EXPECT_EQ(leido->size(), 2u);
    EXPECT_EQ(leido->at("steam:10"), e);
    EXPECT_EQ(leido->at("epic:x").fecha, 9u);
}

TEST_F(RequisitosCache, un_archivo_ausente_o_danado_da_una_cache_vacia_y_el_danado_se_aparta) {
    // A file that does not exist is a normal first run and isn't reported; a refused one is. "[]"
    // is good JSON, yet counts as damaged since the top level must be an object.
    struct Caso {
        std::optional<std::string> contenido;  // nothing: no file
        bool apartado;
    } casos[] = {
        {std::nullopt, false},
        {"{\"a\":{\"fecha\":1,\"fecha\":2}}", true},
        {"[]", true},
        {"{\"a\":{}} basura", true},
    };
    for (const auto& c : casos) {
        // A fresh run of the program.
        nucleo::Ambito nueva(nucleo::Contexto::crear());
        fichas::Estado ejecucion;
        // Empties the folder first, since a copy set aside by an earlier row would still be lying
        // there when this one looks for its own.
        for (const auto& n : apoyo::entradas(ruta.parent_path())) fs::remove_all(ruta.parent_path() / n);
        if (c.contenido) apoyo::escribir(ruta, *c.contenido);
        EXPECT_TRUE(requisitos::cache_requisitos(ejecucion)->mapa.empty());
        const auto apartados = nucleo::tomar_danados();
        EXPECT_EQ(apartados.size(), c.apartado ? 1u : 0u) << c.contenido.value_or("(none)");
        if (c.apartado) {
            // The user's bytes are kept beside the file the next save writes.
            bool guardado = false;
            for (const auto& n : apoyo::entradas(ruta.parent_path()))
                if (n != "requisitos.json" && apoyo::leer(ruta.parent_path() / n) == *c.contenido) guardado = true;
            EXPECT_TRUE(guardado) << *c.contenido;
        }
        // The temporary access ends at the semicolon, before the save. The exact text below then
        // shows that nothing of a damaged file gets into the new one.
        requisitos::cache_requisitos(ejecucion)->mapa["a"].fecha = 7;
        requisitos::guardar_requisitos(ejecucion);
        EXPECT_EQ(apoyo::leer(ruta), R"({"a":{"appid":null,"minimo":null,"recomendado":null,"fecha":7}})");
    }
}

// ---- the requirement text ---------------------------------------------------------------------

TEST(RequisitosTexto, cantidades_en_gb) {
    // A quantity is a number with G, GB or MB behind it, and MB is divided by 1024: 4096 gives 4,
    // 512 gives 0.5. A number without such a unit is passed over, so "versión 2 y 6 GB" gives 6,
    // and the G of GHz doesn't count. The row of nines is beyond the largest float, about 3.4e38,
    // and gives nothing rather than infinity.
    struct Caso {
        std::string texto;
        std::optional<float> esperado;
    } casos[] = {
        {"8 GB RAM", 8.0f},     {"16g", 16.0f},        {"8,5 GB", 8.5f},  {"4096 MB", 4.0f},
        {"512MB", 0.5f},        {"2 GHz", std::nullopt}, {"GB", std::nullopt}, {"", std::nullopt},
        {"1.5 Gb de RAM", 1.5f}, {"versión 2 y 6 GB", 6.0f},
        {"99999999999999999999999999999999999999999999 GB", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(requisitos::cantidad_gb(c.texto), c.esperado) << c.texto;
}

TEST(RequisitosTexto, cada_linea_da_su_campo) {
    // A line is split at its first colon, so a processor text may hold another. The label picks
    // the field: "Memory" and "System Memory" fill ram_gb, "Video Memory" and "VRAM" fill vram_gb,
    // while a plain "RAM" isn't known. On a graphics line a recognised card gives a score and its
    // gigabytes are left alone; with no recognised card the quantity goes to vram_gb, except for a
    // figure about available space. Where two cards are offered, the lower score counts: 9700
    // alone, 7900 beside the alternative.
    struct Caso {
        std::string texto;
        std::optional<Req> esperado;
    } casos[] = {
        {"Memory: 8 GB RAM", req_ram(8)},
        {"System Memory: 16 GB", req_ram(16)},
        {"RAM: 8 GB", std::nullopt},
        {"Memory: 8,5 GB", req_ram(8.5f)},
        {"Memory: 4096 MB", req_ram(4)},
        {"Memory: 16g", req_ram(16)},
        {"Memory: 2 GHz", std::nullopt},
        {"Video Memory: 2048 MB", Req{std::nullopt, std::nullopt, std::nullopt, 2.0f, "", ""}},
        {"VRAM: 6 GB", Req{std::nullopt, std::nullopt, std::nullopt, 6.0f, "", ""}},
        {"Graphics memory: 4 GB", Req{std::nullopt, std::nullopt, std::nullopt, 4.0f, "", ""}},
        {"Graphics: DirectX 11 card with 2 GB",
         Req{std::nullopt, std::nullopt, std::nullopt, 2.0f, "DirectX 11 card with 2 GB", ""}},
        {"Graphics: any card, 50 GB available space", std::nullopt},
        {"Graphics: GTX 970 4 GB", Req{std::nullopt, 9700, std::nullopt, std::nullopt, "GTX 970 4 GB", ""}},
        {"Video: GTX 970 or R9 290", Req{std::nullopt, 7900, std::nullopt, std::nullopt, "GTX 970 or R9 290", ""}},
        {"Processor: Intel Core i5: 3.0 GHz", Req{std::nullopt, std::nullopt, 3800, std::nullopt, "", "Intel Core i5: 3.0 GHz"}},
        {"CPU: Intel Core i5-4460 / AMD FX-6300", Req{std::nullopt, std::nullopt, 4560, std::nullopt, "", "Intel Core i5-4460 / AMD FX-6300"}},
        {"OS: Windows 10\nStorage: 50 GB available space", std::nullopt},
        {"Memory 8 GB", std::nullopt},
        {"", std::nullopt},
        // The second line of a kind replaces the first, even with nothing.
        {"Graphics: GTX 970\nGraphics: GTX 1060", Req{std::nullopt, 10000, std::nullopt, std::nullopt, "GTX 1060", ""}},
        {"Memory: 8 GB\nMemory: lots", std::nullopt},
        // A video memory already known is not replaced by a graphics line's quantity.
        {"VRAM: 4 GB\nGraphics: card with 2 GB", Req{std::nullopt, std::nullopt, std::nullopt, 4.0f, "card with 2 GB", ""}},
        {"Memory: 8 GB\r\nProcessor: Ryzen 5 3600\r\n",
         Req{8.0f, std::nullopt, 17400, std::nullopt, "", "Ryzen 5 3600"}},
    };
    // If no field was filled the result is empty, not a Req full of gaps, which lets a caller tell
    // "no requirements" from a partial list.
    for (const auto& c : casos) EXPECT_EQ(requisitos::leer_requisitos_html(c.texto), c.esperado) << c.texto;
}

TEST(RequisitosTexto, html_de_la_tienda) {
    // The string has no line breaks, so the lines have to come from the tags. The Minimum heading
    // has a colon as well but fills nothing, and the 70 GB of the storage item must not end up as
    // memory.
    const std::string html =
        "<strong>Minimum:</strong><br><ul class=\"bb_ul\"><li><strong>OS:</strong> Windows 10<br></li>"
        "<li><strong>Processor:</strong> Intel&reg; Core&trade; i5-4460 &amp; AMD FX-6300</li>"
        "<li><strong>Memory:</strong> 8 GB RAM</li><li><strong>Graphics:</strong> NVIDIA GeForce GTX 970</li>"
        "<li><strong>DirectX:</strong> Version 11</li><li><strong>Storage:</strong> 70 GB available space</li></ul>";
    auto r = requisitos::leer_requisitos_html(html);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Req{8.0f, 9700, 4560, std::nullopt, "NVIDIA GeForce GTX 970", "Intel\u00ae Core\u2122 i5-4460 & AMD FX-6300"}));
}

TEST(RequisitosTexto, los_textos_se_cortan_en_160_caracteres) {
    // Two-byte characters: the cut counts characters, and the score reads the whole value.
    const std::string largo = std::string(150, 'x') + "\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1 GTX 970";
    // 150 + 12 characters and a space come before the card's name, so it starts past the cut at
    // 160 and the score still finds it.
    auto r = requisitos::leer_requisitos_html("Graphics: " + largo);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->gpu, 9700u);
    // 160 characters are 150 x and 10 ñ, or 170 bytes. A cut at 160 bytes would keep 5 ñ.
    EXPECT_EQ(r->gpu_texto, std::string(150, 'x') + "\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1");
}

// ---- release dates ---------------------------------------------------------------------------

TEST(RequisitosTexto, fechas_de_salida_a_mediodia) {
    // Noon is 12 × 3600 = 43,200 s, the value for the first day of 1970. A date without a day
    // means the 1st, and without a month January; a word that isn't read, such as Q3, is passed
    // over. Years from 1970 to 2099 are taken, so 1969 and 2100 give nothing, as does a text
    // without a year.
    struct Caso {
        std::string texto;
        std::optional<std::uint64_t> esperado;
    } casos[] = {
        {"14 Nov, 2023", 1699963200},        // 2023-11-14 12:00 UTC
        {"Nov 14, 2023", 1699963200},
        {"Nov 2023", 1698840000},            // 2023-11-01
        {"2023", 1672574400},                // 2023-01-01
        {"31 Feb, 2024", 1706788800},        // falls back to 2024-02-01
        {"29 Feb, 2024", 1709208000},
        {"1 January, 1970", 43200},
        {"Coming soon", std::nullopt},
        {"1969", std::nullopt},
        {"2100", std::nullopt},
        {"To be announced", std::nullopt},
        {"Q3 2025", 1735732800},             // 2025-01-01
        {"DEC 5 2099", 4100155200},
        {"+2023", 1672574400},
        {"-2023 5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(requisitos::fecha_salida(c.texto), c.esperado) << c.texto;
}

// ---- the Steam store on loopback ----------------------------------------------------------------

class RequisitosSteam : public testing::Test {
protected:
    prueba::Maquina m;
    apoyo::TiendaSteamFalsa tienda;

    RequisitosSteam() { m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", tienda.servidor.base()); }

    void responder(std::uint32_t appid, int estado, const Json& cuerpo) {
        tienda.poner(appid, apoyo::RespuestaFalsa{estado, {{"Content-Type", "application/json"}}, cuerpo.dump()});
    }
};

TEST_F(RequisitosSteam, requisitos_y_fecha_de_la_tienda) {
    tienda.ficha(1245620, {{"pc_requirements",
                            {{"minimum", "<strong>Minimum:</strong><br><ul><li><strong>Memory:</strong> 12 GB RAM</li>"
                                         "<li><strong>Graphics:</strong> NVIDIA GeForce GTX 1060 3 GB or AMD Radeon RX 580 4 GB</li></ul>"},
                             {"recommended", "<strong>Recommended:</strong><br><ul><li><strong>OS:</strong> Windows 10</li></ul>"}}},
                           {"release_date", {{"coming_soon", false}, {"date", "24 Feb, 2022"}}}});
    auto r = requisitos::requisitos_steam(1245620);
    ASSERT_TRUE(r) << r.mensaje();
    // The label words in the reading tests are English, so the language in the query is part of
    // what makes the texts readable.
    EXPECT_EQ(tienda.consultas().back(), "appids=1245620&l=english&cc=US");
    ASSERT_TRUE(r->minimo);
    // Cards are recognised in this line, so neither the 3 GB nor the 4 GB reaches vram_gb.
    EXPECT_EQ(*r->minimo, (Req{12.0f, 8800, std::nullopt, std::nullopt,
                               "NVIDIA GeForce GTX 1060 3 GB or AMD Radeon RX 580 4 GB", ""}));
    // The recommended list is there but holds just an OS line, which fills no field, so it reads
    // as absent.
    EXPECT_FALSE(r->recomendado);
    EXPECT_TRUE(r->con_salida);
    EXPECT_EQ(r->salida, 1645704000u);
}

TEST_F(RequisitosSteam, respuestas_sin_nada_que_leer_son_un_exito_vacio) {
    const requisitos::RequisitosSteam vacio;
    // Each body is valid JSON that lacks the wanted data in its own way: the entry of app 7 is
    // absent, data is not an object, or a text is a number. None may be reported as a failure,
    // since the store did answer. An unreleased game leaves con_salida at its default.
    struct Caso {
        const char* nombre;
        Json cuerpo;
    } casos[] = {
        {"success false", {{"7", {{"success", false}}}}},
        {"empty array", {{"7", {{"success", true}, {"data", {{"pc_requirements", Json::array()}}}}}}},
        {"other app", {{"8", {{"success", true}, {"data", {{"pc_requirements", {{"minimum", "Memory: 8 GB"}}}}}}}}},
        {"data not an object", {{"7", {{"success", true}, {"data", Json::array()}}}}},
        {"texts not strings", {{"7", {{"data", {{"pc_requirements", {{"minimum", 5}}}, {"release_date", {{"date", 2023}}}}}}}}},
        {"coming soon", {{"7", {{"data", {{"release_date", {{"coming_soon", true}, {"date", "Coming soon"}}}}}}}}},
        {"not an object", Json::array()},
    };
    for (const auto& c : casos) {
        responder(7, 200, c.cuerpo);
        auto r = requisitos::requisitos_steam(7);
        ASSERT_TRUE(r) << c.nombre << ": " << r.mensaje();
        EXPECT_EQ(*r, vacio) << c.nombre;
    }
}

TEST_F(RequisitosSteam, un_estado_de_error_o_un_cuerpo_que_no_es_json_es_un_fallo) {
    // A 503 whose body is JSON that would read as "no requirements" must not pass for an answer.
    responder(7, 503, {{"7", {{"success", false}}}});
    // With status 200 this body is an empty success in the test before, so the status alone has to
    // decide.
    EXPECT_FALSE(requisitos::requisitos_steam(7));
    responder(7, 404, Json::object());
    EXPECT_FALSE(requisitos::requisitos_steam(7));
    tienda.poner(7, apoyo::RespuestaFalsa{200, {{"Content-Type", "text/html"}}, "<html>busy</html>"});
    // Status 200 isn't enough either: the body must parse as JSON.
    EXPECT_FALSE(requisitos::requisitos_steam(7));
    tienda.poner(7, apoyo::RespuestaFalsa{200, {}, {}, std::chrono::milliseconds(0), true});
    EXPECT_FALSE(requisitos::requisitos_steam(7));
}

}  // namespace
