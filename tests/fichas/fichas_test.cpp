// The game-card store: the texts it reads (the store's answer, the card file, the description),
// and the fetch against a fake store on loopback: keys per language, the 120-day age, the games
// the store has no data for, the offline mode, and a damaged card file set aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "fichas/estado.hpp"
#include "fichas/fichas.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using fichas::DatosTienda;

// ---- the texts ----------------------------------------------------------------------------

TEST(FichasTexto, limpiar_descripcion_quita_marcas_antes_de_decodificar) {
    // Marks are removed before entities are decoded, so "&lt;b&gt;" comes out as the visible text
    // "<b>"; decoding first would turn it into a mark and lose it. A lone ">" is dropped, and an
    // unclosed "<" takes the rest of the text with it. An entity that cannot be decoded stays as
    // written: no semicolon, an unknown name, the wrong case, the surrogate 55296 (0xD800), or
    // 0x110000, one past the last code point. "&nbsp;Hola&nbsp;" gives "Hola" because trimming
    // comes after decoding.
    struct Caso {
        std::string entrada;
        std::string esperado;
    } casos[] = {
        {"&lt;b&gt;Bold", "<b>Bold"},
        {"<b>Negrita</b> y <i>más</i>", "Negrita y más"},
        {"a<br/>b", "ab"},
        {"fin > suelto", "fin  suelto"},
        {"corta <sin cerrar y resto", "corta"},
        {"Tom &amp Jerry", "Tom &amp Jerry"},
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&unknown; queda", "&unknown; queda"},
        {"&#x1F600;", "\U0001F600"},
        {"&#X+41;&#+66;&#67;", "ABC"},
        {"&#55296;", "&#55296;"},
        {"&#x110000;", "&#x110000;"},
        {"&#xFFFFFFFFF;", "&#xFFFFFFFFF;"},
        {"&nbsp;Hola&nbsp;", "Hola"},
        {"&&amp;", "&&"},
        {"&;", "&;"},
        {"&AMP;", "&AMP;"},
        {"&hellip;&trade;&rsquo;&laquo;&raquo;", "\u2026\u2122\u2019\u00AB\u00BB"},
        {"&abcdefghi;", "&abcdefghi;"},
        {"&ntildeabcdefg;x", "&ntildeabcdefg;x"},
        {"  \u3000 con espacios \n ", "con espacios"},
    };
    // The input is printed with a failure, since the rows share this one line.
    for (const auto& c : casos) EXPECT_EQ(fichas::limpiar_descripcion(c.entrada), c.esperado) << c.entrada;
}

