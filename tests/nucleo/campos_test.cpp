/*
 * Checks the tables that describe how a record maps to JSON. The same array of fields drives
 * leer_campos and escribir_campos, so most cases read a text into a Ficha, write it back and
 * compare the result with the expected text or message. Ficha has a field for each kind of entry
 * the table offers, Envoltorio nests it to check the error path, and Respuesta has a table that is
 * used for writing alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "nucleo/campos.hpp"

using namespace nucleo;
using namespace nucleo::json;

namespace {

// A missing key leaves its member as constructed, so these defaults are part of what the tests
// expect. They are spelled again in kFichaPorDefecto, and a change here has to be made there too.
struct Ficha {
    std::string id;
    std::uint32_t veces = 3;
    bool activo = true;
    std::vector<std::int32_t> par{0, 0};  // exactly two values, checked once the rest is read
    std::optional<std::string> idioma;
    float escala = 1.5f;
    std::int64_t antiguo = 9;     // still read, no longer written
    std::int32_t volumen = 50;    // 0..100, a bad value keeps the setting
    std::int32_t nivel = 1;       // 1..5, a bad value damages the record
    std::int32_t raro = 0;        // written only when set
    std::vector<std::string> extras;
};

// A float written as its shortest text, as the settings files spell them.
Json flotante_corto(const float& f) { return std::stod(fmt::format("{}", f)); }

// A null brings back the default, as a field that was not finite is written.
void nulo_es_defecto(const Json* v, float& f) {
    // A null pointer means there is no value to read and the field stays as it is. A JSON null is
    // a value that is present, and it sets the default even if the field held something else.
    if (!v) return;
    if (v->is_null()) f = 1.5f;
    else leer_estricto(*v, f);
}

// The list is read into a local first, so par keeps its old values when an element has the wrong
// type or the count is not two.
void leer_par(const Json* v, std::vector<std::int32_t>& par) {
    if (!v) return;
    std::vector<std::int32_t> x;
    leer_estricto(*v, x);
    // ErrorAlFinal lets the remaining fields be read before this is reported: with par [1] and
    // nivel 9 in the same record, the message is the one about nivel.
    if (x.size() != 2) throw ErrorAlFinal("two values expected");
    par = std::move(x);
}

// The order matters twice: it is the order of the written keys and the position of each value when
// the record comes as an array. The entry for antiguo therefore takes the seventh place on reading
// although it is not written, and removing it would shift volumen and everything after it.
constexpr std::array kCamposFicha{
    campo<&Ficha::id>("id", requerido),
    campo<&Ficha::veces>("veces"),
    campo<&Ficha::activo>("activo", requerido),
    campo<&Ficha::par, nullptr, &leer_par>("par"),
    campo<&Ficha::idioma>("idioma"),
    campo<&Ficha::escala, &flotante_corto, &nulo_es_defecto>("escala"),
    campo_leido<&Ficha::antiguo>("antiguo"),
    campo<&Ficha::volumen>("volumen", conservar_si_erroneo, entre(0, 100)),
    campo<&Ficha::nivel>("nivel", entre(1, 5)),
    campo_si_no_es_defecto<&Ficha::raro>("raro"),
    campo<&Ficha::extras>("extras"),
};

// Failures come by two roads: analizar returns its error, while leer_campos throws. Both end up in
// the Resultado, so a case needs a single check.
Resultado<Ficha> leer_ficha(const std::string& texto) {
    auto j = analizar(texto);
    if (!j) return j.error();
    try {
        Ficha m;
        leer_campos(*j, m, kCamposFicha, "Ficha");
        return m;
    } catch (const ErrorJson& e) {
        return fallo(e.what());
    }
}

std::string ficha_escrita(const Ficha& m) {
    Json j;
    escribir_campos(j, m, kCamposFicha);
    return escribir(j);
}

// This pair lets a Ficha be the value of a field in another table, as in Envoltorio, by handing
// the work to its own table.
void to_json(Json& j, const Ficha& m) { escribir_campos(j, m, kCamposFicha); }
void from_json(const Json& j, Ficha& m) { leer_campos(j, m, kCamposFicha, "Ficha"); }

struct Envoltorio {
    Ficha dentro;
};
constexpr std::array kCamposEnvoltorio{campo<&Envoltorio::dentro>("dentro")};

// Neither antiguo nor raro appears: the first has a read-only entry, and the second still equals
// its default.
const std::string kFichaPorDefecto =
    R"({"id":"a","veces":3,"activo":true,"par":[0,0],"idioma":null,"escala":1.5,"volumen":50,"nivel":1,"extras":[]})";

}  // namespace

// Each case is read, then written again: what comes out is what the table made of it, or the
// reader's message for a damaged record.
TEST(Campos, leer_y_escribir_segun_la_tabla) {
    // A non-empty error marks a case that must fail. The array ["c",4] is told that 3 elements are
    // expected because activo, the last required field, is third, although just two fields are
    // required. The table has 11 entries, so an array of 12 is too long, and that is reported
    // before the deferred fault of its par.
    struct Caso {
        const char* que;
        std::string entrada;
        std::string salida;  // the record written back
        std::string error;   // or the start of the message
    } casos[] = {
        {"missing keys keep their defaults", R"({"id":"a","activo":true})", kFichaPorDefecto, ""},
        {"unknown keys are skipped", R"({"id":"a","activo":true,"otro":[1,{"x":2}]})", kFichaPorDefecto, ""},
        {"every field read", R"({"id":"b","veces":7,"activo":false,"par":[0,0],"idioma":"eu","escala":0.1,"volumen":0,"nivel":5,"raro":2,"extras":["p"]})",
         R"({"id":"b","veces":7,"activo":false,"par":[0,0],"idioma":"eu","escala":0.1,"volumen":0,"nivel":5,"raro":2,"extras":["p"]})", ""},
        {"a read-only key is read and dropped", R"({"id":"a","activo":true,"antiguo":"no es un numero"})", "",
         "antiguo: invalid type: string \"no es un numero\", expected an integer"},
        {"a wrong type damages the record", R"({"id":"a","activo":true,"veces":"7"})", "",
         "veces: invalid type: string \"7\", expected an integer"},
        {"a float is not an integer", R"({"id":"a","activo":true,"veces":7.0})", "", "veces: invalid type"},
        {"outside the type's range", R"({"id":"a","activo":true,"veces":-1})", "",
         "veces: invalid value: integer `-1`, expected an integer from 0 to 4294967295"},
        {"outside the field's bounds", R"({"id":"a","activo":true,"nivel":6})", "",
         "nivel: invalid value: integer `6`, expected a number from 1 to 5"},
        {"a kept setting ignores a value out of bounds", R"({"id":"a","activo":true,"volumen":101})", kFichaPorDefecto, ""},
        {"a kept setting ignores a wrong type", R"({"id":"a","activo":true,"volumen":"alto"})", kFichaPorDefecto, ""},
        {"a kept setting takes a good value", R"({"id":"a","activo":true,"volumen":100})",
         R"({"id":"a","veces":3,"activo":true,"par":[0,0],"idioma":null,"escala":1.5,"volumen":100,"nivel":1,"extras":[]})", ""},
        {"the field's own reading", R"({"id":"a","activo":true,"escala":null})", kFichaPorDefecto, ""},
        {"a check left to the end", R"({"id":"a","activo":true,"par":[1]})", "", "par: two values expected"},
        {"a later fault is reported before it", R"({"id":"a","activo":true,"par":[1],"nivel":9})", "",
         "nivel: invalid value"},
        {"a missing required key", R"({"activo":true})", "", "missing field `id`"},
        {"a required key is checked before any field", R"({"id":"a","veces":"x"})", "", "missing field `activo`"},
        {"an element of a list of the wrong type", R"({"id":"a","activo":true,"extras":["p",3]})", "",
         "extras: invalid type: integer `3`, expected a string"},
        {"an array by position, the read-only field counted", R"(["c",4,false,[3,4],null,2.5,123,60])",
         R"({"id":"c","veces":4,"activo":false,"par":[3,4],"idioma":null,"escala":2.5,"volumen":60,"nivel":1,"extras":[]})", ""},
        {"an array too short for the required fields", R"(["c",4])", "",
         "invalid length 2, expected struct Ficha with 3 elements"},
        {"an array longer than the record", R"(["c",4,false,[1],null,2.5,1,60,1,0,[],"de mas"])", "",
         "invalid length 12, expected fewer elements in array"},
        {"neither object nor array", R"("texto")", "", "invalid type: string \"texto\", expected a record"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto m = leer_ficha(c.entrada);
        if (!c.error.empty()) {
            ASSERT_FALSE(m) << ficha_escrita(*m);
            // Only the start is compared, so a case can leave out the part of the message it is
            // not about.
            EXPECT_EQ(m.error().mensaje.substr(0, c.error.size()), c.error);
            continue;
        }
        ASSERT_TRUE(m) << m.error().mensaje;
        EXPECT_EQ(ficha_escrita(*m), c.salida);
    }
}

TEST(Campos, lo_escrito_se_lee_igual) {
    Ficha m;
    m.id = "ñ";
    m.veces = 4294967295u;
    m.activo = false;
    m.par = {-1, 2};
    m.idioma = "pt-BR";
    // This float is about 0.0149999997 when widened to double. Going through its shortest text
    // writes 0.015, which reads back as the same float.
    m.escala = 0.015f;
    m.volumen = 7;
    m.nivel = 3;
    m.raro = -4;
    m.extras = {"a", "b"};
    const std::string texto = ficha_escrita(m);
    EXPECT_EQ(texto,
              R"({"id":"ñ","veces":4294967295,"activo":false,"par":[-1,2],"idioma":"pt-BR","escala":0.015,"volumen":7,"nivel":3,"raro":-4,"extras":["a","b"]})");
    auto otra = leer_ficha(texto);
    ASSERT_TRUE(otra) << otra.error().mensaje;
    EXPECT_EQ(ficha_escrita(*otra), texto);
    EXPECT_EQ(otra->escala, 0.015f);
    EXPECT_EQ(otra->antiguo, 9);  // not in the file: the default stays
}

TEST(Campos, un_registro_anidado_lleva_la_clave_de_fuera) {
    // The value 0 lies just under the lower bound of nivel. Each level puts its key in front as
    // the error goes up, giving "dentro: nivel: ".
    auto j = analizar(R"({"dentro":{"id":"a","activo":true,"nivel":0}})");
    ASSERT_TRUE(j);
    Envoltorio f;
    try {
        leer_campos(*j, f, kCamposEnvoltorio);
        FAIL() << "read a damaged record";
    } catch (const ErrorJson& e) {
        EXPECT_STREQ(e.what(), "dentro: nivel: invalid value: integer `0`, expected a number from 1 to 5");
    }
}

// Its table uses campo_escrito throughout, so there are no reading rules. An empty optional is
// written as null and its key stays.
struct Respuesta {
    std::string nombre;
    std::optional<std::uint32_t> cuantos;
    float media = 0;
};

constexpr std::array kCamposRespuesta{
    campo_escrito<&Respuesta::nombre>("nombre"),
    campo_escrito<&Respuesta::cuantos>("cuantos"),
    campo_escrito<&Respuesta::media, &flotante_corto>("media"),
};

TEST(Campos, un_registro_solo_escrito_sale_en_el_orden_de_la_tabla) {
    Json j = Json::array();  // whatever the value held, it becomes the record
    escribir_campos(j, Respuesta{"b", std::nullopt, 0.1f}, kCamposRespuesta);
    EXPECT_EQ(escribir(j), R"({"nombre":"b","cuantos":null,"media":0.1})");
    // j still holds the first record here, so this also shows that a second write leaves none of
    // the earlier values behind.
    escribir_campos(j, Respuesta{"", 3u, 2.5f}, kCamposRespuesta);
    EXPECT_EQ(escribir(j), R"({"nombre":"","cuantos":3,"media":2.5})");
}
