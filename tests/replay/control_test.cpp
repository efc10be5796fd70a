// The control thread's capture decision on the fake clock: what the buffer follows, the 45 s
// grace of a game that closed, switches without grace, the remote request that lapses, test
// mode, and the end of the loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "replay/ajustes.hpp"
#include "replay/control.hpp"
#include "replay/estado.hpp"
#include "replay/almacen.hpp"
#include "replay/calculo.hpp"
#include "replay/captura.hpp"
#include "replay/carpeta.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "apoyo/grabador.hpp"
#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "replay/marcas.hpp"
#include "replay/grabacion.hpp"
#include "replay/video.hpp"
#include "muestras_falsas.hpp"

namespace prueba_control {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The two known ids give one folder in Windows form and one in Unix form. Any other id gives
// nullopt, so a test can put a running program that is no library game at the head of a list and
// see what the control does with it.
class BibliotecaFija final : public replay::BibliotecaGrabador {
public:
    std::optional<replay::JuegoGrabable> juego(const std::string& id) override {
        if (id == "a") return replay::JuegoGrabable{"Juego A", "C:\\Juegos\\A"};
        if (id == "b") return replay::JuegoGrabable{"Juego B", "/juegos/b"};
        return std::nullopt;  // "x": running, but not a library game
    }
};

// Captures that run no thread: the handle and its store only, and what was asked.
class CapturasFalsas final : public replay::Capturas {
public:
    // Starts a capture in memory. The request is noted before the failure check, so pedidas counts
    // attempts, including those that fail, and its size tells a test whether the control asked
    // again or left the running capture alone.
    nucleo::Resultado<std::unique_ptr<replay::CapturaEnMarcha>> arrancar(
        const replay::ArranqueCaptura& a, std::shared_ptr<replay::ObjetivoCaptura>) override {
        pedidas.push_back(a);
        if (fallar) return nucleo::fallo("sin gráfica");
        // The handle carries just what the control needs to publish: a store with no samples in it
        // and the track names. A clip or recording made from it finds nothing recorded unless the
        // test puts samples in first.
        auto h = std::make_unique<replay::CapturaEnMarcha>();
        h->celdas = std::make_shared<replay::CeldasVideo>();
        h->celdas->almacen = replay::almacen::compartir(*replay::almacen::crear(std::nullopt, 10'000'000));
        // Track names come from the sources and the mix flag of the request, so what the tests
        // later read in the state follows from what the control asked for and is not a fixed list.
        h->pistas = replay::nombres_pistas(a.fuentes, a.mezclar);
        return h;
    }
    std::vector<replay::ArranqueCaptura> pedidas;
    bool fallar = false;
};

// Drives one Control from the test's own thread: each call to orden or tiempo_agotado does its
// work before returning, so its effects can be checked on the next line. The settings are stored
// first, then orders are sent, and results are read from g_ and from capturas_->pedidas.
class ControlGrabador : public ::testing::Test {
protected:
    void SetUp() override {
        idioma::poner_idioma("es");
        g_.emplace();
    }
    // Stores the settings without telling the control. A test that changes them while a capture
    // runs must also send AjustesCambiados. The ASSERT inside leaves this helper alone and not the
    // calling test, though the test is still marked as failed.
    void ajustes(bool activo, std::optional<std::vector<std::string>> juegos = std::nullopt) {
        replay::Ajustes a;
        a.activo = activo;
        a.juegos = std::move(juegos);
        a.segundos = 60;
        // Well above the longest buffer the control asks for: game b's own 20,000 s become 7,200 s
        // in the request, while a game with no entry here gets the general 60 s.
        a.por_juego["b"] = 20'000;
        a.audio_discord = false;
        ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    }
    // Builds the control at first use, so a test can store its settings beforehand. After c_ is
    // reset, the next call builds a new control over the same g_, with whatever state the earlier
    // one left there.
    replay::Control& control() {
        if (!c_) c_.emplace(std::make_shared<BibliotecaFija>(), capturas_, *g_);
        return *c_;
    }
    // Returns a copy, so the lock on the state is gone when the caller looks at it. The state cell
    // is itself optional: nothing written yet and a state without a buffer capture both come back
    // as nullopt.
    std::optional<replay::EstadoCaptura> grabando() {
        auto e = g_->estado.bloquear();
        return *e ? (*e)->grabando : std::nullopt;
    }
    bool hay_almacen() { return *g_->almacen_actual.bloquear() != nullptr; }

