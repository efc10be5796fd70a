#include <gtest/gtest.h>

#include <limits>

#include "nucleo/json.hpp"
#include "nucleo/json_texto.hpp"

using namespace nucleo;

namespace {

struct Muestra {
    bool activo = true;
    int veces = 3;
    double escala = 1.5;
    std::string nombre = "x";
    std::optional<std::string> idioma;
    std::vector<std::string> extras;
};

void to_json(Json& j, const Muestra& m) {
    j = Json{{"activo", m.activo}, {"veces", m.veces},   {"escala", m.escala},
             {"nombre", m.nombre}, {"idioma", m.idioma}, {"extras", m.extras}};
}
void from_json(const Json& j, Muestra& m) {
    json::Lector{j}("activo", m.activo)("veces", m.veces)("escala", m.escala)("nombre", m.nombre)(
        "idioma", m.idioma)("extras", m.extras)
        .fin();
}

}  // namespace

TEST(Json, analizar_acepta_y_rechaza_segun_las_reglas) {
    struct Caso {
        std::string texto;
        bool valido;
    } casos[] = {
        {"{}", true},
        {" \t\r\n{\"a\":1} \n", true},
        {"[1,2]", true},
        {"", false},
        {"   ", false},
        {"{", false},
        {"{\"a\":1}x", false},
        {"{\"a\":1,\"a\":2}", false},              // repeated key
        {"{\"o\":{\"b\":1,\"b\":1}}", false},      // repeated key, nested
        {"[{\"b\":1},{\"b\":1}]", true},           // same key in sibling objects
        {"{\"a\":{\"b\":1},\"b\":2}", true},       // same key at another depth
        {"\xEF\xBB\xBF{}", false},                 // byte-order mark
        {"{\"a\":1,}", false},
        {"// c\n{}", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(json::analizar(c.texto).ok(), c.valido) << "texto: " << c.texto;
    }
}

// Repeats are found by looking through a small object's keys and through a set in a large one:
// a repeat must be refused wherever it falls, on either side of that change and across levels.
TEST(Json, clave_repetida_en_objetos_grandes) {
    auto objeto = [](int n, int repetida, std::string_view dentro = "1") {
        std::string t = "{";
        for (int i = 0; i < n; ++i) t += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::string(dentro);
        if (repetida >= 0) t += ",\"k" + std::to_string(repetida) + "\":2";
        return t + "}";
    };
    struct Caso {
        const char* nombre;
        std::string texto;
        bool valido;
    } casos[] = {
        {"15 sin repetir", objeto(15, -1), true},
        {"40 sin repetir", objeto(40, -1), true},
        {"repetida en la 16", objeto(15, 0), false},
        {"repetida en la 17", objeto(16, 15), false},
        {"repetida la primera tras 40", objeto(40, 0), false},
        {"repetida la ultima tras 40", objeto(40, 39), false},
        {"hijos grandes con las mismas claves", objeto(20, -1, objeto(20, -1)), true},
        {"repetida en un hijo grande", objeto(20, -1, objeto(20, 19)), false},
        {"repetida fuera tras hijos grandes", objeto(20, 5, objeto(20, -1)), false},
    };
    for (const auto& c : casos) EXPECT_EQ(json::analizar(c.texto).ok(), c.valido) << c.nombre;
}

// The reader builds values itself: what it builds must be what the library's own builder makes,
// key order and number kinds included.
TEST(Json, analizar_construye_lo_mismo_que_la_biblioteca) {
    const char* textos[] = {
        "null", "true", "-7", "18446744073709551615", "2.5e-3", "\"a\\u00f1\\n\"",
        "{\"z\":1,\"a\":[2,{\"y\":null,\"b\":false}],\"m\":{}}",
        "[[],[[1],{\"k\":[\"v\",-0.0]}],{\"e\":{\"f\":{\"g\":[]}}},3]",
        "{\"b\":{\"x\":1},\"a\":{\"x\":2},\"c\":[{\"x\":3},{\"x\":4}]}",
    };
    for (const char* t : textos) {
        auto j = json::analizar(t);
        ASSERT_TRUE(j.ok()) << t;
        const Json esperado = Json::parse(t);
        EXPECT_EQ(j->dump(), esperado.dump()) << t;
        EXPECT_EQ(j->type(), esperado.type()) << t;
    }
}

namespace {

// Arrays and objects nested `niveles` deep, alternating, around a 1.
std::string anidado(int niveles) {
    std::string abre, cierra;
    for (int i = 0; i < niveles; ++i) {
        abre += i % 2 ? "{\"k\":" : "[";
        cierra.insert(0, i % 2 ? "}" : "]");
    }
    return abre + "1" + cierra;
}

}  // namespace

TEST(Json, la_profundidad_tiene_un_tope_en_el_analisis) {
    struct Caso {
        int niveles;
        bool valido;
    } casos[] = {
        {json::kProfundidadMaxima - 1, true},
        {json::kProfundidadMaxima, true},
        {json::kProfundidadMaxima + 1, false},
        {100000, false},  // would exhaust the stack when written, copied or compared
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.niveles);
        auto texto = anidado(c.niveles);
        auto j = json::analizar(texto);
        ASSERT_EQ(j.ok(), c.valido) << (j ? "" : j.mensaje());
        if (j) {
            // What passes the cap can be written, copied and compared.
            EXPECT_EQ(json::escribir(*j), texto);
            Json copia = *j;
            EXPECT_TRUE(json::iguales(copia, *j));
        } else {
            EXPECT_EQ(j.mensaje(), "nesting deeper than 256 levels");
        }
    }
    // Depth counts open containers, not all containers: many siblings are fine.
    std::string ancho = "[";
    for (int i = 0; i < 10000; ++i) ancho += i ? ",[[]]" : "[[]]";
    EXPECT_TRUE(json::analizar(ancho + "]").ok());
}

