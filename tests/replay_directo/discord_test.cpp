// The Discord presence: the IPC frames, which running game is shown, and the presence thread's
// passes against a fake Discord socket: what it sends, when it sends again, the switch, Discord
// coming and going, and the wake-up.
#include "replay/directo/discord.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "apoyo/discord_falso.hpp"
#include "apoyo/esperar.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/procesos.hpp"

namespace {

using namespace std::chrono_literals;

// ---- frames -----------------------------------------------------------------------------------

TEST(TramasDiscord, se_leen_enteras_y_nunca_mas_alla_del_tope) {
    // The header is 8 bytes, the op and then the body's length, both 32-bit and little-endian.
    // This body has 7 characters, so the whole frame takes 15 bytes.
    const std::string t = discord::codificar_trama(1, R"({"a":1})");
    ASSERT_EQ(t.size(), 8u + 7u);
    // The length 8 is passed explicitly because the header holds zero bytes, and a plain C string
    // would end at the first one.
    EXPECT_EQ(t.substr(0, 8), std::string("\x01\0\0\0\x07\0\0\0", 8));

    // Bytes after the frame belong to the next one. consumidos must therefore be 15 here, not the
    // size of the buffer, so the reader drops exactly one frame.
    auto l = discord::leer_trama(t + "resto");
    ASSERT_EQ(l.estado, discord::EstadoLectura::lista);
    EXPECT_EQ(l.trama.op, 1u);
    EXPECT_EQ(l.trama.cuerpo, R"({"a":1})");
    EXPECT_EQ(l.consumidos, t.size());

    // Each shorter prefix asks for more bytes instead of failing, from no bytes through a cut
    // header to a full header with part of the body.
    for (std::size_t n = 0; n < t.size(); ++n)
        EXPECT_EQ(discord::leer_trama(t.substr(0, n)).estado, discord::EstadoLectura::incompleta) << n;

    // The limit counts the body alone and is inclusive: exactly kTopeTrama bytes pass, though the
    // frame is 8 bytes longer, and one more is refused.
    const std::string justa = discord::codificar_trama(1, std::string(discord::kTopeTrama, 'x'));
    EXPECT_EQ(discord::leer_trama(justa).estado, discord::EstadoLectura::lista);
    // The header alone is enough to refuse it: nothing of the body is waited for or kept.
    const std::string grande = discord::codificar_trama(1, std::string(discord::kTopeTrama + 1, 'x'));
    EXPECT_EQ(discord::leer_trama(grande.substr(0, 8)).estado, discord::EstadoLectura::demasiado_grande);
    EXPECT_EQ(discord::leer_trama(grande).estado, discord::EstadoLectura::demasiado_grande);
}

TEST(TramasDiscord, la_orden_de_actividad) {
    // Both sides are compared as parsed JSON, so key order and spacing don't matter. The nonce
    // goes in as the number 7 and comes out as a string.
    auto j = Json::parse(discord::orden_actividad(42, discord::Actividad{"Hades", 1'700'000'000}, 7));
    EXPECT_EQ(j, Json::parse(R"({"cmd":"SET_ACTIVITY","args":{"pid":42,"activity":{
        "details":"Hades en Vornelle Kestrun","timestamps":{"start":1700000000},
        "assets":{"large_image":"vornelle_1024","large_text":"Vornelle Kestrun"}}},"nonce":"7"})"));
    EXPECT_TRUE(Json::parse(discord::orden_actividad(42, std::nullopt, 8))["args"]["activity"].is_null());
}

// ---- which game -------------------------------------------------------------------------------

TEST(JuegoActual, el_ultimo_en_empezar_y_sin_inicio_gana) {
    struct Caso {
        const char* nombre;
        // The ids of the running games, then the start in seconds of those whose start is known.
        discord::Jugando j;
        std::optional<std::string> id;
        // Empty when the chosen game has no known start. That is a valid result, not the same as
        // no game being chosen.
        std::optional<std::uint64_t> inicio;
    };
    const std::uint64_t ahora = 1000;
    // A game without a start beats one with a start, even one as recent as 900 when now is 1000. A
    // start of 5000 is brought back to 1000. Equal games go to the greater id in string order
    // whatever their place in the list, so "ab" beats its own prefix "a".
    const Caso casos[] = {
        {"nada", {{}, {}}, std::nullopt, std::nullopt},
        {"empezado después", {{"a", "b"}, {{"a", 500}, {"b", 400}}}, "a", 500},
        {"sin inicio gana", {{"a", "b"}, {{"a", 900}}}, "b", std::nullopt},
        {"inicio futuro", {{"a"}, {{"a", 5000}}}, "a", ahora},
        {"empate: id mayor", {{"b", "a"}, {{"a", 7}, {"b", 7}}}, "b", 7},
        {"empate: id más largo", {{"ab", "a"}, {}}, "ab", std::nullopt},
    };
    for (const auto& c : casos) {
        auto e = discord::juego_actual(c.j, ahora);
        // ASSERT rather than EXPECT: past this point both optionals agree, so the dereferences of
        // e and c.id below can't hit an empty one.
        ASSERT_EQ(e.has_value(), c.id.has_value()) << c.nombre;
        if (!e) continue;
        EXPECT_EQ(e->id, *c.id) << c.nombre;
        EXPECT_EQ(e->inicio, c.inicio) << c.nombre;
    }
}

// ---- the thread -------------------------------------------------------------------------------

struct Fuentes final : discord::Interruptor, discord::Partidas {
    // Guards the fields below, since correr() reads them from the presence thread while a test
    // changes them.
    std::mutex m;
    // Tests set this without the lock only where they call pasar() themselves, so no second thread
    // is reading it. With correr() running, a change would need the lock.
    bool activo = true;
    discord::Jugando j;
    // steam:9 is left out on purpose: it stands for a running game whose name can't be found.
    std::map<std::string, std::string> nombres = {{"steam:1", "Hades"}, {"steam:2", "Celeste"}};

    bool discord_activo() override {
        std::lock_guard g(m);
        return activo;
    }
    std::optional<discord::Jugando> jugando() override {
        std::lock_guard g(m);
        return j;
    }
    std::optional<std::string> nombre_juego(const std::string& id) override {
        std::lock_guard g(m);
        auto it = nombres.find(id);
        if (it == nombres.end()) return std::nullopt;
        return it->second;
    }
    // Swaps the running ids and their starts under one lock, so a pass can't pair new games with
    // old starts.
    void jugar(discord::Jugando nuevo) {
        std::lock_guard g(m);
        j = std::move(nuevo);
    }
};

class Presencia : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    // Initialised from maquina, so it has to stay declared after it.
    std::filesystem::path ipc = maquina.raiz() / "run";
    std::shared_ptr<Fuentes> f = std::make_shared<Fuentes>();
    // Empty while Discord is not running; emplace(ipc) brings the fake up in the middle of a test.
    std::optional<apoyo::DiscordFalso> dc;

    Presencia() {
        maquina.variable("XDG_RUNTIME_DIR", ipc.string());
        std::filesystem::create_directories(ipc);
    }
    std::unique_ptr<discord::Presencia> presencia(std::string id = "1234567890123456789") {
        // The same object serves as both the switch and the source of games, so one Fuentes drives
        // everything a pass reads.
        return std::make_unique<discord::Presencia>(discord::Vecinos{f, f}, std::move(id));
    }
    std::uint64_t ahora() { return static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()); }
    static Json actividad(const std::string& juego, std::uint64_t inicio) {
        return {{"details", juego + " en Vornelle Kestrun"},
                {"timestamps", {{"start", inicio}}},
                {"assets", {{"large_image", "vornelle_1024"}, {"large_text", "Vornelle Kestrun"}}}};
    }
};

