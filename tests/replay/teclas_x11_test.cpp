// The recorder's keys on a real X server: a private Xvfb, the host's shortcut grabs and raw input
// events, and keys and buttons pressed through XTest by xdotool as a user would.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <fmt/core.h>

#include "apoyo/grabador.hpp"
#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entrada_global.hpp"
#include "plataforma/mandos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/teclas_globales.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "replay/ajustes.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"
#include "replay/teclas.hpp"

namespace prueba_teclas_x11 {
namespace {

using namespace std::chrono_literals;
using replay::teclas::kIdAcciones;

// The host's grabs, counting the presses of the clip key they deliver.
class AtajosContados final : public plataforma::TeclasGlobales {
public:
    explicit AtajosContados(std::shared_ptr<plataforma::TeclasGlobales> real) : real_(std::move(real)) {}
    plataforma::RespuestaToma registrar(int id, std::uint32_t mods, std::uint32_t tecla) override {
        // Counts attempts and not successes, and goes up again when the same scene key is taken
        // anew; the layer test uses this to know that a saved change has been picked up.
        if (id >= replay::teclas::kIdEscenas) ++de_escenas;
        return real_->registrar(id, mods, tecla);
    }
    void soltar(int id) override { real_->soltar(id); }
    nucleo::Resultado<void> escuchar(std::stop_token p, const std::function<void(int)>& f) override {
        return real_->escuchar(p, [&](int id) {
            // The handler runs before the count goes up, so a test that sees the new count knows
            // the press has already been handled.
            f(id);
            if (id == kIdAcciones) ++clips;
            if (id >= replay::teclas::kIdEscenas) ++capas;
        });
    }
    std::atomic<int> clips{0}, capas{0}, de_escenas{0};

private:
    std::shared_ptr<plataforma::TeclasGlobales> real_;
};

// The host's raw input, counting what it delivers.
class EntradaContada final : public plataforma::EntradaGlobal {
public:
    explicit EntradaContada(std::shared_ptr<plataforma::EntradaGlobal> real) : real_(std::move(real)) {}
    nucleo::Resultado<void> escuchar(std::stop_token p,
                                     const std::function<void(const plataforma::EventoEntrada&)>& f) override {
        return real_->escuchar(p, [&](const plataforma::EventoEntrada& e) {
            // Handled first and counted after, as with the grabs.
            f(e);
            ++eventos;
            if (e.tipo == plataforma::TipoEntrada::tecla_abajo && e.codigo == 121) ++f10;
            if (e.tipo == plataforma::TipoEntrada::boton) ++botones;
        });
    }
    std::uint32_t modificadores() override { return real_->modificadores(); }
    std::atomic<int> eventos{0}, f10{0}, botones{0};

private:
    std::shared_ptr<plataforma::EntradaGlobal> real_;
};

// No gamepad is ever connected, so every order in these tests comes from the keyboard, the mouse
// or a direct call to pulsar.
class SinMandos final : public plataforma::Mandos {
public:
    std::vector<plataforma::EstadoMando> estados() override { return {}; }
};

const char* nombre(const replay::OrdenGrabador& o) {
    // Indexed by the position of the alternative in the variant, so the two must be kept in the
    // same order.
    constexpr const char* nombres[] = {"Juegos", "AjustesCambiados", "ClipYa", "Probar", "Grabar", "Pausar",
                                       "Marcar", "Parar", "PocoDisco", "Revisar", "Salir"};
    return nombres[o.index()];
}

class TeclasX11Grabador : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from here with x_ and the doubles still empty; TearDown copes because
        // it looks at the thread before touching it.
        if (!apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("xdotool"))
            GTEST_SKIP() << "Xvfb o xdotool no están instalados";
        x_.emplace();
        ASSERT_FALSE(x_->nombre().empty()) << "Xvfb did not start";
        *g_.emisor.bloquear() = replay::Emisor(canal_);
        // Both listeners get the private server's name, so they do not depend on the display the
        // tests were started from.
        atajos_ = std::make_shared<AtajosContados>(plataforma::teclas_x11(x_->nombre()));
        entrada_ = std::make_shared<EntradaContada>(plataforma::entrada_x11(x_->nombre()));
    }
    void TearDown() override {
        // The thread is stopped while the X server is still running, since x_ is destroyed only
        // later, with the members.
        if (hilo_.joinable()) {
            hilo_.request_stop();
            hilo_.join();
        }
    }
    void arrancar() {
        t_.emplace(g_, atajos_, entrada_, std::make_shared<SinMandos>());
        hilo_ = std::jthread(apoyo::en_este_contexto([this](std::stop_token p) { t_->correr(p); }));
        // The raw events flow once a key no table holds comes through.
        ASSERT_TRUE(apoyo::esperar_hasta(
            [&] {
                // Pressed again on each try, because a key sent before the listener is up may
                // never be reported. These presses also raise eventos, so the tests rely on f10
                // and botones instead.
                EXPECT_TRUE(xdotool("key z"));
                return entrada_->eventos.load() > 0;
            },
            30s));
    }
    bool xdotool(const std::string& orden) {
        // The variable is set for this one command only. The result is true when xdotool ends with
        // status 0.
        const std::string linea = fmt::format("DISPLAY={} xdotool {} >/dev/null 2>&1", x_->nombre(), orden);
        return std::system(linea.c_str()) == 0;
    }
    std::vector<std::string> ordenes_hasta(const char* hasta) {
        std::vector<std::string> r;
        for (;;) {
            auto o = receptor_.recibir_durante(20s);
            if (!o.orden) break;
            // A settings save tells the control thread too; that is not the keys' doing.
            if (std::holds_alternative<replay::orden::AjustesCambiados>(*o.orden)) continue;
            r.push_back(nombre(*o.orden));
            if (r.back() == hasta) break;
        }
        return r;
    }

