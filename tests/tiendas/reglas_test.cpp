/*
 * Checks the rules shared by the store scanners, mostly as tables of input and expected result.
 * Path normalisation comes first because the folder rules build on it: installed folders are
 * stored in normal form, and a path is normalised before it is compared with them. The exclusion
 * test feeds games one after another into a single accumulator and then inspects what was
 * collected. The last tests read real SQLite rows from an in-memory database and registry values
 * from a fake machine.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/tiendas.hpp"

using namespace tiendas;
using biblioteca::Juego;

namespace {

// The name is built from j.id because id has already been moved from at that point. Tests rely on
// the "Nombre " prefix when they compare the written JSON.
Juego juego(std::string id, bool instalado, std::optional<std::string> carpeta) {
    Juego j;
    j.id = std::move(id);
    j.tienda = biblioteca::Tienda::epic;
    j.id_tienda = "x";
    j.nombre = "Nombre " + j.id;
    j.instalado = instalado;
    j.carpeta = std::move(carpeta);
    return j;
}

}  // namespace

// Both slash kinds become backslashes, letters are lowered, accented ones included, and trailing
// separators are dropped. "C:\" therefore becomes "c:", and a path made of separators alone
// becomes empty. Host paths take the same form, so "/home/Ana/Games/Foo/" gives
// "\home\ana\games\foo".
TEST(Reglas, normalizar_ruta_en_forma_windows_y_del_anfitrion) {
    struct Caso {
        std::string entrada, esperado;
    } casos[] = {
        {"D:/Games/Foo/", "d:\\games\\foo"},
        {"d:\\games\\foo", "d:\\games\\foo"},
        {"C:\\", "c:"},
        {"\\\\\\", ""},
        {"", ""},
        {"C:\\Juegos\\ÁRBOL\\\\", "c:\\juegos\\árbol"},
        {"/home/Ana/Games/Foo/", "\\home\\ana\\games\\foo"},
        {"/", ""},
        {"relativa/Sub", "relativa\\sub"},
    };
    for (const auto& c : casos) EXPECT_EQ(normalizar_ruta(c.entrada), c.esperado) << c.entrada;
}

// The folders are given already normalised, while the path may come in any form. A bare prefix
// match is not enough: "c:\games\foobar" begins with "c:\games\foo", but the next character is not
// a separator. The folder itself counts as inside.
TEST(Reglas, dentro_de_carpetas_exige_el_separador_tras_la_carpeta) {
    const std::vector<std::string> carpetas = {"c:\\games\\foo", "\\home\\ana\\juegos\\bar"};
    struct Caso {
        std::string ruta;
        bool dentro;
    } casos[] = {
        {"C:\\Games\\Foo\\bin\\x.exe", true},
        {"c:/games/foo", true},
        {"C:\\GAMES\\FOO\\", true},
        {"c:\\games\\foobar", false},
        {"c:\\games\\foo2\\x.exe", false},
        {"c:\\games", false},
        {"/home/ana/juegos/bar/bin/x", true},
        {"/home/ana/juegos/barra", false},
        {"d:\\games\\foo", false},
    };
    for (const auto& c : casos) EXPECT_EQ(dentro_de_carpetas(c.ruta, carpetas), c.dentro) << c.ruta;
    EXPECT_FALSE(dentro_de_carpetas("c:\\x", {}));
}

TEST(Reglas, carpetas_instaladas_solo_de_instalados_con_carpeta_y_en_orden) {
    auto v = carpetas_instaladas({juego("a", true, "C:/A/"), juego("b", true, std::nullopt), juego("c", false, "C:\\C"),
                                  juego("d", true, "c:\\a")});
    // "C:/A/" and "c:\a" normalise to the same text and both stay: duplicates are not removed. The
    // game without a folder and the one not installed add nothing.
    EXPECT_EQ(v, (std::vector<std::string>{"c:\\a", "c:\\a"}));
}

// A mark drops a game outright. The not-a-game list drops it too, unless mostrar names it, as with
// epic:mostrado.
TEST(Reglas, excluido_por_marca_o_por_no_juego_y_copia_los_instalados) {
    Exclusion e;
    e.marcas = {"epic:marcado", "epic:ambos", "epic:marcado_sin_carpeta"};
    e.no_juego = {"epic:ambos", "epic:herramienta", "epic:mostrado", "epic:herramienta_no_instalada"};
    e.mostrar = {"epic:mostrado"};
    struct Caso {
        Juego j;
        bool queda;
    } casos[] = {
        {juego("epic:normal", true, "c:\\n"), true},
        {juego("epic:marcado", true, "c:\\m"), false},
        {juego("epic:ambos", true, "c:\\b"), false},
        {juego("epic:herramienta", true, "c:\\h"), false},
        {juego("epic:mostrado", true, "c:\\s"), true},
        {juego("epic:marcado_sin_carpeta", true, std::nullopt), false},
        {juego("epic:herramienta_no_instalada", false, "c:\\x"), false},
    };
    Excluidos s;
    // The result is true for a game that stays and false for one that is dropped. The call also
    // records dropped games in s, so the checks below depend on the whole loop having run.
    for (const auto& c : casos) EXPECT_EQ(excluido(c.j, e, s), c.queda) << c.j.id;

    // Only the not-a-game drops are hidden, and a marked game is never listed there.
    ASSERT_EQ(s.ocultos.size(), 2u);
    EXPECT_EQ(nucleo::json::escribir(Json(s.ocultos[0])),
              R"({"id":"epic:herramienta","nombre":"Nombre epic:herramienta","tienda":"epic","es_juego":false})");
    EXPECT_EQ(s.ocultos[1].id, "epic:herramienta_no_instalada");
    std::vector<std::string> instalados;
    for (const auto& j : s.instalados) instalados.push_back(j.id);
    // A dropped game is copied here whichever list dropped it, provided it is installed and has a
    // folder. That leaves out epic:marcado_sin_carpeta and epic:herramienta_no_instalada.
    EXPECT_EQ(instalados, (std::vector<std::string>{"epic:marcado", "epic:ambos", "epic:herramienta"}));
    EXPECT_EQ(s.instalados[0].carpeta, "c:\\m");
}

// Outer blanks go first, then any number of quotes at either end, and nothing is trimmed after
// that. So a single blank between quotes survives as a value, while a pair of quotes with nothing
// between them gives nullopt.
TEST(Reglas, limpiar_valor_quita_espacios_y_comillas) {
    struct Caso {
        std::string entrada;
        std::optional<std::string> esperado;
    } casos[] = {
        {"  \"C:\\Program Files\\Juego\"  ", "C:\\Program Files\\Juego"},
        {"\"\"\"x\"\"", "x"},
        {"C:\\Juego", "C:\\Juego"},
        {"\" a \"", " a "},  // blanks inside the quotes stay
        {"\"\"", std::nullopt},
        {"   ", std::nullopt},
        {" \" \" ", " "},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(limpiar_valor(c.entrada), c.esperado) << c.entrada;
}

TEST(Reglas, valor_de_lista_solo_mira_el_primer_par_de_ese_nombre) {
    std::vector<std::pair<std::string, std::string>> lista = {
        {"InstallLocation", " \"\" "}, {"InstallLocation", "C:\\B"}, {"DisplayName", "\"Juego\""}};
    // The first InstallLocation cleans to nothing, and the search stops there instead of going on
    // to "C:\B". Names are compared with their case, unlike registry value names.
    EXPECT_EQ(valor_de_lista(lista, "InstallLocation"), std::nullopt);
    EXPECT_EQ(valor_de_lista(lista, "DisplayName"), "Juego");
    EXPECT_EQ(valor_de_lista(lista, "displayname"), std::nullopt);
    EXPECT_EQ(valor_de_lista(lista, "Otro"), std::nullopt);
}

// A missing depth counts as 99: an entry with depth 98 beats it, while one with 99 ties and loses
// to the earlier entry. Depths of -1 and 2.0 are not accepted as given either, since they lose to
// 5 and 50. The flavor must be exactly "windows", and anything but an array gives no candidate.
TEST(Reglas, candidato_windows_elige_la_menor_profundidad_y_el_primero_en_empate) {
    struct Caso {
        const char* candidatos;
        std::optional<std::string> ruta;
    } casos[] = {
        {R"([{"flavor":"linux","depth":0,"path":"l"},{"flavor":"windows","depth":3,"path":"a"},
            {"flavor":"windows","depth":1,"path":"b"},{"flavor":"windows","depth":1,"path":"c"}])", "b"},
        {R"([{"flavor":"windows","path":"sin"},{"flavor":"windows","depth":98,"path":"d98"}])", "d98"},
        {R"([{"flavor":"windows","path":"sin"},{"flavor":"windows","depth":99,"path":"d99"}])", "sin"},
        {R"([{"flavor":"windows","depth":-1,"path":"neg"},{"flavor":"windows","depth":5,"path":"d5"}])", "d5"},
        {R"([{"flavor":"windows","depth":2.0,"path":"flot"},{"flavor":"windows","depth":50,"path":"d50"}])", "d50"},
        {R"([{"flavor":"Windows","depth":0},{"flavor":"linux"}, 3, "x"])", std::nullopt},
        {R"([])", std::nullopt},
        {R"({"flavor":"windows"})", std::nullopt},
    };
    for (const auto& c : casos) {
        auto j = nucleo::json::analizar(c.candidatos);
        ASSERT_TRUE(j.ok()) << c.candidatos;
        auto r = candidato_windows(*j);
        ASSERT_EQ(r.has_value(), c.ruta.has_value()) << c.candidatos;
        if (r) {
            EXPECT_EQ((*r)["path"], *c.ruta) << c.candidatos;
        }
    }
}

TEST(Reglas, filas_itch_salta_las_filas_de_tipos_inesperados) {
    sqlite3* bruto = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &bruto), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> bd(bruto, &sqlite3_close);
    // The columns after n have no declared type, so SQLite keeps each value as inserted: the
    // number 5 stays an integer and '60' stays text. With declared types they could be converted
    // and the bad rows would look valid.
    const char* sql =
        "CREATE TABLE t(n INTEGER, a, b, c, d, e, f, g, h);"
        "INSERT INTO t VALUES(1,'c1','Uno',NULL,'game','C:\\uno','{\"basePath\":\"x\"}',60,'2024');"
        "INSERT INTO t VALUES(2,'c2','Dos','http://p','game',NULL,NULL,NULL,NULL);"
        "INSERT INTO t VALUES(3,'c3',5,NULL,'game',NULL,NULL,NULL,NULL);"          // title is a number
        "INSERT INTO t VALUES(4,'c4','Cuatro',NULL,'game',NULL,NULL,'60',NULL);"   // seconds as text
        "INSERT INTO t VALUES(5,NULL,'Cinco',NULL,'game',NULL,NULL,NULL,NULL);"    // no cave id
        "INSERT INTO t VALUES(6,'c6','Seis',NULL,'tool',NULL,NULL,-1,NULL);";
    ASSERT_EQ(sqlite3_exec(bd.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(bd.get(), "SELECT a,b,c,d,e,f,g,h FROM t ORDER BY n", -1, &st, nullptr), SQLITE_OK);
    // Declared after the database so that it is destroyed first: sqlite3_close refuses to close a
    // connection that still has an unfinalised statement.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> consulta(st, &sqlite3_finalize);

    auto filas = filas_itch(consulta.get());
    // Rows 1, 2 and 6 remain. A NULL in an optional column, a class other than "game" and negative
    // seconds do not discard a row.
    ASSERT_EQ(filas.size(), 3u);
    EXPECT_EQ(filas[0].cave, "c1");
    EXPECT_EQ(filas[0].carpeta, "C:\\uno");
    EXPECT_EQ(filas[0].segundos, 60);
    EXPECT_EQ(filas[0].ultima_vez, "2024");
    EXPECT_EQ(filas[1].portada, "http://p");
    EXPECT_FALSE(filas[1].veredicto.has_value());
    EXPECT_EQ(filas[2].cave, "c6");
    EXPECT_EQ(filas[2].segundos, -1);
}

TEST(Reglas, lectores_del_registro) {
    prueba::Maquina m;
    m.registro_json(R"({
      "HKLM\\SOFTWARE\\Juego": {
        "Vacio": "  \"\"  ",
        "Numero": {"dword": 5},
        "Lista": {"multi_sz": ["a"]},
        "Ruta": " \"C:\\Juegos\\Mi Juego\" ",
        "Otra": "D:\\Otra"
      }
    })");
    auto k = abrir_clave_registro(plataforma::Raiz::hklm, "SOFTWARE\\Juego");
    ASSERT_TRUE(static_cast<bool>(k));
    // Names are tried in the order given. Falta is absent, Numero and Lista are not plain strings,
    // and Vacio is empty once cleaned, so Ruta answers before Otra is reached.
    EXPECT_EQ(primer_valor_registro(k, {"Falta", "Numero", "Vacio", "Lista", "Ruta", "Otra"}), "C:\\Juegos\\Mi Juego");
    EXPECT_EQ(primer_valor_registro(k, {"ruta"}), "C:\\Juegos\\Mi Juego");  // value names ignore case, as on Windows
    EXPECT_EQ(primer_valor_registro(k, {"Vacio", "Numero"}), std::nullopt);

    auto falta = abrir_clave_registro(plataforma::Raiz::hklm, "SOFTWARE\\NoEsta");
    EXPECT_FALSE(static_cast<bool>(falta));
    EXPECT_EQ(falta.error(), plataforma::error_registro::no_encontrado);
    // A failed open can be passed straight on: the reader gives nullopt, so callers need not test
    // the key first.
    EXPECT_EQ(primer_valor_registro(falta, {"Ruta"}), std::nullopt);
}