    plataforma::prueba::Maquina maquina_;
    nucleo::reloj::RelojFalso reloj_;
    std::optional<replay::Grabador> g_;
    std::shared_ptr<CapturasFalsas> capturas_ = std::make_shared<CapturasFalsas>();
    // Declared last, so it is destroyed first, while the recorder state, the fake clock and the
    // machine that the control works with still exist.
    std::optional<replay::Control> c_;
};

// Pure decision, with no control involved. The result is optional because following nothing and
// following the desktop are different answers, and the last row shows that test mode gives the
// desktop even with the recorder off.
TEST(ControlDecision, lo_que_sigue_el_buffer) {
    replay::Ajustes activo;
    activo.activo = true;
    replay::Ajustes con_lista = activo;
    // With a, c and b running, the answer is c: a is skipped as it is not in the list, and c comes
    // before b in the running order. The order of the settings list, where b is first, does not
    // count.
    con_lista.juegos = std::vector<std::string>{"b", "c"};
    const struct {
        const char* que;
        replay::Ajustes a;
        std::vector<std::string> juegos;
        bool probando;
        std::optional<std::string> objetivo;
    } casos[] = {
        {"the first game the watcher reported", activo, {"a", "b"}, false, "a"},
        {"the first running game of the list", con_lista, {"a", "c", "b"}, false, "c"},
        {"no running game is in the list", con_lista, {"a"}, false, std::nullopt},
        {"nothing runs", activo, {}, false, std::nullopt},
        {"recorder off", replay::Ajustes{}, {"a"}, false, std::nullopt},
        {"test mode: the desktop", replay::Ajustes{}, {}, true, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(replay::objetivo_buffer(c.a, c.juegos, c.probando), c.objetivo);
    }
    // Backslashes become slashes, letters become lower case, and the result ends in exactly one
    // slash whether or not the input had one. With that closing slash, a prefix test for "b/"
    // cannot match a sibling folder such as "b2/".
    EXPECT_EQ(replay::carpeta_comparable("C:\\Juegos\\Mi Juego"), "c:/juegos/mi juego/");
    EXPECT_EQ(replay::carpeta_comparable("/home/j/Juegos/B/"), "/home/j/juegos/b/");
}

// First the choice of window among those of the game's processes, then the monitor that this
// window belongs to. The second half uses the window found in the first, so the ASSERT on w guards
// both.
TEST(ControlDecision, la_ventana_del_juego_y_su_monitor) {
    using plataforma::Rectangulo;
    // Defaults to a visible window without an owner, the kind that can be chosen, so each row
    // below states just what rules it out.
    auto ventana = [](std::uint32_t pid, std::optional<Rectangulo> area, bool visible = true, bool dueno = false) {
        plataforma::VentanaSuperior v;
        v.pid = pid;
        v.area = area;
        v.visible = visible;
        v.con_dueno = dueno;
        return v;
    };
    // Each wrong candidate is at least as large as the right one or comes earlier, so dropping any
    // single filter changes the answer. The launcher's 800 x 600 loses by area, 480,000 against
    // 921,600, and the last window ties at 921,600 but the first one met is kept.
    const std::vector<plataforma::VentanaSuperior> ventanas = {
        ventana(9, Rectangulo{0, 0, 3000, 3000}),             // another program
        ventana(7, Rectangulo{0, 0, 800, 600}),               // the launcher
        ventana(8, Rectangulo{1920, 0, 4000, 4000}, false),   // hidden
        ventana(8, Rectangulo{1920, 0, 3000, 3000}, true, true),  // a dialog of the game
        ventana(8, std::nullopt),                             // size unknown
        ventana(8, Rectangulo{1920, 100, 1280, 720}),         // the game
        ventana(7, Rectangulo{0, 0, 1280, 720}),              // as large, met later
    };
    auto w = replay::ventana_del_juego(ventanas, {7, 8});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->pid, 8u);
    EXPECT_EQ(w->area, (Rectangulo{1920, 100, 1280, 720}));
    // No window belongs to process 5, so there is no answer, even though larger windows of other
    // processes are in the list.
    EXPECT_FALSE(replay::ventana_del_juego(ventanas, {5}));

    std::vector<plataforma::Monitor> monitores(2);
    monitores[0].area = {0, 0, 1920, 1080};
    monitores[0].primario = true;
    monitores[1].area = {1920, 0, 2560, 1440};
    // The window spans x from 1920 to 3200 and y from 100 to 820, wholly inside the second
    // monitor, which starts at x 1920.
    EXPECT_EQ(replay::monitor_de_ventana(monitores, w->area.value()), monitores[1].area);
    // This window spans x from 1800 to 2000: 120 columns lie on the first monitor and 80 on the
    // second, so the first wins although the window touches both.
    EXPECT_EQ(replay::monitor_de_ventana(monitores, {1800, 0, 200, 100}), monitores[0].area) << "the larger share";
    EXPECT_EQ(replay::monitor_de_ventana(monitores, {-5000, 0, 10, 10}), monitores[0].area) << "on none: the primary";
}

TEST_F(ControlGrabador, el_buffer_sigue_al_juego_con_sus_segundos_y_su_estado) {
    ajustes(true);
    control().orden(replay::orden::Juegos{{"x", "a"}});
    // "x" is first but the buffer follows the watcher's first game; "x" is no library game.
    EXPECT_EQ(capturas_->pedidas.size(), 0u);
    control().orden(replay::orden::Juegos{{"a", "b"}});
    // An assertion that stops the test, as the next ones index pedidas and would read past its end
    // if no capture had been asked for.
    ASSERT_EQ(control().objetivo_capturado(), "a");
    ASSERT_EQ(capturas_->pedidas.size(), 1u);
    // A reference into the vector: the next request may move its elements, so it is read before
    // any further order that could start a capture.
    const auto& a = capturas_->pedidas[0];
    EXPECT_EQ(a.segundos, 60u);
    EXPECT_TRUE(a.peticion.grabador);
    // Source 1 is missing because ajustes() turns audio_discord off. The three that remain give
    // the three track names checked below, in the same order.
    EXPECT_EQ(a.fuentes, (std::vector<std::uint8_t>{0, 2, 3}));
    EXPECT_FALSE(a.escritorio);
    auto e = grabando();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->juego, "a");
    EXPECT_EQ(e->nombre, "Juego A");
    EXPECT_EQ(e->pistas, (std::vector<std::string>{"Juego", "Micro", "Resto del PC"}));
    EXPECT_TRUE(hay_almacen());
    // The same list again changes nothing.
    control().orden(replay::orden::Juegos{{"a", "b"}});
    EXPECT_EQ(capturas_->pedidas.size(), 1u);
}

// The clock alone changes nothing: the control looks at it when tiempo_agotado is called, which
// stands for its loop waking after espera(). That wait is 5 s while a grace runs, so its end is
// noticed in time, and 60 s when nothing is captured.
TEST_F(ControlGrabador, un_juego_que_se_cierra_guarda_su_buffer_45_segundos) {
    ajustes(true);
    control().orden(replay::orden::Juegos{{"a"}});
    control().orden(replay::orden::Juegos{{}});
    EXPECT_TRUE(control().en_gracia());
    EXPECT_EQ(control().espera(), 5s);
    EXPECT_TRUE(hay_almacen()) << "clips of the last moments can still be saved";
    EXPECT_TRUE(grabando());
    // Eight steps of 5 s make 40 s, still inside the grace. The ninth step, after the loop,
    // reaches exactly 45 s, and that is already enough to end the capture, so the limit itself
    // counts as expired.
    for (int i = 0; i < 8; ++i) {
        reloj_->avanzar(5s);
        control().tiempo_agotado();
    }
    EXPECT_TRUE(control().en_gracia()) << "40 s";
    reloj_->avanzar(5s);
    control().tiempo_agotado();
    EXPECT_EQ(control().objetivo_capturado(), std::nullopt);
    EXPECT_FALSE(grabando());
    EXPECT_FALSE(hay_almacen());
    EXPECT_EQ(control().espera(), 60s);
}

TEST_F(ControlGrabador, otro_juego_o_la_vuelta_del_mismo_no_esperan_la_gracia) {
    ajustes(true);
    control().orden(replay::orden::Juegos{{"a", "b"}});
    // Game a closes while b still runs. There is another game to follow, so the control gives up
    // a's buffer at once instead of holding it for the grace.
    control().orden(replay::orden::Juegos{{"b"}});
    EXPECT_EQ(control().objetivo_capturado(), "b") << "switched at once";
    EXPECT_FALSE(control().en_gracia());
    EXPECT_EQ(capturas_->pedidas.back().segundos, 7200u) << "its own length, at most two hours";

    control().orden(replay::orden::Juegos{{}});
    ASSERT_TRUE(control().en_gracia());
    reloj_->avanzar(10s);
    control().orden(replay::orden::Juegos{{"b"}});
    EXPECT_FALSE(control().en_gracia());
    EXPECT_EQ(control().objetivo_capturado(), "b");
    // One request each for a, for b, and for b again after its return. Coming back 10 s into the
    // grace ends the grace but does not keep the old capture.
    EXPECT_EQ(capturas_->pedidas.size(), 3u) << "a new capture, not the old one resumed";
}