TEST(FichasTexto, respuesta_de_la_tienda) {
    // Valid values are mixed with values of the wrong type, which are skipped without rejecting
    // the card. The number 3 drops out of the developers, a text in place of the publishers list
    // gives an empty list, and two of the five genres survive: those that are objects with a text
    // "description".
    const Json datos = {
        {"short_description", "<p>Hola &amp; adiós</p>"},
        {"developers", {"A", 3, "B"}},
        {"publishers", "no es lista"},
        {"genres", {{{"description", "Acción"}}, "suelto", {{"id", "2"}}, {{"description", 7}}, {{"description", "Rol"}}}},
        {"release_date", {{"date", "3 mar. 2021"}}},
        {"metacritic", {{"score", 85}}},
    };
    // The appid 570 picks the outer key of the answer; 99 is the time to stamp on the card, which
    // comes back in guardado.
    auto r = fichas::leer_respuesta(Json{{"570", {{"success", true}, {"data", datos}}}}.dump(), 570, 99);
    ASSERT_EQ(r.tipo, fichas::Respuesta::ficha);
    EXPECT_EQ(r.ficha.descripcion, "Hola & adiós");
    EXPECT_EQ(r.ficha.desarrolladores, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(r.ficha.editores.empty());
    EXPECT_EQ(r.ficha.generos, (std::vector<std::string>{"Acción", "Rol"}));
    // The date is kept as the store's own text, not parsed.
    EXPECT_EQ(r.ficha.fecha, "3 mar. 2021");
    EXPECT_EQ(r.ficha.metacritic, 85u);
    EXPECT_EQ(r.ficha.guardado, 99u);
}

// Any whole number from zero up is taken, cut to its low 32 bits: 4294967297 is 2^32 + 1 and reads
// as 1. Fractions, negatives, quoted numbers and a score outside its object leave the field empty,
// and the rest of the card stands.
TEST(FichasTexto, metacritic_solo_entero_no_negativo) {
    struct Caso {
        std::string metacritic;
        std::optional<std::uint32_t> esperado;
    } casos[] = {
        {R"({"score":85})", 85u},
        {R"({"score":0})", 0u},
        {R"({"score":4294967297})", 1u},
        {R"({"score":85.5})", std::nullopt},
        {R"({"score":-1})", std::nullopt},
        {R"({"score":"85"})", std::nullopt},
        {R"({"url":"x"})", std::nullopt},
        {R"(85)", std::nullopt},
    };
    for (const auto& c : casos) {
        // The body is joined as raw text so that each number reaches the parser exactly as spelled
        // in the row. It has no "success" key, and that alone does not stop it from being a card.
        auto cuerpo = R"({"10":{"data":{"metacritic":)" + c.metacritic + "}}}";
        auto r = fichas::leer_respuesta(cuerpo, 10, 1);
        ASSERT_EQ(r.tipo, fichas::Respuesta::ficha) << c.metacritic;
        EXPECT_EQ(r.ficha.metacritic, c.esperado) << c.metacritic;
    }
}

// Three outcomes are kept apart. Text that does not parse is no_json, and a repeated key or an
// empty body counts as that. Valid JSON without an object for this appid, or with "success" false,
// is sin_datos. Once "data" is present, even as null or a text, the result is a card with empty
// fields.
TEST(FichasTexto, respuesta_sin_datos_o_no_json) {
    struct Caso {
        std::string cuerpo;
        fichas::Respuesta esperado;
    } casos[] = {
        {"<html>", fichas::Respuesta::no_json},
        {R"({"10":{"data":{}},"10":{}})", fichas::Respuesta::no_json},  // repeated key
        {"", fichas::Respuesta::no_json},
        {"[1]", fichas::Respuesta::sin_datos},
        {R"({"11":{"data":{}}})", fichas::Respuesta::sin_datos},
        {R"({"10":{"success":false}})", fichas::Respuesta::sin_datos},
        {R"({"10":[1]})", fichas::Respuesta::sin_datos},
        {R"({"10":{"data":null}})", fichas::Respuesta::ficha},
        {R"({"10":{"data":"texto"}})", fichas::Respuesta::ficha},
    };
    for (const auto& c : casos) {
        auto r = fichas::leer_respuesta(c.cuerpo, 10, 5);
        EXPECT_EQ(r.tipo, c.esperado) << c.cuerpo;
        // An empty card still carries the time it was given, here 5, so it ages like any other.
        if (r.tipo == fichas::Respuesta::ficha) {
            EXPECT_TRUE(r.ficha.generos.empty() && r.ficha.descripcion.empty() && !r.ficha.metacritic) << c.cuerpo;
            EXPECT_EQ(r.ficha.guardado, 5u);
        }
    }
}

// The card file is read more strictly than the store's answer: one value of the wrong type rejects
// the whole file, so "metacritic":"85" fails here but merely leaves the field empty in
// leer_respuesta. Missing fields, unknown fields with any value, and a null metacritic are
// accepted. A repeated key, a negative time or text after the closing brace is not.
TEST(FichasTexto, archivo_de_fichas) {
    struct Caso {
        std::string texto;
        bool valido;
    } casos[] = {
        {R"({})", true},
        {R"({"570":{}})", true},
        {R"({"en:570":{"generos":["Action"],"desconocida":[1,{}],"guardado":5}})", true},
        {R"({"570":{"metacritic":null}})", true},
        {R"({"570":{"metacritic":"85"}})", false},
        {R"({"570":{"generos":["a"],"generos":["b"]}})", false},
        {R"({"570":{"guardado":-1}})", false},
        {R"({"570":{"generos":"Acción"}})", false},
        {R"({"570":3})", false},
        {R"([])", false},
        {R"({"570":{}} x)", false},
    };
    for (const auto& c : casos) EXPECT_EQ(fichas::leer_fichas(c.texto).ok(), c.valido) << c.texto;
}

TEST(FichasTexto, archivo_escrito_compacto_y_se_lee_igual) {
    DatosTienda d;
    d.descripcion = "Dos \"juegos\"";
    d.generos = {"Acción", "Rol"};
    d.metacritic = 90;
    d.guardado = 1'700'000'000;
    // The second card is all defaults, so the round trip also covers empty texts, empty lists and
    // an unset metacritic.
    fichas::Fichas f{{"570", d}, {"en:570", DatosTienda{}}};
    auto texto = fichas::escribir_fichas(f);
    EXPECT_EQ(texto.find('\n'), std::string::npos);
    // This pins the field order, the escaped quotes, and that empty lists and an empty date are
    // written out rather than left out.
    EXPECT_NE(texto.find(R"("570":{"descripcion":"Dos \"juegos\"","desarrolladores":[],"editores":[],"generos":["Acción","Rol"],"fecha":"","metacritic":90,"guardado":1700000000})"),
              std::string::npos)
        << texto;
    auto leido = fichas::leer_fichas(texto);
    ASSERT_TRUE(leido) << leido.mensaje();
    // Writing the parsed table again and comparing the texts checks every written field of both
    // cards without comparing them one by one.
    EXPECT_EQ(fichas::escribir_fichas(*leido), texto);
}

