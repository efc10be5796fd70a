// The characters store and its two files, the session close, the commands' rules (server names,
// answers to questions, moving hours) and the public server lists from a real SQLite file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "fichas/personajes.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using personajes::Personaje;
using personajes::Sesion;

fs::path datos() { return *nucleo::carpeta_datos(); }

// Replaces a data file behind the store's back, the way another program would, making the folder
// first.
void poner(const char* nombre, std::string_view texto) {
    fs::create_directories(datos());
    apoyo::escribir(datos() / nombre, texto);
}

// The last time seen is fixed at 100, which is why later tests expect that value after a merge or
// a move. The seconds are not checked against the days, so an entry may have time and no days.
Personaje pj(std::string nombre, std::string clase, std::string servidor, std::uint64_t segundos,
             std::uint32_t sesiones = 1, std::map<std::string, std::uint64_t> dias = {}) {
    Personaje p;
    p.nombre = std::move(nombre);
    p.clase = std::move(clase);
    p.servidor = std::move(servidor);
    p.segundos = segundos;
    p.ultima_vez = 100;
    p.sesiones = sesiones;
    p.dias = std::move(dias);
    return p;
}

// Leaves the closed flag, options and proposal at their defaults, so the result is an open
// session; a test that needs a question sets the flag itself.
Sesion sesion(std::uint64_t id, std::string juego, std::vector<Personaje> ps) {
    Sesion s;
    s.id = id;
    s.juego = std::move(juego);
    s.personajes = std::move(ps);
    return s;
}

// The store after a first load from the files as they are now.
void cargar_con(personajes::Almacen& almacen, const personajes::Mapa& m, std::vector<Sesion> s) {
    auto g = almacen.bloquear();
    // Loads first on purpose: the first load fills the state from the files, so if it came later
    // it would replace the values set below.
    personajes::asegurar_cargado(*g);
    g->personajes = m;
    g->sesiones = std::move(s);
    // Despite its name this also writes the characters file, which the tests read back right after
    // calling this helper.
    personajes::guardar_sesiones(*g);
}

// ---- the files -----------------------------------------------------------------------------

TEST(PersonajesArchivos, escritos_en_su_forma_y_leidos_de_vuelta) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    Sesion s = sesion(7, "ankama:dofus", {pj("A", "m", "", 0, 1)});
    cargar_con(almacen, {{"ankama:dofus", {pj("A", "m", "", 0, 1), pj("B", "c", "Tal", 5, 2, {{"2025-06-15", 5}})}}}, {s});

    // Compares the exact text, so key order, indentation and the lack of a final newline are all
    // part of the format. An empty server and an empty day map are left out, as entry A shows.
    EXPECT_EQ(apoyo::leer(datos() / "personajes.json"), R"({
  "ankama:dofus": [
    {
      "nombre": "A",
      "clase": "m",
      "segundos": 0,
      "ultima_vez": 100,
      "sesiones": 1
    },
    {
      "nombre": "B",
      "clase": "c",
      "servidor": "Tal",
      "segundos": 5,
      "ultima_vez": 100,
      "sesiones": 2,
      "dias": {
        "2025-06-15": 5
      }
    }
  ]
})");
    auto leidas = personajes::leer_sesiones(datos() / "personajes_sesiones.json");
    ASSERT_EQ(leidas.size(), 1u);
    EXPECT_EQ(leidas[0], s);
    // Unlike an empty server, a missing proposal is written out as null.
    EXPECT_NE(apoyo::leer(datos() / "personajes_sesiones.json").find(R"("propuesto": null)"), std::string::npos);
}

