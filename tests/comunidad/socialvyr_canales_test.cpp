// Finding a channel before it is followed: Twitch through the social script, Kick's channel
// API and YouTube's oEmbed answer and channel page, all as loopback fakes; and the identifier
// rules, the entity decoding and the page extraction they share.
#include "comunidad/socialvyr_canales.hpp"

#include <gtest/gtest.h>

#include "apoyo/script_social.hpp"
#include "apoyo/servidor_http.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

using std::string;

// UC followed by 22 characters, the shape id_valido accepts for YouTube. Other tests make bad
// identifiers from it by cutting one character, adding one or changing the first two.
constexpr const char* kId = "UCabcdefghijklmnopqrstuv";  // 24 characters

// A channel page with the three things canal_de_pagina looks for: title and image in og: meta
// tags, identifier in the JSON of the body. The default title carries an entity, so tests that use
// it also check that the name is decoded.
string pagina(const string& id, const string& titulo = "Canal &amp; Cía", const string& imagen = "https://img.test/a.jpg") {
    return R"(<html><head><meta property="og:title" content=")" + titulo + R"("><meta property="og:image" content=")" +
           imagen + R"("></head><body>{"externalId":")" + id + R"(","x":1}</body></html>)";
}

// Points the three services at loopback servers through environment variables, so resolver_canal
// runs whole, requests included. Kick and YouTube share one server and are told apart by path;
// Twitch goes through the fake social script.
class Canales : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp sitios{2};
    apoyo::ScriptSocial script;

    void SetUp() override {
        m.variable("KESTRUN_SOCIAL_URL", script.url());
        m.variable("KESTRUN_SOCIAL_KICK_URL", sitios.base());
        // This base ends in a slash and Kick's does not, yet the tests register paths such as
        // /@ana with a single one, so joining base and path must not double it.
        m.variable("KESTRUN_SOCIAL_YOUTUBE_URL", sitios.base() + "/");
    }

    // The third argument is the name that came with the reference. It is a fallback for some
    // Twitch answers, and Kick and YouTube tests pass one to show that it does not replace what
    // the service says.
    nucleo::Resultado<socialvyr::Canal> resolver(const char* p, const string& t, const string& n = "") {
        return socialvyr::resolver_canal(p, t, n);
    }
};

// Twitch takes 1 to 25 ASCII letters, digits or underscores; Kick also takes hyphens, up to 40. A
// YouTube identifier has exactly 24 characters and starts with UC in capitals. An unknown platform
// accepts nothing, even text that would be valid elsewhere.
TEST(IdValido, reglas_por_plataforma) {
    struct Caso {
        const char* plataforma;
        string texto;
        bool vale;
    } casos[] = {
        {"twitch", "ana_99", true},        {"twitch", string(25, 'a'), true}, {"twitch", string(26, 'a'), false},
        {"twitch", "con-guion", false},    {"twitch", "", false},             {"twitch", "ñandú", false},
        {"kick", "con-guion", true},       {"kick", string(40, 'k'), true},   {"kick", string(41, 'k'), false},
        {"kick", "a/b", false},            {"kick", "", false},               {"youtube", kId, true},
        {"youtube", "uc" + string(kId).substr(2), false},                     {"youtube", string(kId).substr(0, 23), false},
        {"youtube", string(kId) + "x", false},                                {"youtube", "", false},
        {"otra", "ana", false},
    };
    for (const auto& c : casos) EXPECT_EQ(socialvyr::id_valido(c.plataforma, c.texto), c.vale) << c.plataforma << " " << c.texto;
}

// The order shows in "&amp;lt;": &amp; is decoded first, giving "&lt;", and that is then decoded
// to "<". Decoding &amp; last would leave "&lt;". Entities outside the five stay as written.
TEST(DesescaparHtml, cinco_entidades_en_orden) {
    const std::pair<const char*, const char*> casos[] = {
        {"A &amp; B", "A & B"},     {"&quot;x&quot;", "\"x\""},    {"l&#39;ami", "l'ami"},
        {"&lt;b&gt;", "<b>"},       {"&amp;lt;", "<"},             {"&copy; &nbsp;", "&copy; &nbsp;"},
        {"", ""},
    };
    for (const auto& [de, a] : casos) EXPECT_EQ(socialvyr::desescapar_html(de), a) << de;
}