// The accepted text ends up in the store query and in the table keys, so nothing but digits may
// pass. The range is that of 32 bits: 4294967295 is the last value accepted, and 4294967296 is
// refused instead of wrapping to 0.
TEST(FichasTexto, appid_solo_digitos_ascii_de_32_bits) {
    struct Caso {
        std::string texto;
        std::optional<std::uint32_t> esperado;
    } casos[] = {
        {"570", 570u},      {"4294967295", 4294967295u}, {"0", 0u},       {"", std::nullopt},
        {"+570", std::nullopt}, {"-1", std::nullopt},   {" 570", std::nullopt}, {"570 ", std::nullopt},
        {"57a", std::nullopt}, {"4294967296", std::nullopt}, {"../570", std::nullopt},
        {"\xEF\xBC\x95\xEF\xBC\x97\xEF\xBC\x90", std::nullopt},  // full-width digits
        {"570&cc=XX", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(fichas::appid_valido(c.texto), c.esperado) << c.texto;
}

// Spanish cards use the bare appid as key, and the other languages put their code in front.
// Catalan and Arabic ask the store in English, so they share the "en:" key and one stored card
// serves both.
TEST(FichasTexto, clave_e_idioma_de_la_tienda) {
    struct Caso {
        std::string interfaz;
        std::string clave;
        std::string tienda;
    } casos[] = {
        {"es", "570", "spanish"},          {"en", "en:570", "english"},     {"ca", "en:570", "english"},
        {"ar", "en:570", "english"},       {"pt-BR", "pt-BR:570", "brazilian"}, {"zh-CN", "zh-CN:570", "schinese"},
        {"de", "de:570", "german"},        {"ja", "ja:570", "japanese"},    {"ru", "ru:570", "russian"},
        {"fr", "fr:570", "french"},        {"it", "it:570", "italian"},     {"pl", "pl:570", "polish"},
    };
    for (const auto& c : casos) {
        // Neither clave nor idioma_steam takes a language; both follow the one set here, so it has
        // to come before them in each row.
        idioma::poner_idioma(c.interfaz);
        EXPECT_EQ(fichas::clave(570), c.clave) << c.interfaz;
        EXPECT_EQ(fichas::idioma_steam().second, c.tienda) << c.interfaz;
    }
}

// ---- the store on loopback ------------------------------------------------------------------

class FichasTienda : public testing::Test {
protected:
    // Declared first, so it is built before the other members and destroyed after them; the
    // constructor body needs its environment.
    prueba::Maquina m;
    // What one run of the program remembers: the loaded table, the games already tried and the
    // offline mode. Tests that act out several runs make their own instead.
    fichas::Estado estado;
    apoyo::TiendaSteamFalsa tienda;
    fs::path ruta;

    FichasTienda() {
        // The address has to be in place before the first request, since this is what sends the
        // fetch to the loopback server.
        m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", tienda.servidor.base());
        ruta = *nucleo::carpeta_datos() / "fichas.json";
    }

    // The same clock the cards are stamped with, so a test can compare times for equality and not
    // within a margin.
    std::uint64_t ahora() const { return static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()); }

    // A stored card with these genres, fetched `edad` seconds ago (negative: in the future).
    static DatosTienda guardada(std::vector<std::string> generos, std::uint64_t guardado) {
        // The second argument is an absolute time in seconds, not an age: callers subtract the age
        // themselves, as in ahora() - 20'000'000.
        DatosTienda d;
        d.descripcion = "guardada";
        d.generos = std::move(generos);
        d.guardado = guardado;
        return d;
    }
    // Replaces the whole file, using the program's own writer so that the tests do not repeat the
    // format.
    void poner_archivo(const fichas::Fichas& f) { apoyo::escribir(ruta, fichas::escribir_fichas(f)); }
    // A file that cannot be read is reported as a failure and returned as an empty table.
    // ASSERT_TRUE cannot be used here, because it needs a function that returns void.
    fichas::Fichas archivo() const {
        auto f = fichas::leer_fichas(apoyo::leer(ruta));
        EXPECT_TRUE(f) << f.mensaje();
        return f ? *f : fichas::Fichas{};
    }
};

TEST_F(FichasTienda, trae_la_ficha_en_el_idioma_y_la_guarda) {
    struct Caso {
        std::string interfaz;
        // The exact query expected. The country is ES for Spanish and US for the other languages,
        // including those that fall back to English.
        std::string consulta;
        std::string clave;
    } casos[] = {
        {"es", "appids=570&l=spanish&cc=ES", "570"},
        {"ca", "appids=570&l=english&cc=US", "en:570"},
        {"ar", "appids=570&l=english&cc=US", "en:570"},
        {"pt-BR", "appids=570&l=brazilian&cc=US", "pt-BR:570"},
    };
    tienda.ficha(570, apoyo::TiendaSteamFalsa::datos({"Acción"}, "<b>Dota</b> &amp; más"));
    for (const auto& c : casos) {
        // The context, the state and the file all start anew in each row. Otherwise "ar" would
        // find the "en:570" card that "ca" has just stored and would make no request.
        nucleo::Ambito nueva(nucleo::Contexto::crear());  // a fresh run of the program
        fichas::Estado ejecucion;
        fs::remove(ruta);
        idioma::poner_idioma(c.interfaz);
        // The fake store keeps counting across rows, so each row compares with the count it
        // started from.
        const auto antes = tienda.cuantas();
        auto f = fichas::ficha_steam(ejecucion, ruta, "570");
        ASSERT_TRUE(f) << c.interfaz;
        EXPECT_EQ(f->descripcion, "Dota & más");
        EXPECT_EQ(f->guardado, ahora());
        ASSERT_EQ(tienda.cuantas(), antes + 1) << c.interfaz;
        EXPECT_EQ(tienda.consultas().back(), c.consulta);
        auto guardadas = archivo();
        ASSERT_EQ(guardadas.size(), 1u);
        // Checked before the lookup below, because operator[] would add an empty card for a
        // missing key.
        ASSERT_TRUE(guardadas.contains(c.clave)) << c.interfaz;
        EXPECT_EQ(guardadas[c.clave].generos, (std::vector<std::string>{"Acción"}));
        // Fresh now: asked again, it comes from the table without a request.
        EXPECT_TRUE(fichas::ficha_steam(ejecucion, ruta, "570"));
        EXPECT_EQ(tienda.cuantas(), antes + 1) << c.interfaz;
    }
}

// The limit is 120 × 86'400 = 10'368'000 seconds and is inclusive: a card of exactly that age is
// still fresh, and one second more asks the store. An age of -86'400 is a card dated tomorrow,
// which counts as fresh; a plain unsigned subtraction would make its age enormous.
TEST_F(FichasTienda, edad_de_120_dias) {
    struct Caso {
        std::int64_t edad;
        bool pide;
    } casos[] = {{10'368'000, false}, {10'368'001, true}, {0, false}, {-86'400, false}};
    tienda.ficha(10, apoyo::TiendaSteamFalsa::datos({"Nueva"}));
    for (const auto& c : casos) {
        nucleo::Ambito nueva(nucleo::Contexto::crear());  // a fresh run of the program
        fichas::Estado ejecucion;
        // The subtraction is done with signed numbers because an age may be negative.
        poner_archivo({{"10", guardada({"Vieja"}, static_cast<std::uint64_t>(static_cast<std::int64_t>(ahora()) - c.edad))}});
        const auto antes = tienda.cuantas();
        auto f = fichas::ficha_steam(ejecucion, ruta, "10");
        ASSERT_TRUE(f) << c.edad;
        EXPECT_EQ(tienda.cuantas(), antes + (c.pide ? 1 : 0)) << c.edad;
        EXPECT_EQ(f->generos.front(), c.pide ? "Nueva" : "Vieja") << c.edad;
        // The file has to agree with what was returned: replaced after a fetch, left alone
        // otherwise.
        EXPECT_EQ(archivo()["10"].generos.front(), c.pide ? "Nueva" : "Vieja") << c.edad;
    }
}

TEST_F(FichasTienda, sin_datos_no_guarda_ni_vuelve_a_preguntar) {
    tienda.sin_datos(20);
    tienda.sin_datos(30);
    // 20'000'000 seconds is about 231 days, well past the 120, so this card is due for a refresh.
    poner_archivo({{"30", guardada({"Vieja"}, ahora() - 20'000'000)}});
    // The raw bytes are compared later, so even rewriting the same cards in another form would
    // show.
    const auto bytes = apoyo::leer(ruta);

    EXPECT_FALSE(fichas::ficha_steam(estado, ruta, "20"));
    // An old card is still given the one time the store says it has nothing...
    auto vieja = fichas::ficha_steam(estado, ruta, "30");
    ASSERT_TRUE(vieja);
    EXPECT_EQ(vieja->generos.front(), "Vieja");
    EXPECT_EQ(tienda.cuantas(), 2u);
    EXPECT_EQ(apoyo::leer(ruta), bytes);
    // ...and from then on neither game is asked for in this run, old card or not.
    EXPECT_FALSE(fichas::ficha_steam(estado, ruta, "20"));
    EXPECT_FALSE(fichas::ficha_steam(estado, ruta, "30"));
    EXPECT_EQ(tienda.cuantas(), 2u);
}

TEST_F(FichasTienda, refresco_fallido_pasa_a_sin_conexion) {
    const auto vieja = ahora() - 20'000'000;
    poner_archivo({{"1", guardada({"Uno"}, vieja)}, {"2", guardada({"Dos"}, vieja)}});
    // A 503 is a failure of the store, unlike an answer that says it has no data: the old card is
    // returned and refreshing stops for the rest of the run.
    tienda.poner(1, {503, {}, "{}"});
    tienda.ficha(3, apoyo::TiendaSteamFalsa::datos({"Tres"}));

    auto f = fichas::ficha_steam(estado, ruta, "1");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->generos.front(), "Uno");
    EXPECT_EQ(tienda.cuantas(), 1u);
    // Every other old card now comes without asking; a game with no card is still asked for.
    auto dos = fichas::ficha_steam(estado, ruta, "2");
    ASSERT_TRUE(dos);
    // The card keeps its old date, so it will be due again in a later run.
    EXPECT_EQ(dos->guardado, vieja);
    EXPECT_EQ(tienda.cuantas(), 1u);
    EXPECT_TRUE(fichas::ficha_steam(estado, ruta, "3"));
    // The count goes from 1 to 2: a failed refresh stops refreshes, not first fetches.
    EXPECT_EQ(tienda.cuantas(), 2u);
}

// The 404 carries a body that leer_respuesta would accept as a card, which shows that the status
// counts too. The others are a page that is not JSON, an empty body and a request left without an
// answer.
TEST_F(FichasTienda, fallos_de_la_tienda_no_escriben) {
    struct Caso {
        apoyo::RespuestaFalsa respuesta;
    } casos[] = {
        {{404, {}, R"({"40":{"data":{}}})"}},
        {{200, {}, "<html>no</html>"}},
        {{200, {}, ""}},
        {{200, {}, "", {}, true}},
    };
    for (const auto& c : casos) {
        // With a state per row, what one failure leaves behind cannot decide the result of the
        // next.
        nucleo::Ambito nueva(nucleo::Contexto::crear());  // a fresh run of the program
        fichas::Estado ejecucion;
        tienda.poner(40, c.respuesta);
        EXPECT_FALSE(fichas::ficha_steam(ejecucion, ruta, "40")) << c.respuesta.estado << c.respuesta.cuerpo;
        EXPECT_FALSE(fs::exists(ruta));
    }
}

TEST_F(FichasTienda, appid_invalido_no_sale_a_la_red) {
    // Both entry points refuse these texts before touching the network or creating the file.
    for (const char* id : {"+570", "", "57a", "4294967296", "570&l=x", "../x"}) {
        EXPECT_FALSE(fichas::ficha_steam(estado, ruta, id)) << id;
        EXPECT_FALSE(fichas::generos_de_ficha(estado, ruta, id)) << id;
    }
    EXPECT_EQ(tienda.cuantas(), 0u);
    EXPECT_FALSE(fs::exists(ruta));
}

TEST_F(FichasTienda, archivo_danado_cuenta_como_vacio_y_se_aparta) {
    // The genres here are well formed, but the quoted metacritic spoils the whole file, so not
    // even they are returned.
    const std::string danado = R"({"570":{"generos":["Acción"],"metacritic":"85"}})";
    apoyo::escribir(ruta, danado);
    EXPECT_FALSE(fichas::generos_de_ficha(estado, ruta, "570"));

    tienda.ficha(570, apoyo::TiendaSteamFalsa::datos({"Estrategia"}));
    ASSERT_TRUE(fichas::ficha_steam(estado, ruta, "570"));
    EXPECT_EQ(tienda.cuantas(), 1u);
    // Nothing of the damaged file is merged into the new one: the fetched card is its one entry.
    EXPECT_EQ(archivo().size(), 1u);
    // The user's old file sits beside the new one, untouched.
    int apartados = 0;
    for (const auto& e : apoyo::entradas(ruta.parent_path())) {
        // A position of 0 means the name starts with this text; whatever follows it is left open.
        if (e.rfind("fichas.json.dañado", 0) != 0) continue;
        ++apartados;
        EXPECT_EQ(apoyo::leer(ruta.parent_path() / e), danado);
    }
    EXPECT_EQ(apartados, 1);
}

// An empty genre list gives no value, just like a missing card, so callers have one case to
// handle. Game 3 is stored under "en:3" alone and is invisible in Spanish; switching to Catalan
// makes it visible and hides game 1.
TEST_F(FichasTienda, generos_de_la_ficha_guardada) {
    poner_archivo({{"1", guardada({"Acción", "Rol"}, ahora())},
                   {"2", guardada({}, ahora())},
                   {"en:3", guardada({"Action"}, ahora())}});
    EXPECT_EQ(fichas::generos_de_ficha(estado, ruta, "1"), (std::vector<std::string>{"Acción", "Rol"}));
    EXPECT_FALSE(fichas::generos_de_ficha(estado, ruta, "2"));
    EXPECT_FALSE(fichas::generos_de_ficha(estado, ruta, "3"));
    idioma::poner_idioma("ca");
    EXPECT_EQ(fichas::generos_de_ficha(estado, ruta, "3"), (std::vector<std::string>{"Action"}));
    EXPECT_FALSE(fichas::generos_de_ficha(estado, ruta, "1"));
    // Asking for genres reads the stored cards and never goes to the store, even when the card is
    // missing.
    EXPECT_EQ(tienda.cuantas(), 0u);
}

TEST_F(FichasTienda, otra_ruta_recarga_la_tabla) {
    apoyo::CarpetaTemporal otra;
    const auto ruta2 = otra / "fichas.json";
    poner_archivo({{"1", guardada({"Acción"}, ahora())}});
    // Both files use the key "1", so the genre alone tells which file answered.
    apoyo::escribir(ruta2, fichas::escribir_fichas({{"1", guardada({"Puzle"}, ahora())}}));
    EXPECT_EQ(fichas::generos_de_ficha(estado, ruta, "1")->front(), "Acción");
    EXPECT_EQ(fichas::generos_de_ficha(estado, ruta2, "1")->front(), "Puzle");
    // Going back to the first path has to load it again; a state that ignored the change of path
    // would still say "Puzle".
    EXPECT_EQ(fichas::generos_de_ficha(estado, ruta, "1")->front(), "Acción");
}

TEST_F(FichasTienda, el_hilo_salta_las_que_la_tienda_no_tiene_ni_las_que_ya_hay) {
    tienda.sin_datos(5);
    tienda.ficha(6, apoyo::TiendaSteamFalsa::datos({"Rol"}));
    EXPECT_FALSE(fichas::ficha_steam(estado, ruta, "5"));
    EXPECT_TRUE(fichas::ficha_steam(estado, ruta, "6"));
    // Attempts are recorded under the language key, not the bare appid.
    EXPECT_TRUE(fichas::ya_intentada(estado, fichas::clave(5)));
    tienda.ficha(7, apoyo::TiendaSteamFalsa::datos({"Rol"}));
    // "5" was already tried, "6" has a card, "7" is listed once although given twice, and "x" and
    // 4294967296 are not valid appids.
    EXPECT_EQ(fichas::appids_sin_ficha(estado, ruta, {"5", "6", "7", "7", "x", "4294967296"}), (std::vector<std::string>{"7"}));
    // Nothing missing: no request and no wait, the pass ends at once.
    const auto antes = tienda.cuantas();
    // This takes the data folder, not the file, and runs on the test's own thread, where nobody
    // would advance the fake clock if it waited.
    fichas::hilo_fichas(estado, ruta.parent_path(), {"5", "6"}, {});
    EXPECT_EQ(tienda.cuantas(), antes);
    EXPECT_EQ(m.reloj().esperando(), 0);
}

}  // namespace
