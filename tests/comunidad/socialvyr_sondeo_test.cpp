// The followed channels' poller: merging, notices, pruning and the one-poll-at-a-time rule under
// the fake clock, the listing's freshness and order, and the addresses the player may load.
#include "comunidad/socialvyr_sondeo.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "apoyo/servidor_http.hpp"
#include "comunidad/socialvyr_juegos.hpp"
#include "comunidad/socialvyr_lista.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_socialvyr_sondeo {

using std::string;
using std::vector;
using socialvyr::Canal;
using socialvyr::EstadoCanal;
using socialvyr::Video;
namespace fs = std::filesystem;

// Keeps the notices instead of showing them and reports success each time. The lock is there
// because a poll may show them from a thread other than the one that reads them.
struct Avisos : plataforma::Notificaciones {
    std::mutex m;
    vector<std::pair<string, string>> vistos;
    nucleo::Resultado<void> mostrar(const string& titulo, const string& cuerpo) override {
        std::lock_guard l(m);
        vistos.emplace_back(titulo, cuerpo);
        return nucleo::hecho();
    }
};

Canal canal(const char* p, const char* id, const char* nombre = "Ana", bool avisos = true) {
    return Canal{p, id, nombre, avisos, std::nullopt};
}

// The state is shared by pointer because the poll functions take it that way. Tests replace parts
// of e->sondeo, such as the check itself, to drive a poll without any network.
class Sondeo : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    nucleo::reloj::RelojFalso reloj;
    std::shared_ptr<Avisos> avisos = std::make_shared<Avisos>();
    std::shared_ptr<socialvyr::Estado> e = std::make_shared<socialvyr::Estado>();
    std::atomic<int> eventos{0};
    // Declared after the counter it increments, so it is destroyed first and does not outlive it.
    // Other events are ignored.
    nucleo::Suscripcion oyente{[this](const string& n, const Json&) {
        if (n == "socialvyr") ++eventos;
    }};
    // Read after the fake clock is in place, since members are initialised in order.
    const std::int64_t ahora = nucleo::reloj::segundos_utc();

    void SetUp() override {
        // The notices are compared as Spanish text, so the language must be fixed before any is
        // built.
        idioma::poner_idioma("es");
        plataforma::fijar_notificaciones(avisos);
        fs::create_directories(social());
    }
    // The notifier is set for the whole process, so it is taken out again before the next test.
    void TearDown() override { plataforma::fijar_notificaciones(nullptr); }
    fs::path social() const { return *socialvyr::ruta_social(); }
    // Copies the texts under the lock that mostrar takes, and checks each title on the way.
    // Nothing is cleared, so a second call returns the earlier notices as well.
    vector<string> cuerpos() {
        std::lock_guard l(avisos->m);
        vector<string> r;
        for (const auto& [t, c] : avisos->vistos) {
            EXPECT_EQ(t, "Socialvyr");
            r.push_back(c);
        }
        return r;
    }
};

// A channel that has been checked before and of which nothing else is known. With 0 it stands for
// one that was never checked.
EstadoCanal mirado(std::int64_t cuando) {
    EstadoCanal s;
    s.mirado = cuando;
    return s;
}

// ---- notices ---------------------------------------------------------------------------------

TEST_F(Sondeo, aviso_de_directo_solo_tras_mas_de_900_s_y_nunca_en_la_primera_vez) {
    EstadoCanal vivo;
    vivo.directo = true;
    vivo.titulo = "Speedrun";
    // fin is when the last stream was seen to end, and 0 means never. A stream that starts again
    // 900 s after that stays silent, and at 901 s it is announced. Without a title the notice ends
    // after the channel's state, with no colon.
    struct Caso {
        std::int64_t mirado;
        std::int64_t fin;
        bool avisos;
        string titulo;
        vector<string> esperado;
    } casos[] = {
        {0, 0, true, "Speedrun", {}},                                   // first check: silent
        {ahora - 60, 0, true, "Speedrun", {"Ana está en directo: Speedrun"}},  // never seen live
        {ahora - 60, ahora - 900, true, "Speedrun", {}},
        {ahora - 60, ahora - 901, true, "Speedrun", {"Ana está en directo: Speedrun"}},
        {ahora - 60, 0, true, "", {"Ana está en directo"}},
        {ahora - 60, 0, false, "Speedrun", {}},                         // notices off
    };
    for (const auto& c : casos) {
        // Each row builds both states afresh, so nothing carries over from the row before.
        EstadoCanal previo = mirado(c.mirado);
        previo.fin = c.fin;
        EstadoCanal nuevo = vivo;
        nuevo.titulo = c.titulo;
        EXPECT_EQ(socialvyr::avisos_de(canal("kick", "ana", "Ana", c.avisos), previo, nuevo, ahora), c.esperado)
            << c.mirado << " " << c.fin;
    }
    // Staying live announces nothing.
    EstadoCanal previo = mirado(ahora - 60);
    previo.directo = true;
    EXPECT_TRUE(socialvyr::avisos_de(canal("kick", "ana"), previo, vivo, ahora).empty());
}