// Unknown keys are tolerated, while a missing required key, a repeated key, a negative or
// fractional number and a wrong root are not. 4294967296 is 2^32, one more than the 32-bit session
// count can hold.
TEST(PersonajesArchivos, registros_validos_e_invalidos) {
    struct Caso {
        const char* texto;
        bool vale;
    } casos[] = {
        {R"({})", true},
        {R"({"g":[]})", true},
        {R"({"g":[{"nombre":"A","clase":"m","segundos":1,"ultima_vez":2,"sesiones":3,"otra":true}]})", true},
        {R"({"g":[{"nombre":"A","clase":"m","segundos":1,"ultima_vez":2}]})", false},
        {R"({"g":[{"clase":"m","segundos":1,"ultima_vez":2,"sesiones":3}]})", false},
        {R"({"g":[{"nombre":"A","clase":"m","segundos":-1,"ultima_vez":2,"sesiones":3}]})", false},
        {R"({"g":[{"nombre":"A","clase":"m","segundos":1,"ultima_vez":2,"sesiones":4294967296}]})", false},
        {R"({"g":[{"nombre":"A","nombre":"B","clase":"m","segundos":1,"ultima_vez":2,"sesiones":3}]})", false},
        {R"({"g":[{"nombre":"A","clase":"m","segundos":1,"ultima_vez":2,"sesiones":3,"dias":{"d":1.5}}]})", false},
        {R"([])", false},
        {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(personajes::personajes_de_texto(c.texto).ok(), c.vale) << c.texto;

    // Only id, game and characters are given here: the closed flag, options and proposal fall back
    // to open, none and none, whereas a session without its game is refused below.
    auto s = personajes::sesiones_de_texto(R"([{"id":1,"juego":"g","personajes":[]}])");
    ASSERT_TRUE(s.ok());
    EXPECT_FALSE((*s)[0].cerrada);
    EXPECT_TRUE((*s)[0].opciones.empty());
    EXPECT_FALSE((*s)[0].propuesto);
    EXPECT_FALSE(personajes::sesiones_de_texto(R"({})").ok());
    EXPECT_FALSE(personajes::sesiones_de_texto(R"([{"id":1,"personajes":[]}])").ok());
}

TEST(PersonajesArchivos, un_archivo_danado_se_aparta_y_el_almacen_empieza_vacio) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    // Well-formed JSON, but the record lacks its session count. One bad record condemns the whole
    // file; no part of it is kept.
    poner("personajes.json", R"({"g":[{"nombre":"A","clase":"m","segundos":1,"ultima_vez":2}]})");
    poner("personajes_sesiones.json", R"({})");
    {
        auto g = almacen.bloquear();
        personajes::asegurar_cargado(*g);
        EXPECT_TRUE(g->personajes.empty());
        // The sessions must be present and empty, not absent, or this dereference would be
        // invalid.
        EXPECT_TRUE(g->sesiones->empty());
    }
    // Both files are kept under a new name, so the damaged contents can still be looked at and the
    // next save cannot overwrite them.
    auto quedan = apoyo::entradas(datos());
    EXPECT_EQ(std::count_if(quedan.begin(), quedan.end(),
                            [](const std::string& n) { return n.find(".dañado-") != std::string::npos; }),
              2);
    EXPECT_FALSE(fs::exists(datos() / "personajes.json"));
}

TEST(PersonajesArchivos, sin_archivos_nada_se_escribe_al_cargar) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    fs::create_directories(datos());
    auto g = almacen.bloquear();
    personajes::asegurar_cargado(*g);
    EXPECT_TRUE(g->personajes.empty());
    // Loading must not leave empty files behind; the folder stays as bare as it was made.
    EXPECT_TRUE(apoyo::entradas(datos()).empty());
}

TEST(PersonajesAlmacen, recarga_los_personajes_cuando_el_archivo_cambia_fuera) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    cargar_con(almacen, {{"g", {pj("A", "m", "X", 10)}}}, {sesion(1, "g", {pj("A", "m", "", 5)})});
    {
        // Its own write is not a change from outside.
        auto g = almacen.bloquear();
        // The file still says 10. If the store took its own last write for a foreign one, the next
        // call would reload and this 99 would be lost.
        g->personajes["g"][0].segundos = 99;
        personajes::asegurar_cargado(*g);
        EXPECT_EQ(g->personajes["g"][0].segundos, 99u);
    }
    poner("personajes.json", R"({"g":[{"nombre":"A","clase":"m","servidor":"Y","segundos":7,"ultima_vez":2,"sesiones":3}]})");
    // Another program's write lands in a later time tick.
    fs::last_write_time(datos() / "personajes.json", fs::last_write_time(datos() / "personajes.json") + std::chrono::seconds(2));
    {
        auto g = almacen.bloquear();
        personajes::asegurar_cargado(*g);
        EXPECT_EQ(g->personajes["g"][0].servidor, "Y");
        ASSERT_EQ(g->sesiones->size(), 1u);  // the sessions in memory stay
    }
    // Deleting the file also counts as an outside change: the characters in memory are dropped and
    // not kept from the last load.
    fs::remove(datos() / "personajes.json");
    auto g = almacen.bloquear();
    personajes::asegurar_cargado(*g);
    EXPECT_TRUE(g->personajes.empty());
}

