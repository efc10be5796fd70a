/*
 * Checks the ring of recent steps, the lock that guards its values and the clock that tests move
 * by hand. Steps are noted with the time of the clock in force and read back as text with their
 * age, so tests that compare exact ages create a RelojFalso before noting anything. The threaded
 * tests follow one order: wait until the other thread has reached its lock or its wait, then act,
 * then join before reading what it left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "apoyo/esperar.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/pasos.hpp"
#include "nucleo/reloj.hpp"

using namespace nucleo;

namespace {

// One more than the ring holds, so noting them all pushes out exactly one.
const char* const kTextos[] = {"p1",  "p2",  "p3",  "p4",  "p5",  "p6",  "p7",  "p8",  "p9",  "p10", "p11",
                               "p12", "p13", "p14", "p15", "p16", "p17", "p18", "p19", "p20", "p21"};

// Runs `mientras` while another thread holds the ring's lock.
template <class F>
void con_anillo_ocupado(Pasos& pasos, F mientras) {
    // Two flags under one mutex make the handshake: tomado tells the caller that the ring is held,
    // soltar tells the thread to let go.
    std::mutex m;
    std::condition_variable cv;
    bool tomado = false, soltar = false;
    std::thread t([&] {
        // Taken before tomado is set and kept until the thread's function ends, so the ring stays
        // locked for the whole of mientras.
        auto ocupado = pasos.anillo.bloquear();
        {
            std::lock_guard g(m);
            tomado = true;
        }
        cv.notify_all();
        std::unique_lock l(m);
        // The predicate covers a notice sent before the wait began as well as a spurious wake.
        cv.wait(l, [&] { return soltar; });
    });
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return tomado; });
    }
    // Must return normally, as the release and the join come after it.
    mientras();
    {
        std::lock_guard g(m);
        soltar = true;
    }
    cv.notify_all();
    t.join();
}

}  // namespace

TEST(Pasos, sin_pasos_el_bloque_esta_vacio) {
    Pasos pasos;
    EXPECT_EQ(pasos.recientes(), "");
}

TEST(Pasos, el_paso_21_echa_al_mas_viejo) {
    reloj::RelojFalso r;
    Pasos pasos;
    for (auto t : kTextos) pasos.anotar(t);
    std::string esperado;
    // Starts at 1 because p1 is the step pushed out. The break goes between lines, with none after
    // the last.
    for (int i = 1; i < 21; ++i) esperado += std::string(i > 1 ? "\n" : "") + "hace 0.0 s: " + kTextos[i];
    EXPECT_EQ(pasos.recientes(), esperado);
    EXPECT_EQ(pasos.recientes(), esperado);  // reading does not empty it
}

TEST(Pasos, el_tiempo_se_redondea_a_una_cifra) {
    reloj::RelojFalso r;
    Pasos pasos;
    pasos.anotar("crear ventana: chats");
    r->avanzar(std::chrono::milliseconds(12340));
    EXPECT_EQ(pasos.recientes(), "hace 12.3 s: crear ventana: chats");
    pasos.anotar("otro");
    // The first step is now 12.39 s old and the second 0.05 s. Cutting off digits would show 12.3
    // and 0.0; rounding gives 12.4 and 0.1.
    r->avanzar(std::chrono::milliseconds(50));
    EXPECT_EQ(pasos.recientes(), "hace 12.4 s: crear ventana: chats\nhace 0.1 s: otro");
}

TEST(Pasos, con_el_anillo_ocupado_se_pierde_el_paso_y_el_informe_dice_ocupado) {
    Pasos pasos;
    pasos.anotar("antes");
    // Neither call may wait for the lock: it is released only after this function returns, so
    // waiting would hang the test.
    con_anillo_ocupado(pasos, [&] {
        pasos.anotar("perdido");
        EXPECT_EQ(pasos.recientes(), "(ocupado)");
    });
    // The lost step was dropped, not kept for later. Only pieces of the text are looked for, as
    // the real clock sets the ages here.
    auto bloque = pasos.recientes();
    EXPECT_NE(bloque.find("antes"), std::string::npos);
    EXPECT_EQ(bloque.find("perdido"), std::string::npos);
}

// The steps noted while an application's context is current are that application's alone.
TEST(Pasos, cada_contexto_lleva_los_suyos) {
    reloj::RelojFalso r;
    auto uno = Contexto::crear();
    auto otro = Contexto::crear();
    {
        Ambito a(uno);
        anotar_paso("en uno");
    }
    {
        Ambito a(otro);
        EXPECT_EQ(pasos_recientes(), "");
        anotar_paso("en otro");
        EXPECT_EQ(pasos_recientes(), "hace 0.0 s: en otro");
    }
    // Going back into the first context finds its step again: steps last as long as their context,
    // not just while it is current.
    Ambito a(uno);
    EXPECT_EQ(pasos_recientes(), "hace 0.0 s: en uno");
}

TEST(Cerrojo, un_fallo_con_el_cerrojo_tomado_lo_envenena_pero_sigue_sirviendo) {
    Cerrojo<std::vector<int>> c;
    EXPECT_FALSE(c.envenenado());
    try {
        auto g = c.bloquear();
        g->push_back(1);
        // Unwinding destroys the guard while the exception is in flight, and that is what marks
        // the lock. The push_back before it is not undone.
        throw std::runtime_error("fallo a medias");
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(c.envenenado());
    auto g = c.bloquear();
    EXPECT_TRUE(g.envenenado());
    EXPECT_EQ(*g, std::vector<int>{1});  // the value is handed over as it was
}

TEST(Cerrojo, una_guardia_normal_no_envenena_e_intentar_no_espera) {
    Cerrojo<int> c(5);
    { *c.bloquear() += 1; }
    EXPECT_FALSE(c.envenenado());
    std::thread t([&] {
        auto g = c.bloquear();
        // Tried from another thread while t still holds the lock. If intentar waited, the join
        // below would never return.
        std::thread otro([&] { EXPECT_FALSE(c.intentar().has_value()); });
        otro.join();
    });
    t.join();
    auto g = c.intentar();
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(**g, 6);
}

TEST(Reloj, esperar_vuelve_al_pedir_parada_y_al_avanzar) {
    reloj::RelojFalso r;
    std::stop_source parada;
    std::atomic<int> resultado{-1};
    std::thread t([&] { resultado = reloj::esperar(parada.get_token(), std::chrono::hours(6)) ? 1 : 0; });
    // Without this the clock could move before the wait starts, and the six hours would then count
    // from the later time.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return r->esperando() > 0; }));
    r->avanzar(std::chrono::hours(5));
    EXPECT_EQ(resultado.load(), -1);
    // 5 + 1 hours reaches the six exactly, which is enough to end the wait with true. A stop, as
    // below, ends it with false and no time passing.
    r->avanzar(std::chrono::hours(1));
    t.join();
    EXPECT_EQ(resultado.load(), 1);

    std::thread t2([&] { resultado = reloj::esperar(parada.get_token(), std::chrono::hours(6)) ? 1 : 0; });
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return r->esperando() > 0; }));
    parada.request_stop();
    t2.join();
    EXPECT_EQ(resultado.load(), 0);
}

// A test advances the clock once the wait it means has begun: a wait whose time has come no
// longer counts, and a wait of another length is told apart.
TEST(Reloj, aguardar_cuenta_solo_las_esperas_por_venir) {
    reloj::RelojFalso r;
    EXPECT_FALSE(r->aguardar_esperas(1, std::chrono::milliseconds(1))) << "nothing waits";
    std::stop_source parada;
    std::atomic<int> corta{-1}, larga{-1};
    std::thread t1([&] { corta = reloj::esperar(parada.get_token(), std::chrono::seconds(8)) ? 1 : 0; });
    std::thread t2([&] { larga = reloj::esperar(parada.get_token(), std::chrono::seconds(20)) ? 1 : 0; });
    EXPECT_TRUE(r->aguardar_esperas(2));
    EXPECT_TRUE(r->aguardar_esperas_de(std::chrono::seconds(8)));
    // Only one wait of 8 s exists, so asking for two gives up after the short limit; the 20 s one
    // is not counted.
    EXPECT_FALSE(r->aguardar_esperas_de(std::chrono::seconds(8), 2, std::chrono::milliseconds(1)));
    r->avanzar(std::chrono::seconds(8));
    EXPECT_EQ(r->esperando(), 1) << "the 8 s wait is over even before its thread wakes";
    EXPECT_FALSE(r->aguardar_esperas_de(std::chrono::seconds(8), 1, std::chrono::milliseconds(1)));
    t1.join();
    EXPECT_EQ(corta.load(), 1);
    // 12 of its 20 seconds remain, so only the stop request can end it.
    EXPECT_EQ(larga.load(), -1);
    parada.request_stop();
    t2.join();
    EXPECT_EQ(larga.load(), 0);
}
