// The reactions to a game starting and ending, with every neighbour recorded.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "biblioteca/sesiones/estado.hpp"
#include "biblioteca/sesiones/reacciones.hpp"
#include "vecindad_falsa.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/pasos.hpp"
#include "nucleo/reloj.hpp"

namespace {

using Lista = std::vector<std::string>;

// Hands hand-made changes to `reacciones_sesion` and checks what it asked of its neighbours. A
// change lists the games running before, those running now, the sessions ended with their seconds,
// the one to announce and, optionally, one too short to count. Calls to neighbours end up as text
// in `hecho`, "jugando" events in `jugando`, and what must outlast a call in `estado`. Threads are
// recorded by name; with `guardar_cuerpos` their bodies are kept too, so a test can run them when
// it chooses.
struct Reacciones : ::testing::Test {
    nucleo::reloj::RelojFalso reloj;
    std::shared_ptr<sesiones::Estado> estado = std::make_shared<sesiones::Estado>();
    std::shared_ptr<biblioteca::Biblioteca> biblioteca = std::make_shared<biblioteca::Biblioteca>();
    std::shared_ptr<sesiones::prueba::Vecindad> f = std::make_shared<sesiones::prueba::Vecindad>();
    // This reference and those below bind to fields of `*f`, so `f` must be declared above them.
    // Setting `principal = false` in a test changes what the fake answers.
    std::vector<std::string>& hecho = f->hecho;
    sesiones::AjustesJuego& ajustes = f->ajustes;
    std::string& eleccion = f->eleccion;
    bool& acoplado = f->acoplado;
    Lista& chats = f->chats;
    bool& principal = f->principal;
    std::vector<Json> jugando;
    // The listener writes into `jugando`, which is declared first so that it is built before the
    // subscription and destroyed after it.
    nucleo::Suscripcion oyente{[this](const std::string& n, const Json& j) {
        if (n == "jugando") jugando.push_back(j);
    }};
    sesiones::VecinosReacciones v = sesiones::prueba::reacciones(f, estado, biblioteca);

