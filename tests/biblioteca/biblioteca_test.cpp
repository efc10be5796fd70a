/*
 * Checks how the game library is kept on disk and in memory: games go out through
 * guardar_biblioteca and come back through leer_biblioteca, and the text between them is compared
 * byte by byte or damaged on purpose. On disk an entry is a pair, the game and its launcher,
 * because the game's own JSON leaves the launcher out. Reading is all or nothing: one bad entry
 * gives no library at all. A rejected file stays in place until the next save, which moves it
 * aside before writing. The last test leaves the disk and works on the map behind its lock.
 */
#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

using namespace biblioteca;

namespace {

// Only the id and the name vary. The store, the store id and the launcher are the same whatever id
// is passed, so minimo("gog:1", ...) is still a Steam game until the test changes tienda. The
// optional fields stay unset.
Juego minimo(std::string id, std::string nombre) {
    Juego j;
    j.id = std::move(id);
    j.tienda = Tienda::steam;
    j.id_tienda = "10";
    j.nombre = std::move(nombre);
    j.instalado = true;
    j.lanzador = Enlace{"steam://rungameid/10"};
    return j;
}

std::vector<std::string> nombres(const std::vector<Juego>& v) {
    std::vector<std::string> n;
    for (const auto& j : v) n.push_back(j.nombre);
    return n;
}

}  // namespace

// An empty library is a valid answer and must differ from an unreadable one: the first has a value
// holding no games, the second has no value.
TEST(Biblioteca, lista_vacia_se_escribe_como_corchetes_y_se_lee_presente) {
    apoyo::CarpetaTemporal t;
    ASSERT_TRUE(guardar_biblioteca(t.ruta(), {}));
    EXPECT_EQ(apoyo::leer(t / "biblioteca.json"), "[]");
    auto leida = leer_biblioteca(t.ruta());
    ASSERT_TRUE(leida.has_value());
    EXPECT_TRUE(leida->empty());
}

// There are two ways of being absent: six optional fields are written as null, while paquete and
// cliente_gog lose their key. The whole text is compared, so the order of the keys is fixed as
// well.
TEST(Biblioteca, juego_sin_opcionales_escribe_nulos_y_omite_paquete_y_cliente_gog) {
    apoyo::CarpetaTemporal t;
    ASSERT_TRUE(guardar_biblioteca(t.ruta(), {minimo("steam:10", "Half")}));
    EXPECT_EQ(apoyo::leer(t / "biblioteca.json"),
              R"([{"juego":{"id":"steam:10","tienda":"steam","id_tienda":"10","nombre":"Half","carpeta":null,)"
              R"("tamano":null,"ultima_vez":null,"minutos_tienda":null,"portada":null,"fondo":null,"instalado":true},)"
              R"("lanzador":{"Enlace":"steam://rungameid/10"}}])");
}

TEST(Biblioteca, ida_y_vuelta_conserva_campos_y_lanzador_ejecutable_fuera_del_juego) {
    apoyo::CarpetaTemporal t;
    Juego j = minimo("xbox:A", "Juego \"raro\" ñ");
    j.tienda = Tienda::xbox;
    j.carpeta = "C:\\Juegos\\A";
    // The largest 64-bit unsigned value, 2^64 - 1. A double cannot hold it exactly, so it would
    // come back changed if the number passed through one.
    j.tamano = 18446744073709551615ull;
    j.ultima_vez = 1700000000;
    // Zero minutes is a set value and must return as 0, not as an unset field.
    j.minutos_tienda = 0;
    j.portada = "https://x/p.jpg";
    j.fondo = "https://x/f.jpg";
    j.paquete = "Pkg_8wekyb3d8bbwe";
    j.cliente_gog = "123";
    j.lanzador = Ejecutable{"/juegos/a/a.exe", "/juegos/a", {"-dx12"}};
    ASSERT_TRUE(guardar_biblioteca(t.ruta(), {j}));

    auto escrito = nucleo::json::analizar(apoyo::leer(t / "biblioteca.json"));
    ASSERT_TRUE(escrito.ok());
    // The file is parsed again without the library's own reader, so a launcher wrongly placed
    // inside the game would show up even if that reader ignored it.
    const Json& obj = (*escrito)[0]["juego"];
    EXPECT_FALSE(obj.contains("lanzador"));
    EXPECT_EQ(obj["paquete"], "Pkg_8wekyb3d8bbwe");
    EXPECT_EQ(nucleo::json::escribir((*escrito)[0]["lanzador"]),
              R"({"Ejecutable":{"ruta":"/juegos/a/a.exe","carpeta":"/juegos/a","argumentos":["-dx12"]}})");

    auto leida = leer_biblioteca(t.ruta());
    ASSERT_TRUE(leida && leida->size() == 1);
    const Juego& r = (*leida)[0];
    EXPECT_EQ(r.tienda, Tienda::xbox);
    EXPECT_EQ(r.nombre, j.nombre);
    EXPECT_EQ(r.carpeta, j.carpeta);
    EXPECT_EQ(r.tamano, j.tamano);
    EXPECT_EQ(r.minutos_tienda, 0u);
    EXPECT_EQ(r.cliente_gog, "123");
    // get_if gives null when the variant holds the other kind of launcher, so the pointer is
    // asserted before its fields are read.
    auto* x = std::get_if<Ejecutable>(&r.lanzador);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->ruta, "/juegos/a/a.exe");
    EXPECT_EQ(x->carpeta, "/juegos/a");
    EXPECT_EQ(x->argumentos, std::vector<std::string>{"-dx12"});
}