TEST_F(Presencia, muestra_el_juego_con_su_inicio_y_lo_repite_cada_cuarta_pasada) {
    dc.emplace(ipc);
    const auto t0 = ahora() - 60;
    // steam:1 started 100 s after steam:2, so it is the one shown although it is listed second.
    f->jugar({{"steam:2", "steam:1"}, {{"steam:1", t0}, {"steam:2", t0 - 100}}});
    auto p = presencia();
    p->pasar();
    auto r = dc->recibidas();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0].op, 0u);
    EXPECT_EQ(r[0].cuerpo, (Json{{"v", 1}, {"client_id", "1234567890123456789"}}));
    EXPECT_EQ(r[1].cuerpo["args"]["pid"], plataforma::pid_propio());
    EXPECT_EQ(dc->actividades(), std::vector<Json>{actividad("Hades", t0)});

    // A later record of the same game's start does not move the time shown.
    f->jugar({{"steam:1"}, {{"steam:1", t0 + 30}}});
    // Passes two and three stay silent. The fourth sends the same activity again with nothing
    // changed, and still with t0 rather than t0 + 30.
    p->pasar();
    p->pasar();
    EXPECT_EQ(dc->actividades().size(), 1u) << "nothing changed: nothing sent";
    p->pasar();
    EXPECT_EQ(dc->actividades(), (std::vector<Json>{actividad("Hades", t0), actividad("Hades", t0)}));
    EXPECT_EQ(dc->conexiones(), 1u);
}

