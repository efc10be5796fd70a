// The live and video checks against loopback fakes of Kick's channel API, YouTube's live page and
// feed, Twitch's preview host and the social script's batch request, with the batch limiter
// under the fake clock.
#include "comunidad/socialvyr_revisar.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "apoyo/script_social.hpp"
#include "apoyo/servidor_http.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_socialvyr_revisar {

using std::string;
using std::vector;
using socialvyr::Canal;
using socialvyr::EstadoCanal;
using socialvyr::Video;
using namespace std::chrono_literals;

constexpr const char* kUc = "UCabcdefghijklmnopqrstuv";

// Holds the parts the live check reads: the canonical link with the video id, the title, and the
// two flags. The default title contains an HTML entity, so a caller can see it decoded to "Gran &
// directo".
string pagina_directo(const string& video, bool ahora = true, bool programado = false,
                      const string& titulo = "Gran &amp; directo") {
    return R"(<html><link rel="canonical" href="https://www.youtube.com/watch?v=)" + video +
           R"("><meta property="og:title" content=")" + titulo + R"(">{"isLiveNow":)" + (ahora ? "true" : "false") +
           R"(,"isUpcoming":)" + (programado ? "true" : "false") + "}</html>";
}

// An empty fecha leaves the published tag out altogether rather than writing it empty. With corto
// the entry links to a /shorts/ address, which is what marks it as a short.
string entrada(const string& id, const string& fecha, const string& titulo = "V", bool corto = false) {
    string e = "<entry><yt:videoId>" + id + "</yt:videoId><title>" + titulo + "</title>";
    if (!fecha.empty()) e += "<published>" + fecha + "</published>";
    if (corto) e += R"(<link rel="alternate" href="https://www.youtube.com/shorts/)" + id + R"("/>)";
    return e + "</entry>";
}

// The header carries a title and an 11-character video id of its own ahead of the entries. A
// reader that searched the whole text instead of each entry would report cabeceraXXX as a video.
string feed(const vector<string>& entradas) {
    string f = "<feed><title>Canal</title><yt:videoId>cabeceraXXX</yt:videoId>";
    for (const auto& e : entradas) f += e;
    return f + "</feed>";
}

// Pads with "_" to the 11 characters a video id must have: 5 gives video5_____ and 19 gives
// video19____. Numbers must stay within six digits, since a longer one would make the subtraction
// wrap around.
string id_video(int i) {
    string s = "video" + std::to_string(i);
    return s + string(11 - s.size(), '_');
}

// sitios plays Kick, YouTube and Twitch's preview host at once, while script answers the batch
// request alone. A count taken on sitios therefore never includes a batch.
class Revisar : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    nucleo::reloj::RelojFalso reloj;
    apoyo::ServidorHttp sitios{2};
    apoyo::ServidorHttp script;
    // Declared after reloj because members are initialised in order, so this reads the fake clock.
    // The tests can then compare times exactly.
    const std::int64_t ahora = nucleo::reloj::segundos_utc();

    void SetUp() override {
        m.variable("KESTRUN_SOCIAL_URL", script.url("/macros/s/AKfy/exec"));
        m.variable("KESTRUN_SOCIAL_KICK_URL", sitios.base());
        m.variable("KESTRUN_SOCIAL_YOUTUBE_URL", sitios.base());
        // This host is not the loopback server: it goes into thumbnail addresses that the tests
        // compare as text.
        m.variable("KESTRUN_SOCIAL_YOUTUBE_IMG_URL", "https://img.yt.test");
        // The trailing slash is deliberate input: the thumbnails expected below have a single
        // slash between host and path, so the code must cope with a base that ends in one.
        m.variable("KESTRUN_SOCIAL_TWITCH_IMG_URL", sitios.base() + "/");
    }

    static Canal canal(const char* p, const char* id) { return Canal{p, id, "N", true, std::nullopt}; }
    // With the defaults this is a first check with no batch map, in which case a Twitch channel is
    // probed by its preview image. The result is empty when the check failed, which is not the
    // same as a state that says "not live".
    std::optional<EstadoCanal> revisar(const Canal& c, const EstadoCanal& previo = {},
                                       const socialvyr::MapaLote* lote = nullptr, std::chrono::milliseconds tiempo = 5s) {
        return socialvyr::revisar_canal(c, previo, lote, {.tiempo = tiempo});
    }
    // Used both to register a fake answer and to build the expected thumbnail, so the two cannot
    // drift apart.
    string previa(const string& login) const { return "/previews-ttv/live_user_" + login + "-440x248.jpg"; }
};