// The listing's answer and the library file are written straight from the games; they must say
// exactly what the games' values say, whatever fields are set.
TEST(Biblioteca, el_texto_directo_es_el_del_valor) {
    // The list mixes what a hand-written serializer tends to get wrong: quotes and backslashes, a
    // control character, fields that are set but zero or empty, and bytes that are not UTF-8. The
    // general JSON writer is the reference for each comparison.
    std::vector<Juego> juegos;
    juegos.push_back(minimo("steam:10", "Half"));
    juegos.push_back(minimo("steam:20", "Enlace"));
    juegos.back().lanzador = Enlace{"steam://rungameid/20?\"x\"\\"};
    Juego lleno = minimo("xbox:A", "Juego \"raro\" ñ \x01");
    lleno.tienda = Tienda::xbox;
    lleno.carpeta = "C:\\Juegos\\A";
    lleno.tamano = 18446744073709551615ull;
    // Set but zero, as fondo is set but empty further down: both must be written as values, not as
    // null.
    lleno.ultima_vez = 0;
    lleno.minutos_tienda = 42;
    lleno.portada = "https://x/p.jpg";
    lleno.fondo = "";
    lleno.paquete = "Paquete_8wekyb3d8bbwe";
    lleno.cliente_gog = "cliente";
    lleno.lanzador = Ejecutable{"/juegos/a b/juego", "/juegos/a b", {"-x", "\"y\""}};
    juegos.push_back(lleno);
    // The byte FF never occurs in UTF-8, and the C3 that ends the folder below opens a two-byte
    // sequence that is never completed. Both writers must replace them in the same way.
    Juego malo = minimo("gog:1", "nombre \xff roto");
    malo.cliente_gog = "solo gog";
    malo.carpeta = "carpeta \xc3";
    malo.lanzador = Ejecutable{"/juegos/\xff/x", "/juegos", {}};
    juegos.push_back(malo);

    Json valores = Json::array();
    for (const auto& j : juegos) {
        std::string uno;
        escribir_juego(uno, j);
        // Game by game first, so a mismatch points at one game before the whole array is compared.
        EXPECT_EQ(uno, nucleo::json::escribir(Json(j)));
        valores.push_back(j);
    }
    EXPECT_EQ(escribir_juegos(juegos), nucleo::json::escribir(valores));
    EXPECT_EQ(escribir_juegos({}), "[]");

    apoyo::CarpetaTemporal t;
    ASSERT_TRUE(guardar_biblioteca(t.ruta(), juegos));
    Json guardados = Json::array();
    // The file's entries carry the launcher beside the game, so the reference is built from pairs,
    // unlike valores above, which holds the games alone.
    for (const auto& j : juegos) guardados.push_back(Guardado{j, j.lanzador});
    EXPECT_EQ(apoyo::leer(t / "biblioteca.json"), nucleo::json::escribir(guardados));
    // The listing writes its answer and the file in one pass: the same two texts.
    const auto textos = escribir_textos_biblioteca(juegos);
    EXPECT_EQ(textos.respuesta, escribir_juegos(juegos));
    EXPECT_EQ(textos.archivo, nucleo::json::escribir(guardados));
    // Only malo has a launcher path that needed replacing. Its broken name and folder do not add
    // to the count.
    EXPECT_EQ(textos.con_sustitucion, 1u);
}

