// The X11 stand-in of global shortcuts against a real X server: a private Xvfb started by the
// test, keys sent to it through XTest as a user would press them.
#include "plataforma/teclas_globales.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/esperar.hpp"
#include "plataforma/linux/xcb.hpp"
#include "plataforma/x11_apoyo.hpp"

namespace {

using namespace plataforma;

using apoyo_x11::hay_programa;
using apoyo_x11::Xvfb;

// Another client that presses keys through XTest.
class Teclado {
public:
    explicit Teclado(const std::string& pantalla) : d_(XOpenDisplay(pantalla.c_str())) {}
    ~Teclado() {
        if (d_) XCloseDisplay(d_);
    }
    bool listo() const { return d_ != nullptr; }
    void tecla(KeySym s, bool abajo) {
        // A press 1 ms late never shares the server's time with the release before it: a release
        // and a press of one time are what the listener takes for auto-repeat, as a hand never
        // makes them but a loaded machine's quick fake events can.
        XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, s), abajo ? True : False, abajo ? 1 : 0);
        XSync(d_, False);
    }
    // Ctrl+Alt+<s>: press, `repeticiones` more presses while held, release.
    void combinacion(KeySym s, int repeticiones = 0) {
        tecla(XK_Control_L, true);
        tecla(XK_Alt_L, true);
        tecla(s, true);
        for (int i = 0; i < repeticiones; ++i) tecla(s, true);
        tecla(s, false);
        tecla(XK_Alt_L, false);
        tecla(XK_Control_L, false);
    }

private:
    Display* d_;
};

// Whether the thread is blocked in poll(2), as the kernel reports its current system call.
bool en_poll(pid_t hilo) {
    if (hilo == 0) return false;
    std::ifstream f("/proc/self/task/" + std::to_string(hilo) + "/syscall");
    long n = -1;
    return f >> n && n == SYS_poll;
}

class Pulsaciones {
public:
    void operator()(int id) {
        std::lock_guard g(m_);
        ids_.push_back(id);
    }
    std::vector<int> ids() {
        std::lock_guard g(m_);
        return ids_;
    }

private:
    std::mutex m_;
    std::vector<int> ids_;
};

TEST(TeclasX11, sin_pantalla_responde_con_el_motivo_y_no_escucha) {
    auto t = teclas_x11(":65431");
    auto r = t->registrar(1, 3, 'H');
    EXPECT_EQ(r.toma, Toma::sin_pantalla);
    EXPECT_FALSE(r.motivo.empty());
    std::stop_source parada;
    auto e = t->escuchar(parada.get_token(), [](int) {});
    EXPECT_FALSE(e) << "returns at once with the reason";
    t->soltar(1);
}