// ---- session close --------------------------------------------------------------------------

TEST(PersonajesCierre, casos) {
    // A game's session closes by itself only if all its characters are known and share exactly one
    // server. In the first case A is on X and Y and B on X, so X is certain. Otherwise the session
    // becomes a question.
    struct Caso {
        const char* nombre;
        std::vector<Personaje> lista;
        std::vector<Personaje> sesion;
        bool pregunta;
        // Servers shared by all the known characters come first, then others any of them is on,
        // then the rest; time orders each group and name breaks ties. So Y (900) and X (500) come
        // before Z (2000), which belongs only to an absent character.
        std::vector<std::string> opciones;
        // Set when the known characters share a single server but someone new is present: in the
        // last case A has X and W and B has X, so X is proposed although N still forces the
        // question.
        std::optional<std::string> propuesto;
    } casos[] = {
        {"comparten un solo servidor", {pj("A", "m", "X", 1), pj("A", "m", "Y", 1), pj("B", "c", "X", 1)},
         {pj("A", "m", "", 10), pj("B", "c", "", 10)}, false, {}, {}},
        {"uno nuevo: pregunta con propuesta", {pj("A", "m", "X", 1)}, {pj("A", "m", "", 10), pj("N", "c", "", 10)},
         true, {"X"}, "X"},
        {"ranking Z, Y, X; comunes X, Y", {pj("A", "m", "X", 500), pj("A", "m", "Y", 900), pj("C", "c", "Z", 2000)},
         {pj("A", "m", "", 10)}, true, {"Y", "X", "Z"}, std::nullopt},
        {"empate por nombre", {pj("B", "c", "Q", 50), pj("C", "c", "P", 50)}, {pj("N", "n", "", 10)}, true,
         {"P", "Q"}, std::nullopt},
        {"juego sin personajes", {}, {pj("A", "m", "", 10)}, true, {}, std::nullopt},
        {"comunes, union, resto", {pj("A", "m", "X", 1), pj("A", "m", "W", 5), pj("B", "c", "X", 1), pj("D", "d", "V", 9)},
         {pj("A", "m", "", 10), pj("B", "c", "", 1), pj("N", "n", "", 1)}, true, {"X", "W", "V"}, "X"},
    };
    for (const auto& c : casos) {
        personajes::Estado e;
        if (!c.lista.empty()) e.personajes["g"] = c.lista;
        // The second session belongs to a game passed as still running, so each case also checks
        // that closing one game leaves another's session untouched.
        e.sesiones = std::vector<Sesion>{sesion(1, "g", c.sesion), sesion(2, "otro", {pj("A", "m", "", 10)})};
        auto r = personajes::cerrar_sesiones(e, {"otro"});
        EXPECT_EQ(r.terminadas, 1u) << c.nombre;
        EXPECT_EQ(r.preguntas, c.pregunta ? 1u : 0u) << c.nombre;
        // An assigned session leaves the list, while a question stays in it, marked as closed,
        // until it is answered.
        ASSERT_EQ(e.sesiones->size(), c.pregunta ? 2u : 1u) << c.nombre;
        EXPECT_TRUE(e.personajes.count("g")) << c.nombre;  // an empty list stays for the game
        if (!c.pregunta) continue;
        const Sesion& s = (*e.sesiones)[0];
        EXPECT_TRUE(s.cerrada) << c.nombre;
        EXPECT_EQ(s.opciones, c.opciones) << c.nombre;
        EXPECT_EQ(s.propuesto, c.propuesto) << c.nombre;
        EXPECT_FALSE((*e.sesiones)[1].cerrada) << c.nombre;  // a running game's session stays open
    }
}

