/*
 * Feeds small declaration texts for commands, events and named types to leer, then holds JSON
 * values against the shapes that come out. Two kinds of check are covered: comprobar returns a
 * list of failures, each starting with the path of the bad value, while rechazo_argumentos returns
 * one optional message for a whole call. Cases sit mostly in tables run by a loop, with the row's
 * text streamed into the assertions so that a failure names its row. The last two tests use the
 * program's own declarations instead of inline ones, comparing them with the command table, the
 * generated TypeScript and sample event payloads.
 */
#include "puente/formas.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "puente/formas_comprobar.hpp"
#include "apoyo/rutas.hpp"

namespace {

using puente::formas::comprobar;
using puente::formas::Declaraciones;
using puente::formas::leer;

// Binary mode keeps line endings as they are, so two files can be compared byte for byte. A file
// that cannot be opened yields an empty string rather than an error, so callers have to check for
// that themselves.
std::string leer_archivo(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// ---- the declaration language ----------------------------------------------------------------

TEST(Formas, rechaza_cada_declaracion_mal_escrita_con_su_linea) {
    struct Caso {
        const char* texto;
        const char* mensaje;  // part of the error
    };
    const Caso casos[] = {
        {"a() -> Nadie", "unknown type «Nadie»"},
        {"a() -> texto\na() -> nulo", "line 2: command «a» twice"},
        {"tipo X = texto\ntipo X = nulo", "line 2: type «X» twice"},
        {"tipo x = texto", "upper case"},
        {"a(b: texto, b: logico) -> nulo", "key «b» twice"},
        {"a(b texto) -> nulo", "expected «:»"},
        {"a() -> [texto", "expected «]»"},
        {"a() -> [texto, ]", "expected a name"},
        {"a() -> cosa", "unknown shape «cosa»"},
        {"a() -> \"abierto", "unterminated literal"},
        {"a() -> texto extra", "unexpected text"},
        {"  a() -> texto", "continuation of nothing"},
        {"tipo A = B\ntipo B = A", "names itself"},
        {"evento e", "expected «->»"},
    };
    for (const auto& c : casos) {
        try {
            leer(c.texto);
            // Reached only when leer did not throw. The failure is non-fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "accepted: " << c.texto;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos) << c.texto << " → " << e.what();
        }
    }
}

TEST(Formas, lee_lineas_continuadas_tipos_usados_antes_de_declararse_y_eventos_con_dos_puntos) {
    // The literals join into one text. Juego is used a line before its declaration, and the
    // indented line continues the type above it.
    Declaraciones d = leer(
        "# comment\n"
        "listar() -> [Juego]\n"
        "tipo Juego = {id: texto,\n"
        "  ultima?: entero?}\n"
        "abrir(servicio?: texto, conectar: logico) -> nulo\n"
        "evento ventana:tamano -> {maximizada: logico}\n");
    ASSERT_EQ(d.comandos.size(), 2u);
    // Fatal, because the next lines dereference the pointer.
    ASSERT_NE(d.comando("abrir"), nullptr);
    // A question mark after the key makes the argument optional; conectar has none.
    EXPECT_TRUE(d.comando("abrir")->argumentos[0].opcional);
    EXPECT_FALSE(d.comando("abrir")->argumentos[1].opcional);
    EXPECT_EQ(d.comando("nada"), nullptr);
    // The colon is part of the event's name.
    ASSERT_NE(d.evento("ventana:tamano"), nullptr);
    EXPECT_EQ(d.tipos.at("Juego").campos.size(), 2u);
}

TEST(Formas, comprueba_cada_clase_y_dice_donde_falla) {
    Declaraciones d = leer(
        "tipo J = {id: texto, n: entero, r: real, l: logico, u: entero?, o?: texto, m: mapa<entero>,"
        " t: \"a\" | \"b\", x: json}\n"
        "c() -> [J]\n");
    // Refers into d, which must outlive it.
    const auto& forma = d.comando("c")->respuesta;
    // Fits despite three oddities: u is null, which its question mark after the type allows; o is
    // absent, which the one after its key allows; and mas is not declared at all, which is
    // tolerated.
    Json bueno = Json::parse(R"([{"id":"a","n":1,"r":1.5,"l":true,"u":null,"m":{"k":2},"t":"b","x":[1],"mas":0}])");
    EXPECT_TRUE(comprobar(d, forma, bueno).empty());
    struct Caso {
        const char* cambio;  // JSON merged into the element
        const char* fallo;
    };
    const Caso casos[] = {
        {R"({"id":3})", "[0].id: expected texto, got 3"},
        {R"({"n":1.0})", "[0].n: expected entero"},
        {R"({"r":"1"})", "[0].r: expected real"},
        {R"({"l":0})", "[0].l: expected logico"},
        {R"({"u":"x"})", "[0].u: expected entero | nulo"},
        {R"({"o":3})", "[0].o: expected texto"},
        {R"({"m":{"k":"2"}})", "[0].m.k: expected entero"},
        {R"({"t":"c"})", "[0].t: expected \"a\" | \"b\""},
    };
    for (const auto& c : casos) {
        // A fresh copy per row keeps one row's damage out of the next.
        Json v = bueno;
        // Replaces just the keys named in the patch. A null in a merge patch deletes the key
        // instead of storing null, so a row cannot use it to test a null value.
        v[0].merge_patch(Json::parse(c.cambio));
        auto fallos = comprobar(d, forma, v);
        // Exactly one failure shows that the untouched keys still pass, and makes reading element
        // 0 safe.
        ASSERT_EQ(fallos.size(), 1u) << c.cambio;
        // rfind from position 0 tests for a prefix, so rows may leave off the end of the message.
        EXPECT_EQ(fallos[0].rfind(c.fallo, 0), 0u) << c.cambio << " → " << fallos[0];
    }
    Json sin_id = bueno;
    sin_id[0].erase("id");
    EXPECT_EQ(comprobar(d, forma, sin_id), std::vector<std::string>{"[0].id: missing"});
    EXPECT_FALSE(comprobar(d, forma, Json::object()).empty());
}

TEST(Formas, una_tupla_pide_cada_posicion_de_su_clase_y_ni_una_mas) {
    Declaraciones d = leer("c() -> mapa<[texto, real?, entero?]>\n");
    const auto& forma = d.comando("c")->respuesta;
    EXPECT_TRUE(comprobar(d, forma, Json::parse(R"({"a":["pausa",33.5,null],"b":["x",null,7]})")).empty());
    struct Caso {
        const char* valor;
        const char* fallo;
    };
    // A wrong length or a non-array is reported at the tuple itself, as in "a"; a wrong element is
    // reported at its index, as in "a[2]" for 1.5 where an integer or null belongs.
    const Caso casos[] = {
        {R"({"a":["pausa",33.5]})", "a: expected [texto, real | nulo, entero | nulo]"},
        {R"({"a":["pausa",33.5,1,2]})", "a: expected [texto"},
        {R"({"a":{"0":"pausa"}})", "a: expected [texto"},
        {R"({"a":[1,null,null]})", "a[0]: expected texto"},
        {R"({"a":["x",null,1.5]})", "a[2]: expected entero | nulo"},
    };
    for (const auto& c : casos) {
        auto fallos = comprobar(d, forma, Json::parse(c.valor));
        ASSERT_EQ(fallos.size(), 1u) << c.valor;
        EXPECT_EQ(fallos[0].rfind(c.fallo, 0), 0u) << c.valor << " → " << fallos[0];
    }
    // As an argument only its outer kind is the dispatcher's to check.
    Declaraciones a = leer("f(par: [entero, entero]) -> nulo\n");
    EXPECT_FALSE(puente::formas::rechazo_argumentos(a, *a.comando("f"), Json::parse(R"({"par":[1,2]})")));
    EXPECT_EQ(puente::formas::rechazo_argumentos(a, *a.comando("f"), Json::parse(R"({"par":{}})")).value_or(""),
              "invalid args `par` for command `f`: invalid type: map, expected a sequence");
}

// ---- the dispatcher's argument check -----------------------------------------------------------

TEST(Formas, el_rechazo_de_argumentos_usa_los_textos_del_puente) {
    Declaraciones d = leer("abrir_chats(servicio?: texto, conectar?: logico) -> nulo\n"
                           "abrir_web(url: texto) -> nulo\n"
                           "chat_zona(x: real, lista: [texto], cambio: {id: texto}) -> nulo\n");
    struct Caso {
        const char* comando;
        const char* args;
        const char* rechazo;  // empty: accepted
    };
    // Messages are compared whole. Absent and null are both accepted for an optional argument but
    // give different errors for the required url. The integer 1 passes as real, and cambio passes
    // as {} although its id is missing, since the inside of an argument is not examined.
    const Caso casos[] = {
        {"abrir_chats", R"({"servicio":null})", ""},
        {"abrir_chats", R"({})", ""},
        {"abrir_chats", R"({"servicio":"discord","conectar":null})", ""},
        {"abrir_chats", R"({"servicio":7})",
         "invalid args `servicio` for command `abrir_chats`: invalid type: integer `7`, expected a string"},
        {"abrir_web", R"({})", "invalid args `url` for command `abrir_web`: command abrir_web missing required key url"},
        {"abrir_web", R"({"url":null})", "invalid args `url` for command `abrir_web`: invalid type: null, expected a string"},
        {"chat_zona", R"({"x":1,"lista":[],"cambio":{}})", ""},
        {"chat_zona", R"({"x":true,"lista":[],"cambio":{}})",
         "invalid args `x` for command `chat_zona`: invalid type: boolean `true`, expected a number"},
        {"chat_zona", R"({"x":1,"lista":"a","cambio":{}})",
         "invalid args `lista` for command `chat_zona`: invalid type: string \"a\", expected a sequence"},
        {"chat_zona", R"({"x":1,"lista":[],"cambio":[]})",
         "invalid args `cambio` for command `chat_zona`: invalid type: sequence, expected a map"},
    };
    for (const auto& c : casos) {
        // The lookup is dereferenced unchecked, so each row must name a command declared above.
        auto r = puente::formas::rechazo_argumentos(d, *d.comando(c.comando), Json::parse(c.args));
        EXPECT_EQ(r.value_or(""), c.rechazo) << c.comando << " " << c.args;
    }
}

TEST(Formas, las_declaraciones_del_programa_nombran_comandos_de_la_tabla_y_el_front_end_tiene_su_copia) {
    const auto& d = puente::formas::declaradas();
    // Together with the loop below, this requires the two sets of names to match in both
    // directions.
    for (const auto& c : d.comandos) EXPECT_NE(puente::buscar_comando(c.nombre), nullptr) << c.nombre;
    // A new command comes with its declaration.
    for (const auto& e : puente::tabla_comandos()) EXPECT_NE(d.comando(e.nombre), nullptr) << e.nombre;
    std::string generado = leer_archivo(std::string(apoyo::carpeta_binarios()) + "/generado/formas.gen.ts");
    // Without this, two unreadable files would both read as empty and compare equal.
    ASSERT_FALSE(generado.empty());
    EXPECT_EQ(leer_archivo(std::string(apoyo::carpeta_raiz()) + "/web/src/formas.gen.ts"), generado)
        << "web/src/formas.gen.ts is stale: cmake --build <build> --target comandos_web";
}

// What the session report sends the page: a capture's start and end, the save of its sessions and
// the announcement of each one.
TEST(Formas, los_eventos_de_la_medida_declaran_lo_que_envia_el_programa) {
    struct Caso {
        const char* evento;
        const char* carga;
        const char* fallo;  // empty: it fits
    };
    // In fps, guardado may be absent but midiendo may not. The value 130.0 is refused for segundos
    // because it parses as a floating-point number, even though it is whole.
    const Caso casos[] = {
        {"fps", R"({"midiendo":true})", ""},
        {"fps", R"({"midiendo":false,"guardado":true})", ""},
        {"fps", R"({"guardado":true})", "midiendo: missing"},
        {"fps", R"({"midiendo":false,"guardado":"si"})", "guardado: expected logico"},
        {"informe_partida", R"({"id":"steam:1","nombre":"Uno","segundos":130,"texto":"2 min · 10 FPS medios"})", ""},
        {"informe_partida", R"({"id":"steam:1","nombre":"Uno","segundos":130.0,"texto":"t"})", "segundos: expected entero"},
        {"informe_partida", R"({"id":"steam:1","nombre":"Uno","segundos":130})", "texto: missing"},
        {"informe_partida", R"({"id":null,"nombre":"Uno","segundos":130,"texto":"t"})", "id: expected texto"},
    };
    for (const auto& c : casos) {
        auto fallos = puente::formas::comprobar_evento(c.evento, Json::parse(c.carga));
        if (std::string(c.fallo).empty()) {
            EXPECT_TRUE(fallos.empty()) << c.evento << " " << c.carga << " → " << ::testing::PrintToString(fallos);
            // Skips the checks below, which need a failure to look at.
            continue;
        }
        ASSERT_EQ(fallos.size(), 1u) << c.evento << " " << c.carga;
        EXPECT_EQ(fallos[0].rfind(c.fallo, 0), 0u) << c.carga << " → " << fallos[0];
    }
}

}  // namespace