TEST(TeclasX11, un_atajo_tomado_llega_una_vez_por_pulsacion_y_excluye_a_otros_programas) {
    if (!hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb no está instalado";
    Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    Teclado teclado(x.nombre());
    ASSERT_TRUE(teclado.listo());

    auto nuestro = teclas_x11(x.nombre());
    auto otro = teclas_x11(x.nombre());
    EXPECT_EQ(nuestro->registrar(7, 3, 'H').toma, Toma::aceptado);
    EXPECT_EQ(nuestro->registrar(8, 2 | 4, 112 + 4).toma, Toma::aceptado) << "Ctrl+Shift+F5";
    auto tomado = otro->registrar(1, 3, 'H');
    EXPECT_EQ(tomado.toma, Toma::rechazado) << "another client holds Ctrl+Alt+H";
    EXPECT_FALSE(tomado.motivo.empty());

    struct Caso {
        std::uint32_t mods, tecla;
    } invalidos[] = {{16 | 1, 'A'}, {3, 0x07}, {3, 200}, {3, 0}};
    for (const auto& c : invalidos)
        EXPECT_EQ(otro->registrar(2, c.mods, c.tecla).toma, Toma::rechazado) << c.mods << "+" << c.tecla;
    // Whatever a recorder key may be: Windows+Ctrl, no modifier at all, punctuation, the keypad.
    const Caso validos[] = {{8 | 2, 'A'}, {0, 0x7B}, {1, 0xBA}, {4, 0x61}};
    for (const auto& c : validos) {
        EXPECT_EQ(otro->registrar(2, c.mods, c.tecla).toma, Toma::aceptado) << c.mods << "+" << c.tecla;
        otro->soltar(2);
    }

    Pulsaciones p;
    // Its own stop token: a failed assertion leaves the test and the jthread stops and joins.
    std::jthread oyente([&](std::stop_token parada) { EXPECT_TRUE(nuestro->escuchar(parada, std::ref(p))); });

    teclado.combinacion(XK_h, 3);  // held: the repeats are not presses
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !p.ids().empty(); }));
    teclado.combinacion(XK_x);     // not ours: nothing
    teclado.combinacion(XK_h);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return p.ids().size() >= 2; }));
    teclado.tecla(XK_Control_L, true);
    teclado.tecla(XK_Shift_L, true);
    teclado.tecla(XK_F5, true);
    teclado.tecla(XK_F5, false);
    teclado.tecla(XK_Shift_L, false);
    teclado.tecla(XK_Control_L, false);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return p.ids().size() >= 3; }));
    EXPECT_EQ(p.ids(), (std::vector<int>{7, 7, 8}));

    // Released, the shortcut is free for the other client, and its presses no longer reach us.
    nuestro->soltar(7);
    EXPECT_EQ(otro->registrar(1, 3, 'H').toma, Toma::aceptado);
    otro->soltar(1);
    teclado.combinacion(XK_h);
    nuestro->registrar(9, 1, '1');
    teclado.tecla(XK_Alt_L, true);
    teclado.tecla(XK_1, true);
    teclado.tecla(XK_1, false);
    teclado.tecla(XK_Alt_L, false);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return p.ids().size() >= 4; }));
    EXPECT_EQ(p.ids(), (std::vector<int>{7, 7, 8, 9})) << "the released Ctrl+Alt+H came before Alt+1 and was not heard";
}

TEST(TeclasX11, soltar_los_modificadores_antes_que_la_tecla_no_convierte_la_siguiente_en_repeticion) {
    if (!hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb no está instalado";
    Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    Teclado teclado(x.nombre());
    ASSERT_TRUE(teclado.listo());
    auto t = teclas_x11(x.nombre());
    ASSERT_EQ(t->registrar(5, 3, 'H').toma, Toma::aceptado);
    Pulsaciones p;
    std::jthread oyente([&](std::stop_token parada) { EXPECT_TRUE(t->escuchar(parada, std::ref(p))); });
    for (int i = 1; i <= 2; ++i) {
        teclado.tecla(XK_Control_L, true);
        teclado.tecla(XK_Alt_L, true);
        teclado.tecla(XK_h, true);
        teclado.tecla(XK_Control_L, false);
        teclado.tecla(XK_Alt_L, false);
        teclado.tecla(XK_h, false);
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return p.ids().size() >= static_cast<std::size_t>(i); })) << "press " << i;
    }
    EXPECT_EQ(p.ids(), (std::vector<int>{5, 5}));
}

