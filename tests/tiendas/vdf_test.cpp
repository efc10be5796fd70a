/*
 * Parses small texts in Valve's key-value format and compares the resulting trees with a compact
 * printed form. The cases fix what happens to malformed input, where the parser gives back as much
 * of the tree as it can read instead of an error. Further tests cover the lookup functions that
 * walk a tree, and the limits that keep deep nesting and long lines of open brackets cheap.
 */
#include <gtest/gtest.h>

#include "apoyo/crecimiento.hpp"
#include "tiendas/vdf.hpp"

using namespace tiendas;

namespace {

// A compact picture of a tree: key=value, key{...}, children separated by ";".
std::string ver(const Vdf& n) {
    // Text is printed without escaping, so a quote inside a value appears as it is: the value di
    // "hola" ya prints with four quotes.
    if (!n.objeto) return "\"" + n.texto + "\"";
    std::string s = "{";
    for (std::size_t i = 0; i < n.hijos.size(); ++i) {
        if (i) s += ";";
        s += n.hijos[i].clave + "=" + ver(n.hijos[i].valor);
    }
    return s + "}";
}

}  // namespace

// A backslash before a quote is ambiguous, because Windows paths often end in one. It escapes the
// quote unless nothing but blanks follows up to the end of the line or text; then the quote closes
// the value and the backslash stays in it. So "D:\Juegos\" at a line's end reads as D:\Juegos\,
// while \"hola\" in mid-line keeps its quotes.
TEST(Vdf, lectura_de_textos_bien_y_mal_formados) {
    struct Caso {
        const char* motivo;
        // Conditions in brackets are judged as on Windows: WIN32, WIN64 and WINDOWS hold in either
        // case of letters, while OSX, LINUX and X360 do not. A false one removes its whole pair,
        // object included. In [$X360 || $WIN32 && !$OSX] the right side holds, so the pair stays.
        std::string texto;
        // Written in the form ver prints, where repeated keys and the order of children remain
        // visible.
        std::string arbol;
    } casos[] = {
        {"vacío", "", "{}"},
        {"solo espacios y comentarios", " \t\r\n// uno\n/ dos\n  /tres", "{}"},
        {"objeto con dos hijos en orden",
         "\"users\"\n{\n \"2\" { \"A\" \"x\" }\n \"1\" { \"A\" \"y\" }\n}\n",
         "{users={2={A=\"x\"};1={A=\"y\"}}}"},
        {"clave repetida conserva ambas", "\"a\" \"1\" \"a\" \"2\"", "{a=\"1\";a=\"2\"}"},
        {"escapes", R"("k" "a\nb\rc\"d\\e\tf\'g\?")", "{k=\"a\nb\rc\"d\\e\tf'g?\"}"},
        {"escape desconocido conserva la barra", R"("path" "D:\SteamLibrary\/x")", "{path=\"D:\\SteamLibrary\\/x\"}"},
        {"sin comillas, termina ante la llave", "key{ sub val }", "{key={sub=\"val\"}}"},
        {"sin comillas, barra normal dentro", "ruta C:/x/y", "{ruta=\"C:/x/y\"}"},
        {"comentario tras un valor", "\"a\" \"1\" // nota\n\"b\" \"2\"", "{a=\"1\";b=\"2\"}"},
        {"comilla sin cerrar llega al final", "\"a\" \"sin fin", "{a=\"sin fin\"}"},
        {"barra invertida al final", "\"a\" \"x\\", "{a=\"x\\\"}"},
        {"barra antes de la comilla de fin de línea",
         "\"path\" \"D:\\Juegos\\\"\n\"b\" \"2\"", "{path=\"D:\\Juegos\\\";b=\"2\"}"},
        {"barra antes de la comilla, espacios y fin de línea Windows",
         "\"path\" \"D:\\J\\\" \t\r\n\"b\" \"2\"", "{path=\"D:\\J\\\";b=\"2\"}"},
        {"barra antes de la comilla al final del texto", "\"a\" \"x\\\"", "{a=\"x\\\"}"},
        {"comilla escapada dentro de la línea", "\"k\" \"di \\\"hola\\\" ya\"", "{k=\"di \"hola\" ya\"}"},
        {"marca de orden de bytes al principio", "\xEF\xBB\xBF\"AppState\" { \"appid\" \"1\" }", "{AppState={appid=\"1\"}}"},
        {"condición tras un valor", "\"a\" \"1\" [$WIN32]\n\"b\" \"2\"", "{a=\"1\";b=\"2\"}"},
        {"condición falsa quita el par", "\"a\" \"mac\" [$OSX]\n\"a\" \"win\" [$WINDOWS]", "{a=\"win\"}"},
        {"condición negada", "\"a\" \"1\" [!$WIN32] \"b\" \"2\" [!$X360]", "{b=\"2\"}"},
        {"condición compuesta con espacios", "\"a\" \"1\" [$X360 || $WIN32 && !$OSX] \"b\" \"2\" [$WIN32 && $OSX]",
         "{a=\"1\"}"},
        {"condición tras la clave de un objeto", "\"o\" [$X360] { \"x\" \"1\" } \"p\" [$WIN64] { \"y\" \"2\" }",
         "{p={y=\"2\"}}"},
        {"condición tras un objeto", "\"o\" { \"x\" \"1\" } [$LINUX] \"p\" { } [$win32]", "{p={}}"},
        {"condición donde va una clave se ignora", "[$WIN32] \"a\" \"1\"", "{a=\"1\"}"},
        {"corchete sin cierre en la línea es texto", "a [b\nc] d", "{a=\"[b\";c]=\"d\"}"},
        {"corchete entre comillas es texto", "\"a\" \"[$OSX]\"", "{a=\"[$OSX]\"}"},
        {"clave final sin valor se descarta", "\"a\" \"1\" \"b\"", "{a=\"1\"}"},
        {"clave seguida de cierre cierra también el padre", "o { a \"1\" b } c \"2\"", "{o={a=\"1\"}}"},
        {"llave de apertura suelta se ignora", "{ a 1 { b 2", "{a=\"1\";b=\"2\"}"},
        {"cierre en la raíz termina la lectura", "a 1 } b 2", "{a=\"1\"}"},
        {"llaves sin cerrar", "a { b { c 1", "{a={b={c=\"1\"}}}"},
        {"espacio unicode separa", "a\xC2\xA0" "b", "{a=\"b\"}"},
        {"barra ante un carácter multibyte", "\"k\" \"\\ñ\"", "{k=\"\\ñ\"}"},
    };
    for (const auto& c : casos) EXPECT_EQ(ver(leer_vdf(c.texto)), c.arbol) << c.motivo;
}