    plataforma::prueba::Maquina maquina_;
    nucleo::reloj::RelojFalso reloj_;
    replay::Grabador& g_ = apoyo::grabador();
    std::shared_ptr<replay::Canal> canal_ = std::make_shared<replay::Canal>();
    replay::Receptor receptor_{canal_};
    // Declared before the listeners and the thread, so it is destroyed after them and the server
    // outlives its clients.
    std::optional<apoyo_x11::Xvfb> x_;
    std::shared_ptr<AtajosContados> atajos_;
    std::shared_ptr<EntradaContada> entrada_;
    std::optional<replay::teclas::Teclas> t_;
    std::jthread hilo_;
};

TEST_F(TeclasX11Grabador, alt_f10_da_un_clip_aunque_lo_vean_el_atajo_y_los_eventos_y_el_boton_9_otro) {
    auto a = replay::leer_ajustes();
    a.clip_raton = 2;  // the forward side button, X's button 9
    // Saved before arrancar(), so the button is already chosen when the keys' thread starts.
    ASSERT_TRUE(replay::guardar_ajustes(apoyo::grabador(), a));
    arrancar();
    EXPECT_FALSE(replay::copiar_estado(g_).tecla_ocupada);

    // Held while the test looks, so the modifiers asked on the raw event still hold Alt.
    ASSERT_TRUE(xdotool("keydown alt keydown F10"));
    EXPECT_EQ(ordenes_hasta("ClipYa"), (std::vector<std::string>{"ClipYa"}));
    // Both reports must have been handled before the marker is sent; otherwise a second clip could
    // still arrive after the check.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return atajos_->clips.load() == 1 && entrada_->f10.load() == 1; }, 30s))
        << "grab " << atajos_->clips.load() << ", raw " << entrada_->f10.load();
    ASSERT_TRUE(xdotool("keyup F10 keyup alt"));
    // A clip from the second report would be queued ahead of this marker and show up in the list.
    t_->pulsar(5);
    EXPECT_EQ(ordenes_hasta("Marcar"), (std::vector<std::string>{"Marcar"})) << "the second report fell in the debounce";

    // The side button gives the same action as Alt+F10, so the clock has to leave the debounce
    // window first.
    reloj_->avanzar(600ms);
    ASSERT_TRUE(xdotool("click 8"));  // the back button: not the chosen one
    ASSERT_TRUE(xdotool("click 9"));
    EXPECT_EQ(ordenes_hasta("ClipYa"), (std::vector<std::string>{"ClipYa"}));
    // Two clicks delivered and one clip expected: the back button did reach the program and was
    // passed over.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return entrada_->botones.load() == 2; }, 30s)) << entrada_->botones.load();
}

