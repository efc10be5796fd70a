// Share codes of HUD layouts: the exact text of the default layout's code, the round trip, every
// refused form, and the limits an imported layout is held to.
#include "hud/codigo.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "nucleo/base64.hpp"
#include "nucleo/json.hpp"

namespace {

using hud::Hud;

// The two refusals split by stage: text that is empty, too long or lacks the exact prefix gets the
// first, and whatever fails after the prefix, in the base64, the JSON or the fields, gets the
// second.
constexpr const char* kNoEsCodigo = "No es un código de HUD de Vornelle (empieza por VRNQ-HUD-)";
constexpr const char* kMalCopiado = "El código está incompleto o mal copiado";

// Wraps any text as a code, so the tests can feed the importer contents that the exporter would
// not write. "{}" becomes VRNQ-HUD-e30.
std::string codigo_de(std::string_view json) {
    return "VRNQ-HUD-" + nucleo::codificar_base64(json, nucleo::Alfabeto64::url_sin_relleno);
}

// 1611 is the 9-character prefix plus 1602 symbols. Unpadded base64 of that length holds 400
// groups of three bytes and one byte more, so the default layout's JSON is 1201 bytes. A changed
// default or key name that alters that length fails here.
TEST(CodigoHud, el_diseno_por_defecto_da_1611_caracteres_seguros_y_vuelve_igual) {
    const std::string c = hud::exportar_codigo(Hud{});
    EXPECT_EQ(c.size(), 1611u);
    ASSERT_TRUE(c.starts_with("VRNQ-HUD-"));
    // Position 9 is the first symbol after the prefix. The cast matters because isalnum is
    // undefined for a negative char.
    for (char ch : c.substr(9))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_') << ch;
    auto h = hud::importar_codigo(c);
    ASSERT_TRUE(h) << h.mensaje();
    EXPECT_EQ(*h, Hud{});
    auto rodeado = hud::importar_codigo(" \t" + c + "\r\n ");
    ASSERT_TRUE(rodeado) << "white space and line breaks around it";
    EXPECT_EQ(*rodeado, Hud{});
}

// The payload is decoded by hand because importar_codigo would hide what is checked: it would add
// the missing sections, bring 200 down to 48 and cut the label to "Procesad".
TEST(CodigoHud, se_exporta_tal_cual_sin_completar_ni_limitar) {
    Hud h;
    h.elementos = {hud::seccion("cpu", "Procesador!", "#ffffff", {"uso"}, true)};
    h.tam = 200;
    auto j = nucleo::json::analizar(*nucleo::decodificar_base64(hud::exportar_codigo(h).substr(9), nucleo::Alfabeto64::url_sin_relleno));
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["elementos"].size(), 1u);
    EXPECT_EQ((*j)["tam"], 200);
    EXPECT_EQ((*j)["elementos"][0]["etiqueta"], "Procesador!");
}

TEST(CodigoHud, los_codigos_que_no_valen_dicen_por_que) {
    const std::string bueno = hud::exportar_codigo(Hud{});
    std::string minusculas = bueno;
    minusculas.replace(0, 9, "vrnq-hud-");
    std::string bits_sobrantes = codigo_de("{}");  // "e30": its last symbol carries two spare bits
    // Two bytes are 16 bits and three symbols carry 18. The final '0' has value 52 (110100) and
    // '1' has 53 (110101), so only a spare bit differs and the decoded bytes would be the same.
    // The importer must still refuse it, which leaves one spelling per payload.
    bits_sobrantes.back() = '1';
    struct Caso {
        std::string nombre;
        std::string codigo;
        const char* frase;
    } casos[] = {
        {"empty", "", kNoEsCodigo},
        {"white space only", " \n ", kNoEsCodigo},
        {"prefix in lower case", minusculas, kNoEsCodigo},
        {"prefix cut", "VRNQ-HUD", kNoEsCodigo},
        {"the crosshair's prefix", "VRNQ-MIRA-e30", kNoEsCodigo},
        {"longer than 64 KiB", "VRNQ-HUD-" + std::string(64 * 1024, 'A'), kNoEsCodigo},
        {"prefix alone", "VRNQ-HUD-", kMalCopiado},
        {"cut short", bueno.substr(0, 800), kMalCopiado},
        {"one symbol left over", bueno + "AAA", kMalCopiado},
        {"padding appended", bueno + "==", kMalCopiado},
        {"a line break inside", bueno.substr(0, 500) + "\n" + bueno.substr(500), kMalCopiado},
        {"the standard alphabet", "VRNQ-HUD-e30+", kMalCopiado},
        {"spare bits set", bits_sobrantes, kMalCopiado},
        {"not JSON", codigo_de("hola"), kMalCopiado},
        {"not a record", codigo_de("5"), kMalCopiado},
        {"trailing text", codigo_de("{} {}"), kMalCopiado},
        {"a key twice", codigo_de(R"({"tam":9,"tam":9})"), kMalCopiado},
        {"a wrong type", codigo_de(R"({"tam":"grande"})"), kMalCopiado},
        {"out of range", codigo_de(R"({"fondo":256})"), kMalCopiado},
        {"invalid UTF-8 in a text", codigo_de("{\"fuente\":\"\xff\"}"), kMalCopiado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = hud::importar_codigo(c.codigo);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().plantilla, c.frase);
        EXPECT_EQ(r.mensaje(), c.frase) << "Spanish until the page's language turns it";
    }
}