// The game is still running here, so this is not a closing game and no grace applies: with the
// recorder off there is no target, and both the capture and its published state go at once.
TEST_F(ControlGrabador, apagar_el_grabador_para_la_captura_en_el_acto) {
    ajustes(true);
    control().orden(replay::orden::Juegos{{"a"}});
    ajustes(false);
    control().orden(replay::orden::AjustesCambiados{});
    EXPECT_EQ(control().objetivo_capturado(), std::nullopt);
    EXPECT_FALSE(grabando());
}

TEST_F(ControlGrabador, un_ajuste_cambiado_reinicia_la_captura) {
    ajustes(true);
    control().orden(replay::orden::Juegos{{"a"}});
    // Starts from the stored settings and changes one field, so the restart can be put down to fps
    // alone.
    replay::Ajustes a = replay::leer_ajustes();
    a.fps = 30;
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    control().orden(replay::orden::AjustesCambiados{});
    ASSERT_EQ(capturas_->pedidas.size(), 2u);
    EXPECT_EQ(capturas_->pedidas[1].peticion.fps, 30u);
    // The second notice finds the settings as the running capture already has them. A restart here
    // would throw away the buffered footage for nothing, so the count of requests must stay at
    // two.
    control().orden(replay::orden::AjustesCambiados{});
    EXPECT_EQ(capturas_->pedidas.size(), 2u) << "nothing changed";
}

// Test mode works with the recorder turned off and, unlike a remote request, it publishes a
// buffer: the state shows the capture by its translated name and carries the probando mark.
TEST_F(ControlGrabador, el_modo_de_prueba_graba_el_escritorio_con_buffer) {
    ajustes(false);
    control().orden(replay::orden::Probar{true});
    EXPECT_EQ(control().objetivo_capturado(), "");
    const auto& a = capturas_->pedidas.back();
    EXPECT_TRUE(a.escritorio);
    EXPECT_EQ(a.fuentes, (std::vector<std::uint8_t>{0, 2})) << "no rest of the PC on the desktop";
    auto e = grabando();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->nombre, "Escritorio");
    EXPECT_TRUE(g_->estado.bloquear()->value().probando);
}

TEST_F(ControlGrabador, una_peticion_remota_sin_renovar_caduca_a_los_diez_segundos) {
    ajustes(false);
    // A remote request is a flag and the time it was last renewed, in milliseconds of the fake
    // clock. The control compares that time with now at each look, so the time must be set
    // together with the flag or the request would be judged by an old value.
    g_->captura_pedida = true;
    g_->captura_pedida_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                nucleo::reloj::ahora().time_since_epoch())
                                .count();
    // The buffer would stop at "x" and capture nothing, as the first test of this fixture shows. A
    // remote request passes over programs that are not in the library and takes b.
    control().orden(replay::orden::Juegos{{"x", "b"}});
    EXPECT_EQ(control().objetivo_capturado(), "b") << "the first library game";
    EXPECT_FALSE(grabando()) << "a capture without a buffer";
    EXPECT_FALSE(hay_almacen());
    // The capture's data thread first sleeps 1.5 s, which moves this clock whenever that thread
    // runs: the ten seconds are counted once it has.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return reloj_->dormido() >= 1500ms; }));
    // Renews the request after the sleep has been counted, so the ten seconds start from a clock
    // that the data thread's first sleep no longer shifts.
    g_->captura_pedida_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                nucleo::reloj::ahora().time_since_epoch())
                                .count();
    // At exactly 10 s the request still stands, and one millisecond more ends it. This limit is
    // strict, whereas the 45 s grace ends on reaching its limit.
    reloj_->avanzar(10s);
    control().tiempo_agotado();
    EXPECT_EQ(control().objetivo_capturado(), "b");
    reloj_->avanzar(1ms);
    control().tiempo_agotado();
    // The control clears the flag itself when the request lapses, so a later look does not start
    // the capture again from the same stale request.
    EXPECT_FALSE(g_->captura_pedida.load());
    EXPECT_EQ(control().objetivo_capturado(), std::nullopt);
}

// Calls hilo_datos directly on a recorder of its own, so its writes to the state are finished when
// it returns and there is no thread to wait for.
TEST_F(ControlGrabador, el_codificador_en_uso_llega_al_estado_solo_para_su_captura) {
    replay::Grabador g;
    auto celdas = std::make_shared<replay::CeldasVideo>();
    {
        // The inner scope releases the cell before hilo_datos runs, since this same thread would
        // otherwise still hold its lock during the call.
        auto e = celdas->estado.bloquear();
        e->codificador = "libx264";
        e->codec = replay::codificador::Codec::H264;
    }
    *celdas->error_final.bloquear() = nucleo::fallo("No se pudo grabar el sonido (x)");
    replay::EstadoCaptura c;
    c.juego = "a";
    // The start time tells one capture of a game from the next. A late report from an earlier
    // capture of the same game carries a different one and must not label the capture now running.
    c.desde = 100;
    replay::escribir_en_estado(g, [&](replay::EstadoGrabador& e) { e.grabando = c; });
    // Start 99 does not match the 100 in the state, so the encoder is left blank. The error is
    // written all the same, since a failed capture has to be reported whichever start it belonged
    // to.
    replay::hilo_datos(g, celdas, "a", 99);  // another start of the same game
    EXPECT_EQ(g.estado.bloquear()->value().grabando->codificador, "");
    EXPECT_EQ(g.estado.bloquear()->value().error->mensaje, "No se pudo grabar el sonido (x)") << "the error in every case";
    // Game and start both match now, so the encoder name goes into the state, and the codec value
    // is written there as the text "h264".
    replay::hilo_datos(g, celdas, "a", 100);
    EXPECT_EQ(g.estado.bloquear()->value().grabando->codificador, "libx264");
    EXPECT_EQ(g.estado.bloquear()->value().grabando->formato, "h264");
}