TEST_F(Sondeo, avisos_de_videos_los_dos_mas_nuevos_dentro_de_su_ventana) {
    EstadoCanal previo = mirado(ahora - 240);
    // An earlier look at the videos is what makes a new one worth announcing; the last part of the
    // test drops it.
    previo.mirado_videos = ahora - 900;
    previo.videos = {Video{"viejo______", "Viejo", ahora - 5000}};
    EstadoCanal nuevo = previo;
    // The running stream also appears in the video list. Its id is left out there, as otherwise
    // one stream would be announced as a video too.
    nuevo.video_directo = "directo____";
    // The cap of two is applied in list order: Dos is taken and Tres is not, although Tres is
    // newer. The notices are the newest ones only if the list arrives sorted, newest first.
    nuevo.videos = {
        Video{"futuro_____", "Futuro", ahora + 301},      // too far ahead
        Video{"directo____", "Directo", ahora - 10},      // the running stream
        Video{"uno________", "Uno", ahora - 20},
        Video{"dos________", "Dos", ahora - 172'800},     // exactly two days: still announced
        Video{"tres_______", "Tres", ahora - 30},         // a third one: past the two-notice cap
        Video{"viejo______", "Viejo", ahora - 5000},      // already known
    };
    EXPECT_EQ(socialvyr::avisos_de(canal("youtube", "UCabcdefghijklmnopqrstuv"), previo, nuevo, ahora),
              (vector<string>{"Vídeo nuevo de Ana: Uno", "Vídeo nuevo de Ana: Dos"}));
    // Two days are 172,800 s, and this video is one second older, so it stays silent although it
    // is not in the previous list.
    nuevo.videos = {Video{"antiguo____", "Antiguo", ahora - 172'801}};
    EXPECT_TRUE(socialvyr::avisos_de(canal("youtube", "x"), previo, nuevo, ahora).empty());

    // The channel's first video list is never announced.
    EstadoCanal sin_videos = mirado(ahora - 240);
    // The same video was announced above, so what silences it is the missing earlier list and not
    // its age.
    nuevo.videos = {Video{"uno________", "Uno", ahora - 20}};
    EXPECT_TRUE(socialvyr::avisos_de(canal("youtube", "x"), sin_videos, nuevo, ahora).empty());
}

// ---- one poll --------------------------------------------------------------------------------

TEST_F(Sondeo, una_revision_funde_falla_poda_escribe_y_avisa) {
    // The state written below also holds a third channel that is not in this list, which is what
    // pruning must remove.
    socialvyr::guardar_canales(social(), {canal("kick", "ana", "Ana"), canal("kick", "bea", "Bea")});
    socialvyr::MapaEstados antes;
    EstadoCanal ana = mirado(ahora - 240);
    ana.directo = true;
    ana.titulo = "Antes";
    antes["kick:ana"] = ana;
    EstadoCanal bea = mirado(ahora - 240);
    bea.titulo = "guardado";
    antes["kick:bea"] = bea;
    antes["kick:quitado"] = mirado(ahora - 240);
    socialvyr::escribir_estado(social(), antes);

    // Stands in for the real check. No result for bea means a failed check; ana comes back as no
    // longer live, built on her previous state. fin is not touched here, so its value further down
    // must come from the merging.
    e->sondeo.revisar = [&](const Canal& c, const EstadoCanal& previo, const socialvyr::MapaLote*) -> std::optional<EstadoCanal> {
        if (c.id == "bea") return std::nullopt;
        EstadoCanal n = previo;
        n.directo = false;
        n.titulo.clear();
        n.mirado = nucleo::reloj::segundos_utc();
        return n;
    };
    socialvyr::revisar_canales(e);

    auto despues = socialvyr::leer_estado(social());
    // The channel no longer followed is gone. The size is checked before the lookups because
    // indexing a map adds an entry that is missing.
    ASSERT_EQ(despues.size(), 2u);
    EXPECT_FALSE(despues["kick:ana"].directo);
    EXPECT_GE(despues["kick:ana"].fin, ahora);  // the stream was seen to end now
    EXPECT_TRUE(despues["kick:bea"].fallo);
    EXPECT_EQ(despues["kick:bea"].titulo, "guardado");  // the last known state stays
    // One event for the whole poll, not one per channel.
    EXPECT_EQ(eventos.load(), 1);
    EXPECT_FALSE(e->sondeo.revisando.load());
    // Neither the end of a stream nor a failed check is worth a notice.
    EXPECT_TRUE(cuerpos().empty());
}

TEST_F(Sondeo, contra_un_kick_falso_la_primera_vez_no_avisa_y_la_segunda_si) {
    // This test keeps the real check, so the poll runs through to an HTTP request and back to the
    // state file.
    apoyo::ServidorHttp kick;
    m.variable("KESTRUN_SOCIAL_KICK_URL", kick.base());
    kick.responder("GET", "/api/v2/channels/ana", 200, R"({"livestream":null})");
    socialvyr::guardar_canales(social(), {canal("kick", "ana", "Ana")});
    socialvyr::revisar_canales(e);
    // mirado is now set, which ends the silence of the first check: the next change can be
    // announced.
    EXPECT_GT(socialvyr::leer_estado(social())["kick:ana"].mirado, 0);
    EXPECT_TRUE(cuerpos().empty());

    // The answer is replaced and the poll repeated without moving the clock. The channel was never
    // seen live, so there is no earlier end that would hold the notice back.
    kick.responder("GET", "/api/v2/channels/ana", 200, R"({"livestream":{"session_title":"Hola","categories":[]}})");
    socialvyr::revisar_canales(e);
    EXPECT_TRUE(socialvyr::leer_estado(social())["kick:ana"].directo);
    EXPECT_EQ(cuerpos(), vector<string>{"Ana está en directo: Hola"});
    EXPECT_EQ(eventos.load(), 2);
}

TEST_F(Sondeo, sin_canales_la_revision_pedida_escribe_un_objeto_vacio_y_avisa_a_la_pagina) {
    socialvyr::revisar_canales(e);
    EXPECT_EQ(socialvyr::texto_estado(socialvyr::leer_estado(social())), "{}");
    // The text alone would not prove that anything was written, since a missing state also reads
    // as empty.
    EXPECT_TRUE(fs::exists(social() / "estado.json"));
    EXPECT_EQ(eventos.load(), 1);
}

// ---- one poll at a time ----------------------------------------------------------------------

TEST_F(Sondeo, las_peticiones_durante_una_revision_dan_una_sola_repeticion_con_lo_nuevo) {
    socialvyr::guardar_canales(social(), {canal("kick", "ana"), canal("kick", "bea")});
    // Guards the list of names, as checks may run on different threads.
    std::mutex mm;
    vector<string> mirados;
    // exchange lets exactly one check enter the block below. Without it the repeat would ask for
    // further polls in turn and the run would not end as expected.
    std::atomic<bool> pedido{false};
    e->sondeo.revisar = [&](const Canal& c, const EstadoCanal& previo, const socialvyr::MapaLote*) -> std::optional<EstadoCanal> {
        {
            std::lock_guard l(mm);
            mirados.push_back(c.id);
        }
        if (!pedido.exchange(true)) {
            // While this poll runs: another poll returns at once, refresh asks nothing, and
            // two additions ask for exactly one more.
            socialvyr::revisar_canales(e);
            socialvyr::pedir_revision(e, false);
            auto lista = socialvyr::leer_canales(social());
            // The list is saved before the poll is asked for, so the repeat is sure to find the
            // new channel in it.
            lista.push_back(canal("kick", "nuevo"));
            socialvyr::guardar_canales(social(), lista);
            // Both requests set the same flag, so however many arrive during a poll they lead to
            // one repeat.
            socialvyr::pedir_revision(e, true);
            socialvyr::pedir_revision(e, true);
        }
        if (c.id == "bea") return std::nullopt;
        EstadoCanal n = previo;
        n.mirado = nucleo::reloj::segundos_utc();
        return n;
    };
    socialvyr::revisar_canales(e);
    // The order of the checks is not part of what is tested, so the names are sorted before
    // comparing.
    std::sort(mirados.begin(), mirados.end());
    // First poll: ana and bea; the repeat: bea (failed) and the new channel, not ana.
    EXPECT_EQ(mirados, (vector<string>{"ana", "bea", "bea", "nuevo"}));
    // One event for the first round and one for the repeat. The nested call returned without
    // adding its own.
    EXPECT_EQ(eventos.load(), 2);
    EXPECT_FALSE(e->sondeo.revisando.load());
    // Taken back by the repeat; left set, it would make the next poll run twice.
    EXPECT_FALSE(e->sondeo.otra_vez.load());
}

TEST_F(Sondeo, una_comprobacion_que_lanza_cuenta_como_fallida_y_no_para_las_siguientes) {
    socialvyr::guardar_canales(social(), {canal("kick", "ana"), canal("kick", "bea")});
    std::atomic<int> llamadas{0};
    e->sondeo.revisar = [&](const Canal& c, const EstadoCanal& previo, const socialvyr::MapaLote*) -> std::optional<EstadoCanal> {
        ++llamadas;
        // ana comes before bea on the same platform, so an exception that escaped would also cost
        // bea her check.
        if (c.id == "ana") throw std::runtime_error("roto");
        EstadoCanal n = previo;
        n.mirado = 1;
        return n;
    };
    socialvyr::revisar_canales(e);
    EXPECT_EQ(llamadas.load(), 2);
    EXPECT_TRUE(socialvyr::leer_estado(social())["kick:ana"].fallo);
    EXPECT_FALSE(e->sondeo.revisando.load());
    // Runs in full only if the exception did not leave revisando set; otherwise this call would
    // return at once and the count would stay at 2.
    socialvyr::revisar_canales(e);
    EXPECT_EQ(llamadas.load(), 4);
    EXPECT_EQ(eventos.load(), 2);
}

TEST_F(Sondeo, la_pasada_periodica_respeta_lista_vacia_potato_plus_y_pagina_oculta) {
    // The periodic pass does nothing without channels, unlike a poll that was asked for, which
    // writes an empty state and sends its event.
    socialvyr::pasada_periodica(e);
    EXPECT_EQ(eventos.load(), 0);  // nothing followed
    socialvyr::guardar_canales(social(), {canal("kick", "ana")});
    e->sondeo.revisar = [](const Canal&, const EstadoCanal& p, const socialvyr::MapaLote*) { return std::optional(p); };
    bool plus = true;
    // Captures by reference, so changing plus further down takes effect without setting the
    // function again.
    e->sondeo.plus_activo = [&] { return plus; };
    socialvyr::pasada_periodica(e);
    EXPECT_EQ(eventos.load(), 0);
    plus = false;
    {
        // The file lies one folder above the social one. "social" among the hidden menu entries
        // means that nobody can see the page, so the pass asks nothing.
        std::ofstream(social().parent_path() / "interfaz.json") << R"({"menuOculto":["bench","social"]})";
    }
    socialvyr::pasada_periodica(e);
    EXPECT_EQ(eventos.load(), 0);
    {
        // The same word as plain text instead of a list does not count as hidden, so this pass
        // does run.
        std::ofstream(social().parent_path() / "interfaz.json") << R"({"menuOculto":"social"})";
    }
    socialvyr::pasada_periodica(e);
    EXPECT_EQ(eventos.load(), 1);
}

// ---- the listing -----------------------------------------------------------------------------

TEST_F(Sondeo, el_listado_deja_de_dar_por_vivo_a_los_1201_s_y_ordena) {
    // The names are chosen for sorting, with capitals, small letters and an accent. The ids differ
    // from them, so the expected order shows which of the two is used.
    vector<Canal> canales{canal("kick", "zeta", "zeta"), canal("kick", "ebano", "Ébano"), canal("kick", "a", "Alba"),
                          canal("kick", "b", "beto"), canal("kick", "sin", "Aaa")};
    socialvyr::MapaEstados s;
    // All of them are stored as live, so any that the listing shows as offline are offline purely
    // because of their age.
    auto vivo = [&](std::int64_t mirado_directo, std::int64_t mirado_) {
        EstadoCanal x;
        x.directo = true;
        x.titulo = "T";
        x.juego = "J";
        x.miniatura = "https://m";
        x.mirado_directo = mirado_directo;
        x.mirado = mirado_;
        return x;
    };
    // At 1,200 s the stored state is still believed and at 1,201 s it is not. A missing live
    // check, 0 here, hands the decision to mirado; a present one decides even when mirado is
    // fresh, as for Alba.
    s["kick:zeta"] = vivo(ahora - 1200, 0);
    s["kick:ebano"] = vivo(0, ahora - 1200);     // mirado stands in when there is no live check
    s["kick:a"] = vivo(ahora - 1201, ahora);     // the live check is what counts
    s["kick:b"] = vivo(0, ahora - 1201);
    auto r = socialvyr::listado(canales, s, ahora);
    vector<string> orden;
    for (const auto& j : r) orden.push_back(j["id"].get<string>());
    // Live first (zeta, Ébano by lower-case bytes), then the rest by name; "Aaa" has no state.
    EXPECT_EQ(orden, (vector<string>{"zeta", "ebano", "sin", "a", "b"}));
    // Index 3 is Alba, whose live check is too old. The listing blanks her title and thumbnail
    // along with the flag, though they are still in the stored state.
    EXPECT_FALSE(r[3]["directo"].get<bool>());
    EXPECT_EQ(r[3]["titulo"], "");
    EXPECT_TRUE(r[3]["miniatura"].is_null());
    EXPECT_EQ(r[3]["juego"], "J");  // the game stays
    // Aaa has no state, and her entry still carries each of these fields with a default, so the
    // page need not test for missing ones.
    EXPECT_EQ(r[2]["mirado"], 0);
    EXPECT_FALSE(r[2]["fallo"].get<bool>());
    EXPECT_TRUE(r[2]["videos"].is_array());
}

// ---- addresses -------------------------------------------------------------------------------

TEST_F(Sondeo, direcciones_del_reproductor_y_del_navegador) {
    // These two bases are read from variables, so they are pinned here to make the expected
    // addresses exact.
    m.variable("KESTRUN_SOCIAL_YOUTUBE_URL", "https://www.youtube.com");
    m.variable("KESTRUN_SOCIAL_KICK_URL", "https://kick.com");
    const string uc = "UCabcdefghijklmnopqrstuv";
    // With a video the player opens that video, and without one it opens the channel's live page.
    EXPECT_EQ(socialvyr::direccion_reproductor("youtube", uc, string("abcdefghijk")), "https://www.youtube.com/watch?v=abcdefghijk");
    EXPECT_EQ(socialvyr::direccion_reproductor("youtube", uc, std::nullopt), "https://www.youtube.com/channel/" + uc + "/live");
    EXPECT_EQ(socialvyr::direccion_reproductor("twitch", "ana_1", string("abcdefghijk")),
              "https://player.twitch.tv/?channel=ana_1&parent=localhost&autoplay=true");
    // Twitch does not use the video in its address, yet a malformed one still refuses the whole
    // request: 12 characters here, a slash in the next line.
    EXPECT_EQ(socialvyr::direccion_reproductor("twitch", "ana_1", string("abcdefghijkl")), std::nullopt);
    EXPECT_EQ(socialvyr::direccion_reproductor("twitch", "ana_1", string("abc/efghijk")), std::nullopt);
    EXPECT_EQ(socialvyr::direccion_reproductor("kick", "ana", std::nullopt), "https://player.kick.com/ana");
    EXPECT_EQ(socialvyr::direccion_reproductor("twitch", "../x", std::nullopt), std::nullopt);
    EXPECT_EQ(socialvyr::direccion_reproductor("vimeo", "ana", std::nullopt), std::nullopt);
    // The address for the browser, made from platform and id alone. It follows the same id rules,
    // so an id with a space gives none.
    EXPECT_EQ(socialvyr::direccion_canal("youtube", uc), "https://www.youtube.com/channel/" + uc);
    EXPECT_EQ(socialvyr::direccion_canal("twitch", "ana"), "https://www.twitch.tv/ana");
    EXPECT_EQ(socialvyr::direccion_canal("kick", "ana"), "https://kick.com/ana");
    EXPECT_EQ(socialvyr::direccion_canal("kick", "a b"), std::nullopt);
}

TEST_F(Sondeo, el_reproductor_solo_navega_por_https_a_las_tres_plataformas) {
    // A host passes when it is one of the platforms' names or ends in a dot and that name:
    // player.twitch.tv does, eviltwitch.tv and twitch.tv.example.com do not. Case is ignored and
    // port 443 is accepted. A user name before the host is refused here, although reconocer
    // accepts one in a pasted link.
    struct Caso {
        const char* url;
        bool si;
    } casos[] = {
        {"https://player.twitch.tv/?channel=a", true},
        {"https://www.twitch.tv/a", true},
        {"https://WWW.YouTube.com/watch?v=x", true},
        {"https://kick.com/a", true},
        {"https://twitch.tv:443/a", true},
        {"http://www.twitch.tv/a", false},
        {"https://localhost/", false},
        {"https://twitch.tv.localhost/", false},
        {"kestrun://localhost/index.html", false},
        {"https://eviltwitch.tv/", false},
        {"https://twitch.tv.example.com/", false},
        {"https://user@twitch.tv/", false},
        {"https://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"https://", false},
    };
    for (const auto& c : casos) EXPECT_EQ(socialvyr::permitir_navegacion(c.url), c.si) << c.url;
}

}  // namespace prueba_socialvyr_sondeo