TEST(CodigoHud, lo_importado_se_limita_y_se_completa) {
    std::string secciones;
    // The std::string on the right makes the whole sum a string, since two plain literals cannot
    // be added. The result is {"id":"x0"},{"id":"x1"} and so on, with no leading comma.
    for (int i = 0; i < 15; ++i) secciones += (i ? "," : "") + std::string(R"({"id":"x)") + std::to_string(i) + R"("})";
    std::string pilas;
    for (int i = 0; i < 25; ++i) pilas += (i ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i) + R"("})";
    struct Caso {
        std::string nombre;
        std::string json;
        std::function<void(const Hud&)> comprobar;
    } casos[] = {
        {"15 sections", "{\"elementos\":[" + secciones + "]}",
         [](const Hud& h) {
             // The cut comes before the completion: x12 to x14 are dropped, then the ten defaults
             // follow, switched off, at positions 12 to 21. The limit of 12 therefore does not
             // bound the final list. The assertion on the size leaves the lambda before a short
             // list could be indexed.
             ASSERT_EQ(h.elementos.size(), 22u) << "the first 12 and the 10 defaults they lack";
             EXPECT_EQ(h.elementos[11].id, "x11");
             EXPECT_EQ(h.elementos[12].id, "fps");
             EXPECT_FALSE(h.elementos[12].activo);
             EXPECT_EQ(h.elementos[21].id, "replay");
         }},
        {"a long label", R"({"elementos":[{"id":"fps","etiqueta":"Fotogramas"}]})",
         [](const Hud& h) { EXPECT_EQ(h.elementos[0].etiqueta, "Fotogram"); }},
        {"a label of accented letters", R"({"elementos":[{"id":"fps","etiqueta":"ñáéíóúüçà"}]})",
         [](const Hud& h) { EXPECT_EQ(h.elementos[0].etiqueta, "ñáéíóúüç") << "cut by characters"; }},
        {"25 batteries", "{\"baterias\":[" + pilas + "]}",
         [](const Hud& h) {
             // Batteries are only cut, with nothing added after them: p0 to p19 stay.
             ASSERT_EQ(h.baterias.size(), 20u);
             EXPECT_EQ(h.baterias.back().id, "p19");
         }},
        {"a long battery name", R"({"baterias":[{"id":"a","nombre":"Mando inalámbrico nuevo"}]})",
         [](const Hud& h) { EXPECT_EQ(h.baterias[0].nombre, "Mando inalámbric"); }},
        {"tam and interval above", R"({"tam":100,"intervalo_ms":9000})",
         [](const Hud& h) {
             EXPECT_EQ(h.tam, 48u);
             EXPECT_EQ(h.intervalo_ms, 5000u);
         }},
        {"tam and interval below", R"({"tam":2,"intervalo_ms":100})",
         [](const Hud& h) {
             EXPECT_EQ(h.tam, 8u);
             EXPECT_EQ(h.intervalo_ms, 250u);
         }},
        {"everything else as it came", R"({"fondo":0,"opacidad_texto":0,"radio":0,"margen_x":-40,"color_fondo":"rojo"})",
         [](const Hud& h) {
             // A zero that is present counts as a value and is not replaced by the default.
             EXPECT_EQ(h.fondo, 0);
             EXPECT_EQ(h.opacidad_texto, 0);
             EXPECT_EQ(h.radio, 0);
             EXPECT_EQ(h.margen_x, -40);
             EXPECT_EQ(h.color_fondo, "rojo");
         }},
        {"keys the layout does not know", R"({"version":3,"tam":20,"extra":{"a":[1]}})",
         [](const Hud& h) { EXPECT_EQ(h.tam, 20u); }},
        {"the array form", R"([[],"abajo_centro"])",
         [](const Hud& h) {
             // Fields are taken by position here, the sections first and the place on screen
             // second. The empty list is then filled with the ten defaults.
             EXPECT_EQ(h.posicion, "abajo_centro");
             EXPECT_EQ(h.elementos.size(), 10u);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto h = hud::importar_codigo(codigo_de(c.json));
        ASSERT_TRUE(h) << h.mensaje();
        c.comprobar(*h);
    }
}

}  // namespace