// Three sessions end but only one has time. Nothing is running, so all leave the list, and the two
// without time must neither add a sitting nor create a game entry.
TEST(PersonajesCierre, asignacion_automatica_y_sesiones_sin_tiempo) {
    personajes::Estado e;
    e.personajes["g"] = {pj("A", "m", "X", 100, 2, {{"2025-01-01", 100}})};
    e.sesiones = std::vector<Sesion>{sesion(1, "g", {pj("A", "m", "", 0)}), sesion(2, "g", {pj("A", "m", "", 30, 1, {{"2025-01-01", 30}})}),
                                     sesion(3, "h", {pj("A", "m", "", 0)})};
    (*e.sesiones)[1].personajes[0].ultima_vez = 500;
    auto r = personajes::cerrar_sesiones(e, {});
    EXPECT_EQ(r.terminadas, 3u);
    EXPECT_EQ(r.preguntas, 0u);
    EXPECT_TRUE(e.sesiones->empty());
    const Personaje& a = e.personajes["g"][0];
    EXPECT_EQ(a.segundos, 130u);
    // Two sittings before plus the one with 30 s. A fourth would mean that the session without
    // time had been counted too.
    EXPECT_EQ(a.sesiones, 3u);
    // The later of the two moments wins: 500 from the session over the stored 100.
    EXPECT_EQ(a.ultima_vez, 500u);
    EXPECT_EQ(a.dias.at("2025-01-01"), 130u);
    EXPECT_FALSE(e.personajes.count("h"));  // a session without time raises nothing
}

TEST(PersonajesCierre, sumar_a_lista) {
    std::vector<Personaje> sin_servidor{pj("A", "m", "", 5)};
    // A's only entry has no server, so it takes X and the time is added to it: 5 + 10 = 15. No
    // second entry appears.
    personajes::sumar_a_lista(sin_servidor, pj("A", "m", "", 10), "X");
    ASSERT_EQ(sin_servidor.size(), 1u);
    EXPECT_EQ(sin_servidor[0].servidor, "X");
    EXPECT_EQ(sin_servidor[0].segundos, 15u);

    std::vector<Personaje> ambos{pj("A", "m", "", 5), pj("A", "m", "Y", 5)};
    // Here A also has an entry on Y, so the one without a server is left as it is and X gets an
    // entry of its own at the end, holding just the new 10 s.
    personajes::sumar_a_lista(ambos, pj("A", "m", "", 10), "X");
    ASSERT_EQ(ambos.size(), 3u);
    EXPECT_EQ(ambos[0].servidor, "");
    EXPECT_EQ(ambos[2].servidor, "X");
    EXPECT_EQ(ambos[2].segundos, 10u);
}

// ---- commands --------------------------------------------------------------------------------

TEST(PersonajesComandos, validar_servidor) {
    // Forty characters is the longest name accepted; one more letter is refused.
    const std::string cuarenta(40, 'a');
    struct Caso {
        std::string entrada;
        std::optional<std::string> esperado;
    } casos[] = {
        {"Tal Kasha", "Tal Kasha"},
        {"  Tal Kasha \u3000", "Tal Kasha"},
        {cuarenta, cuarenta},
        {cuarenta + "a", std::nullopt},
        {std::string(40, ' ') + "ñ" + std::string(39, 'n'), "ñ" + std::string(39, 'n')},  // characters, not bytes
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"Tal\tKasha", std::nullopt},
        {"Tal\u0085Kasha", std::nullopt},
        {"Tal\x7fKasha", std::nullopt},
    };
    // The limit applies after trimming and counts characters: the padded case ends up with 40
    // characters in 41 bytes and passes. The ideographic space U+3000 is trimmed as well, while
    // control characters inside the name, such as a tab, U+0085 or DEL, refuse it.
    for (const auto& c : casos) {
        auto r = personajes::validar_servidor(c.entrada);
        if (c.esperado) {
            ASSERT_TRUE(r.ok()) << c.entrada;
            EXPECT_EQ(*r, *c.esperado);
        } else {
            ASSERT_FALSE(r.ok()) << c.entrada;
            EXPECT_EQ(r.mensaje(), "Ese nombre de servidor no vale");
        }
    }
}