TEST_F(Presencia, un_juego_desconocido_borra_y_un_inicio_futuro_es_ahora) {
    dc.emplace(ipc);
    f->jugar({{"steam:1"}, {{"steam:1", ahora() + 3600}}});
    auto p = presencia();
    p->pasar();
    EXPECT_EQ(dc->actividades().back(), actividad("Hades", ahora()));
    f->jugar({{"steam:9"}, {}});
    p->pasar();
    EXPECT_TRUE(dc->actividades().back().is_null()) << "cleared, never shown with its id";
    // The total stays at two, one show and one clear: the repeat on the fourth pass applies to a
    // shown game, not to a cleared one.
    p->pasar();
    p->pasar();
    EXPECT_EQ(dc->actividades().size(), 2u) << "no game twice sends nothing more";
    // Going from an unnamed game to no game is no change either, as both mean nothing to show, so
    // no second clear goes out.
    f->jugar({{}, {}});
    p->pasar();
    EXPECT_EQ(dc->actividades().size(), 2u);
}

TEST_F(Presencia, apagar_borra_antes_de_cerrar_y_encender_vuelve_a_mostrar) {
    dc.emplace(ipc);
    f->jugar({{"steam:2"}, {}});
    auto p = presencia();
    p->pasar();
    f->activo = false;
    p->pasar();
    // The goodbye has no answer to wait for: it may still be on its way.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return dc->recibidas().back().op == 2; }));
    auto r = dc->recibidas();
    // Handshake, activity, clear and goodbye make four, which also keeps the index r.size() - 2
    // valid.
    ASSERT_GE(r.size(), 4u);
    EXPECT_TRUE(r[r.size() - 2].cuerpo["args"]["activity"].is_null());
    EXPECT_EQ(r.back().op, 2u) << "the clear comes before the goodbye";
    p->pasar();
    EXPECT_EQ(dc->recibidas().size(), r.size()) << "off: nothing is sent";
    f->activo = true;
    p->pasar();
    // The goodbye ended the first connection, so switching on opens another and shows the game
    // again, though the game itself never changed.
    EXPECT_EQ(dc->conexiones(), 2u);
    EXPECT_EQ(dc->actividades().back()["details"], "Celeste en Vornelle Kestrun");
}