TEST_F(Revisar, kick_en_directo_y_no) {
    // Two categories, of which the first becomes the game.
    sitios.responder("GET", "/api/v2/channels/vivo", 200,
                     R"({"livestream":{"session_title":"Hola","categories":[{"name":"Tetris"},{"name":"Otro"}],)"
                     R"("thumbnail":{"url":"https://k.test/t.jpg"}}})");
    sitios.responder("GET", "/api/v2/channels/nulo", 200, R"({"livestream":null})");
    sitios.responder("GET", "/api/v2/channels/sin", 200, R"({"user":{}})");
    // A title of the wrong type, no categories and a thumbnail without https. Each of them falls
    // back to empty by itself, and the channel still counts as live.
    sitios.responder("GET", "/api/v2/channels/raro", 200,
                     R"({"livestream":{"session_title":5,"categories":[],"thumbnail":{"url":"http://k.test/t.jpg"}}})");
    sitios.responder("GET", "/api/v2/channels/lista", 200, "[1]");
    for (const auto& [slug, estado] : vector<std::pair<const char*, int>>{{"cerrado", 403}, {"prisa", 429}, {"roto", 500}})
        sitios.responder("GET", string("/api/v2/channels/") + slug, estado, "{}");
    sitios.responder("GET", "/api/v2/channels/html", 200, "<html>", "text/html");

    // Filled with values that show what a new check keeps and what it replaces: the videos, their
    // time and fin must survive, while fallo is cleared and the live data is written anew.
    EstadoCanal previo;
    previo.videos = {Video{"abcdefghijk", "V", 1}};
    previo.mirado_videos = 7;
    previo.fin = 6;
    previo.fallo = true;
    previo.directo = true;
    auto e = revisar(canal("kick", "vivo"), previo);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->directo);
    EXPECT_EQ(e->titulo, "Hola");
    EXPECT_EQ(e->juego, "Tetris");
    EXPECT_EQ(e->miniatura, "https://k.test/t.jpg");
    EXPECT_EQ(e->videos, previo.videos);
    EXPECT_EQ(e->mirado, ahora);
    EXPECT_EQ(e->mirado_directo, ahora);
    // A Kick check does not look at videos, so the time of the last look must not move.
    EXPECT_EQ(e->mirado_videos, 7);
    EXPECT_EQ(e->fin, 6);
    EXPECT_FALSE(e->fallo);
    EXPECT_EQ(sitios.peticiones().front().cabecera("accept"), "application/json");

    // A 200 answer without a livestream object means "not live", even when the JSON is a list.
    // previo says live, so this also shows that the old flag and title do not linger.
    for (const char* slug : {"nulo", "sin", "lista"}) {
        e = revisar(canal("kick", slug), previo);
        ASSERT_TRUE(e) << slug;
        EXPECT_FALSE(e->directo) << slug;
        EXPECT_EQ(e->titulo, "") << slug;
        EXPECT_FALSE(e->miniatura) << slug;
    }
    e = revisar(canal("kick", "raro"));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->directo);
    EXPECT_EQ(e->titulo, "");
    EXPECT_EQ(e->juego, "");
    EXPECT_FALSE(e->miniatura) << "an http thumbnail is no image";
    // Refusals, server errors, a page that is not JSON and a path with no answer all give no
    // state, so the caller can keep the last one it knew.
    for (const char* slug : {"cerrado", "prisa", "roto", "html", "no-existe"}) EXPECT_FALSE(revisar(canal("kick", slug))) << slug;
    EXPECT_FALSE(revisar(canal("otra", "x")));
    EXPECT_FALSE(revisar(canal("kick", "../x"))) << "an id that breaks the rules asks nothing";
}