// A failed start leaves no target behind. That is what lets a plain Revisar, with the same games
// and settings, ask for the capture again, and the start that succeeds also removes the error from
// the state.
TEST_F(ControlGrabador, una_captura_que_no_arranca_deja_su_error_en_el_estado) {
    ajustes(true);
    capturas_->fallar = true;
    control().orden(replay::orden::Juegos{{"a"}});
    EXPECT_EQ(control().objetivo_capturado(), std::nullopt);
    EXPECT_EQ(g_->estado.bloquear()->value().error->mensaje, "sin gráfica");
    capturas_->fallar = false;
    control().orden(replay::orden::Revisar{});
    EXPECT_EQ(control().objetivo_capturado(), "a") << "tried again at the next look";
    EXPECT_EQ(g_->estado.bloquear()->value().error, std::nullopt);
}

// The one test here that runs the real loop on its own thread. It works on apoyo::grabador() and
// not on g_, and it must not call control(), which would build a second control beside the
// thread's.
TEST_F(ControlGrabador, salir_para_la_captura_y_responde) {
    ajustes(true);
    auto canal = std::make_shared<replay::Canal>();
    replay::Emisor emisor(canal);
    std::thread hilo(apoyo::en_este_contexto(
        [&] { replay::hilo_control(apoyo::grabador(), replay::Receptor(canal), std::make_shared<BibliotecaFija>(), capturas_); }));
    // Both orders go through the same channel. The single request checked at the end shows that
    // the list of games was handled before the loop obeyed Salir.
    emisor.enviar(replay::orden::Juegos{{"a"}});
    auto r = std::make_shared<replay::Respuesta>();
    emisor.enviar(replay::orden::Salir{r});
    {
        // The condition is checked under the lock before waiting, so an answer given earlier is
        // not missed. The 60 s are an upper bound for a loaded machine, not a delay.
        std::unique_lock l(r->m);
        // An EXPECT and not an ASSERT: returning here would destroy a thread that has not been
        // joined, which ends the whole program.
        EXPECT_TRUE(r->cv.wait_for(l, 60s, [&] { return r->respondida; }));
    }
    // Joining comes before reading pedidas, because the vector has no lock and the loop's thread
    // writes to it.
    hilo.join();
    EXPECT_EQ(capturas_->pedidas.size(), 1u);
}

}  // namespace
}  // namespace prueba_control

namespace prueba_control {
namespace {

// The clip order: what it says when no clip can be made, and a clip of the running capture
// written by its own thread into the game's folder.
class ClipDelControl : public ControlGrabador {
protected:
    void SetUp() override {
        ControlGrabador::SetUp();
        plataforma::fijar_notificaciones(notas_);
    }
    // The notifier is set for the whole process, so it is taken away again before the next test,
    // which may want none.
    void TearDown() override { plataforma::fijar_notificaciones(nullptr); }
    // Returns the text of every notice since the test began, not just the new ones, so later
    // checks compare the whole history or its length. It also checks the title of each on the way.
    std::vector<std::string> cuerpos() {
        std::vector<std::string> r;
        for (const auto& n : notas_->mostradas()) {
            EXPECT_EQ(n.titulo, "Replayvyr");
            r.push_back(n.cuerpo);
        }
        return r;
    }
    // Ends the control thread's state, which joins the clip threads still writing.
    void terminar() { c_.reset(); }

    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> notas_ =
        std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
};

TEST_F(ClipDelControl, sin_captura_en_directo_o_durante_una_repeticion) {
    ajustes(true);
    // Nothing is captured in any of these orders, so the text shows which check comes first. With
    // a stream on and clips in streams off, the answer is about the stream. Once clips in streams
    // are allowed, the order gets as far as the missing capture and gives the first message again.
    control().orden(replay::orden::ClipYa{});
    g_->directo_activo = true;
    control().orden(replay::orden::ClipYa{});
    g_->clips_en_directo = true;
    control().orden(replay::orden::ClipYa{});
    control().orden(replay::orden::PocoDisco{});
    EXPECT_EQ(cuerpos(), (std::vector<std::string>{
                             "Replayvyr no está grabando: enciéndelo y abre un juego",
                             "Mientras emites no se guardan clips: lo tienes apagado en los ajustes de Replayvyr",
                             "Replayvyr no está grabando: enciéndelo y abre un juego",
                             "Queda poco disco: la grabación se parará sola antes de que se llene."}));
    // While a replay runs in the stream the order ends it and saves nothing.
    g_->repeticion_activa = true;
    control().orden(replay::orden::ClipYa{});
    // The replay is checked before the missing capture, otherwise this order would add a fifth
    // notice. It is asked to stop through a flag, and the flag is all that this test looks at.
    EXPECT_TRUE(g_->parar_repeticion.load());
    EXPECT_EQ(cuerpos().size(), 4u);
}

// First a clip of a store with no samples, then one of a store filled by hand. The notices of both
// stay in notas_, so the second result is the entry with index 1.
TEST_F(ClipDelControl, el_clip_del_juego_en_marcha_y_el_de_un_buffer_vacio) {
    ajustes(true);
    control().orden(replay::orden::Juegos{{"a"}});
    control().orden(replay::orden::ClipYa{});
    terminar();
    EXPECT_EQ(cuerpos(), (std::vector<std::string>{"No se pudo guardar el clip: Todavía no hay nada grabado"}));

    control().orden(replay::orden::Juegos{{"a"}});
    // Copies the shared pointer and lets the cell's lock go at the end of the statement. The cell
    // holds a more general type, so the cast is needed to reach the store's own lock and contents.
    auto medida = *g_->almacen_actual.bloquear();
    auto almacen = std::dynamic_pointer_cast<replay::almacen::AlmacenCompartido>(medida);
    ASSERT_TRUE(almacen);
    {
        // Held just while the samples go in. The clip thread needs this same lock to read them, so
        // the scope ends before any clip is ordered.
        auto g = almacen->cerrojo.bloquear();
        replay::almacen::poner_descripcion(*g, muestras_falsas::descripcion_h264());
        for (int i = 0; i < 30; ++i) {
            const auto b = i == 0 ? muestras_falsas::clave_h264() : muestras_falsas::no_clave_h264();
            // Thirty samples of 10,000,000 / 30 units each make the one second named in the
            // notice. Multiplying before dividing keeps rounding from adding up: sample 29 starts
            // at 9,666,666. The product is a plain int and would overflow from i = 215. The first
            // sample alone is a key frame, in both its bytes and its flag, so the clip has a frame
            // where decoding can begin.
            ASSERT_TRUE(replay::almacen::meter_muestra(*g, 0, i * 10'000'000 / 30, 10'000'000 / 30, i == 0, b).ok());
        }
    }
    // The game closes: its last moments can still be clipped during the grace.
    control().orden(replay::orden::Juegos{{}});
    ASSERT_TRUE(control().en_gracia());
    control().orden(replay::orden::ClipYa{});
    terminar();
    const auto c = cuerpos();
    // Stops the test if the clip left no notice, as the next line reads the second entry.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1], "Clip guardado: Juego A (1 s)");
    // The short text shown on screen leaves out the game's name, unlike the notice.
    EXPECT_EQ(*g_->aviso.bloquear()->texto, "Clip guardado (1 s)");
    // This guard stays locked until the test ends. That holds nobody up, because terminar() has
    // already joined the clip's thread and removed the control.
    auto e = g_->estado.bloquear();
    ASSERT_TRUE(*e && (*e)->ultimo_clip);
    const fs::path ruta = *(*e)->ultimo_clip;
    // Clips go straight into the game's folder, while the recordings tested further down go into a
    // "Grabaciones" folder inside it.
    EXPECT_EQ(ruta.parent_path(), replay::carpeta_grabaciones(replay::leer_ajustes()) / "Juego A");
    EXPECT_EQ(ruta.extension(), ".mkv");
    EXPECT_TRUE(fs::is_regular_file(ruta));
}

}  // namespace
}  // namespace prueba_control