// X drops a client's grabs with its connection: a server that restarts (a user's session, a
// display that went away for a moment) must find the shortcuts taken again, heard by the same
// listener, without anyone registering them anew.
TEST(TeclasX11, tras_reiniciarse_el_servidor_los_atajos_se_toman_de_nuevo) {
    if (!hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb no está instalado";
    auto primero = apoyo_x11::xvfb_de_numero_alto();
    ASSERT_FALSE(primero->nombre().empty()) << "Xvfb did not start";
    const int numero = primero->numero();
    const std::string nombre = primero->nombre();

    auto t = teclas_x11(nombre);
    ASSERT_EQ(t->registrar(3, 3, 'K').toma, Toma::aceptado);
    ASSERT_EQ(t->registrar(4, 3, 'J').toma, Toma::aceptado);
    Pulsaciones p;
    std::stop_source parada;
    auto fin = std::async(std::launch::async, [&] { return bool(t->escuchar(parada.get_token(), std::ref(p))); });
    struct Parar {
        std::stop_source& s;
        ~Parar() { s.request_stop(); }
    } parar{parada};
    {
        Teclado teclado(nombre);
        ASSERT_TRUE(teclado.listo());
        teclado.combinacion(XK_k);
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return p.ids().size() == 1; }));
    }

    primero.reset();
    Xvfb segundo(numero);
    ASSERT_EQ(segundo.nombre(), nombre) << "the same display again";
    Teclado teclado(nombre);
    ASSERT_TRUE(teclado.listo());
    // Presses made before the keys are taken again reach nobody: press until one is heard.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        teclado.combinacion(XK_j);
        return p.ids().size() >= 2;
    })) << "the listener never took the keys again on the new server";
    EXPECT_EQ(p.ids()[1], 4);
    auto otro = teclas_x11(nombre);
    EXPECT_EQ(otro->registrar(1, 3, 'K').toma, Toma::rechazado) << "Ctrl+Alt+K is ours again";
    // Let go on the new connection, the key is free for others.
    t->soltar(3);
    EXPECT_EQ(otro->registrar(1, 3, 'K').toma, Toma::aceptado);
    otro->soltar(1);

    parada.request_stop();
    ASSERT_EQ(fin.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(fin.get());
}

// A registration made while the server is away says there is no display; once it is back, the
// next one connects again rather than answering from the broken connection for good.
TEST(TeclasX11, registrar_tras_un_corte_abre_otra_conexion) {
    if (!hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb no está instalado";
    auto primero = apoyo_x11::xvfb_de_numero_alto();
    ASSERT_FALSE(primero->nombre().empty()) << "Xvfb did not start";
    const int numero = primero->numero();
    const std::string nombre = primero->nombre();
    auto t = teclas_x11(nombre);
    ASSERT_EQ(t->registrar(3, 3, 'K').toma, Toma::aceptado);
    primero.reset();
    EXPECT_EQ(t->registrar(4, 3, 'J').toma, Toma::sin_pantalla) << "the server is gone";

    Xvfb segundo(numero);
    ASSERT_EQ(segundo.nombre(), nombre);
    EXPECT_EQ(t->registrar(4, 3, 'J').toma, Toma::aceptado);
    auto otro = teclas_x11(nombre);
    EXPECT_EQ(otro->registrar(1, 3, 'J').toma, Toma::rechazado);
    EXPECT_EQ(otro->registrar(2, 3, 'K').toma, Toma::rechazado) << "the key kept from before is taken again too";
}

TEST(TeclasX11, la_escucha_duerme_y_una_parada_la_termina_enseguida) {
    if (!hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb no está instalado";
    Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    Teclado teclado(x.nombre());
    ASSERT_TRUE(teclado.listo());
    auto t = teclas_x11(x.nombre());
    ASSERT_EQ(t->registrar(3, 3, 'K').toma, Toma::aceptado);

    Pulsaciones p;
    std::stop_source parada;
    auto fin = std::async(std::launch::async, [&] { return bool(t->escuchar(parada.get_token(), std::ref(p))); });
    // A press proves the listener is in its wait; the next one must be heard from the same wait.
    teclado.combinacion(XK_k);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return p.ids().size() == 1; }));
    // A shortcut taken while it sleeps is heard too: the registration wakes it.
    ASSERT_EQ(t->registrar(4, 3, 'J').toma, Toma::aceptado);
    teclado.combinacion(XK_j);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return p.ids().size() == 2; }));
    EXPECT_EQ(p.ids(), (std::vector<int>{3, 4}));

    parada.request_stop();
    // Bounded only so a listener that never wakes fails here instead of hanging the suite: the
    // wait itself has no timeout, so only the stop request can end it.
    ASSERT_EQ(fin.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(fin.get());
}