TEST_F(Revisar, youtube_pagina_del_directo) {
    const string live = string("/channel/") + kUc + "/live";
    // falla expects no result at all, directo expects a live one. An empty body fails, but a page
    // without the expected marks is just not live. Video ids of 10 or 12 characters, or with a
    // backslash, are not accepted, and a stream that is only scheduled is not live despite its
    // isLiveNow.
    struct Caso {
        string pagina;
        int estado;
        bool falla, directo;
    } casos[] = {
        {pagina_directo("abcdefghijk"), 200, false, true},
        {pagina_directo("abcdefghijk", true, true), 200, false, false},
        {pagina_directo("abcdefghijk", false), 200, false, false},
        {pagina_directo("abcdefghij"), 200, false, false},
        {pagina_directo("abcdefghijkl"), 200, false, false},
        {pagina_directo("abc\\efghijk"), 200, false, false},
        {"<html>sin nada</html>", 200, false, false},
        {"", 200, true, false},
        {pagina_directo("abcdefghijk"), 500, true, false},
    };
    for (const auto& c : casos) {
        // Registering the same path again replaces the earlier answer, so each round sees its own
        // page.
        sitios.responder("GET", live, c.estado, c.pagina, "text/html");
        // There is no previous state, so each round asks for the page at once. The feed has no
        // answer here, which does not fail the check.
        auto e = revisar(canal("youtube", kUc));
        ASSERT_EQ(!e, c.falla) << c.pagina;
        if (!e) continue;
        EXPECT_EQ(e->directo, c.directo) << c.pagina;
        if (!c.directo) {
            EXPECT_FALSE(e->video_directo);
            EXPECT_FALSE(e->miniatura);
            continue;
        }
        EXPECT_EQ(e->video_directo, "abcdefghijk");
        EXPECT_EQ(e->titulo, "Gran & directo");
        EXPECT_EQ(e->miniatura, "https://img.yt.test/vi/abcdefghijk/hqdefault_live.jpg");
    }
    // The live page is asked for before the feed, so the first recorded request is the one whose
    // headers matter here.
    const auto p = sitios.peticiones().front();
    EXPECT_EQ(p.cabecera("cookie"), "SOCS=CAI");
    EXPECT_EQ(p.cabecera("accept-language"), "en");
}

TEST_F(Revisar, youtube_pagina_mas_larga_que_el_limite_falla) {
    const string live = string("/channel/") + kUc + "/live";
    string justa = pagina_directo("abcdefghijk");
    // Padding with spaces reaches the limit without touching the marks at the start. The
    // subtraction needs the unpadded page to be shorter than the limit.
    justa += string(socialvyr::kLimitePagina - justa.size(), ' ');
    sitios.responder("GET", live, 200, justa, "text/html");
    auto e = revisar(canal("youtube", kUc));
    ASSERT_TRUE(e) << "exactly at the limit is a whole page";
    EXPECT_TRUE(e->directo);
    // One byte more. All the marks lie within the limit, so a reader that cut the page there would
    // still call it live; the missing result proves that it does not.
    sitios.responder("GET", live, 200, justa + " ", "text/html");
    EXPECT_FALSE(revisar(canal("youtube", kUc))) << "a page past the limit is not read as if it ended there";
}