// The keys come in another order, an unknown key is skipped and the optional fields are missing,
// and the game is still read. Its launcher is the Enlace alternative, since a game's JSON has no
// place for one.
TEST(Biblioteca, juego_leido_del_json_lleva_enlace_vacio) {
    auto j = nucleo::json::registro_de_texto<Juego>(
        R"({"instalado":false,"nombre":"N","id_tienda":"1","tienda":"gog","id":"gog:1","extra":[1,2]})");
    ASSERT_TRUE(j.ok()) << j.mensaje();
    EXPECT_EQ(j->tienda, Tienda::gog);
    auto* e = std::get_if<Enlace>(&j->lanzador);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->texto, "");
}

TEST(Biblioteca, tiendas_se_leen_exactas_y_las_desconocidas_son_sinlauncher) {
    // The position in this table is the numeric value of the store, so steam must be 1 and
    // sinlauncher 11. A store added to the enum needs its name here at the same position.
    const char* todas[] = {"emuvyr", "steam", "epic", "gog", "ubisoft", "ea", "battlenet", "rockstar",
                           "amazon", "xbox", "itch", "sinlauncher", "sueltos", "manual", "playstation",
                           "nintendo", "riot", "humble", "hoyoplay", "wargaming", "ankama", "gameforge", "lutris"};
    // Stops the test before the loop, which runs to kNumTiendas and would read past a shorter
    // table.
    ASSERT_EQ(std::size(todas), kNumTiendas);
    for (std::size_t i = 0; i < kNumTiendas; ++i) {
        EXPECT_EQ(tienda_de_nombre(todas[i]), static_cast<Tienda>(i)) << todas[i];
        EXPECT_STREQ(nombre_tienda(static_cast<Tienda>(i)), todas[i]);
    }
    // Names are matched exactly: another case, a trailing space or a name not in the table falls
    // back to sinlauncher instead of failing.
    for (const char* otra : {"Steam", "STEAM", "", "steam ", "origin"})
        EXPECT_EQ(tienda_de_nombre(otra), Tienda::sinlauncher) << otra;
}

// An unknown store name costs the game its store, not the file its validity. A store that is not
// text at all is treated differently: it rejects the file, as the next test shows.
TEST(Biblioteca, archivo_con_steam_en_mayuscula_se_lee_como_sinlauncher) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "biblioteca.json",
                    R"([{"juego":{"id":"steam:1","tienda":"Steam","id_tienda":"1","nombre":"A","instalado":true},)"
                    R"("lanzador":{"Enlace":"x"}}])");
    auto leida = leer_biblioteca(t.ruta());
    ASSERT_TRUE(leida && leida->size() == 1);
    EXPECT_EQ((*leida)[0].tienda, Tienda::sinlauncher);
}

