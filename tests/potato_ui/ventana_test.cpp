// The interface program itself in a real window on a private X server: the list it is sent shows,
// a click on a game's button and Enter in the search box write their launch orders, the running
// game's button is not a button, and the end of its input closes it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "apoyo/esperar.hpp"
#include "apoyo/rutas.hpp"
#include "nucleo/descriptor.hpp"
#include "plataforma/hijos.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "potato_ui/canal.hpp"

namespace {

using namespace std::chrono_literals;

constexpr const char* kJuegos =
    R"({"juegos":[{"id":"steam:1","nombre":"Half-Life 2","tienda":"steam","tienda_nombre":"Steam","color":"#66c0f4","ultima_vez":1765200000},)"
    R"({"id":"steam:2","nombre":"Elden Ring","tienda":"steam","tienda_nombre":"Steam","color":"#66c0f4","ultima_vez":1765100000},)"
    R"({"id":"gog:w","nombre":"The Witcher 3","tienda":"gog","tienda_nombre":"GOG","color":"#b06bff","ultima_vez":null}]})"
    "\n"
    R"({"jugando":["steam:1"]})"
    "\n";

// The first pixel of the screen, row by row, of exactly this colour.
std::optional<std::pair<int, int>> buscar_color(const std::string& pantalla, unsigned long color) {
    Display* d = XOpenDisplay(pantalla.c_str());
    if (!d) return std::nullopt;
    const Window raiz = DefaultRootWindow(d);
    XWindowAttributes a{};
    XGetWindowAttributes(d, raiz, &a);
    std::optional<std::pair<int, int>> r;
    if (XImage* im = XGetImage(d, raiz, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < a.height && !r; ++y)
            for (int x = 0; x < a.width && !r; ++x)
                if ((XGetPixel(im, x, y) & 0xFFFFFF) == color) r = std::pair{x, y};
        XDestroyImage(im);
    }
    XCloseDisplay(d);
    return r;
}

// The next order line the program writes, within `limite`.
std::optional<std::string> orden(int fd, std::string& pendiente, std::chrono::milliseconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    for (;;) {
        if (auto p = pendiente.find('\n'); p != std::string::npos) {
            std::string l = pendiente.substr(0, p);
            pendiente.erase(0, p + 1);
            // What is not an order (nothing else should come) is passed over, as the main side does.
            if (potato_ui::leer_orden(l)) return l;
            continue;
        }
        const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
        if (queda.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(queda.count())) <= 0) return std::nullopt;
        char buf[512];
        const auto n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        pendiente.append(buf, static_cast<std::size_t>(n));
    }
}

TEST(VentanaPotato, la_lista_se_ve_y_un_clic_o_intro_piden_lanzar) {
    if (!apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are dependencies";
    apoyo_x11::Xvfb x(std::nullopt, "1400x900x24");
    ASSERT_FALSE(x.nombre().empty());
    auto hijos = plataforma::interlocutores_linux(apoyo::carpeta_binarios() + "/kestrun",
                                                  {"DISPLAY=" + x.nombre(), "ASAN_OPTIONS=detect_leaks=0"});
    auto c = hijos->iniciar({"--potato-ui", "--idioma=en"});
    ASSERT_TRUE(c) << c.mensaje();
    ASSERT_TRUE(nucleo::escribir_todo(c->entrada.get(), kJuegos));

    // Sorted by recent play, the first card is Half-Life 2's, running: its button is dimmed, so
    // the first pixel of the buttons' green is Elden Ring's.
    std::optional<std::pair<int, int>> verde;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return (verde = buscar_color(x.nombre(), 0x2EE6A0)).has_value(); }, 120s));
    ASSERT_TRUE(apoyo_x11::xdotool(x.nombre(), "mousemove " + std::to_string(verde->first + 6) + " " + std::to_string(verde->second + 6) +
                                                   " click 1"));
    std::string pendiente;
    EXPECT_EQ(orden(c->salida.get(), pendiente, 60s), R"({"lanzar":"steam:2"})");

    // The search box (at the right of the two drop-downs, in the second row), a name and Enter.
    ASSERT_TRUE(apoyo_x11::xdotool(x.nombre(), "mousemove 700 55 click 1"));
    ASSERT_TRUE(apoyo_x11::xdotool(x.nombre(), "type --delay 20 'witch'"));
    ASSERT_TRUE(apoyo_x11::xdotool(x.nombre(), "key Return"));
    EXPECT_EQ(orden(c->salida.get(), pendiente, 60s), R"({"lanzar":"gog:w"})");

    // Its input ends: the window closes and the program leaves.
    c->entrada.cerrar();
    EXPECT_TRUE(c->hijo->esperar_fin(60s));
}

}  // namespace
