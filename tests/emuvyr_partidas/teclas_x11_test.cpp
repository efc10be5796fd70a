// The save-state key on a private X server with a window manager: a stand-in emulator window whose
// process is named like mGBA's Linux program gets Shift and F1 down, then up in reverse, at least
// 80 ms apart, and writes its state file, which becomes an automatic state; with another window in
// front no key reaches anyone.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/rutas.hpp"
#include "emuvyr/partidas/automaticos.hpp"
#include "emuvyr_partidas/estados_apoyo.hpp"
#include "plataforma/teclado.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/x11_apoyo.hpp"

extern char** environ;

namespace prueba_estados {

namespace {

// A stand-in window program started under the given name; ended when the object goes.
class Ventana {
public:
    Ventana(const fs::path& programa, const fs::path& registro, const fs::path& estado) {
        const std::vector<std::string> args = {programa.string(), registro.string(), estado.string(), "120"};
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~Ventana() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

struct Evento {
    std::string tecla, como;
    unsigned long ms = 0;
};

std::vector<Evento> eventos(const fs::path& registro) {
    std::vector<Evento> r;
    std::istringstream s(leer(registro));
    Evento e;
    while (s >> e.tecla >> e.como >> e.ms) r.push_back(e);
    return r;
}

}  // namespace

class TeclasX11 : public ConEstados {
protected:
    void SetUp() override {
        for (const char* p : {"Xvfb", "openbox"})
            if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " missing";
        const fs::path fuente = fs::path(apoyo::carpeta_binarios()) / "kestrun_emulador_teclas";
        if (!fs::exists(fuente)) GTEST_SKIP() << fuente << " missing";
        ConEstados::SetUp();
        // Real time here: the presses are timed by the X server.
        nucleo::reloj::instalar(nullptr);
        x_.emplace(std::nullopt, "640x480x24");
        ASSERT_FALSE(x_->nombre().empty());
        if (const char* d = std::getenv("DISPLAY")) display_ = d;
        setenv("DISPLAY", x_->nombre().c_str(), 1);
        wm_.emplace(x_->nombre());
        plataforma::fijar_lista_ventanas(plataforma::lista_ventanas_x11(x_->nombre()));
        plataforma::fijar_teclado(plataforma::teclado_x11(x_->nombre()));
        ASSERT_TRUE(apoyo::esperar_hasta([] { return plataforma::lista_ventanas()->ventanas().has_value(); }, 60s));

        mgba = m.raiz() / "emus" / "mgba";
        fs::create_directories(mgba.parent_path());
        fs::copy_file(fuente, mgba);
        otro = m.raiz() / "otros" / "editor";
        fs::create_directories(otro.parent_path());
        fs::copy_file(fuente, otro);
        gba = m.raiz() / "Juegos" / "juego.gba";
        apoyo::escribir(gba, std::string(4096, '\x24'));
        juego.id = "emuvyr:gba:0123456789ab";
        juego.id_tienda = gba.string();
        juego.nombre = "Juego";
        juego.lanzador = biblioteca::Ejecutable{mgba, mgba.parent_path(), {}};
        e->biblioteca->reemplazar({juego});
        emuvyr::cambiar_ajustes(apoyo::estado_emuvyr(), [&](emuvyr::Ajustes& a) { a.auto_[juego.id] = {15, 3}; });
    }
    void TearDown() override {
        plataforma::fijar_teclado(nullptr);
        plataforma::fijar_lista_ventanas(nullptr);
        wm_.reset();
        x_.reset();
        if (display_) setenv("DISPLAY", display_->c_str(), 1);
        else unsetenv("DISPLAY");
    }
    // Waits until the window of `pid` is in front, and tells the process table who it is.
    void delante(pid_t pid, const fs::path& programa) {
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(apoyo::esperar_hasta([&] {
            auto v = plataforma::lista_ventanas()->delante();
            return v && v->pid == static_cast<std::uint32_t>(pid);
        }, 60s)) << "the window did not come to the front";
        plataforma::Proceso p;
        p.pid = static_cast<plataforma::Pid>(pid);
        p.nombre = programa.filename().string();
        p.ruta = programa;
        m.procesos().agregar(p);
    }
    // A pass with the game's interval run out.
    void pasada() {
        const auto ahora = std::chrono::duration_cast<std::chrono::milliseconds>(
                               nucleo::reloj::monotono().time_since_epoch())
                               .count();
        temporizadores[juego.id] = ahora - 16 * 60'000;
        std::stop_source parada;
        p::pasada_estados(*e, {juego.id}, temporizadores, parada.get_token());
    }

    std::optional<apoyo_x11::Xvfb> x_;
    std::optional<apoyo_x11::Openbox> wm_;
    std::optional<std::string> display_;
    std::map<std::string, std::int64_t> temporizadores;
    fs::path mgba, otro, gba;
};

TEST_F(TeclasX11, shift_y_f1_llegan_al_emulador_delante_y_a_nadie_si_no_lo_esta) {
    const fs::path registro = m.raiz() / "teclas.txt";
    const fs::path estado = gba.parent_path() / "juego.ss1";
    Ventana emulador(mgba, registro, estado);
    delante(emulador.pid(), mgba);
    ASSERT_TRUE(p::emulador_delante("mgba"));
    EXPECT_FALSE(p::emulador_delante("retroarch"));
    pasada();
    const auto ev = eventos(registro);
    ASSERT_EQ(ev.size(), 4u) << leer(registro);
    EXPECT_EQ(ev[0].tecla + " " + ev[0].como, "Shift_L abajo");
    EXPECT_EQ(ev[1].tecla + " " + ev[1].como, "F1 abajo");
    EXPECT_EQ(ev[2].tecla + " " + ev[2].como, "F1 arriba");
    EXPECT_EQ(ev[3].tecla + " " + ev[3].como, "Shift_L arriba");
    EXPECT_GE(ev[2].ms - ev[1].ms, 80u);
    const auto autos = nombres("auto-");
    ASSERT_EQ(autos.size(), 1u) << (e->ultimos.bloquear()->count(juego.id) ? e->ultimos.bloquear()->at(juego.id).error.value_or("") : "");
    EXPECT_EQ(leer(carpeta() / autos[0] / "juego.ss1"), "estado de prueba");
    EXPECT_FALSE(fs::exists(estado));  // made by the capture: kept only in the copy

    // Another program's window in front: no key for it, none for the emulator, nothing recorded.
    const fs::path registro_otro = m.raiz() / "otro.txt";
    Ventana editor(otro, registro_otro, m.raiz() / "otro.state");
    delante(editor.pid(), otro);
    EXPECT_FALSE(p::emulador_delante("mgba"));
    e->ultimos.bloquear()->clear();
    pasada();
    EXPECT_EQ(eventos(registro).size(), 4u);
    EXPECT_TRUE(eventos(registro_otro).empty());
    EXPECT_EQ(e->ultimos.bloquear()->count(juego.id), 0u);
    EXPECT_EQ(nombres("auto-").size(), 1u);
}

}  // namespace prueba_estados