TEST(PersonajesComandos, juegos_y_preguntas) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    fs::create_directories(datos());
    // Asked of a store that nobody has loaded yet, and answered with an empty object, not null.
    EXPECT_EQ(personajes::juegos(almacen), Json::object());
    Sesion abierta = sesion(1, "g", {pj("A", "m", "", 10)});
    Sesion cerrada = sesion(2, "g", {pj("A", "m", "", 10)});
    cerrada.cerrada = true;
    cargar_con(almacen, {{"g", {pj("A", "m", "", 0, 1)}}}, {abierta, cerrada});
    EXPECT_EQ(nucleo::json::escribir(personajes::juegos(almacen)),
              R"({"g":[{"nombre":"A","clase":"m","segundos":0,"ultima_vez":100,"sesiones":1}]})");
    // Only the closed session is a question; the open one with id 1 must not be offered while its
    // game may still be running.
    auto p = personajes::preguntas(almacen);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0]["id"], 2);
}

TEST(PersonajesComandos, asignar) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    fs::create_directories(datos());
    Sesion q = sesion(5, "g", {pj("A", "m", "", 10), pj("B", "c", "", 20)});
    q.cerrada = true;
    cargar_con(almacen, {}, {q});

    // A character left out, then a bad name: the question stays.
    for (const char* servidores : {R"({"A#m":"X"})", R"({"A#m":"X","B#c":"a\tb"})", R"({"A#m":"X","B#c":5})"}) {
        // The answers are keyed as name#class and every character of the session needs a valid
        // one. All are checked before any is applied, so the good answer for A must not be stored
        // when the one for B is missing, has a tab or is a number.
        auto r = personajes::asignar(almacen, 5, "g", *nucleo::json::analizar(servidores));
        ASSERT_FALSE(r.ok()) << servidores;
        EXPECT_EQ(r.mensaje(), "Ese nombre de servidor no vale");
        EXPECT_EQ(personajes::preguntas(almacen).size(), 1u);
    }
    // The id exists but under another game, so it counts as not found. That check comes before the
    // names: the empty object would otherwise give the other message.
    EXPECT_EQ(personajes::asignar(almacen, 5, "otro", Json::object()).mensaje(), "Esa sesión ya está asignada");

    ASSERT_TRUE(personajes::asignar(almacen, 5, "g", *nucleo::json::analizar(R"({"A#m":" X ","B#c":"Y"})")).ok());
    // The first answer removed the question, so repeating it fails and the hours cannot be added
    // twice.
    auto r = personajes::asignar(almacen, 5, "g", *nucleo::json::analizar(R"({"A#m":"X","B#c":"Y"})"));
    EXPECT_EQ(r.mensaje(), "Esa sesión ya está asignada");
    auto leidos = personajes::leer_personajes(datos() / "personajes.json");
    ASSERT_EQ(leidos["g"].size(), 2u);
    EXPECT_EQ(leidos["g"][0].servidor, "X");
    EXPECT_EQ(leidos["g"][1].servidor, "Y");
    EXPECT_EQ(leidos["g"][1].segundos, 20u);
    EXPECT_TRUE(personajes::leer_sesiones(datos() / "personajes_sesiones.json").empty());
}

// Moves hours of one fixed character, A of class m in game g. Leaving the days out means all the
// hours, which is not the same as passing an empty list of days: that one is refused.
nucleo::Resultado<Json> mover(personajes::Almacen& almacen, std::string desde, std::string hacia,
                              std::optional<std::vector<std::string>> dias = {}) {
    personajes::Movimiento mv;
    mv.juego = "g";
    mv.nombre = "A";
    mv.clase = "m";
    mv.desde = std::move(desde);
    mv.hacia = std::move(hacia);
    mv.dias = std::move(dias);
    return personajes::mover(almacen, mv);
}

// Reads the file and not the store, so the tests that use it also prove that the move was saved. A
// game that is not in the file gives an empty list.
std::vector<Personaje> lista_g() { return personajes::leer_personajes(datos() / "personajes.json")["g"]; }

TEST(PersonajesMover, todas_las_horas) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    fs::create_directories(datos());
    cargar_con(almacen, {{"g", {pj("A", "m", "X", 100, 2), pj("B", "c", "", 1), pj("A", "m", "Y", 50, 1)}}}, {});
    // The destination exists, so the source is folded into it and removed: 100 + 50 = 150 s and 2
    // + 1 = 3 sittings. The destination keeps its place after B, at index 1.
    auto r = mover(almacen, "X", "Y");
    ASSERT_TRUE(r.ok()) << r.mensaje();
    auto l = lista_g();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].servidor, "Y");
    EXPECT_EQ(l[1].segundos, 150u);
    EXPECT_EQ(l[1].sesiones, 3u);
    // The answer carries the whole list after the move, B included, and not just the entry that
    // changed.
    EXPECT_EQ((*r)["g"].size(), 2u);

    ASSERT_TRUE(mover(almacen, "Y", "Z").ok());
    EXPECT_EQ(lista_g().back().servidor, "Z");  // a new server: the entry moves to the end
}

TEST(PersonajesMover, sin_servidor_recibe_uno) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    fs::create_directories(datos());
    cargar_con(almacen, {{"g", {pj("A", "m", "", 100)}}}, {});
    // An empty source name selects the entry that has no server yet; it is not read as a missing
    // argument.
    ASSERT_TRUE(mover(almacen, "", "X").ok());
    EXPECT_EQ(lista_g()[0].servidor, "X");
}

TEST(PersonajesMover, algunos_dias) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    fs::create_directories(datos());
    cargar_con(almacen, {{"g", {pj("A", "m", "X", 3600, 10, {{"2025-01-01", 600}, {"2025-01-02", 300}, {"2025-01-03", 2700}})}}}, {});
    // The repeated day counts once and the unknown one is ignored, so 600 + 300 = 900 of the 3600
    // s move. A quarter of the 10 sittings is 2.5, which becomes 3 and leaves 7 at the source.
    ASSERT_TRUE(mover(almacen, "X", "Y", std::vector<std::string>{"2025-01-01", "2025-01-02", "2025-01-01", "2030-01-01"}).ok());
    auto l = lista_g();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].segundos, 2700u);
    EXPECT_EQ(l[0].sesiones, 7u);
    EXPECT_EQ(l[0].dias.size(), 1u);
    EXPECT_EQ(l[1].servidor, "Y");
    EXPECT_EQ(l[1].segundos, 900u);
    EXPECT_EQ(l[1].sesiones, 3u);
    EXPECT_EQ(l[1].ultima_vez, 100u);
    EXPECT_EQ(l[1].dias.size(), 2u);

    // The last day left: the source goes.
    ASSERT_TRUE(mover(almacen, "X", "Y", std::vector<std::string>{"2025-01-03"}).ok());
    l = lista_g();
    ASSERT_EQ(l.size(), 1u);
    // The second move brings the remaining 2700 s and 7 sittings, so the totals are again those of
    // the start: splitting an entry must not lose or invent any.
    EXPECT_EQ(l[0].segundos, 3600u);
    EXPECT_EQ(l[0].sesiones, 10u);
}