TEST_F(TeclasX11Grabador, una_tecla_que_otro_programa_tomo_antes_se_publica_como_ocupada_y_no_hace_nada) {
    // A second client takes Alt+F10 first. It has to stay alive for the whole test, as the grab
    // goes away with its connection.
    auto otro = plataforma::teclas_x11(x_->nombre());
    ASSERT_EQ(otro->registrar(1, 1, 121).toma, plataforma::Toma::aceptado);
    arrancar();
    // The keys are taken on the other thread, so the flag is waited for and not read at once.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return replay::copiar_estado(g_).tecla_ocupada; }, 30s));
    EXPECT_FALSE(replay::copiar_estado(g_).tecla_grabar_ocupada);

    ASSERT_TRUE(xdotool("keydown alt keydown F10"));
    // Raw events arrive despite the other client's grab, so the program does see the press and has
    // to ignore it.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return entrada_->f10.load() == 1; }, 30s));
    ASSERT_TRUE(xdotool("keyup F10 keyup alt"));
    t_->pulsar(5);
    EXPECT_EQ(ordenes_hasta("Marcar"), (std::vector<std::string>{"Marcar"}));
}

TEST_F(TeclasX11Grabador, una_tecla_de_capa_alterna_su_elemento_y_al_cambiarla_solo_vale_la_nueva) {
    namespace aj = replay::ajustes;
    // Reads the element from the stored settings, while en_uso reads the set the live output works
    // with; a layer key has to change both. If the scene is missing this returns true, so a lost
    // scene cannot pass for a hidden element.
    auto visible = [] {
        for (const auto& s : aj::leer_directo().escenas.propias)
            if (s.id == "directo") return s.elementos.at(1).on;
        return true;
    };
    auto en_uso = [&] {
        // The lock is held until the lambda returns, and each level is checked before it is
        // indexed.
        auto e = g_.escenas_directo.bloquear();
        return *e && !(*e)->propias.empty() && (*e)->propias[0].capas.size() == 2 && (*e)->propias[0].capas[1].on;
    };
    aj::Escenas e;
    e.version = 2;
    aj::EscenaPropia s;
    s.id = "directo";
    aj::Elemento pantalla = aj::texto_por_defecto();
    pantalla.tipo = "pantalla";
    aj::Elemento texto = aj::texto_por_defecto();
    texto.tecla = replay::Tecla{2, 0x78, "Ctrl+F9"};
    // The text goes second, which is why both lambdas look at position 1.
    s.elementos = {pantalla, texto};
    e.propias = {s};
    ASSERT_TRUE(replay::escena::guardar_escenas(g_, e));
    g_.directo_activo = true;
    arrancar();
    // The grab must have been requested before xdotool presses the key, or the press would go
    // nowhere.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return atajos_->de_escenas.load() == 1; }, 30s));

    ASSERT_TRUE(xdotool("key ctrl+F9"));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !visible() && !en_uso(); }, 30s));
    EXPECT_EQ(atajos_->capas.load(), 1);

    // The page saves the set with another key for that element: the old one stops acting.
    e = aj::leer_directo().escenas;
    e.propias.at(0).elementos.at(1).tecla = replay::Tecla{2, 0x77, "Ctrl+F8"};
    ASSERT_TRUE(replay::escena::guardar_escenas(g_, e));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return atajos_->de_escenas.load() == 2; }, 30s));
    // The old key goes first. If it still acted, the two presses would toggle the element on and
    // off again, and it would end hidden.
    ASSERT_TRUE(xdotool("key ctrl+F9"));
    ASSERT_TRUE(xdotool("key ctrl+F8"));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return visible() && en_uso(); }, 30s));
    EXPECT_EQ(atajos_->capas.load(), 2) << "the old key still reached the program";
    g_.directo_activo = false;
    *g_.escenas_directo.bloquear() = std::nullopt;
}

}  // namespace
}  // namespace prueba_teclas_x11