TEST_F(Presencia, discord_que_se_va_y_vuelve_y_tramas_que_no_se_leen) {
    f->jugar({{"steam:1"}, {{"steam:1", ahora() - 5}}});
    auto p = presencia();
    p->pasar();  // Discord is not running: nothing happens, nothing is logged
    dc.emplace(ipc);
    dc->con_ping(true);
    p->pasar();
    EXPECT_EQ(dc->actividades(), std::vector<Json>{actividad("Hades", ahora() - 5)});
    // The pong after the last ping may still be on its way when the answer came.
    auto pongs = [&] {
        std::size_t n = 0;
        for (const auto& x : dc->recibidas()) n += x.op == 4;
        return n;
    };
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return pongs() == 2; })) << "each ping is answered: " << pongs();

    // Gone at the next send: one new connection at once, and the game shown again on it.
    dc->irse();
    dc->volver();
    // The game has to change here: an unchanged one might send nothing in this pass, and the dead
    // connection would go unnoticed.
    f->jugar({{"steam:2"}, {}});
    p->pasar();
    EXPECT_EQ(dc->conexiones(), 2u);
    EXPECT_EQ(dc->actividades().back()["details"], "Celeste en Vornelle Kestrun");

    // An answer over 64 KiB ends the connection rather than being read in.
    dc->respuesta_enorme(true);
    f->jugar({{"steam:1"}, {}});
    p->pasar();
    // The oversized answers are still on for the third connection, so the count also shows that a
    // pass retries once and then gives up instead of looping.
    EXPECT_EQ(dc->conexiones(), 3u) << "the cut connection is dropped and one more is tried";
    dc->respuesta_enorme(false);
    p->pasar();
    EXPECT_EQ(dc->actividades().back()["details"], "Hades en Vornelle Kestrun");
    EXPECT_EQ(dc->conexiones(), 4u);
}

TEST_F(Presencia, un_id_rechazado_no_conecta) {
    dc.emplace(ipc);
    dc->rechazar("1");
    f->jugar({{"steam:1"}, {}});
    auto p = presencia("1");
    p->pasar();
    EXPECT_TRUE(dc->actividades().empty());
}

TEST_F(Presencia, el_hilo_espera_15_s_o_hasta_que_lo_despiertan) {
    f->jugar({{"steam:1"}, {{"steam:1", ahora() - 5}}});
    const auto inicio = ahora() - 5;
    auto p = presencia();
    // Declared after p, so it is destroyed first: if an ASSERT leaves the test early, the jthread
    // asks for the stop and joins while p still exists.
    std::jthread hilo([&](std::stop_token s) { p->correr(s); });
    // Waits until the thread sleeps on the clock. That means its first pass is over, and the 15 s
    // advanced below count against that sleep.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(15s, 1, 20s));
    // Discord starts after the game: the next pass, at most 15 s later, shows it.
    dc.emplace(ipc);
    maquina.reloj().avanzar(15s);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return dc->actividades().size() == 1; }));
    EXPECT_EQ(dc->actividades()[0], actividad("Hades", inicio));

    // Woken by the watcher: the new game shows without the clock moving.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(15s, 1, 20s));
    // The game changes before the wake-up; the other way round, the woken pass could still read
    // the old game and go back to sleep.
    f->jugar({{"steam:2"}, {}});
    p->despertar();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return dc->actividades().size() == 2; }));
    EXPECT_EQ(dc->actividades()[1]["details"], "Celeste en Vornelle Kestrun");
    // The clock stays still here, so the stop itself has to break the 15 s wait or the join would
    // hang.
    hilo.request_stop();
    hilo.join();
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return dc->recibidas().back().op == 2; })) << "the application's end says goodbye";
}

TEST_F(Presencia, sin_id_de_aplicacion_no_hace_nada) {
    dc.emplace(ipc);
    f->jugar({{"steam:1"}, {}});
    auto p = presencia("");
    // It ends by itself: nothing waits on the clock or talks to Discord.
    std::jthread hilo([&](std::stop_token s) { p->correr(s); });
    // Joined without asking for a stop, so the test only gets past this line if correr() returns
    // on its own.
    hilo.join();
    EXPECT_EQ(dc->conexiones(), 0u);
    EXPECT_EQ(maquina.reloj().esperando(), 0);
}

}  // namespace