TEST_F(Revisar, youtube_cuando_se_pide_cada_cosa) {
    const string live = string("/channel/") + kUc + "/live";
    sitios.responder("GET", live, 200, pagina_directo("abcdefghijk"), "text/html");
    sitios.responder("GET", "/feeds/videos.xml", 200, feed({entrada("zzzzzzzzzzz", "2025-01-01T00:00:00+00:00")}), "text/xml");
    EstadoCanal previo;
    previo.directo = true;
    previo.titulo = "Antes";
    previo.video_directo = "previoXXXXX";
    previo.mirado = ahora - 1000;
    // The live page is due after 540 s and the feed after 900 s, so both ages are one second
    // short. mirado is older than either limit, which shows that it does not count while the live
    // check has a time of its own.
    previo.mirado_directo = ahora - 539;
    previo.mirado_videos = ahora - 899;
    previo.videos = {Video{"viejoXXXXXX", "Viejo", 5}};

    auto e = revisar(canal("youtube", kUc), previo);
    ASSERT_TRUE(e);
    EXPECT_EQ(sitios.cuantas(), 0u) << "live page 539 s old and feed 899 s old: nothing asked";
    EXPECT_EQ(e->video_directo, "previoXXXXX");
    EXPECT_EQ(e->titulo, "Antes");
    EXPECT_EQ(e->mirado_directo, ahora - 539);
    // mirado moves although nothing was requested, while the two finer times keep saying when the
    // page and the feed were really read.
    EXPECT_EQ(e->mirado, ahora);
    EXPECT_EQ(e->videos, previo.videos);
    EXPECT_EQ(e->mirado_videos, ahora - 899);

    // Exactly at both limits, so each is asked once. The lower bound is inclusive.
    previo.mirado_directo = ahora - 540;
    previo.mirado_videos = ahora - 900;
    e = revisar(canal("youtube", kUc), previo);
    ASSERT_TRUE(e);
    // Has to stop the test when it fails, because the second request is indexed below.
    ASSERT_EQ(sitios.cuantas(), 2u);
    EXPECT_EQ(e->video_directo, "abcdefghijk");
    EXPECT_EQ(e->mirado_directo, ahora);
    // The new list replaces the old one instead of being added to it. The number is 2025-01-01
    // 00:00 UTC in seconds.
    EXPECT_EQ(e->videos, (vector<Video>{{"zzzzzzzzzzz", "V", 1'735'689'600}}));
    EXPECT_EQ(e->mirado_videos, ahora);
    EXPECT_EQ(sitios.peticiones()[1].consulta, string("channel_id=") + kUc);

    // Without a live check yet the last check counts; a failed or first check asks at once.
    sitios.olvidar_peticiones();
    // Zero means that there has been no live check, so mirado, 100 s old, stands in and is copied
    // into mirado_directo. Setting mirado_videos to now keeps the feed quiet, so the counts below
    // are requests for the live page alone.
    previo.mirado_directo = 0;
    previo.mirado = ahora - 100;
    previo.mirado_videos = ahora;
    e = revisar(canal("youtube", kUc), previo);
    EXPECT_EQ(sitios.cuantas(), 0u);
    EXPECT_EQ(e->mirado_directo, ahora - 100);
    // A failed check makes the page due at once, although only 100 s have passed.
    previo.fallo = true;
    EXPECT_TRUE(revisar(canal("youtube", kUc), previo));
    EXPECT_EQ(sitios.cuantas(), 1u);
    previo.fallo = false;
    previo.mirado = 0;
    EXPECT_TRUE(revisar(canal("youtube", kUc), previo));
    EXPECT_EQ(sitios.cuantas(), 2u);
}

TEST_F(Revisar, youtube_feed_fallido_o_enorme_guarda_los_videos) {
    sitios.responder("GET", string("/channel/") + kUc + "/live", 200, "<html></html>", "text/html");
    EstadoCanal previo;
    // The check of 10 s ago keeps the live page from being due, so the feed is what these rounds
    // are about.
    previo.mirado = ahora - 10;
    previo.videos = {Video{"viejoXXXXXX", "Viejo", 5}};
    previo.mirado_videos = 3;
    for (int intento = 0; intento < 2; ++intento) {
        // The first round fails by its status. The second sends a feed with a usable new entry at
        // the start and enough padding to pass the limit; that entry must not be picked out of a
        // feed that was too long.
        if (intento == 0) sitios.responder("GET", "/feeds/videos.xml", 503, "no", "text/xml");
        else sitios.responder("GET", "/feeds/videos.xml", 200, feed({entrada("nuevoXXXXXX", "")}) + string(socialvyr::kLimiteFeed, ' '), "text/xml");
        auto e = revisar(canal("youtube", kUc), previo);
        ASSERT_TRUE(e) << "a failed feed never fails the check";
        EXPECT_EQ(e->videos, previo.videos) << intento;
        // The time stays as it was, so the feed remains due at the next check instead of waiting
        // another 900 s.
        EXPECT_EQ(e->mirado_videos, 3) << intento;
    }
}

TEST(VideosDeFeed, shorts_fechas_orden_y_quince) {
    // Three of the eight entries are dropped: the short, the one whose id has five characters and
    // the one with no id. An absent or unreadable date does not drop an entry; it counts as 0 and
    // sorts last.
    vector<string> e = {
        entrada("sinfecha___", ""),
        entrada("malafecha__", "ayer"),
        entrada("corto______", "2025-06-01T00:00:00+00:00", "S", true),
        entrada("corto", "2025-06-01T00:00:00+00:00"),
        "<entry><title>sin id</title></entry>",
        entrada("igual1_____", "2025-03-01T10:00:00+02:00", "A &amp; B"),
        entrada("igual2_____", "2025-03-01T08:00:00Z"),
        entrada("nuevo______", "2025-05-01T00:00:00-01:00"),
    };
    auto v = socialvyr::videos_de_feed(feed(e));
    ASSERT_EQ(v.size(), 5u);
    // Midnight at offset -01:00 is 01:00 UTC, which is the number expected here. In the same way
    // 10:00+02:00 and 08:00Z are one instant, so the next two entries tie.
    EXPECT_EQ(v[0], (Video{"nuevo______", "V", 1'746'061'200}));
    EXPECT_EQ(v[1].id, "igual1_____") << "equal dates keep the feed's order";
    EXPECT_EQ(v[1].titulo, "A & B");
    EXPECT_EQ(v[2].id, "igual2_____");
    EXPECT_EQ(v[3], (Video{"sinfecha___", "V", 0}));
    EXPECT_EQ(v[4], (Video{"malafecha__", "V", 0}));

    vector<string> veinte;
    // The dates run from 10 to 29 January, oldest first. Sorting has to come before the cut to 15:
    // that leaves 19 down to 5, whereas cutting first would keep 0 to 14 and lose the newest.
    for (int i = 0; i < 20; ++i) veinte.push_back(entrada(id_video(i), "2025-01-" + std::to_string(10 + i) + "T00:00:00Z"));
    v = socialvyr::videos_de_feed(feed(veinte));
    ASSERT_EQ(v.size(), 15u);
    EXPECT_EQ(v.front().id, id_video(19));
    EXPECT_EQ(v.back().id, id_video(5));

    EXPECT_TRUE(socialvyr::videos_de_feed(feed({entrada("corto______", "2025-01-01T00:00:00Z", "S", true)})).empty());
    EXPECT_TRUE(socialvyr::videos_de_feed("").empty());
}

TEST_F(Revisar, twitch_con_lote_no_pide_nada) {
    // The map holds the live channels by login, with title and game as a pair.
    socialvyr::MapaLote lote{{"ana", {"Título", "Tetris"}}};
    auto e = revisar(canal("twitch", "ana"), {}, &lote);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->directo);
    EXPECT_EQ(e->titulo, "Título");
    EXPECT_EQ(e->juego, "Tetris");
    // The number after t is the current minute, so the address changes once a minute while the
    // path stays the same.
    EXPECT_EQ(e->miniatura, sitios.base() + previa("ana") + "?t=" + std::to_string(ahora / 60));
    // A login missing from the map is a definite "not live", not a failure, and it does not fall
    // back to the probe.
    e = revisar(canal("twitch", "bob"), {}, &lote);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->directo);
    EXPECT_EQ(sitios.cuantas(), 0u);
}

TEST_F(Revisar, twitch_sondeo_de_la_previa) {
    sitios.responder("HEAD", previa("vivo"), 200, "");
    // Twitch's preview host answers with a redirect when there is no stream. The target exists and
    // returns 200, so following it would make an offline channel look live.
    sitios.redirigir("HEAD", previa("redirige"), "/404_preview-440x248.jpg", 302);
    sitios.responder("HEAD", "/404_preview-440x248.jpg", 200, "");
    sitios.responder("HEAD", previa("error"), 500, "");
    sitios.responder("HEAD", previa("vacio"), 204, "");
    sitios.estancar("HEAD", previa("lento"), 10s);
    // Just a 200 means live. A redirect or a path with no answer means not live, while 500, 204
    // and a timeout leave it open and count as failed.
    struct Caso {
        const char* login;
        bool falla, directo;
    } casos[] = {{"vivo", false, true}, {"redirige", false, false}, {"no-esta", true, false}, {"nadie", false, false},
                 {"error", true, false}, {"vacio", true, false},     {"lento", true, false}};
    for (const auto& c : casos) {
        // The stalled answer takes 10 s, so this case gets a short timeout to fail quickly, and
        // the others keep a generous one.
        const bool lento = string(c.login) == "lento";
        auto e = revisar(canal("twitch", c.login), {}, nullptr, lento ? 300ms : 5s);
        if (string(c.login) == "no-esta") {
            EXPECT_FALSE(e) << "an id that breaks the rules is no probe";
            continue;
        }
        ASSERT_EQ(!e, c.falla) << c.login;
        if (e) EXPECT_EQ(e->directo, c.directo) << c.login;
    }
    for (const auto& p : sitios.peticiones()) {
        EXPECT_EQ(p.metodo, "HEAD");
        EXPECT_NE(p.camino, "/404_preview-440x248.jpg") << "the redirect is not followed";
    }

    // Live on the previous check too: title and game stay; just gone live: none yet.
    EstadoCanal previo;
    // The probe tells live from not live and nothing more. Title and game can thus only come from
    // the previous state, and only while the same stream seems to go on.
    previo.directo = true;
    previo.titulo = "Sigue";
    previo.juego = "Tetris";
    auto e = revisar(canal("twitch", "vivo"), previo);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->titulo, "Sigue");
    EXPECT_EQ(e->juego, "Tetris");
    EXPECT_EQ(e->miniatura, sitios.base() + previa("vivo") + "?t=" + std::to_string(ahora / 60));
    // previo still carries the old title and game, but they belong to an earlier stream and must
    // not be shown for the new one.
    previo.directo = false;
    e = revisar(canal("twitch", "vivo"), previo);
    EXPECT_EQ(e->titulo, "");
    EXPECT_EQ(e->juego, "");
}

TEST(LeerLote, respuestas) {
    // Logins are lower-cased, and one whose value is not an object still counts as live, with
    // empty texts. Without an object under "en" the answer is refused. Texts are cut at 200
    // characters, not bytes: 199 letters and "ñ" take 201 bytes and are kept whole, and the z's
    // after them go.
    struct Caso {
        string cuerpo;
        bool vale;
        socialvyr::MapaLote da;
    } casos[] = {
        {R"({"en":{"Ana":{"t":"T","j":"J"},"bob":{"t":5},"cid":[1]}})", true,
         {{"ana", {"T", "J"}}, {"bob", {"", ""}}, {"cid", {"", ""}}}},
        {R"({"en":{}})", true, {}},
        {R"({"en":[]})", false, {}},
        {R"({"en":null})", false, {}},
        {R"({"otro":{}})", false, {}},
        {"[]", false, {}},
        {R"({"en":{"x":{"t":")" + string(201, 'a') + R"(","j":")" + string(199, 'n') + "ñ" + string(5, 'z') + R"("}}})", true,
         {{"x", {string(200, 'a'), string(199, 'n') + "ñ"}}}},
    };
    for (const auto& c : casos) {
        socialvyr::MapaLote mapa;
        // The parsed value is dereferenced unchecked, so each cuerpo must be valid JSON; the rows
        // marked false are wrong in shape, not in syntax.
        EXPECT_EQ(socialvyr::leer_lote(*nucleo::json::analizar(c.cuerpo), mapa), c.vale) << c.cuerpo;
        if (c.vale) EXPECT_EQ(mapa, c.da) << c.cuerpo;
    }
}

TEST_F(Revisar, lote_en_tandas_de_cien_y_su_limitador) {
    // Both are atomic because the route runs on the server's side while the test thread is waiting
    // in pedir_lote.
    std::atomic<int> tandas{0};
    std::atomic<int> falla_en{-1};
    script.ruta("GET", "/macros/s/AKfy/exec", [&](const apoyo::PeticionRecibida& p) {
        // Counts from 0 over all rounds and is not reset, so falla_en names a batch of the whole
        // test, not of one round.
        const int n = tandas++;
        // The status is still 200: this batch fails by its content, an "en" that is not an object.
        if (n == falla_en) return apoyo::RespuestaFalsa{200, {}, R"({"en":[]})"};
        auto q = apoyo::ScriptSocial::leer_consulta(p.consulta);
        const auto& logins = q["canales"];
        // Just the first login of each batch is reported live, so the size of the merged map
        // equals the number of batches. For 250 logins these are c0, c100 and c200.
        return apoyo::RespuestaFalsa{200, {}, R"({"en":{")" + logins.substr(0, logins.find(',')) + R"(":{"t":"en vivo"}}})"};
    });
    vector<string> ids;
    for (int i = 0; i < 250; ++i) ids.push_back("c" + std::to_string(i));
    socialvyr::Limitador l;
    auto mapa = socialvyr::pedir_lote(l, ids);
    ASSERT_TRUE(mapa);
    EXPECT_EQ(mapa->size(), 3u);
    EXPECT_EQ(mapa->at("c200").first, "en vivo");
    const auto pedidas = script.peticiones();
    ASSERT_EQ(pedidas.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        auto q = apoyo::ScriptSocial::leer_consulta(pedidas[i].consulta);
        // Logins are joined by commas, so their number is the commas plus one: 100, 100 and 50.
        EXPECT_EQ(std::count(q["canales"].begin(), q["canales"].end(), ',') + 1, i < 2 ? 100 : 50);
        EXPECT_EQ(q["canales"].substr(0, q["canales"].find(',')), "c" + std::to_string(100 * i));
    }

    // After a success the limiter waits 480 s, counted on the fake clock. This stops one second
    // short, and the next step reaches it.
    reloj->avanzar(479s);
    EXPECT_FALSE(socialvyr::pedir_lote(l, ids)) << "479 s after a success: no request";
    EXPECT_EQ(tandas, 3);
    reloj->avanzar(1s);
    // Three batches are already counted, so this round starts at number 3 and number 4 is its
    // second. The total of 5 afterwards shows that the third was never sent.
    falla_en = 4;  // the second batch of this round
    EXPECT_FALSE(socialvyr::pedir_lote(l, ids)) << "a failed batch throws away the ones already answered";
    EXPECT_EQ(tandas, 5) << "the batches after the failed one are not asked";
    // A failure brings a longer wait than a success, 1,800 s instead of 480, and the refused call
    // in between does not restart it.
    reloj->avanzar(1799s);
    EXPECT_FALSE(socialvyr::pedir_lote(l, ids));
    EXPECT_EQ(tandas, 5) << "1,799 s after a failure: no request";
    reloj->avanzar(1s);
    EXPECT_TRUE(socialvyr::pedir_lote(l, ids));
    // Numbers 5 to 7 make up one whole round; falla_en still holds 4, which the counter has
    // passed.
    EXPECT_EQ(tandas, 8);
    EXPECT_FALSE(socialvyr::pedir_lote(l, {})) << "no Twitch channel, no request";
    EXPECT_EQ(tandas, 8);
}

}  // namespace prueba_socialvyr_revisar

namespace prueba_socialvyr_revisar {

TEST_F(Revisar, trabajador_vacia_la_cola_y_descansa_tras_cada_peticion) {
    sitios.responder("GET", "/api/v2/channels/k1", 200, R"({"livestream":null})");
    sitios.responder("HEAD", previa("sondeo"), 200, "");
    socialvyr::MapaLote lote{{"lote", {"T", "J"}}};
    // Each task starts from an empty previous state, so it is treated as a first check.
    auto cola = [&](std::initializer_list<Canal> canales) {
        auto c = std::make_unique<socialvyr::ColaPlataforma>();
        for (const auto& x : canales) c->tareas.push_back({x, EstadoCanal{}});
        return c;
    };
    vector<socialvyr::ResultadoCanal> recibidos;
    auto enviar = [&](socialvyr::ResultadoCanal r) { recibidos.push_back(std::move(r)); };

    auto c = cola({canal("kick", "k1"), canal("kick", "falta"), canal("otra", "x")});
    // The results arrive in queue order, one per task, failures included: a task that gives no
    // state must still be reported so that the caller can mark it.
    socialvyr::revisar_plataforma(*c, nullptr, enviar);
    ASSERT_EQ(recibidos.size(), 3u);
    EXPECT_TRUE(c->tareas.empty());
    EXPECT_EQ(recibidos[0].canal.id, "k1");
    EXPECT_TRUE(recibidos[0].nuevo);
    EXPECT_FALSE(recibidos[1].nuevo) << "a failed check carries no state";
    EXPECT_FALSE(recibidos[2].nuevo);
    // Three checks have slept 750 ms together, and the single probe further down adds 250. The
    // pause thus also follows a failed check and the last task of the queue.
    EXPECT_EQ(reloj->dormido(), 750ms);

    recibidos.clear();
    c = cola({canal("twitch", "lote"), canal("twitch", "otro")});
    socialvyr::revisar_plataforma(*c, &lote, enviar);
    ASSERT_EQ(recibidos.size(), 2u);
    EXPECT_TRUE(recibidos[0].nuevo->directo);
    // A channel missing from the map still gets a state, one that says it is not live.
    EXPECT_FALSE(recibidos[1].nuevo->directo);
    EXPECT_EQ(reloj->dormido(), 750ms) << "no request with a batch map, no pause";

    c = cola({canal("twitch", "sondeo")});
    socialvyr::revisar_plataforma(*c, nullptr, enviar);
    EXPECT_TRUE(recibidos.back().nuevo->directo);
    // dormido adds up over the whole test: the 750 ms from before and 250 ms for this one probe.
    EXPECT_EQ(reloj->dormido(), 1000ms);
}

}  // namespace prueba_socialvyr_revisar