    Reacciones() {
        std::vector<biblioteca::Juego> juegos;
        for (const char* id : {"steam:1", "steam:2"}) {
            biblioteca::Juego j;
            j.id = id;
            j.nombre = std::string("Juego ") + id;
            juegos.push_back(j);
        }
        biblioteca->reemplazar(juegos);
    }
    bool hubo(const std::string& x) { return f->hubo(x); }
    bool paso(const std::string& x) { return veces_paso(x) > 0; }
    // Counts the occurrences of `x` in the text of recent steps, moving one byte on after each
    // hit. Comparing the count before and after a call works even when older steps are still in
    // the text.
    std::size_t veces_paso(const std::string& x) {
        const auto pasos = nucleo::pasos_recientes();
        std::size_t n = 0;
        for (auto i = pasos.find(x); i != std::string::npos; i = pasos.find(x, i + 1)) ++n;
        return n;
    }
};

TEST_F(Reacciones, cerrar_la_ventana_al_empezar_segun_ajustes_y_perfil) {
    // The profile's choice beats the setting both ways: "no" keeps the window although the setting
    // is on, and "potato" closes it although the setting is off. A docked chat that is to stay
    // open keeps the window as well, and so does a game that was already running at startup.
    struct Caso {
        const char* nombre;
        bool cerrar_ventana;
        std::string eleccion;
        bool acoplado;
        Lista chats;
        bool ya_abierto;
        bool cierra_principal;
        bool cierra_chats;
    } casos[] = {
        {"ajuste encendido", true, "", false, {}, false, true, true},
        {"ajuste apagado", false, "", false, {}, false, false, false},
        {"perfil no", true, "no", false, {}, false, false, false},
        {"perfil potato", false, "potato", false, {}, false, true, true},
        {"chat acoplado y sin cerrar chats", true, "", true, {"twitch"}, false, false, false},
        {"el juego ya corría y la ventana se ve", true, "", false, {}, true, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        hecho.clear();
        // `estado` serves all the rows, and the first one leaves `potato_por_juego` set; carried
        // over, it would spoil the second, which expects it off.
        estado->potato_por_juego = false;
        estado->en_potato = false;
        // The second setting, closing the chats, is on just for the rows with no open chat, so the
        // twitch row is the one that wants its chat kept.
        ajustes = {c.cerrar_ventana, c.chats.empty(), false};
        eleccion = c.eleccion;
        acoplado = c.acoplado;
        chats = c.chats;
        *estado->abiertos_al_arrancar.bloquear() =
            c.ya_abierto ? std::optional<std::set<std::string>>({"steam:1"}) : std::nullopt;
        const auto antes = veces_paso("juego abierto");
        sesiones::reacciones_sesion(v, {{}, {"steam:1"}, {}, std::nullopt});
        EXPECT_EQ(veces_paso("juego abierto"), antes + 1);
        EXPECT_EQ(hubo("cerrar_principal"), c.cierra_principal);
        EXPECT_EQ(hubo("cerrar_chats"), c.cierra_chats);
        EXPECT_EQ(estado->potato_por_juego.load(), c.cierra_principal);
        EXPECT_FALSE(hubo("hilo potato_plus"));
    }
}

TEST_F(Reacciones, solo_teamspeak_abierto_cierra_sin_recordar) {
    // Closing chats is switched off, yet a list holding nothing but teamspeak is closed all the
    // same. No "recordar" entry may be written for it.
    ajustes.cerrar_chat_al_jugar = false;
    chats = {"teamspeak"};
    sesiones::reacciones_sesion(v, {{}, {"steam:1"}, {}, std::nullopt});
    EXPECT_TRUE(hubo("cerrar_chats"));
    for (const auto& h : hecho) EXPECT_FALSE(h.starts_with("recordar")) << h;
}

TEST_F(Reacciones, potato_plus_al_jugar_reinicia_y_termina_ahi) {
    // Closing the window is switched on too, but the third setting wins: the mode to come back to
    // is stored, the restart thread is asked for, and neither the window nor the event is reached.
    ajustes = {true, true, true};
    sesiones::reacciones_sesion(v, {{}, {"steam:1"}, {}, std::nullopt});
    EXPECT_TRUE(hubo("hilo potato_plus"));
    EXPECT_EQ(*estado->modo_de_vuelta.bloquear(), "normal");
    EXPECT_FALSE(hubo("cerrar_principal"));
    EXPECT_TRUE(jugando.empty()) << "the phase ends with the restart";
}

TEST_F(Reacciones, dos_juegos_y_uno_se_cierra) {
    // steam:1 ended while steam:2 goes on. What belongs to one game, giving back its settings and
    // making its copy, happens now; what belongs to the last game, such as the whea thread, must
    // wait.
    sesiones::reacciones_sesion(v, {{"steam:1", "steam:2"}, {"steam:2"}, {{"steam:1", 90}}, sesiones::Terminada{"steam:1", 90}});
    EXPECT_FALSE(paso("último juego cerrado"));
    EXPECT_TRUE(hubo("devolver steam:1"));
    EXPECT_TRUE(hubo("copia steam:1 90"));
    EXPECT_FALSE(hubo("hilo whea_tras_partida"));
    ASSERT_EQ(jugando.size(), 1u);
    EXPECT_EQ(nucleo::json::escribir(jugando[0]), R"({"en_marcha":["steam:2"],"terminada":["steam:1",90],"corta":null})");
}

TEST_F(Reacciones, el_ultimo_juego_cerrado_vuelve_la_interfaz) {
    // These two lines stand for a window that was closed for the game, without playing through the
    // start first.
    estado->potato_por_juego = true;
    principal = false;
    sesiones::reacciones_sesion(v, {{"steam:1"}, {}, {{"steam:1", 600}}, sesiones::Terminada{"steam:1", 600}});
    EXPECT_TRUE(paso("último juego cerrado"));
    EXPECT_TRUE(hubo("crear_principal"));
    EXPECT_TRUE(hubo("encajar_principal"));
    EXPECT_TRUE(estado->hora_de_vuelta.bloquear()->has_value());
    for (const char* h : {"hilo vuelta_potato", "hilo whea_tras_partida", "hilo contribuir_tras_partida"}) EXPECT_TRUE(hubo(h)) << h;
}

// The window hidden for a game comes back when the last game ends, as the player left it; a game
// that starts again before the return, or a test running, keeps it away.
TEST_F(Reacciones, la_ventana_vuelve_al_acabar_el_ultimo_juego) {
    // `sigue_por_juego` tells a return that was put off from one that is finished. A window that
    // sat in the tray is not shown, yet the flag is cleared because nothing is left to do; with
    // another game or a test running, the flag stays for a later return.
    struct Caso {
        const char* nombre;
        bool se_veia;
        bool otro_juego;
        bool prueba;
        bool vuelve;
        bool sigue_por_juego;
    } casos[] = {
        {"se veía al jugar", true, false, false, true, false},
        {"estaba escondida en la bandeja", false, false, false, false, false},
        {"otro juego empezó antes de la vuelta", true, true, false, false, true},
        {"una prueba de rendimiento en marcha", true, false, true, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        hecho.clear();
        f->cuerpos.clear();
        f->guardar_cuerpos = true;
        estado->potato_por_juego = false;
        estado->en_potato = false;
        ajustes = {true, true, false};
        eleccion = "";
        principal = true;
        f->visible = c.se_veia;
        *estado->abiertos_al_arrancar.bloquear() = std::nullopt;
        sesiones::reacciones_sesion(v, {{}, {"steam:1"}, {}, std::nullopt});
        ASSERT_TRUE(hubo("cerrar_principal"));
        // The window's absence is set by hand before the end of the game is played.
        principal = false;
        sesiones::reacciones_sesion(v, {{"steam:1"}, {}, {{"steam:1", 600}}, sesiones::Terminada{"steam:1", 600}});
        ASSERT_TRUE(f->cuerpos.count("vuelta_potato"));
        // The other game appears after the end was handled and before the return body runs, so the
        // body itself has to look again at what is running.
        if (c.otro_juego) *estado->juegos_en_marcha.bloquear() = {"steam:2"};
        f->en_prueba = c.prueba;
        // The body sleeps on the fake clock, which only this test moves, so it needs a thread of
        // its own; run here, it would never wake.
        std::jthread vuelta([&] { f->cuerpos["vuelta_potato"](std::stop_token{}); });
        // The clock may move only once the body is inside its two-second wait. Advanced earlier,
        // the time would be spent before the wait began and the join would hang.
        ASSERT_TRUE(reloj->aguardar_esperas_de(std::chrono::seconds(2)));
        reloj->avanzar(std::chrono::seconds(2));
        vuelta.join();
        EXPECT_EQ(hubo("mostrar_principal"), c.vuelve);
        EXPECT_EQ(estado->potato_por_juego.load(), c.sigue_por_juego);
        if (!c.sigue_por_juego) EXPECT_FALSE(estado->en_potato.load());
        estado->juegos_en_marcha.bloquear()->clear();
        f->en_prueba = false;
    }
    f->cuerpos.clear();
}

TEST_F(Reacciones, la_revision_de_errores_se_lleva_el_inicio_de_la_partida) {
    f->guardar_cuerpos = true;
    sesiones::reacciones_sesion(v, {{}, {"steam:1"}, {}, std::nullopt});
    const auto inicio = *estado->inicio_partida.bloquear();
    ASSERT_TRUE(inicio);
    // Thirty minutes are the 1800 seconds given to the session below.
    reloj->avanzar(std::chrono::minutes(30));
    sesiones::reacciones_sesion(v, {{"steam:1"}, {}, {{"steam:1", 1800}}, sesiones::Terminada{"steam:1", 1800}});
    EXPECT_EQ(*estado->inicio_partida.bloquear(), inicio) << "the watcher itself leaves the slot to the check";
    ASSERT_TRUE(f->cuerpos.count("whea_tras_partida"));
    // The body takes the start out of the slot as it uses it, which is why the slot is empty
    // afterwards and a second run records "whea -" in place of a time.
    f->cuerpos["whea_tras_partida"](std::stop_token{});
    EXPECT_FALSE(estado->inicio_partida.bloquear()->has_value());
    EXPECT_TRUE(std::any_of(f->hecho.begin(), f->hecho.end(), [&](const std::string& h) {
        return h.starts_with("whea " + std::to_string(*inicio) + " ");
    }));
    // A second check of the same game finds nothing to time.
    f->cuerpos["whea_tras_partida"](std::stop_token{});
    EXPECT_EQ(f->hecho.back().substr(0, 6), "whea -");
    f->cuerpos.clear();
}

TEST_F(Reacciones, una_sesion_corta_no_lleva_terminada) {
    // The fifth value carries the short session: 42 seconds, with no ended session beside it. The
    // event still goes out, but no thread for contributing is asked for.
    sesiones::reacciones_sesion(v, {{"steam:1"}, {}, {}, std::nullopt, sesiones::Terminada{"steam:1", 42}});
    ASSERT_EQ(jugando.size(), 1u);
    // Only said, so the player knows why no session and no copy follow.
    EXPECT_EQ(nucleo::json::escribir(jugando[0]), R"({"en_marcha":[],"terminada":null,"corta":["steam:1",42]})");
    EXPECT_EQ(*estado->corta_sin_decir.bloquear(), (std::pair<std::string, std::uint64_t>{"steam:1", 42}))
        << "kept for a page that was not there to hear it";
    EXPECT_FALSE(hubo("hilo contribuir_tras_partida"));
}

TEST_F(Reacciones, un_hilo_que_no_se_crea_queda_pendiente) {
    // The fake now refuses to create threads, so the name and body of each must be kept in
    // `hilos_pendientes`. This test does not set `potato_por_juego`, and two are left, not the
    // three of a return from potato.
    f->crea_hilos = false;
    sesiones::reacciones_sesion(v, {{"steam:1"}, {}, {{"steam:1", 600}}, sesiones::Terminada{"steam:1", 600}});
    auto pendientes = estado->hilos_pendientes.bloquear();
    ASSERT_EQ(pendientes->size(), 2u);
    EXPECT_EQ((*pendientes)[0].first, "whea_tras_partida");
}

}  // namespace