TEST(TeclasX11, parar_una_escucha_no_depende_de_otra_sobre_el_mismo_objeto) {
    if (!hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb no está instalado";
    Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    auto t = teclas_x11(x.nombre());
    ASSERT_EQ(t->registrar(3, 3, 'K').toma, Toma::aceptado);

    // Two application objects in one process listen on one object. Whichever drained a shared
    // wake-up left the other asleep for good; the race is lost often enough in a few rounds.
    for (int ronda = 0; ronda < 8; ++ronda) {
        Pulsaciones p;
        std::stop_source primera, segunda;
        std::atomic<pid_t> hilo1{0}, hilo2{0};
        auto fin1 = std::async(std::launch::async, [&] {
            hilo1 = ::gettid();
            return bool(t->escuchar(primera.get_token(), std::ref(p)));
        });
        auto fin2 = std::async(std::launch::async, [&] {
            hilo2 = ::gettid();
            return bool(t->escuchar(segunda.get_token(), std::ref(p)));
        });
        // On a failure the futures still wait for their listeners: stopping the first one too
        // wakes the shared descriptor once more.
        struct Parar {
            std::stop_source& a;
            std::stop_source& b;
            ~Parar() {
                a.request_stop();
                b.request_stop();
            }
        } parar{primera, segunda};
        // Both asleep in their wait before the stop comes, or there is no race to lose.
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return en_poll(hilo1) && en_poll(hilo2); }));
        segunda.request_stop();
        ASSERT_EQ(fin2.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "round " << ronda;
        EXPECT_TRUE(fin2.get());
        primera.request_stop();
        ASSERT_EQ(fin1.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "round " << ronda;
        EXPECT_TRUE(fin1.get());
    }
}

// Run by the test below, each time in a process of its own: libXau makes its one buffer for the
// authority file's name on the first connection of a process, so that is when threads that connect
// at one moment could meet in it.
TEST(ConexionesX, ocho_hilos_abren_a_la_vez) {
    const char* pantalla = std::getenv("KESTRUN_PANTALLA_HIJO");
    if (!pantalla) GTEST_SKIP() << "run by hilos_que_abren_a_la_vez_no_se_pisan in a process of its own";
    std::atomic<int> listos{0}, hechas{0}, fallos{0};
    std::vector<std::thread> hilos;
    for (int i = 0; i < 8; ++i)
        hilos.emplace_back([&] {
            ++listos;
            while (listos.load() < 8) std::this_thread::yield();
            int numero = 0;
            xcb_connection_t* c = plataforma::xcb::conectar(pantalla, &numero);
            if (xcb_connection_has_error(c)) ++fallos;
            // All stay open until the last one is made: a server left with no client resets, and
            // refuses whoever connects meanwhile.
            ++hechas;
            while (hechas.load() < 8) std::this_thread::yield();
            xcb_disconnect(c);
        });
    for (auto& h : hilos) h.join();
    EXPECT_EQ(fallos.load(), 0);
}

TEST(ConexionesX, hilos_que_abren_a_la_vez_no_se_pisan) {
    if (!hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb no está instalado";
    Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    // Held for the whole test, so the server does not reset between one process and the next.
    int numero = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> abierta(xcb_connect(x.nombre().c_str(), &numero),
                                                                         &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(abierta.get()), 0);
    const std::string pantalla = "KESTRUN_PANTALLA_HIJO=" + x.nombre();
    // The cookie file's name comes from HOME when XAUTHORITY is not set.
    std::vector<std::string> entorno = {pantalla, "HOME=/nonexistent/kestrun", "PATH=/usr/bin:/bin"};
    // No leak suppressions: two threads that both made libXau's buffer lose one of them, a leak.
    for (const char* v : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* valor = std::getenv(v)) entorno.push_back(std::string(v) + "=" + valor);
    std::vector<char*> env;
    for (auto& e : entorno) env.push_back(e.data());
    env.push_back(nullptr);
    std::string filtro = "--gtest_filter=ConexionesX.ocho_hilos_abren_a_la_vez";
    std::string programa = "/proc/self/exe";
    char* argv[] = {programa.data(), filtro.data(), nullptr};
    for (int vuelta = 0; vuelta < 10; ++vuelta) {
        const pid_t hijo = fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            execve(argv[0], argv, env.data());
            _exit(127);
        }
        int estado = 0;
        ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
        ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "round " << vuelta << ": status " << estado;
    }
}

}  // namespace