TEST(PersonajesMover, una_sesion_va_con_la_pieza) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    fs::create_directories(datos());
    cargar_con(almacen, {{"g", {pj("A", "m", "X", 100, 1, {{"d1", 10}, {"d2", 90}})}}}, {});
    // A tenth of the time would be 0.1 of a sitting, yet the moved piece gets the whole one. The
    // source is left with 0 but stays, since it still has the 90 s of d2.
    ASSERT_TRUE(mover(almacen, "X", "Y", std::vector<std::string>{"d1"}).ok());
    auto l = lista_g();
    EXPECT_EQ(l[0].sesiones, 0u);
    EXPECT_EQ(l[1].sesiones, 1u);
}

TEST(PersonajesMover, rechazos_no_tocan_nada) {
    personajes::Almacen almacen;
    plataforma::prueba::Maquina m;
    fs::create_directories(datos());
    cargar_con(almacen, {{"g", {pj("A", "m", "X", 100, 1, {{"d1", 100}})}}}, {});
    // Kept as raw text so that the end of the test can show that no refusal changed a byte of the
    // file.
    const std::string antes = apoyo::leer(datos() / "personajes.json");
    struct Caso {
        std::string juego, desde, hacia;
        std::optional<std::vector<std::string>> dias;
        const char* error;
    } casos[] = {
        {"otro", "X", "\t", {}, "Ese nombre de servidor no vale"},
        {"otro", "X", "X", {}, "Ese personaje ya no está"},
        {"g", "X", "  X ", {}, "Elige otro servidor"},
        {"g", "W", "Y", {}, "Ese personaje ya no está"},
        {"g", "X", "Y", std::vector<std::string>{}, "Esos días no tienen horas"},
        {"g", "X", "Y", std::vector<std::string>{"d9"}, "Esos días no tienen horas"},
    };
    // The cases also fix the order of the checks. A bad server name is reported even though the
    // game is unknown, and an unknown character even though both servers are equal. The name is
    // trimmed before it is compared, so "  X " is the same server as X.
    for (const auto& c : casos) {
        // Filled by position, so changing the order of the fields in Movimiento could swap names
        // here without a compile error.
        personajes::Movimiento mv{c.juego, "A", "m", c.desde, c.hacia, c.dias};
        auto r = personajes::mover(almacen, mv);
        ASSERT_FALSE(r.ok()) << c.error;
        EXPECT_EQ(r.mensaje(), c.error);
        // Looks at the store in memory, which could have changed even with the file left alone.
        EXPECT_EQ(personajes::juegos(almacen)["g"][0]["segundos"], 100) << c.error;
    }
    EXPECT_EQ(apoyo::leer(datos() / "personajes.json"), antes);
}