TEST(ExtraerEntre, marca_y_fin) {
    // The first marker wins, and the text ends at the first closing character after it.
    EXPECT_EQ(socialvyr::extraer_entre(R"(a "k":"v" "k":"w")", R"("k":")", '"'), "v");
    // A value that is present but empty is an empty string; nullopt is kept for a missing marker
    // or a missing end, as in the next two checks.
    EXPECT_EQ(socialvyr::extraer_entre(R"("k":"")", R"("k":")", '"'), "");
    EXPECT_EQ(socialvyr::extraer_entre("sin marca", R"("k":")", '"'), std::nullopt);
    EXPECT_EQ(socialvyr::extraer_entre(R"("k":"sin fin)", R"("k":")", '"'), std::nullopt);
}

TEST(CanalDePagina, identificador_titulo_e_imagen) {
    auto c = socialvyr::canal_de_pagina(pagina(kId));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, kId);
    EXPECT_EQ(c->nombre, "Canal & Cía");
    EXPECT_EQ(c->imagen, "https://img.test/a.jpg");

    const string canonico = R"(<link rel="canonical" href="https://www.youtube.com/channel/)" + string(kId) + R"(">)";
    // Without externalId in the page, the identifier is taken from the canonical link.
    c = socialvyr::canal_de_pagina(canonico);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, kId);
    EXPECT_EQ(c->nombre, kId);  // no og:title: the identifier names it
    EXPECT_FALSE(c->imagen);

    // A malformed identifier rejects the whole page, be it one character short or, as next, of the
    // right length with the wrong prefix.
    EXPECT_FALSE(socialvyr::canal_de_pagina(pagina(string(kId).substr(0, 23))));
    EXPECT_FALSE(socialvyr::canal_de_pagina(pagina("XX" + string(kId).substr(2))));
    // An image that is not https is dropped, but the channel is still found.
    EXPECT_FALSE(socialvyr::canal_de_pagina(pagina(kId, "t", "http://img.test/a.jpg"))->imagen);
}

TEST_F(Canales, kick_por_respuesta) {
    sitios.responder("GET", "/api/v2/channels/ana", 200,
                     R"({"user":{"username":"Ana","profile_pic":"https://k.test/p.png"}})");
    sitios.responder("GET", "/api/v2/channels/sin-user", 200, R"({"slug":"sin-user"})");
    sitios.responder("GET", "/api/v2/channels/cerrado", 403, "{}");
    sitios.responder("GET", "/api/v2/channels/prisa", 429, "{}");
    sitios.responder("GET", "/api/v2/channels/texto", 200, "<html>", "text/html");
    // The name passed in, Otro, loses to the username that Kick reports.
    auto c = resolver("kick", "ana", "Otro");
    ASSERT_TRUE(c) << c.mensaje();
    EXPECT_EQ(*c, (socialvyr::Canal{"kick", "ana", "Ana", true, "https://k.test/p.png"}));
    c = resolver("kick", "sin-user");
    ASSERT_TRUE(c);
    // With no user in the answer, the identifier serves as name and there is no image.
    EXPECT_EQ(c->nombre, "sin-user");
    EXPECT_FALSE(c->imagen);
    // 403 and 429 say nothing about whether the channel exists, so they get a message of their own
    // that asks to try later.
    for (const char* s : {"cerrado", "prisa"}) EXPECT_EQ(resolver("kick", s).mensaje(), "Kick no deja mirar ese canal ahora. Prueba más tarde");
    // no-existe has no answer registered, and texto answers 200 with a body that is not JSON. Both
    // read as not found.
    for (const char* s : {"no-existe", "texto"}) EXPECT_EQ(resolver("kick", s).mensaje(), "No se ha encontrado ese canal (o no hay internet)");
    EXPECT_EQ(sitios.peticiones().front().cabecera("accept"), "application/json");
}

TEST_F(Canales, lo_tecleado_no_cambia_la_direccion) {
    // Nothing that fails the identifier rules is sent, and no handle or name climbs out of its segment.
    const std::pair<const char*, const char*> casos[] = {
        {"kick", "../admin"}, {"kick", "a?b=1"}, {"twitch", "a/b"}, {"twitch", "x#y"},
        {"youtube", "@a/../b"}, {"youtube", "@a?x=1"}, {"youtube", "user/a/b"}, {"youtube", "c/.."},
        {"youtube", "@a#b"}, {"youtube", "otra/cosa"},
    };
    for (const auto& [p, t] : casos) EXPECT_FALSE(resolver(p, t)) << p << " " << t;
    // Being refused is not enough: the counters prove that the text was rejected before any
    // request left for either server.
    EXPECT_EQ(sitios.cuantas(), 0u);
    EXPECT_TRUE(script.consultas().empty());
}

// Each accepted form of reference ends in a page fetch, and the identifier is read from that page.
// A video takes one step more: oEmbed names its author's address, and that address is resolved as
// a reference.
TEST_F(Canales, youtube_por_referencia) {
    const string uc(kId);
    sitios.responder("GET", "/@ana", 200, pagina(uc), "text/html");
    sitios.responder("GET", "/channel/" + uc, 200, pagina(uc, "Por id"), "text/html");
    sitios.responder("GET", "/user/viejo", 200, pagina(uc, "Viejo"), "text/html");
    sitios.responder("GET", "/c/corto", 200, pagina(uc, "Corto"), "text/html");
    sitios.responder("GET", "/@vacio", 200, "", "text/html");
    sitios.responder("GET", "/@malo", 200, pagina(uc.substr(0, 23)), "text/html");
    // Stands in for oEmbed. The letter after v= picks the form of author address to return, so
    // video/h leads to a handle and video/i to an identifier. A request without format=json gets
    // 404. The handler holds uc by reference, so it must not run once the test body has ended.
    sitios.prefijo("GET", "/oembed", [&](const apoyo::PeticionRecibida& p) {
        auto q = apoyo::ScriptSocial::leer_consulta(p.consulta);
        const std::map<string, string> autores = {
            {"h", "https://www.youtube.com/@ana"}, {"i", "https://www.youtube.com/channel/" + uc},
            {"u", "https://www.youtube.com/user/viejo"}, {"s", "https://www.youtube.com/solo"}};
        const auto v = q["url"].substr(q["url"].find("v=") + 2);
        auto it = autores.find(v);
        if (q["format"] != "json" || it == autores.end()) return apoyo::RespuestaFalsa{404, {}, "{}"};
        return apoyo::RespuestaFalsa{200, {{"Content-Type", "application/json"}}, R"({"author_url":")" + it->second + R"("})"};
    });
    const std::pair<string, string> bien[] = {
        {"@ana", "Canal & Cía"}, {uc, "Por id"}, {"channel/" + uc, "Por id"}, {"user/viejo", "Viejo"},
        {"c/corto", "Corto"},    {"video/h", "Canal & Cía"}, {"video/i", "Por id"}, {"video/u", "Viejo"},
    };
    // The name expected is the page's title, even where the reference holds another word;
    // "ignorado" must not show up.
    for (const auto& [t, nombre] : bien) {
        auto c = resolver("youtube", t, "ignorado");
        ASSERT_TRUE(c) << t << ": " << c.mensaje();
        EXPECT_EQ(*c, (socialvyr::Canal{"youtube", uc, nombre, true, "https://img.test/a.jpg"})) << t;
    }
    // In order: no video identifier, an author address of no known form, a video oEmbed does not
    // know, an empty page, a page whose identifier is one character short, and a handle with no
    // page.
    for (const char* t : {"video/", "video/s", "video/nada", "@vacio", "@malo", "@no_hay"})
        EXPECT_EQ(resolver("youtube", t).mensaje(), "No se ha encontrado ese canal (o no hay internet)") << t;
    // The page is fetched for @ana and again for video/h, and both requests must carry the cookie
    // and ask for English.
    for (const auto& p : sitios.peticiones())
        if (p.camino == "/@ana") {
            EXPECT_EQ(p.cabecera("cookie"), "SOCS=CAI");
            EXPECT_EQ(p.cabecera("accept-language"), "en");
        }
    const auto w = apoyo::ScriptSocial::leer_consulta(sitios.peticiones()[0].consulta);
    (void)w;
}

TEST_F(Canales, pagina_mas_larga_que_el_limite_se_corta) {
    // The marker comes first and the filler alone is as long as the limit, so the body exceeds it
    // by the length of the marker.
    string larga = R"({"externalId":")" + string(kId) + R"("})" + string(socialvyr::kLimitePagina, 'x');
    sitios.responder("GET", "/@larga", 200, larga, "text/html");
    auto p = socialvyr::pagina_youtube("@larga", socialvyr::kLimitePagina);
    ASSERT_TRUE(p);
    // Too long a page is cut at exactly the limit and still succeeds, which is why @larga resolves
    // below.
    EXPECT_EQ(p->size(), socialvyr::kLimitePagina);
    EXPECT_EQ(*p, larga.substr(0, socialvyr::kLimitePagina));
    // A marker beyond the limit is never seen.
    sitios.responder("GET", "/@tarde", 200, string(socialvyr::kLimitePagina, 'x') + R"({"externalId":")" + kId + R"("})", "text/html");
    EXPECT_FALSE(resolver("youtube", "@tarde"));
    EXPECT_TRUE(resolver("youtube", "@larga"));
}

TEST_F(Canales, twitch_por_respuesta_del_script) {
    // The spaces around the name are there to be trimmed.
    script.canal("ana", R"({"canal":{"n":"  Ana Real ","f":"https://t.test/a.png"}})");
    script.canal("nadie", R"({"canal":null})");
    script.canal("vacio", R"({})");
    // 61 characters, one more than a name may have, so the login is used; the next answer, with
    // 60, is accepted whole.
    script.canal("largo", R"({"canal":{"n":")" + string(61, 'n') + R"("}})");
    script.canal("sesenta", R"({"canal":{"n":")" + string(60, 'n') + R"("}})");
    // A name of only whitespace and an image that is not https: both are dropped and the channel
    // is still followed.
    script.canal("blanco", R"({"canal":{"n":" \t ","f":"http://t.test/a.png"}})");
    script.canal("raro", R"({"canal":7})");
    script.canal("lista", R"([1])");

    EXPECT_EQ(*resolver("twitch", "ana", "ANA"), (socialvyr::Canal{"twitch", "ana", "Ana Real", true, "https://t.test/a.png"}));
    // An explicit null is the script saying that the channel does not exist, the one answer here
    // that refuses it.
    EXPECT_EQ(resolver("twitch", "nadie").mensaje(), "No se ha encontrado ese canal de Twitch");
    struct Caso {
        const char* login;
        const char* nombre;
        string esperado;
    } casos[] = {
        {"vacio", "VaCiO", "VaCiO"},     {"vacio", "Otro!", "vacio"},   {"vacio", "vacios", "vacio"},
        {"largo", "", string(61, 'n').substr(0, 0) + "largo"},          {"sesenta", "", string(60, 'n')},
        {"blanco", "", "blanco"},        {"raro", "RARO", "raro"},      {"lista", "LISTA", "LISTA"},
        {"caido", "CAIDO", "CAIDO"},  // 404 from the script: followed unconfirmed
    };
    for (const auto& c : casos) {
        auto r = resolver("twitch", c.login, c.nombre);
        ASSERT_TRUE(r) << c.login;
        EXPECT_EQ(r->nombre, c.esperado) << c.login << " " << c.nombre;
        EXPECT_EQ(r->id, c.login);
        EXPECT_FALSE(r->imagen) << c.login;
    }
    EXPECT_EQ(script.consultas_con("canal").front().at("canal"), "ana");
}

TEST_F(Canales, twitch_sin_script_se_sigue_sin_confirmar) {
    // Overrides what SetUp set. With no script address there is nothing to ask, and the channel is
    // accepted on its typed name.
    m.variable("KESTRUN_SOCIAL_URL", std::nullopt);
    auto r = resolver("twitch", "ana", "Ana");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nombre, "Ana");
    EXPECT_TRUE(script.consultas().empty());
}

}  // namespace