namespace prueba_control {
namespace {

// Answers for the front window alone, with whatever the test last put in ahora. The full list is
// reported as unavailable.
class VentanasFijas final : public plataforma::ListaVentanas {
public:
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return std::nullopt; }
    std::optional<plataforma::VentanaDelante> delante() override { return ahora; }
    std::optional<plataforma::VentanaDelante> ahora;
};

// The TV's target: the program in front, kept while the application itself (or nothing) is.
TEST(ObjetivoPrimerPlano, sigue_al_programa_de_delante_y_no_a_la_aplicacion) {
    // The target that follows remembers its last good answer, so the order of the questions
    // matters: the program becomes the remembered one when preguntar() sees it in front, not when
    // the window changes.
    plataforma::prueba::Maquina maquina;
    const auto propio = static_cast<std::uint32_t>(plataforma::pid_propio());
    auto ventanas = std::make_shared<VentanasFijas>();
    auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    std::vector<plataforma::Monitor> lista(2);
    lista[0].area = {0, 0, 1920, 1080};
    lista[0].primario = true;
    lista[1].area = {1920, 0, 2560, 1440};
    monitores->fijar(lista);
    plataforma::fijar_lista_ventanas(ventanas);
    plataforma::fijar_monitores(monitores);
    // The same area as the first monitor. The followed window is therefore placed on the second
    // one, so that a target that follows and a fixed one give different answers.
    const plataforma::Rectangulo fijo{0, 0, 1920, 1080};
    auto sigue = replay::objetivo_primer_plano(true, fijo);
    auto quieto = replay::objetivo_primer_plano(false, fijo);

    auto r = sigue->preguntar();
    EXPECT_FALSE(r.encontrado) << "nothing in front yet";
    // With no program seen so far, the answer is marked as not found but still names the fixed
    // monitor, so the caller has an area to use.
    EXPECT_EQ(r.monitor, fijo);
    // The window spans x from 2000 to 2800, inside the second monitor. Process 900 and that
    // monitor are what must survive the three changes below.
    ventanas->ahora = plataforma::VentanaDelante{7, 900, plataforma::Rectangulo{2000, 100, 800, 600}};
    r = sigue->preguntar();
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.pid, 900u);
    EXPECT_EQ(r.monitor, lista[1].area);
    EXPECT_EQ(quieto->preguntar().monitor, fijo) << "a fixed monitor does not follow the window";
    // The application's own window in front, then none: the last program stays the answer.
    ventanas->ahora = plataforma::VentanaDelante{8, propio, plataforma::Rectangulo{0, 0, 800, 600}};
    EXPECT_EQ(sigue->preguntar().pid, 900u);
    ventanas->ahora.reset();
    EXPECT_EQ(sigue->preguntar().monitor, lista[1].area);
    // Process 0 stands for a window whose owner could not be told. It lies on the first monitor,
    // but the target keeps the last program that had a real process.
    ventanas->ahora = plataforma::VentanaDelante{9, 0, plataforma::Rectangulo{0, 0, 800, 600}};
    EXPECT_EQ(sigue->preguntar().pid, 900u) << "a window that names no process";

    // Both replacements are set for the whole process and hold objects of this test, so they are
    // removed before it ends.
    plataforma::fijar_lista_ventanas(nullptr);
    plataforma::fijar_monitores(nullptr);
}

}  // namespace
}  // namespace prueba_control

namespace prueba_control {
namespace {

// Recordings through the control thread's orders: what is recorded, where, and what the user is
// told at each step; the end of a recording with its notices.
class GrabacionDelControl : public ClipDelControl {
protected:
    // Same care as grabando(): a copy is handed out, and a state that was not written yet counts
    // as no recording.
    std::optional<replay::EstadoGrabacion> grabacion() {
        auto e = g_->estado.bloquear();
        return *e ? (*e)->grabacion : std::nullopt;
    }
    std::optional<std::string> aviso() { return g_->aviso.bloquear()->texto; }
};

// Grabar and Pausar are both toggles: the second Pausar resumes and the second Grabar stops. The
// fake capture delivers no samples, so stopping finds nothing to keep and reports that instead of
// a saved recording.
TEST_F(GrabacionDelControl, grabar_el_juego_del_buffer_pausar_dos_veces_y_parar_sin_nada) {
    ajustes(true);
    control().orden(replay::orden::Juegos{{"a"}});
    control().orden(replay::orden::Grabar{});
    EXPECT_EQ(capturas_->pedidas.size(), 1u) << "the buffer's capture is recorded as it runs";
    const auto ruta = control().ruta_grabacion();
    ASSERT_TRUE(ruta);
    EXPECT_EQ(ruta->parent_path(), replay::carpeta_grabaciones(replay::leer_ajustes()) / "Juego A" / "Grabaciones");
    EXPECT_EQ(ruta->extension(), ".mkv");
    auto e = grabacion();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->nombre, "Juego A");
    EXPECT_EQ(e->ruta, ruta->string());
    EXPECT_TRUE(*g_->grabacion_actual.bloquear());