// ---- public servers and proposals --------------------------------------------------------------

TEST(PersonajesServidores, familia) {
    // "retro" is looked for anywhere in the id and in any case. Every other id here falls to
    // dofus, including that of a different game and "ret ro", whose space breaks the word.
    for (const char* j : {"ankama:retro", "ankama:Retro", "ankama:DOFUS-RETRO", "RETRO"})
        EXPECT_EQ(personajes::juego_de_servidores(j), "retro") << j;
    for (const char* j : {"ankama:dofus", "ankama:wakfu", "ret ro"}) EXPECT_EQ(personajes::juego_de_servidores(j), "dofus") << j;
}

// Opening creates the database if it is not there, so a second call on the same folder adds to the
// first one's tables. A failed ASSERT leaves only this helper, and the calling test goes on.
void bd(const fs::path& carpeta, const char* sql) {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open((carpeta / "VornelleKestrun.db").c_str(), &c), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(c);
}

TEST(PersonajesServidores, lista_publica_de_la_base) {
    apoyo::CarpetaTemporal t;
    const Json vacio = *nucleo::json::analizar(R"({"multi":[],"mono":[],"otros":[]})");
    // A folder without the database, no folder at all and, below, a database without the table all
    // give the same three empty lists, so a caller never has to tell them apart.
    EXPECT_EQ(personajes::servidores_publicos(t.ruta(), "ankama:dofus"), vacio);
    EXPECT_EQ(personajes::servidores_publicos(std::nullopt, "ankama:dofus"), vacio);
    bd(t.ruta(), "CREATE TABLE otra(x)");
    EXPECT_EQ(personajes::servidores_publicos(t.ruta(), "ankama:dofus"), vacio);
    // The last row has quotes and SQL inside its name and game. Its game equals neither family
    // when compared as plain text, so it must show up in no list.
    bd(t.ruta(),
       "CREATE TABLE game_servers(name, kind, game);"
       "INSERT INTO game_servers VALUES ('Tylezia','multi','dofus'),('Draconiros','mono','dofus'),"
       "('Imagiro','Mono','dofus'),('Boune','multi','retro'),('Allisteria','event','dofus'),"
       "('x'' OR 1=1 --','multi','dofus'' OR 1=1 --')");
    // The kind has to match exactly: "Mono" with a capital goes to the others, along with "event".
    // That list comes out sorted by name although Imagiro was inserted first.
    EXPECT_EQ(nucleo::json::escribir(personajes::servidores_publicos(t.ruta(), "ankama:dofus")),
              R"({"multi":["Tylezia"],"mono":["Draconiros"],"otros":["Allisteria","Imagiro"]})");
    EXPECT_EQ(nucleo::json::escribir(personajes::servidores_publicos(t.ruta(), "ankama:RETRO")),
              R"({"multi":["Boune"],"mono":[],"otros":[]})");
}

