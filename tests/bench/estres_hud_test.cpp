// The overlay over the stress scene: a recording stand-in of the HUD area's overlay windows and
// drawing, a scripted desktop window list on the fake clock, and once a real window of a child
// process on a private X server. What is drawn where, when it hides and shows again, how often
// the window is searched for, and a stand-in that cannot make the window.
#include "bench/estres_hud.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <mutex>
#include <thread>

#include "apoyo/esperar.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/x11_apoyo.hpp"

namespace prueba_estres_hud {

using namespace std::chrono_literals;
namespace eh = bench::estres_hud;
using plataforma::Rectangulo;

class ListaFija : public plataforma::ListaVentanas {
public:
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override {
        std::lock_guard g(m);
        ++llamadas;
        return lista;
    }
    void poner(std::vector<plataforma::VentanaSuperior> v) {
        std::lock_guard g(m);
        lista = std::move(v);
    }
    int cuantas() {
        std::lock_guard g(m);
        return llamadas;
    }
    std::mutex m;
    std::vector<plataforma::VentanaSuperior> lista;
    int llamadas = 0;
};

// Records what the thread asks of the HUD area.
class Grabadora : public eh::Superposicion {
public:
    struct Pintado {
        std::int32_t x, y;
        std::uint32_t ancho, alto;
    };
    class CapaGrabada : public eh::Capa {
    public:
        explicit CapaGrabada(Grabadora& g) : g_(g) {}
        ~CapaGrabada() override { g_.destruidas++; }
        void atender_mensajes() override {}
        void pintar(std::int32_t x, std::int32_t y, std::uint32_t ancho, std::uint32_t alto, const eh::Mapa&) override {
            std::lock_guard l(g_.m);
            g_.pintados.push_back({x, y, ancho, alto});
        }
        void mostrar() override { g_.mostradas++; }
        void ocultar() override { g_.ocultadas++; }
        void encima() override { g_.encimas++; }

    private:
        Grabadora& g_;
    };

    std::unique_ptr<eh::Capa> crear_ventana_capa(const std::string& clase) override {
        clases.push_back(clase);
        if (!puede) return nullptr;
        return std::make_unique<CapaGrabada>(*this);
    }
    std::optional<eh::Mapa> dibujar(std::uint32_t tam, std::uint8_t fondo, const std::vector<eh::FilaPantalla>& f) override {
        std::lock_guard l(m);
        tams.push_back(tam);
        fondos.push_back(fondo);
        dibujadas.push_back(f);
        return eh::Mapa{10 * tam, 2 * tam * static_cast<std::uint32_t>(f.size()), {}};
    }
    bool ventana_visible(std::uint32_t, const Rectangulo&) override { return visible.load(); }

    std::size_t n_pintados() {
        std::lock_guard l(m);
        return pintados.size();
    }
    Pintado ultimo() {
        std::lock_guard l(m);
        return pintados.back();
    }
    std::size_t n_dibujos() {
        std::lock_guard l(m);
        return tams.size();
    }

    bool puede = true;
    std::atomic<bool> visible{true};
    std::mutex m;
    std::vector<std::string> clases;
    std::vector<std::uint32_t> tams;
    std::vector<std::uint8_t> fondos;
    std::vector<std::vector<eh::FilaPantalla>> dibujadas;
    std::vector<Pintado> pintados;
    std::atomic<int> mostradas{0}, ocultadas{0}, encimas{0}, destruidas{0};
};

plataforma::VentanaSuperior ventana(std::uint32_t pid, Rectangulo area, bool visible = true) {
    plataforma::VentanaSuperior v;
    v.pid = pid;
    v.id = pid + 1000;
    v.visible = visible;
    v.area = area;
    return v;
}

class HudEstres : public testing::Test {
protected:
    void SetUp() override { plataforma::fijar_lista_ventanas(lista_); }
    void TearDown() override {
        parar_.store(true);
        if (hilo_.joinable()) {
            reloj_->avanzar(200ms);
            hilo_.join();
        }
        plataforma::fijar_lista_ventanas(nullptr);
    }
    void arrancar(std::uint32_t pid) {
        hilo_ = std::thread([this, pid] { eh::hilo_hud(filas_, parar_, pid, sup_); });
        ASSERT_TRUE(reloj_->aguardar_esperas_de(200ms));
    }
    // One more pass (or n), each 200 ms later.
    void pasar(int n = 1) {
        for (int i = 0; i < n; ++i) {
            reloj_->avanzar(200ms);
            ASSERT_TRUE(reloj_->aguardar_esperas_de(200ms));
        }
    }
    void filas(std::vector<bench::estres::FilaTexto> f) { *filas_->bloquear() = std::move(f); }

