// Requirements from the Epic and GOG stores: the Epic slug, the Windows details found in a product
// document, the lines each store's items give, and both fetches against fakes on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "fichas/requisitos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

using requisitos::Desenlace;
using Lineas = std::vector<std::string>;

// A name is lowered and cut to ASCII letters and digits joined by single dashes. The ampersand is
// spelled out, so "Deluxe & More" gives "deluxe-and-more". Accented letters are dropped, not
// reduced to their base letter: "Café Noir 2" gives "caf-noir-2". Straight and curly apostrophes
// vanish without leaving a gap, hence "its-here" and not "it-s-here". Runs of spaces and dashes
// collapse into one dash, with none kept at either end. A name with nothing usable gives an empty
// slug, which the fetch below must not ask for.
TEST(RequisitosEpic, slug_del_nombre) {
    struct Caso {
        const char* nombre;
        const char* slug;
    } casos[] = {
        {"Space Crew: Deluxe & More\u2122", "space-crew-deluxe-and-more"},
        {"Caf\u00e9 Noir 2", "caf-noir-2"},
        {"Rock 'n' Roll!", "rock-n-roll"},
        {"It\u2019s Here\u00ae", "its-here"},
        {"  --A  b--  ", "a-b"},
        {"\u00c9CLAIR", "clair"},
        {"\u00ae\u2122!?", ""},
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(requisitos::slug_epic(c.nombre), c.slug) << c.nombre;
}

// The search walks the whole document, since the "systems" array can sit at the top or several
// levels down. An array without usable Windows details does not end the search; the next one found
// is tried. The system name is compared with its case, and "systems" has to be an array.
TEST(RequisitosEpic, detalles_de_windows_en_el_documento) {
    // Two arrays that differ only in their title, so a failing case shows which entry was picked.
    const Json detalles_a = Json::array({{{"title", "A"}}});
    const Json detalles_b = Json::array({{{"title", "B"}}});
    struct Caso {
        const char* nombre;
        Json documento;
        Json esperado;  // null: none
    } casos[] = {
        {"top level", {{"systems", {{{"systemType", "Mac"}, {"details", detalles_b}}, {{"systemType", "Windows"}, {"details", detalles_a}}}}},
         detalles_a},
        // The first Windows entry decides its array; a later "systems" deeper in the document still counts.
        {"first windows without details",
         {{"systems", {{{"systemType", "Windows"}}, {{"systemType", "Windows"}, {"details", detalles_b}}}},
          {"pages", {{{"data", {{"requirements", {{"systems", {{{"systemType", "Windows"}, {"details", detalles_a}}}}}}}}}}}},
         detalles_a},
        {"document order", {{"x", {{"systems", {{{"systemType", "Windows"}, {"details", detalles_b}}}}}},
                            {"y", {{"systems", {{{"systemType", "Windows"}, {"details", detalles_a}}}}}}},
         detalles_b},
        {"systems not an array", {{"systems", {{"systemType", "Windows"}, {"details", detalles_a}}}}, nullptr},
        {"windows in lower case", {{"systems", {{{"systemType", "windows"}, {"details", detalles_a}}}}}, nullptr},
        {"a number", 5, nullptr},
    };
    // An empty optional becomes a JSON null here, which lets one comparison cover both the found
    // and the not found cases.
    for (const auto& c : casos) EXPECT_EQ(requisitos::detalles_windows(c.documento).value_or(nullptr), c.esperado) << c.nombre;
}

// Titles from the store are mapped to the labels the requirements reader knows, and the item order
// is kept. "VRAM" and "Dedicated Video Memory" both become "Video Memory", while "RAM" becomes
// "Memory". Storage and OS give no line. A blank value, a title that is not a string and an item
// that is not an object are passed over without losing the rest.
TEST(RequisitosEpic, lineas_por_titulo) {
    const Json detalles = Json::array({
        {{"title", " Processor "}, {"minimum", " Intel i5-4460 "}, {"recommended", "i7-8700"}},
        {{"title", "Storage"}, {"minimum", "50 GB"}},
        {{"title", "OS"}, {"minimum", "Windows 10"}},
        {{"title", "VRAM"}, {"minimum", "4 GB"}},
        {{"title", "Dedicated Video Memory"}, {"minimum", "2 GB"}},
        {{"title", "GPU"}, {"minimum", "GTX 970"}},
        {{"title", "RAM"}, {"minimum", "8 GB"}},
        {{"title", "System Memory"}, {"minimum", "   "}},
        {{"title", 5}, {"minimum", "x"}},
        "text",
    });
    // Both video memory items stay as separate lines; duplicates are not merged at this step.
    EXPECT_EQ(requisitos::lineas_epic(detalles, "minimum"),
              (Lineas{"Processor: Intel i5-4460", "Video Memory: 4 GB", "Video Memory: 2 GB", "Graphics: GTX 970", "Memory: 8 GB"}));
    // Only the Processor item has a "recommended" key, so the other items add nothing to this
    // list.
    EXPECT_EQ(requisitos::lineas_epic(detalles, "recommended"), (Lineas{"Processor: i7-8700"}));
}

// Unlike the Epic titles, GOG items are recognised by an exact id in lower case: "vram" gives a
// line and "VRAM" does not. The description is trimmed but otherwise kept, so "8 GB RAM" stays
// whole. A blank or absent description, an unknown id or an item that is not an object gives no
// line.
TEST(RequisitosGog, lineas_por_id) {
    struct Caso {
        Json item;
        std::optional<std::string> linea;
    } casos[] = {
        {{{"id", "vram"}, {"description", "4 GB"}}, "Video Memory: 4 GB"},
        {{{"id", "videomemory"}, {"description", "4 GB"}}, "Video Memory: 4 GB"},
        {{{"id", "video_memory"}, {"description", " 4 GB "}}, "Video Memory: 4 GB"},
        {{{"id", "graphics"}, {"description", "GTX 970"}}, "Graphics: GTX 970"},
        {{{"id", "processor"}, {"description", "i5"}}, "Processor: i5"},
        {{{"id", "memory"}, {"description", "8 GB RAM"}}, "Memory: 8 GB RAM"},
        {{{"id", "VRAM"}, {"description", "4 GB"}}, std::nullopt},
        {{{"id", "system"}, {"description", "Windows 10"}}, std::nullopt},
        {{{"id", "memory"}, {"description", "  "}}, std::nullopt},
        {{{"id", "memory"}}, std::nullopt},
        {Json::array(), std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(requisitos::linea_gog(c.item), c.linea) << c.item.dump();
}

// Builds a GOG product whose first system is osx with 64 GB of memory. Code that took the first
// system without checking its name would report 64 GB, or find requirements where the "no windows"
// case expects none. Passing another name in sistema leaves the product without a Windows entry.
Json producto_gog(const Json& minimo, const Json& recomendado, const char* sistema = "windows") {
    return {{"_embedded",
             {{"supportedOperatingSystems",
               {{{"operatingSystem", {{"name", "osx"}}}, {"systemRequirements", {{{"type", "minimum"}, {"requirements", {{{"id", "memory"}, {"description", "64 GB"}}}}}}}},
                {{"operatingSystem", {{"name", sistema}}},
                 {"systemRequirements", {{{"type", "minimum"}, {"requirements", minimo}}, {{"type", "recommended"}, {"requirements", recomendado}}}}}}}}}};
}

// ---- both stores on loopback ----------------------------------------------------------------

class RequisitosTiendas : public testing::Test {
protected:
    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp epic;
    apoyo::ServidorHttp gog;

    RequisitosTiendas() {
        // Both addresses have to be set before a fetch, or the request would not go to the fakes.
        m.entorno().fijar_variable("KESTRUN_TIENDA_EPIC_URL", epic.base());
        m.entorno().fijar_variable("KESTRUN_TIENDA_GOG_URL", gog.base());
    }

    // Registers the reply for a single slug. Tests leave other slugs unregistered on purpose, to
    // see the fetch move on to the next one.
    void producto_epic(const std::string& slug, int estado, std::string cuerpo) {
        epic.responder("GET", "/api/en-US/content/products/" + slug, estado, std::move(cuerpo));
    }
    // The paths come back in the order the requests arrived, so a test can check which slug was
    // tried first.
    std::vector<std::string> caminos_epic() const {
        std::vector<std::string> r;
        for (const auto& p : epic.peticiones()) r.push_back(p.camino);
        return r;
    }
};

// Graphics has no "recommended" value, so the recommended set ends up with memory alone.
const Json kDetallesEpic = Json::array({{{"title", "Memory"}, {"minimum", "8 GB"}, {"recommended", "16 GB"}},
                                        {{"title", "Graphics"}, {"minimum", "GTX 970"}}});

// Puts "systems" under pages, data and requirements, so a fetch passes only if it uses the deep
// search and not just the top level.
Json documento_epic(const Json& detalles) {
    return {{"pages", {{{"data", {{"requirements", {{"systems", {{{"systemType", "Windows"}, {"details", detalles}}}}}}}}}}}};
}

// The slug of the full name, "space-crew-deluxe-edition", has no product here, so the slug of the
// name without its edition has to be asked second.
TEST_F(RequisitosTiendas, epic_prueba_el_segundo_slug) {
    producto_epic("space-crew", 200, documento_epic(kDetallesEpic).dump());
    auto r = requisitos::requisitos_epic("Space Crew Deluxe Edition", "Space Crew");
    ASSERT_EQ(r.desenlace, Desenlace::par);
    EXPECT_EQ(caminos_epic(), (std::vector<std::string>{"/api/en-US/content/products/space-crew-deluxe-edition",
                                                        "/api/en-US/content/products/space-crew"}));
    ASSERT_TRUE(r.minimo);
    EXPECT_EQ(r.minimo->ram_gb, 8.0f);
    // The graphics text is kept as written and also turned into a number that can be compared:
    // "GTX 970" gives 9700.
    EXPECT_EQ(r.minimo->gpu, 9700u);
    EXPECT_EQ(r.minimo->gpu_texto, "GTX 970");
    ASSERT_TRUE(r.recomendado);
    EXPECT_EQ(r.recomendado->ram_gb, 16.0f);
}

TEST_F(RequisitosTiendas, epic_un_par_en_el_primer_slug_no_pide_el_segundo) {
    producto_epic("space-crew-deluxe-edition", 200, documento_epic(kDetallesEpic).dump());
    EXPECT_EQ(requisitos::requisitos_epic("Space Crew Deluxe Edition", "Space Crew").desenlace, Desenlace::par);
    // A single request shows that the second slug is left alone once the first has given
    // requirements.
    EXPECT_EQ(epic.cuantas(), 1u);
}

TEST_F(RequisitosTiendas, epic_desenlaces_sin_par) {
    // A well formed Windows document whose one item gives no line, so it ends as no data rather
    // than as a pair.
    const std::string sin_lineas = documento_epic(Json::array({{{"title", "OS"}, {"minimum", "Windows 10"}}})).dump();
    struct Caso {
        const char* nombre;
        const char* juego;
        const char* sin_edicion;
        // Replies by slug. Those whose last field is true stand for a connection that is cut
        // before a usable answer.
        std::vector<std::pair<std::string, apoyo::RespuestaFalsa>> respuestas;
        std::size_t peticiones;
        Desenlace desenlace;
    } casos[] = {
        {"equal slugs asked once", "Solo", "SOLO!", {{"solo", {404, {}, "{}"}}}, 1, Desenlace::sin_datos},
        {"empty slug asks nothing", "\u2122", "", {}, 0, Desenlace::sin_datos},
        // One answer, even a 404, means the store was reached.
        {"404 then refused", "A B", "A", {{"a-b", {404, {}, "{}"}}, {"a", {200, {}, {}, {}, true}}}, 2, Desenlace::sin_datos},
        {"both cut", "A B", "A", {{"a-b", {200, {}, {}, {}, true}}, {"a", {200, {}, {}, {}, true}}}, 2, Desenlace::fallo_red},
        {"html body", "A", "A", {{"a", {200, {{"Content-Type", "text/html"}}, "<html></html>"}}}, 1, Desenlace::sin_datos},
        {"no windows lines", "A", "A", {{"a", {200, {}, sin_lineas}}}, 1, Desenlace::sin_datos},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The server is shared by the cases, so the earlier requests must be forgotten or the
        // counts would add up.
        epic.olvidar_peticiones();
        epic.prefijo("GET", "/", [](const apoyo::PeticionRecibida&) { return apoyo::RespuestaFalsa{404, {}, "{}"}; });
        // Several cases register the slug "a" again, so they rely on the latest reply for a path
        // replacing the earlier one. Each handler holds its own copy of the reply.
        for (auto& [slug, r] : c.respuestas)
            epic.ruta("GET", "/api/en-US/content/products/" + slug, [resp = r](const apoyo::PeticionRecibida&) { return resp; });
        EXPECT_EQ(requisitos::requisitos_epic(c.juego, c.sin_edicion).desenlace, c.desenlace);
        EXPECT_EQ(epic.cuantas(), c.peticiones);
    }
}

TEST_F(RequisitosTiendas, epic_sin_servidor_es_fallo_de_red) {
    std::string base;
    {
        // The server is destroyed at the end of this block, which leaves an address where nothing
        // listens.
        apoyo::ServidorHttp cerrado;
        base = cerrado.base();
    }
    m.entorno().fijar_variable("KESTRUN_TIENDA_EPIC_URL", base);
    EXPECT_EQ(requisitos::requisitos_epic("A B", "A").desenlace, Desenlace::fallo_red);
}

TEST_F(RequisitosTiendas, gog_por_id) {
    // The third item has its id in upper case, so its 2 GB must not reach the video memory field.
    const Json minimo = Json::array({{{"id", "memory"}, {"description", "8 GB RAM"}}, {{"id", "graphics"}, {"description", "GTX 970"}},
                                     {{"id", "VRAM"}, {"description", "2 GB"}}});
    gog.responder("GET", "/v2/games/1207658924", 200, producto_gog(minimo, Json::array()).dump());
    auto r = requisitos::requisitos_gog("1207658924");
    // One set is enough for a pair: the recommended list is empty and that set stays unset.
    ASSERT_EQ(r.desenlace, Desenlace::par);
    ASSERT_EQ(gog.cuantas(), 1u);
    EXPECT_EQ(gog.peticiones()[0].consulta, "locale=en-US");
    ASSERT_TRUE(r.minimo);
    EXPECT_EQ(r.minimo->ram_gb, 8.0f);
    EXPECT_EQ(r.minimo->gpu, 9700u);
    EXPECT_FALSE(r.minimo->vram_gb);
    EXPECT_FALSE(r.recomendado);
}

TEST_F(RequisitosTiendas, gog_desenlaces_sin_par) {
    std::string base_cerrada;
    {
        apoyo::ServidorHttp cerrado;
        base_cerrada = cerrado.base();
    }
    // An error status outweighs its body: the 404 carries a valid 8 GB product and still gives no
    // data. An HTML page with status 200 counts as a network failure here, whereas the Epic fetch
    // reports no data for it. Valid JSON of an unexpected shape is no data, not a failure.
    struct Caso {
        const char* nombre;
        apoyo::RespuestaFalsa respuesta;
        Desenlace desenlace;
    } casos[] = {
        {"error status with JSON", {404, {}, producto_gog(Json::array({{{"id", "memory"}, {"description", "8 GB"}}}), Json::array()).dump()},
         Desenlace::sin_datos},
        {"html body", {200, {{"Content-Type", "text/html"}}, "<html>captive portal</html>"}, Desenlace::fallo_red},
        {"cut", {200, {}, {}, {}, true}, Desenlace::fallo_red},
        {"empty lists", {200, {}, producto_gog(Json::array(), Json::array()).dump()}, Desenlace::sin_datos},
        {"no windows", {200, {}, producto_gog(Json::array({{{"id", "memory"}, {"description", "8 GB"}}}), Json::array(), "linux").dump()},
         Desenlace::sin_datos},
        {"systems not an array", {200, {}, R"({"_embedded":{"supportedOperatingSystems":{}}})"}, Desenlace::sin_datos},
        {"not an object", {200, {}, "[1]"}, Desenlace::sin_datos},
    };
    for (const auto& c : casos) {
        gog.ruta("GET", "/v2/games/7", [r = c.respuesta](const apoyo::PeticionRecibida&) { return r; });
        EXPECT_EQ(requisitos::requisitos_gog("7").desenlace, c.desenlace) << c.nombre;
    }
    // The address changes after several fetches, so this check needs the variable to be read on
    // each fetch and not kept from the first.
    m.entorno().fijar_variable("KESTRUN_TIENDA_GOG_URL", base_cerrada);
    EXPECT_EQ(requisitos::requisitos_gog("7").desenlace, Desenlace::fallo_red);
}

}  // namespace