TEST(PersonajesServidores, clave_y_sobre_de_una_propuesta) {
    // Case and repeated blanks do not count in the key, so different spellings of one server meet
    // in a single entry. Accented capitals are lowered too, and tabs become a single space.
    EXPECT_EQ(personajes::clave_propuesta("dofus", "Tal  Kasha"), "dofus#tal kasha");
    EXPECT_EQ(personajes::clave_propuesta("dofus", "tal kasha"), "dofus#tal kasha");
    EXPECT_EQ(personajes::clave_propuesta("retro", "ÉTÉ\t\tX"), "retro#été x");

    Json s = personajes::sobre_propuesta("dofus", "Tal  Kasha", "2.3.0-beta.1", "0123456789abcdef0123456789abcdef",
                                         1750000000);
    std::vector<std::string> claves;
    for (auto it = s.begin(); it != s.end(); ++it) claves.push_back(it.key());
    // Compared as a sequence, so the order of the keys is fixed along with their names.
    EXPECT_EQ(claves, (std::vector<std::string>{"format", "v", "id", "created_at", "installation", "app", "game_server"}));
    EXPECT_EQ(s["format"], "vornelle.contribution");
    EXPECT_EQ(s["v"], 2);
    EXPECT_EQ(s["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(s["created_at"], "2025-06-15T15:06:40Z");
    // The channel is worked out from the version: the "-beta.1" suffix gives beta, and the plain
    // 2.3.0 below gives stable.
    EXPECT_EQ(nucleo::json::escribir(s["app"]), R"({"version":"2.3.0-beta.1","channel":"beta","os":"linux"})");
    // The envelope carries the name as it was typed, double space included; only the key is
    // normalised.
    EXPECT_EQ(nucleo::json::escribir(s["game_server"]), R"({"game":"dofus","name":"Tal  Kasha"})");
    EXPECT_EQ(personajes::sobre_propuesta("dofus", "x", "2.3.0", "i", 0)["app"]["channel"], "stable");
}

TEST(PersonajesServidores, enviados) {
    apoyo::CarpetaTemporal t;
    EXPECT_TRUE(personajes::leer_enviados(t / "servidores_enviados.json").empty());
    // Written in sorted order whatever the order given, so the same set always yields the same
    // text.
    EXPECT_EQ(personajes::escribir_enviados({"retro#b", "dofus#a"}), R"(["dofus#a","retro#b"])");
    apoyo::escribir(t / "servidores_enviados.json", R"(["dofus#a","dofus#a"])");
    EXPECT_EQ(personajes::leer_enviados(t / "servidores_enviados.json"), (std::set<std::string>{"dofus#a"}));
    // One entry that is not a string voids the whole list, the valid one included, whereas the
    // repeated entry above is simply merged.
    apoyo::escribir(t / "servidores_enviados.json", R"(["dofus#a",5])");
    EXPECT_TRUE(personajes::leer_enviados(t / "servidores_enviados.json").empty());
    EXPECT_FALSE(fs::exists(t / "servidores_enviados.json"));  // set aside as damaged
}

}  // namespace