TEST(Biblioteca, una_entrada_mala_invalida_todo_el_archivo) {
    const std::string bueno = R"({"juego":{"id":"a","tienda":"steam","id_tienda":"1","nombre":"A","instalado":true},"lanzador":{"Enlace":"x"}})";
    // Each text departs from the good entry in one point of its format, named in motivo, so a
    // failure tells which check let it through.
    struct Caso {
        const char* motivo;
        std::string texto;
    } casos[] = {
        {"sin instalado", R"({"juego":{"id":"b","tienda":"steam","id_tienda":"1","nombre":"B"},"lanzador":{"Enlace":"x"}})"},
        {"sin lanzador", R"({"juego":{"id":"b","tienda":"steam","id_tienda":"1","nombre":"B","instalado":true}})"},
        {"sin id", R"({"juego":{"tienda":"steam","id_tienda":"1","nombre":"B","instalado":true},"lanzador":{"Enlace":"x"}})"},
        {"tamano negativo", R"({"juego":{"id":"b","tienda":"steam","id_tienda":"1","nombre":"B","instalado":true,"tamano":-1},"lanzador":{"Enlace":"x"}})"},
        {"tamano fraccionario", R"({"juego":{"id":"b","tienda":"steam","id_tienda":"1","nombre":"B","instalado":true,"tamano":1.5},"lanzador":{"Enlace":"x"}})"},
        {"clave repetida", R"({"juego":{"id":"b","id":"c","tienda":"steam","id_tienda":"1","nombre":"B","instalado":true},"lanzador":{"Enlace":"x"}})"},
        {"tienda no texto", R"({"juego":{"id":"b","tienda":3,"id_tienda":"1","nombre":"B","instalado":true},"lanzador":{"Enlace":"x"}})"},
        {"lanzador desconocido", R"({"juego":{"id":"b","tienda":"steam","id_tienda":"1","nombre":"B","instalado":true},"lanzador":{"Otro":"x"}})"},
        {"ejecutable sin argumentos", R"({"juego":{"id":"b","tienda":"steam","id_tienda":"1","nombre":"B","instalado":true},"lanzador":{"Ejecutable":{"ruta":"a","carpeta":"b"}}})"},
    };
    for (const auto& c : casos) {
        apoyo::CarpetaTemporal t;
        // The good entry goes first. A reader that kept what it had before the bad one would
        // return one game here instead of nothing.
        apoyo::escribir(t / "biblioteca.json", "[" + bueno + "," + c.texto + "]");
        EXPECT_FALSE(leer_biblioteca(t.ruta()).has_value()) << c.motivo;
    }
    // No entry is at fault in these: they are no text, an object, an array left open, text after a
    // complete array, and null. The top level has to be one whole array.
    for (const char* entero : {"", "{}", "[", "[] x", "null"}) {
        apoyo::CarpetaTemporal t;
        apoyo::escribir(t / "biblioteca.json", entero);
        EXPECT_FALSE(leer_biblioteca(t.ruta()).has_value()) << entero;
    }
    // A missing file gives the same answer as an invalid one, so the result alone does not tell
    // them apart.
    apoyo::CarpetaTemporal vacia;
    EXPECT_FALSE(leer_biblioteca(vacia.ruta()).has_value());
}

// The four contents fail at different depths: broken syntax, a wrong top level, an element that is
// no object, and an entry with missing fields and a null launcher.
TEST(Biblioteca, archivo_invalido_queda_en_su_sitio_y_se_aparta_antes_de_la_siguiente_escritura) {
    for (const char* contenido : {"[{roto", "{}", "[1]", R"([{"juego":{"id":"x"},"lanzador":null}])"}) {
        SCOPED_TRACE(contenido);
        apoyo::CarpetaTemporal t;
        apoyo::escribir(t / "biblioteca.json", contenido);
        EXPECT_FALSE(leer_biblioteca(t.ruta()).has_value());
        // Reading alone must not rename, delete or create anything.
        EXPECT_EQ(apoyo::entradas(t.ruta()), std::vector<std::string>{"biblioteca.json"});

        ASSERT_TRUE(guardar_biblioteca(t.ruta(), {minimo("steam:10", "A")}));
        auto hay = apoyo::entradas(t.ruta());
        ASSERT_EQ(hay.size(), 2u);
        EXPECT_EQ(hay[0], "biblioteca.json");
        // rfind with position 0 asks whether the name starts with this prefix; what follows the
        // prefix is left open. The bytes set aside must be those that could not be read.
        EXPECT_EQ(hay[1].rfind("biblioteca.json.sinleer-", 0), 0u) << hay[1];
        EXPECT_EQ(apoyo::leer(t / hay[1]), contenido);
        EXPECT_TRUE(leer_biblioteca(t.ruta()).has_value());
    }
}