TEST(Vdf, profundidad_limitada_sin_desbordar_la_pila) {
    std::string hondo;
    // None of these objects is closed. A parser that called itself once per level without a limit
    // could run out of stack here.
    for (int i = 0; i < 100000; ++i) hondo += "k{";
    Vdf r = leer_vdf(hondo + "x 1");
    int niveles = 0;
    const Vdf* n = &r;
    // The root is not counted, and the check for children must come before hijos[0] is read.
    while (n->objeto && !n->hijos.empty() && n->hijos[0].valor.objeto) {
        n = &n->hijos[0].valor;
        ++niveles;
    }
    EXPECT_EQ(niveles, kProfundidadVdf);

    // An object opened at the limit ends at once; its pairs go to the object around it.
    std::string justo;
    for (int i = 0; i < kProfundidadVdf + 1; ++i) justo += "k{";
    Vdf r2 = leer_vdf(justo + "a 1 b 2");
    n = &r2;
    // Stops one level above the limit, at the object that receives the pairs a and b.
    for (int i = 0; i < kProfundidadVdf - 1; ++i) n = &n->hijos[0].valor;
    EXPECT_EQ(ver(*n), "{k={};a=\"1\";b=\"2\"}");
}

TEST(Vdf, hijo_compara_ascii_sin_mayusculas_y_nada_mas) {
    Vdf r = leer_vdf("\"Users\" { \"AccountName\" \"x\" \"Ñame\" \"y\" }");
    const Vdf* u = vdf_hijo(r, "users");
    // The pointer is dereferenced below, so a failure has to end the test here.
    ASSERT_NE(u, nullptr);
    ASSERT_NE(vdf_texto(*u, "accountname"), nullptr);
    EXPECT_EQ(*vdf_texto(*u, "ACCOUNTNAME"), "x");
    EXPECT_NE(vdf_hijo(*u, "Ñame"), nullptr);
    EXPECT_EQ(vdf_hijo(*u, "ñame"), nullptr);  // non-ASCII letters must match exactly
    // A key that is just the beginning of the stored one does not match.
    EXPECT_EQ(vdf_hijo(*u, "AccountNam"), nullptr);
    EXPECT_EQ(vdf_hijo(*vdf_hijo(*u, "AccountName"), "x"), nullptr);  // text node
    EXPECT_EQ(vdf_ruta(r, {"USERS", "accountname"})->texto, "x");
    // A missing step gives null for the whole path.
    EXPECT_EQ(vdf_ruta(r, {"users", "nada"}), nullptr);
}

TEST(Vdf, textos_truncados_nunca_fallan) {
    const std::string completo =
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n"
        "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1000\"\n\t\t}\n\t}\n}\n";
    // Cuts the text at each length from nothing to complete, so the end falls inside keys, escapes
    // and open objects in turn. The root must still be an object, even for the empty text.
    for (std::size_t n = 0; n <= completo.size(); ++n) {
        Vdf r = leer_vdf(completo.substr(0, n));
        EXPECT_TRUE(r.objeto);
        if (n == completo.size()) {
            EXPECT_EQ(*vdf_texto(*vdf_ruta(r, {"libraryfolders", "0"}), "path"), "C:\\Program Files (x86)\\Steam");
        }
    }
}

TEST(Vdf, muchos_corchetes_sin_cierre_en_una_linea_cuestan_en_proporcion) {
    // Each "[" looks for its "]" on its line; a line of thousands of them and no "]" must not be
    // searched again from every one.
    auto preparar = [](std::size_t n) {
        std::string t;
        for (std::size_t i = 0; i < n; ++i) t += "[a ";
        // The closing bracket sits on the next line, where it must not serve the open ones above.
        // Its condition holds, so k keeps its pair.
        return t + "\n\"k\" \"v\" [$WIN32]";
    };
    Vdf r = leer_vdf(preparar(2000));
    // The 2000 words pair up as key and value, giving 1000 pairs, and k adds one.
    ASSERT_EQ(r.hijos.size(), 1001u);
    EXPECT_EQ(r.hijos.front().clave, "[a");
    EXPECT_EQ(r.hijos.back().clave, "k");
    // With 5000 brackets the line is 15000 characters long, and scanning it from each one would
    // read tens of millions. The limit is on a ratio and not on seconds, so a slow machine does
    // not fail it.
    double razon = apoyo::razon_dieciseis_veces(5000, preparar, [](const std::string& t) { leer_vdf(t); });
    EXPECT_LT(razon, apoyo::kRazonLineal);
}