    control().orden(replay::orden::Pausar{});
    control().orden(replay::orden::Pausar{});
    control().orden(replay::orden::Grabar{});
    // Checked right after the order, with no waiting: when it returns, the writer is done, the
    // state and the progress cell are empty, and the file is already gone.
    EXPECT_FALSE(control().ruta_grabacion());
    EXPECT_FALSE(grabacion());
    EXPECT_FALSE(*g_->grabacion_actual.bloquear());
    EXPECT_FALSE(fs::exists(*ruta)) << "an empty file is no recording";
    EXPECT_EQ(cuerpos(), (std::vector<std::string>{"Grabando Juego A. Pulsa Alt + F9 para parar.",
                                                   "Grabación de Juego A en pausa. Pulsa Alt + F8 para seguir.",
                                                   "Sigue la grabación de Juego A.",
                                                   "No se pudo guardar la grabación: Todavía no hay nada grabado"}));
    // Pauses and stops with no recording are ignored.
    control().orden(replay::orden::Pausar{});
    control().orden(replay::orden::Parar{});
    EXPECT_EQ(cuerpos().size(), 4u);
    // The buffer asked for this capture too, so ending the recording leaves it running.
    EXPECT_EQ(control().objetivo_capturado(), "a");
}

// The size estimate counts the sound tracks the recording it describes will hold: the desktop's
// has no track of its own for the rest of the PC, a game's has, whether or not a capture runs yet.
TEST_F(GrabacionDelControl, la_estimacion_cuenta_las_pistas_que_tendra_la_grabacion) {
    {
        replay::Ajustes a;  // every sound source on, each on its own track
        // No buffer, so nothing is captured when the first estimate is made. It has to foresee the
        // tracks from the list of games alone.
        a.activo = false;
        ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    }
    // Reads the settings and asks g_ again at every call, so the same lambda serves before the
    // recording and during it.
    const auto estimadas = [&] { return replay::calcular(replay::leer_ajustes(), 60, replay::captura_del_escritorio(*g_)).pistas; };
    const struct {
        std::vector<std::string> juegos;
        std::size_t pistas;
    } casos[] = {{{}, 3u}, {{"a"}, 4u}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pistas);
        control().orden(replay::orden::Juegos{c.juegos});
        // Taken before Grabar, as this is the case where a wrong guess could slip in: there is no
        // running capture to count from yet.
        const auto antes = estimadas();
        control().orden(replay::orden::Grabar{});
        ASSERT_TRUE(control().ruta_grabacion());
        ASSERT_FALSE(capturas_->pedidas.empty());
        const auto& a = capturas_->pedidas.back();
        // The true number, taken from the request the control really made. With every source on,
        // the game gets four tracks and the desktop three.
        const auto pistas = replay::nombres_pistas(a.fuentes, a.mezclar).size();
        EXPECT_EQ(pistas, c.pistas);
        EXPECT_EQ(antes, pistas) << "the estimate before the recording";
        EXPECT_EQ(estimadas(), pistas) << "the estimate while it records";
        // Stops the recording, so the next case starts with nothing captured and pedidas.back() is
        // its own request.
        control().orden(replay::orden::Grabar{});
        EXPECT_FALSE(control().ruta_grabacion());
    }
}

TEST_F(GrabacionDelControl, los_juegos_que_siempre_se_graban_y_los_que_el_usuario_paro) {
    {
        replay::Ajustes a;
        // The buffer is off by default, so every capture in this test exists for a recording.
        a.grabar_siempre = true;
        a.grabar_siempre_juegos = {"x", "b", "a"};
        a.audio_discord = false;
        ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    }
    // "x" runs but is not a library game; "a" is always recorded but not running yet.
    control().orden(replay::orden::Juegos{{"x", "b"}});
    ASSERT_TRUE(control().ruta_grabacion()) << "recording starts with the game";
    EXPECT_EQ(control().objetivo_capturado(), "b");
    // The file lies in "Juego B/Grabaciones", so two steps up from it is the game's folder.
    EXPECT_EQ(control().ruta_grabacion()->parent_path().parent_path().filename(), "Juego B");
    // The user stops it: not started again while it keeps running, whatever else happens.
    control().orden(replay::orden::Grabar{});
    EXPECT_FALSE(control().ruta_grabacion());
    control().orden(replay::orden::Revisar{});
    control().orden(replay::orden::Juegos{{"b", "x"}});
    EXPECT_FALSE(control().ruta_grabacion());
    // Another always-recorded game that starts is recorded.
    control().orden(replay::orden::Juegos{{"b", "a"}});
    ASSERT_TRUE(control().ruta_grabacion());
    EXPECT_EQ(control().objetivo_capturado(), "a");
    control().orden(replay::orden::Parar{});
    EXPECT_FALSE(control().ruta_grabacion());
    // A game that closed and runs again is recorded again.
    control().orden(replay::orden::Juegos{{}});
    EXPECT_FALSE(control().ruta_grabacion());
    control().orden(replay::orden::Juegos{{"b"}});
    ASSERT_TRUE(control().ruta_grabacion());
    EXPECT_EQ(control().objetivo_capturado(), "b");
    // Closing the game ends its recording; nothing is recorded in test mode.
    control().orden(replay::orden::Juegos{{}});
    EXPECT_FALSE(control().ruta_grabacion());
    control().orden(replay::orden::Probar{true});
    control().orden(replay::orden::Juegos{{"a"}});
    EXPECT_FALSE(control().ruta_grabacion());
}

TEST_F(GrabacionDelControl, sin_juego_se_graba_el_escritorio_en_su_carpeta_traducida) {
    ajustes(false);
    // Changed after SetUp chose Spanish, so the folder's name must come from the language in use
    // when the recording starts.
    idioma::poner_idioma("en");
    control().orden(replay::orden::Grabar{});
    ASSERT_EQ(control().objetivo_capturado(), "");
    ASSERT_EQ(capturas_->pedidas.size(), 1u);
    EXPECT_TRUE(capturas_->pedidas[0].escritorio);
    const auto ruta = control().ruta_grabacion();
    ASSERT_TRUE(ruta);
    EXPECT_EQ(ruta->parent_path().parent_path().filename(), "Desktop");
    // The capture made only for the recording ends with it.
    control().orden(replay::orden::Grabar{});
    // No buffer wants the desktop here, so the target disappears with the recording, without
    // grace.
    EXPECT_FALSE(control().objetivo_capturado());
}

// The notice joins a fixed beginning to the capture's own error text. The failed start must also
// forget the wish to record, or the next Grabar would be taken as a stop.
TEST_F(GrabacionDelControl, una_captura_que_no_arranca_no_empieza_la_grabacion) {
    ajustes(false);
    capturas_->fallar = true;
    control().orden(replay::orden::Grabar{});
    EXPECT_FALSE(control().ruta_grabacion());
    EXPECT_FALSE(grabacion());
    EXPECT_EQ(cuerpos(), (std::vector<std::string>{"No se pudo empezar a grabar. sin gráfica"}));
    // Nothing is wanted any more: the next Grabar tries again.
    capturas_->fallar = false;
    control().orden(replay::orden::Grabar{});
    EXPECT_TRUE(control().ruta_grabacion());
    // The recording is still running at this point, so the control is ended while the rest of the
    // fixture is in place.
    terminar();
}