TEST(Biblioteca, una_biblioteca_que_no_se_puede_guardar_lo_dice_y_deja_la_anterior) {
    apoyo::CarpetaTemporal t;
    ASSERT_TRUE(guardar_biblioteca(t.ruta(), {minimo("steam:10", "Antes")}));
    const std::string antes = apoyo::leer(t / "biblioteca.json");
    nucleo::reloj::RelojFalso reloj;
    // Makes the rename fail as on a full disk. The new text is not in place until that step
    // succeeds, so the earlier library must survive.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    auto r = guardar_biblioteca(t.ruta(), {minimo("steam:10", "Despues")});
    // Put back before the assertions, because a failing ASSERT leaves the function and the failing
    // rename would stay set for whatever runs next.
    plataforma::prueba::fijar_renombrar(nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo guardar «biblioteca.json»: el disco está lleno.");
    EXPECT_EQ(apoyo::leer(t / "biblioteca.json"), antes);
    // The only entry left is the old library: a failed save leaves no temporary file and sets
    // nothing aside.
    EXPECT_EQ(apoyo::entradas(t.ruta()), std::vector<std::string>{"biblioteca.json"});
}

// Case is ignored for the comparison only, and the names come back as written. zeta, ZETA and Zeta
// therefore tie and keep the order in which they were saved: 3, 4, 7.
TEST(Biblioteca, lectura_ordena_por_nombre_en_minusculas_estable) {
    apoyo::CarpetaTemporal t;
    ASSERT_TRUE(guardar_biblioteca(t.ruta(), {minimo("1", "beta"), minimo("2", "Alpha"), minimo("3", "zeta"),
                                              minimo("4", "ZETA"), minimo("5", "Éclair"), minimo("6", "eclair"),
                                              minimo("7", "Zeta")}));
    auto leida = leer_biblioteca(t.ruta());
    ASSERT_TRUE(leida);
    // "é" sorts after every ASCII letter when compared byte by byte.
    EXPECT_EQ(nombres(*leida),
              (std::vector<std::string>{"Alpha", "beta", "eclair", "zeta", "ZETA", "Zeta", "Éclair"}));
}

TEST(Biblioteca, ruta_de_lanzador_no_valida_no_impide_guardar_la_biblioteca) {
    apoyo::CarpetaTemporal t;
    std::vector<std::string> lineas;
    auto anterior = nucleo::capturar_diag([&](const std::string& l) { lineas.push_back(l); });
    Juego malo = minimo("sinlauncher:x", "Malo");
    malo.lanzador = Ejecutable{fs::path(std::string("/juegos/\xFF\xFE/x.exe")), fs::path("/juegos"), {}};
    Juego otro = minimo("steam:10", "Otro");
    // The broken launcher is saved twice on purpose: the diagnostics must hold one line that
    // counts 2 paths, not one line per path.
    ASSERT_TRUE(guardar_biblioteca(t.ruta(), {malo, otro, malo}));
    nucleo::capturar_diag(anterior);

    auto leida = leer_biblioteca(t.ruta());
    ASSERT_TRUE(leida && leida->size() == 3);
    auto* x = std::get_if<Ejecutable>(&(*leida)[0].lanzador);
    ASSERT_NE(x, nullptr);
    // FF and FE are each replaced by U+FFFD, which is EF BF BD in UTF-8. Position 0 is one of the
    // broken games, since Malo sorts before Otro.
    EXPECT_EQ(x->ruta.string(), "/juegos/\xEF\xBF\xBD\xEF\xBF\xBD/x.exe");
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_NE(lineas[0].find("[biblioteca] 2 rutas de lanzador"), std::string::npos) << lineas[0];
}

// Three games go in and two remain, because steam:1 appears twice and the later one wins. The copy
// is not sorted by name: Segundo stands before Otro.
TEST(Biblioteca, reemplazar_deja_el_ultimo_de_cada_id_y_copia_falla_si_esta_envenenado) {
    Biblioteca b;
    Juego a = minimo("steam:1", "Primero");
    Juego a2 = minimo("steam:1", "Segundo");
    b.reemplazar({a, minimo("steam:2", "Otro"), a2});
    auto c = b.copia();
    ASSERT_TRUE(c && c->size() == 2);
    EXPECT_EQ((*c)[0].nombre, "Segundo");

    try {
        // g must still hold the lock when the exception is thrown. Releasing it while the stack
        // unwinds is what marks the map as poisoned, and from then on copia gives no value instead
        // of data that may be half changed.
        auto g = b.mapa().bloquear();
        throw std::runtime_error("falla dentro");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(b.copia().has_value());
}