TEST(Json, un_nul_en_cualquier_sitio_dana_el_texto) {
    using namespace std::string_literals;
    for (const auto& texto : {"{\"bandeja\": true}\0\0basura"s, "{}\0"s, "\0{}"s, "[1,\0 2]"s, "\"a\0b\""s}) {
        auto j = json::analizar(texto);
        EXPECT_FALSE(j.ok()) << json::escribir(Json(texto));
    }
    EXPECT_EQ(json::analizar("{\"a\":1}\0x"s).mensaje(), "NUL byte at offset 7");
    // The escaped form is an ordinary character.
    EXPECT_EQ(json::analizar(R"("a\u0000b")")->get<std::string>(), "a\0b"s);
}

// A file far past what it should hold costs no more than its bounds: the lists they name keep
// their first values, and what follows is checked as JSON but never built.
TEST(Json, las_listas_con_tope_guardan_sus_primeros_valores) {
    struct Caso {
        const char* texto;
        std::vector<json::TopeLista> topes;
        const char* esperado;  // compact, or "" for a refusal
        bool recortada;
    };
    const Caso casos[] = {
        {"[1,2,3,4]", {{"", 2}}, "[1,2]", true},
        {"[1,2]", {{"", 2}}, "[1,2]", false},
        {"[[1,2,3],{\"a\":[4,5,6]},[7]]", {{"", 2}}, "[[1,2,3],{\"a\":[4,5,6]}]", true},
        {"[{\"curva\":[1,2,3],\"otra\":[1,2,3]},{\"curva\":[{\"s\":1},{\"s\":2}]}]", {{"*/curva", 1}},
         "[{\"curva\":[1],\"otra\":[1,2,3]},{\"curva\":[{\"s\":1}]}]", true},
        {"{\"curva\":[1,2,3],\"x\":{\"curva\":[1,2,3]}}", {{"curva", 2}}, "{\"curva\":[1,2],\"x\":{\"curva\":[1,2,3]}}",
         true},
        {"[[1,2,3],[4,5,6]]", {{"*", 1}}, "[[1],[4]]", true},
        {"[[1,2,3],[4,5,6]]", {{"", 1}, {"*", 2}}, "[[1,2]]", true},
        {"{\"a/b\":[1,2,3]}", {{"a", 1}}, "{\"a/b\":[1,2,3]}", false},
        // What is left out must still be JSON; its keys are not looked at, as nothing of it is kept.
        {"[1,2,[3,}]", {{"", 2}}, "", false},
        {"[1,2,{\"k\":1,\"k\":2}]", {{"", 2}}, "[1,2]", true},
        {"{\"curva\":[1],\"curva\":[2]}", {{"curva", 5}}, "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        bool recortada = !c.recortada;
        auto j = json::analizar(c.texto, c.topes, &recortada);
        if (std::string_view(c.esperado).empty()) {
            EXPECT_FALSE(j.ok());
            continue;
        }
        ASSERT_TRUE(j.ok()) << j.mensaje();
        EXPECT_EQ(json::escribir(*j), c.esperado);
        EXPECT_EQ(recortada, c.recortada);
        EXPECT_EQ(*j, *json::analizar(json::escribir(*j)));
    }
    // The nesting bound holds inside what is left out.
    std::string hondo = "[0,";
    for (int i = 0; i < 300; ++i) hondo += "[";
    for (int i = 0; i < 300; ++i) hondo += "]";
    EXPECT_FALSE(json::analizar(hondo + "]", std::vector<json::TopeLista>{{"", 1}}).ok());
}

TEST(Json, escribir_tiene_un_formato_fijo) {
    struct Caso {
        Json valor;
        std::string compacto;
    } casos[] = {
        {Json(1), "1"},
        {Json(1.0), "1.0"},
        {Json(-0.5), "-0.5"},
        {Json(0.1), "0.1"},
        {Json(1e20), "1e+20"},
        {Json(123456789.125), "123456789.125"},
        {Json(std::nan("")), "null"},
        {Json(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
        {Json("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\""},
        {Json("ñandú €"), "\"ñandú €\""},
        {Json::array(), "[]"},
        {Json::object(), "{}"},
        {Json{{"b", 1}, {"a", Json::array({true, nullptr})}}, "{\"b\":1,\"a\":[true,null]}"},
    };
    for (const auto& c : casos) EXPECT_EQ(json::escribir(c.valor), c.compacto);
}

TEST(Json, escribir_reemplaza_utf8_invalido) {
    std::string malo = "a\xff" "b\xc3";  // stray byte, then a truncated sequence
    EXPECT_EQ(json::escribir(Json(malo)), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
}

// Large lists write their records' text straight: every string and value must come out as the
// whole-value writer puts it, runs of plain characters and escapes mixed in any order.
TEST(Json, anadir_escribe_lo_mismo_que_escribir) {
    const std::string textos[] = {
        "",
        "simple",
        "\"",
        "a\"b\\c\n\x01",
        std::string("nul\0medio", 9),
        "\x1f\x7f fin",
        "ñandú € 𝄞",
        "a\xff" "b\xc3",
        "\xe2\x82",
        "tab\tfin\r\b\f",
        "larga " + std::string(300, 'x') + "\"" + std::string(300, 'y'),
    };
    for (const auto& t : textos) {
        std::string out = "prefijo";
        json::anadir_texto(out, t);
        EXPECT_EQ(out, "prefijo" + json::escribir(Json(t))) << json::escribir(Json(t));
    }
    const Json valores[] = {Json(nullptr), Json(1.5), Json{{"b", Json::array({1, "x\"y"})}, {"a", nullptr}}};
    for (const auto& v : valores) {
        std::string out = "[";
        json::anadir(out, v);
        EXPECT_EQ(out, "[" + json::escribir(v));
    }
}

// Plain runs are scanned eight bytes at a time: a byte that needs escaping must be caught in
// every position of a block and of the tail, by both forms of the writer.
TEST(Json, anadir_texto_escapa_en_cualquier_posicion) {
    struct Caso {
        char byte;
        std::string escrito;
    };
    const Caso casos[] = {{'"', "\\\""},     {'\\', "\\\\"},   {'\n', "\\n"}, {'\x01', "\\u0001"}, {'\x1f', "\\u001f"},
                          {'\x80', "\xEF\xBF\xBD"}, {'\xff', "\xEF\xBF\xBD"}, {'\x7f', "\x7f"},  {' ', " "},          {'/', "/"}};
    // Every length around the eight-byte steps, the byte at every position of each.
    for (const auto& c : casos)
        for (std::size_t largo = 1; largo <= 19; ++largo)
            for (std::size_t pos = 0; pos < largo; ++pos) {
                std::string t(largo, 'a');
                t[pos] = c.byte;
                const std::string esperado = "\"" + std::string(pos, 'a') + c.escrito + std::string(largo - 1 - pos, 'a') + "\"";
                const auto donde = "byte " + std::to_string(int(static_cast<unsigned char>(c.byte))) + " at " +
                                   std::to_string(pos) + " of " + std::to_string(largo);
                std::string out = "<";
                json::anadir_texto(out, t);
                EXPECT_EQ(out, "<" + esperado) << donde;
                std::string sitio(json::cota_texto(t.size()), '\0');
                char* fin = json::anadir_texto(sitio.data(), t);
                EXPECT_EQ(std::string(sitio.data(), fin), esperado) << donde;
            }
    for (std::size_t largo = 0; largo <= 19; ++largo) {
        const std::string t(largo, 'b');
        std::string sitio(json::cota_texto(t.size()), '\0');
        EXPECT_EQ(std::string(sitio.data(), json::anadir_texto(sitio.data(), t)), "\"" + t + "\"") << largo;
    }
    // The worst case fills the room given for it exactly.
    const std::string controles(10, '\x02');
    std::string sitio(json::cota_texto(controles.size()), '\0');
    EXPECT_EQ(json::anadir_texto(sitio.data(), controles), sitio.data() + sitio.size());
}

TEST(Json, anadir_flotante_escribe_lo_mismo_que_escribir) {
    const double valores[] = {0.0,     -0.0,    1.0,     -1.0,   200.0,    99999.0, -99999.0, 100000.0, -100000.0,
                              1e6,     0.5,     1e-7,    87.5,   144.0,    1e300,   -2.5e-308, 4294967296.0,
                              std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (const double v : valores) {
        char sitio[json::kCotaFlotante];
        char* fin = json::anadir_flotante(sitio, v);
        EXPECT_EQ(std::string(sitio, fin), json::escribir(Json(v))) << v;
    }
}

TEST(Json, bonito_usa_dos_espacios_y_una_clave_por_linea) {
    Json j{{"bandeja", true}, {"lista", Json::array({"a", "b"})}, {"vacia", Json::array()}, {"o", Json::object()}};
    EXPECT_EQ(json::escribir(j, json::Formato::bonito),
              "{\n  \"bandeja\": true,\n  \"lista\": [\n    \"a\",\n    \"b\"\n  ],\n  \"vacia\": [],\n  \"o\": {}\n}");
}

TEST(Json, los_flotantes_vuelven_iguales) {
    for (double v : {0.1, 1.0 / 3.0, 1e-7, 5e-324, 1.7976931348623157e308, 2.5, -1234.5678}) {
        auto j = json::analizar(json::escribir(Json(v)));
        ASSERT_TRUE(j.ok());
        EXPECT_TRUE(j->is_number_float());
        EXPECT_EQ(j->get<double>(), v);
    }
}

TEST(Json, quitar_clave_da_el_hueco_a_la_ultima) {
    Json j{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
    EXPECT_TRUE(json::quitar_clave(j, "b"));
    EXPECT_EQ(json::escribir(j), "{\"a\":1,\"d\":4,\"c\":3}");
    EXPECT_TRUE(json::quitar_clave(j, "c"));  // the last one simply goes
    EXPECT_EQ(json::escribir(j), "{\"a\":1,\"d\":4}");
    EXPECT_FALSE(json::quitar_clave(j, "zz"));
}

TEST(Json, anadir_nueva_conserva_lo_anterior_al_crecer) {
    // Growing past each capacity moves the earlier values: each must arrive whole, in order.
    Json j = Json{{"primera", Json{{"dentro", Json::array({1, 2, 3})}}}};
    std::string esperado = "{\"primera\":{\"dentro\":[1,2,3]}";
    for (int i = 0; i < 40; ++i) {
        json::anadir_nueva(j, "k" + std::to_string(i), Json{{"v", std::string(40, static_cast<char>('a' + i % 26))}});
        esperado += ",\"k" + std::to_string(i) + "\":{\"v\":\"" + std::string(40, static_cast<char>('a' + i % 26)) + "\"}";
    }
    EXPECT_EQ(json::escribir(j), esperado + "}");
    Json nulo;
    json::anadir_nueva(nulo, "a", 1);
    EXPECT_EQ(json::escribir(nulo), "{\"a\":1}");
}

TEST(Json, un_entero_no_es_un_flotante) {
    EXPECT_FALSE(json::iguales(Json(1), Json(1.0)));
    EXPECT_TRUE(json::iguales(Json(1), Json(1)));
    EXPECT_FALSE(json::iguales(Json{{"a", 1}, {"b", 2}}, Json{{"b", 2}, {"a", 1}}));
}

TEST(Json, registro_desde_objeto_y_desde_array) {
    struct Caso {
        std::string texto;
        bool valido;
        bool activo;
        int veces;
    } casos[] = {
        {"{}", true, true, 3},                                       // defaults
        {"{\"veces\":7,\"otra\":[1,2]}", true, true, 7},             // unknown key skipped
        {"{\"activo\":false}", true, false, 3},
        {"[false, 9]", true, false, 9},                              // short array: defaults after
        {"[true,1,2.0,\"n\",null,[],\"sobra\"]", false, true, 3},    // longer than the record
        {"{\"veces\":1.0}", false, true, 3},                         // float into an integer
        {"{\"veces\":\"1\"}", false, true, 3},
        {"{\"activo\":null}", false, true, 3},                       // null only where optional
        {"{\"veces\":99999999999}", false, true, 3},                 // out of range
        {"{\"extras\":[1]}", false, true, 3},
        {"3", false, true, 3},
    };
    for (const auto& c : casos) {
        auto r = json::registro_de_texto<Muestra>(c.texto);
        ASSERT_EQ(r.ok(), c.valido) << c.texto << (r.ok() ? "" : " -> " + r.mensaje());
        if (r.ok()) {
            EXPECT_EQ(r->activo, c.activo) << c.texto;
            EXPECT_EQ(r->veces, c.veces) << c.texto;
        }
    }
}

TEST(Json, registro_entero_sirve_como_flotante_y_null_opcional) {
    auto r = json::registro_de_texto<Muestra>("{\"escala\":2,\"idioma\":null}");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->escala, 2.0);
    EXPECT_FALSE(r->idioma.has_value());
}

TEST(Json, registro_se_escribe_en_orden_de_campos_y_vuelve_igual) {
    Muestra m;
    m.idioma = "es";
    m.extras = {"horas", "hud"};
    Json j = m;
    EXPECT_EQ(json::escribir(j),
              "{\"activo\":true,\"veces\":3,\"escala\":1.5,\"nombre\":\"x\",\"idioma\":\"es\",\"extras\":[\"horas\",\"hud\"]}");
    auto r = json::registro_de_texto<Muestra>(json::escribir(j, json::Formato::bonito));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->idioma, m.idioma);
    EXPECT_EQ(r->extras, m.extras);
}

TEST(Json, el_error_nombra_el_campo) {
    auto r = json::registro_de_texto<Muestra>("{\"nombre\":5}");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.mensaje().find("nombre"), std::string::npos);
}

namespace {

// A record with two required fields and an optional third, readable as an object or an array.
struct Pareja {
    std::string a, b;
    int c = 0;
};
void from_json(const Json& j, Pareja& p) {
    json::exigir_claves(j, {"a", "b"});
    json::Lector{j}("a", p.a)("b", p.b)("c", p.c).fin();
}

}  // namespace

TEST(Json, exigir_claves_por_nombre_o_por_largo) {
    struct Caso {
        const char* texto;
        const char* error;  // a piece of the message; nullptr when it reads
    } casos[] = {
        {R"({"a":"x","b":"y"})", nullptr},
        {R"({"b":"y","a":"x","c":2})", nullptr},
        {R"({"a":"x"})", "missing field `b`"},
        {R"({"b":null})", "missing field `a`"},
        {R"(["x","y"])", nullptr},
        {R"(["x","y",2])", nullptr},
        {R"(["x"])", "invalid length 1, expected at least 2 elements"},
        {R"([])", "invalid length 0, expected at least 2 elements"},
        {R"(["x","y",2,3])", "invalid length 4, expected fewer elements in array"},
        {R"("x")", "invalid type: string \"x\", expected a record"},
    };
    for (const auto& c : casos) {
        auto r = json::registro_de_texto<Pareja>(c.texto);
        if (!c.error) {
            EXPECT_TRUE(r.ok()) << c.texto << ": " << r.mensaje();
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.texto;
        EXPECT_NE(r.mensaje().find(c.error), std::string::npos) << c.texto << ": " << r.mensaje();
    }

    // A longer minimum: an array form must reach a later field.
    EXPECT_THROW(json::exigir_claves(Json::array({"x", "y"}), {"a", "b"}, 3), json::ErrorJson);
    EXPECT_NO_THROW(json::exigir_claves(Json::array({"x", "y", 1}), {"a", "b"}, 3));
}