TEST_F(GrabacionDelControl, una_carpeta_que_no_se_puede_crear_rechaza_la_grabacion) {
    ajustes(false);
    // A file where the desktop's folder would go.
    const fs::path estorbo = replay::carpeta_grabaciones(replay::leer_ajustes()) / "Escritorio";
    // Nothing has been recorded yet, so the folder above may not exist, and opening the file would
    // fail without it.
    fs::create_directories(estorbo.parent_path());
    std::FILE* f = std::fopen(estorbo.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    control().orden(replay::orden::Grabar{});
    EXPECT_FALSE(control().ruta_grabacion());
    const auto c = cuerpos();
    ASSERT_EQ(c.size(), 1u);
    // What follows this beginning comes from the system and varies, so it is printed on failure
    // but not compared.
    EXPECT_TRUE(c[0].starts_with("No se pudo empezar a grabar. ")) << c[0];
    EXPECT_EQ(c[0].find("Grabación guardada"), std::string::npos);
}

// File names go down to the second, so two recordings in one second want the same name. The newer
// one must take " (2)" and leave the older file as it was.
TEST_F(GrabacionDelControl, dos_grabaciones_en_el_mismo_segundo_no_se_pisan) {
    ajustes(true);
    control().orden(replay::orden::Juegos{{"a"}});
    // A recording already made in this very second. The control thread's clock can stand seconds
    // apart from this thread's reading, by steps the threads decide (on a loaded machine more
    // than five), so one is made for each second of the minutes around it: whichever second the
    // new recording lands in already has its file.
    const fs::path carpeta = replay::carpeta_grabaciones(replay::leer_ajustes()) / "Juego A" / "Grabaciones";
    fs::create_directories(carpeta);
    std::vector<fs::path> hechas;
    for (int s = -60; s <= 120; ++s) {
        const auto t = nucleo::reloj::ahora() + std::chrono::seconds(s);
        // Must use the same name format as the recorder, or nothing would collide and the check
        // for " (2)" would fail. The stream closes at the end of each turn, so all 181 files are
        // complete before the recording starts.
        hechas.push_back(carpeta / ("Juego A " + nucleo::reloj::hora_local(t, "%Y-%m-%d %H-%M-%S") + ".mkv"));
        std::ofstream f(hechas.back(), std::ios::binary);
        f << "la primera";
    }
    control().orden(replay::orden::Grabar{});
    const auto segunda = control().ruta_grabacion();
    ASSERT_TRUE(segunda);
    const std::string nombre = segunda->filename().string();
    ASSERT_TRUE(nombre.ends_with(" (2).mkv")) << nombre;
    // Cuts the eight characters of " (2).mkv" to get back the name the recorder tried first.
    // Finding it among the prepared files proves that the number came from a real clash.
    const fs::path primera = carpeta / (nombre.substr(0, nombre.size() - 8) + ".mkv");
    EXPECT_NE(std::find(hechas.begin(), hechas.end(), primera), hechas.end()) << nombre;
    control().orden(replay::orden::Grabar{});
    terminar();
    // The new recording is empty and ends without being kept, so this also shows that the clean-up
    // removed no file belonging to an earlier recording.
    for (const auto& h : hechas) {
        std::ifstream f(h, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "la primera") << h;
    }
}

TEST_F(GrabacionDelControl, los_marcadores_con_su_numero_y_su_tiempo) {
    ajustes(true);
    control().orden(replay::orden::Marcar{});
    // Shown on screen and not as a notice, which is why the list of notices is still empty.
    EXPECT_EQ(aviso(), "No estás grabando: no hay dónde poner el marcador");
    EXPECT_TRUE(cuerpos().empty());

    control().orden(replay::orden::Juegos{{"a"}});
    control().orden(replay::orden::Grabar{});
    const auto ruta = *control().ruta_grabacion();
    // The writer's first pass is done; the marker time is the one its progress cell holds.
    ASSERT_TRUE(reloj_->aguardar_esperas_de(500ms));
    auto progreso = *g_->grabacion_actual.bloquear();
    const struct {
        double t;
        const char* aviso;
    } casos[] = {{10, "Marcador 1 (0:10)"}, {2, "Marcador 2 (0:02)"}, {75.4, "Marcador 3 (1:15)"}, {3725, "Marcador 4 (1:02:05)"}};
    for (const auto& c : casos) {
        // The lock is taken and released within this statement, so it is free again when the order
        // reads the cell.
        progreso->bloquear()->capturados = c.t;
        control().orden(replay::orden::Marcar{});
        EXPECT_EQ(aviso(), c.aviso);
    }
    // Read back sorted by time, not in the order they were set, and with the fraction that the
    // text on screen dropped.
    EXPECT_EQ(replay::leer_marcas(ruta), (std::vector<double>{2, 10, 75.4, 3725}));
    EXPECT_EQ(replay::ruta_marcas(ruta).extension(), ".marcas");
    terminar();
}

TEST(GrabacionTerminada, lo_que_se_dice_al_acabar) {
    plataforma::prueba::Maquina maquina;
    idioma::poner_idioma("es");
    auto notas = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    plataforma::fijar_notificaciones(notas);
    const struct {
        // Durations are rounded to whole seconds before being split, so 59.6 s read as 1:00 and
        // not 0:60, and 9.2 s as 0:09.
        std::optional<double> segundos;  // none: the writer failed with "disco roto"
        bool sin_disco;
        const char* cuerpo;
        std::optional<std::string> aviso;
        bool lleno = false;  // a write met a full disk after `segundos` were kept
    } casos[] = {
        {59.6, false, "Grabación guardada: Juego A (1:00)", "Grabación guardada (1:00)"},
        {3725, true, "Grabación guardada: Juego A (1:02:05). Se ha parado porque se acababa el disco.",
         "Grabación guardada (1:02:05)"},
        {std::nullopt, false, "No se pudo guardar la grabación: disco roto", std::nullopt},
        {9.2, false, "Grabación cortada: Juego A (0:09). El disco se llenó y el resto no se pudo guardar.",
         "Grabación cortada: el disco está lleno (0:09)", true},
    };
    for (const auto& c : casos) {
        replay::Grabador g;
        // Built by hand as a recording whose writer has already finished: no thread runs, and the
        // result is in its cell before grabacion_terminada looks for it.
        replay::GrabacionEnMarcha r;
        r.ruta = "/grabaciones/Juego A/Grabaciones/Juego A 2026-01-01 10-00-00.mkv";
        r.nombre = "Juego A";
        r.parar = std::make_shared<std::atomic<bool>>(false);
        r.pausa = std::make_shared<std::atomic<bool>>(false);
        r.progreso = std::make_shared<nucleo::Cerrojo<replay::ProgresoGrabacion>>(replay::ProgresoGrabacion{});
        r.progreso->bloquear()->sin_disco = c.sin_disco;
        r.progreso->bloquear()->disco_lleno = c.lleno;
        r.resultado = std::make_shared<nucleo::Cerrojo<std::optional<nucleo::Resultado<double>>>>(
            c.segundos ? nucleo::Resultado<double>(*c.segundos) : nucleo::Resultado<double>(nucleo::fallo("disco roto")));
        *g.grabacion_actual.bloquear() = r.progreso;
        // Puts a recording in the state, so the later check that it is gone means that
        // grabacion_terminada removed it.
        replay::escribir_en_estado(g, [](replay::EstadoGrabador& e) { e.grabacion.emplace(); });
        // The notifier is shared by all the cases, so each one counts from where the last ended to
        // see that exactly one notice was added.
        const auto antes = notas->mostradas().size();
        SCOPED_TRACE(c.cuerpo);
        replay::grabacion_terminada(g, std::move(r));
        ASSERT_EQ(notas->mostradas().size(), antes + 1);
        EXPECT_EQ(notas->mostradas().back().cuerpo, c.cuerpo);
        // A failed recording sets no text on screen and is told by the notice alone.
        EXPECT_EQ(g.aviso.bloquear()->texto, c.aviso);
        EXPECT_FALSE(*g.grabacion_actual.bloquear());
        auto e = replay::copiar_estado(g);
        EXPECT_FALSE(e.grabacion);
        // A recording cut short by a full disk still leaves a usable file, so it counts as the
        // last clip like a complete one. A failed one leaves none.
        EXPECT_EQ(e.ultimo_clip.has_value(), c.segundos.has_value());
    }
    plataforma::fijar_notificaciones(nullptr);
}

// A recording the machine could not keep up with says so when it is saved, in the user's
// language: what it lost while it ran (not before it began) and what would help.
TEST(GrabacionTerminada, lo_que_se_perdio_al_grabar_se_dice_al_guardar) {
    plataforma::prueba::Maquina maquina;
    auto notas = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    plataforma::fijar_notificaciones(notas);
    const struct {
        const char* idioma;
        // The total is debidos plus saltados, and the lost ones are saltados plus ocupados. In the
        // first case that is 300 + 150 = 450 and 150 + 2 = 152. Frames in ocupados are already
        // part of debidos, so the third case has 20 lost of 280. The last loses 15 of 305, below
        // one in twenty, which would be 15.25.
        std::uint64_t debidos, saltados, ocupados;  // counted during the recording
        std::string grafica;                        // named by the capture's last statement
        const char* cuerpo;
    } casos[] = {
        {"es", 300, 150, 2, "",
         "Grabación guardada: Escritorio (0:09). Este PC no llegó a 60 imágenes por segundo: se perdieron 152 de 450. "
         "Ayudaría bajar las imágenes por segundo o la resolución."},
        {"en", 300, 150, 2, "",
         "Recording saved: Escritorio (0:09). This PC couldn't keep up with 60 frames per second: 152 of 450 were lost. "
         "A lower frame rate or resolution would help."},
        {"es", 280, 0, 20, "Radeon RX 6600",
         "Grabación guardada: Escritorio (0:09). Este PC no llegó a 60 imágenes por segundo: se perdieron 20 de 280. "
         "Ayudaría bajar las imágenes por segundo o la resolución, o comprimir con la gráfica (Radeon RX 6600)."},
        // One frame in twenty or fewer goes unseen, and is not worth a word.
        {"es", 300, 5, 10, "", "Grabación guardada: Escritorio (0:09)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuerpo);
        idioma::poner_idioma(c.idioma);
        replay::Grabador g;
        auto celdas = std::make_shared<replay::CeldasVideo>();
        // What the capture lost before the recording began is not the recording's.
        celdas->contadores.debidos = 1000;
        celdas->contadores.saltados = 900;
        replay::GrabacionEnMarcha r;
        r.ruta = "/grabaciones/Escritorio/Escritorio 2026-01-01 10-00-00.mkv";
        r.nombre = "Escritorio";
        r.parar = std::make_shared<std::atomic<bool>>(false);
        r.pausa = std::make_shared<std::atomic<bool>>(false);
        r.progreso = std::make_shared<nucleo::Cerrojo<replay::ProgresoGrabacion>>(replay::ProgresoGrabacion{});
        r.resultado = std::make_shared<nucleo::Cerrojo<std::optional<nucleo::Resultado<double>>>>(nucleo::Resultado<double>(9.2));
        // Points at the counters but shares ownership of the whole set of cells, so they stay
        // alive for as long as the recording holds this pointer.
        r.contadores = std::shared_ptr<const replay::ContadoresVideo>(celdas, &celdas->contadores);
        // The values at the start of the recording: 1000 + 900 frames in total, and below it 900
        // lost, as ocupados was still 0. Both are subtracted at the end, so they must be worked
        // out the same way as the final sums.
        r.total_antes = 1900;
        r.perdidos_antes = 900;
        r.fps = 60;
        // Added on top of the earlier counts, as the capture's counters keep running and do not
        // restart with a recording.
        celdas->contadores.debidos += c.debidos;
        celdas->contadores.saltados += c.saltados;
        celdas->contadores.ocupados += c.ocupados;
        replay::escribir_en_estado(g, [&](replay::EstadoGrabador& e) {
            e.grabacion.emplace();
            // The graphics card's name is all the message takes from here: its figures, 10 and
            // 100, appear in no expected text, since the counts come from the counters. Without a
            // name, the advice to compress on the card is left out.
            if (!c.grafica.empty()) e.perdida = replay::PerdidaCuadros{60, 10, 100, c.grafica};
        });
        replay::grabacion_terminada(g, std::move(r));
        ASSERT_FALSE(notas->mostradas().empty());
        EXPECT_EQ(notas->mostradas().back().cuerpo, c.cuerpo);
    }
    // The language is set for the whole process and the second case changed it, so it goes back to
    // the one the other tests expect.
    idioma::poner_idioma("es");
    plataforma::fijar_notificaciones(nullptr);
}

}  // namespace
}  // namespace prueba_control