    nucleo::reloj::RelojFalso reloj_;
    std::shared_ptr<ListaFija> lista_ = std::make_shared<ListaFija>();
    Grabadora sup_;
    std::shared_ptr<eh::FilasHud> filas_ = std::make_shared<eh::FilasHud>();
    std::atomic<bool> parar_{false};
    std::thread hilo_;
};

TEST(HudEstresTexto, tamano_del_texto_y_filas) {
    EXPECT_EQ(eh::tam_texto(1080), 24u);
    EXPECT_EQ(eh::tam_texto(2160), 32u);
    EXPECT_EQ(eh::tam_texto(400), 11u);
    EXPECT_EQ(eh::tam_texto(1012), 22u);  // 22.49
    EXPECT_EQ(eh::tam_texto(1013), 23u);  // 22.51
    EXPECT_EQ(eh::preparar_filas({{"Quedan", "#ff5fb8", "0:59"}, {"", "", "solo"}}),
              (std::vector<eh::FilaPantalla>{{"Quedan", "#ff5fb8", "0:59"}, {"", "", "solo"}}));
}

TEST_F(HudEstres, sin_ventana_de_capa_el_hilo_acaba_enseguida) {
    sup_.puede = false;
    filas({{"Quedan", "#ff5fb8", "0:59"}});
    eh::hilo_hud(filas_, parar_, 4242, sup_);  // returns on its own, no clock moved
    EXPECT_EQ(sup_.clases, std::vector<std::string>{"VornelleHudEstres"});
    EXPECT_EQ(lista_->cuantas(), 0);
}

TEST_F(HudEstres, busca_la_ventana_como_mucho_una_vez_por_segundo_y_se_coloca_encima) {
    filas({{"Quedan", "#ff5fb8", "0:59"}, {"CPU", "#ff9000", "60 °C"}});
    arrancar(4242);
    EXPECT_EQ(lista_->cuantas(), 1) << "searched at once";
    pasar(4);
    EXPECT_EQ(lista_->cuantas(), 1) << "not again within the second";
    pasar();
    EXPECT_EQ(lista_->cuantas(), 2);
    EXPECT_EQ(sup_.mostradas.load(), 0);

    // Another process's window, then a hidden one of the scene: neither is the target.
    lista_->poner({ventana(1, {0, 0, 800, 600}), ventana(4242, {0, 0, 800, 600}, false)});
    pasar(5);
    EXPECT_EQ(sup_.mostradas.load(), 0);

    lista_->poner({ventana(1, {0, 0, 800, 600}), ventana(4242, {100, 50, 1920, 1080})});
    pasar(5);
    ASSERT_EQ(sup_.n_dibujos(), 1u);
    EXPECT_EQ(sup_.tams.back(), 24u);
    EXPECT_EQ(sup_.fondos.back(), 62);
    EXPECT_EQ(sup_.dibujadas.back().size(), 2u);
    ASSERT_EQ(sup_.n_pintados(), 1u);
    EXPECT_EQ(sup_.ultimo().x, 124);
    EXPECT_EQ(sup_.ultimo().y, 74);
    EXPECT_EQ(sup_.ultimo().ancho, 240u);
    EXPECT_EQ(sup_.mostradas.load(), 1);

    // Nothing changes: nothing drawn again, and back on top every tenth pass while shown.
    pasar(20);
    EXPECT_EQ(sup_.n_dibujos(), 1u);
    EXPECT_EQ(sup_.n_pintados(), 1u);
    EXPECT_GE(sup_.encimas.load(), 2);
    EXPECT_LE(sup_.encimas.load(), 3);
}

TEST_F(HudEstres, sigue_a_la_ventana_se_esconde_y_vuelve_sin_dibujar_otra_vez) {
    filas({{"Quedan", "#ff5fb8", "0:59"}});
    lista_->poner({ventana(4242, {0, 0, 1600, 1080})});
    arrancar(4242);
    ASSERT_EQ(sup_.n_pintados(), 1u);
    EXPECT_EQ(sup_.ultimo().x, 24);

    // Covered (or minimised): hidden within a pass; seen again: shown without a redraw.
    sup_.visible.store(false);
    pasar();
    EXPECT_EQ(sup_.ocultadas.load(), 1);
    sup_.visible.store(true);
    pasar();
    EXPECT_EQ(sup_.mostradas.load(), 2);
    EXPECT_EQ(sup_.n_dibujos(), 1u);
    EXPECT_EQ(sup_.n_pintados(), 1u);

    // Moved: drawn again at its new corner.
    lista_->poner({ventana(4242, {300, 200, 1600, 1080})});
    pasar();
    ASSERT_EQ(sup_.n_pintados(), 2u);
    EXPECT_EQ(sup_.ultimo().x, 324);
    EXPECT_EQ(sup_.ultimo().y, 224);

    // Taller and shorter: the text follows the height, within its bounds.
    lista_->poner({ventana(4242, {300, 200, 3840, 2160})});
    pasar();
    EXPECT_EQ(sup_.tams.back(), 32u);
    EXPECT_EQ(sup_.ultimo().x, 332);
    lista_->poner({ventana(4242, {300, 200, 400, 400})});
    pasar();
    EXPECT_EQ(sup_.tams.back(), 11u);

    // New rows are drawn; no rows hides it.
    filas({{"Quedan", "#ff5fb8", "0:58"}});
    pasar();
    EXPECT_EQ(sup_.n_dibujos(), 5u);
    const int ocultadas = sup_.ocultadas.load();
    filas({});
    pasar();
    EXPECT_EQ(sup_.ocultadas.load(), ocultadas + 1);

    // The window gone: hidden, and searched for again.
    filas({{"Quedan", "#ff5fb8", "0:57"}});
    lista_->poner({});
    pasar(3);
    EXPECT_EQ(sup_.ocultadas.load(), ocultadas + 1) << "already hidden";
    parar_.store(true);
    reloj_->avanzar(200ms);
    hilo_.join();
    EXPECT_EQ(sup_.destruidas.load(), 1);
}

// A real window of a child process on a private X server, found by its process and followed
// when it moves.
TEST(HudEstresX11, la_ventana_real_de_un_hijo) {
    if (!apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("openbox") || !apoyo_x11::hay_programa("xev") ||
        !apoyo_x11::hay_programa("xdotool"))
        GTEST_SKIP() << "Xvfb, openbox, xev o xdotool no están";
    apoyo_x11::Xvfb x(std::nullopt, "1280x1024x24");
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    apoyo_x11::Openbox wm(x.nombre());
    plataforma::fijar_lista_ventanas(plataforma::lista_ventanas_x11(x.nombre()));
    struct Restaurar {
        ~Restaurar() { plataforma::fijar_lista_ventanas(nullptr); }
    } restaurar;
    // The window list is the window manager's: on a loaded machine it may not be up yet.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return plataforma::lista_ventanas()->ventanas().has_value(); }, 30s))
        << "openbox did not start";

    auto procesos = plataforma::procesos_del_sistema();
    plataforma::Orden o;
    o.programa = "xev";
    o.argumentos = {"-display", x.nombre(), "-geometry", "400x300+40+30", "-event", "randr"};
    auto pid = procesos->iniciar(o);
    ASSERT_TRUE(pid) << pid.mensaje();
    struct Terminar {
        std::shared_ptr<plataforma::Procesos> p;
        plataforma::Pid pid;
        ~Terminar() { (void)p->terminar(pid, std::chrono::seconds(5)); }
    } terminar{procesos, *pid};
    std::optional<std::uint32_t> id;
    // A loaded machine starts xev and lets openbox manage its window late.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return (id = eh::buscar_ventana(*pid)).has_value(); }, 60s))
        << "the child's window was not listed; the child " << (::kill(static_cast<pid_t>(*pid), 0) == 0 ? "runs" : "is gone")
        << ", listed: " << [&] {
               std::string r;
               if (auto l = plataforma::lista_ventanas()->ventanas())
                   for (const auto& v : *l) r += fmt::format("{}(pid {}{}) ", v.id, v.pid, v.visible ? "" : ", hidden");
               return r;
           }();
    EXPECT_FALSE(eh::buscar_ventana(*pid + 100000));
    // The window manager frames and places a new window after it is listed: a first drawing before
    // that would be measured from a corner the window then leaves on its own.
    auto area = [&]() -> std::optional<Rectangulo> {
        auto lista = plataforma::lista_ventanas()->ventanas();
        if (!lista) return std::nullopt;
        for (const auto& v : *lista)
            if (v.id == *id) return v.area;
        return std::nullopt;
    };
    std::optional<Rectangulo> antes;
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            auto ahora = area();
            const bool quieta = ahora && antes && *ahora == *antes;
            antes = ahora;
            if (!quieta) std::this_thread::sleep_for(300ms);
            return quieta;
        },
        20s))
        << "the child's window never settled";

    Grabadora sup;
    auto filas = std::make_shared<eh::FilasHud>();
    *filas->bloquear() = {{"Quedan", "#ff5fb8", "0:59"}};
    std::atomic<bool> parar{false};
    std::jthread hilo([&] { eh::hilo_hud(filas, parar, *pid, sup); });
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return sup.n_pintados() >= 1; }, 20s));
    const auto primero = sup.ultimo();
    EXPECT_EQ(sup.tams.front(), 11u);  // 300 px high

    const std::string orden = "DISPLAY=" + x.nombre() + " timeout 10 xdotool windowmove " + std::to_string(*id) + " 300 250";
    ASSERT_EQ(std::system(orden.c_str()), 0);
    // The move may reach the list in more than one step: the drawing follows it to where it ends.
    Grabadora::Pintado segundo{};
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] {
            if (sup.n_pintados() < 2) return false;
            segundo = sup.ultimo();
            return segundo.x - primero.x == 300 - 40 && segundo.y - primero.y == 250 - 30;
        },
        20s))
        << "not drawn again where the window went: " << sup.n_pintados() << " drawings, the last moved by "
        << segundo.x - primero.x << "," << segundo.y - primero.y;
    parar.store(true);
}

}  // namespace prueba_estres_hud
