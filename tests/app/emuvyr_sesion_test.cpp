// An emulated game through the real start-up, on a private X server with a window manager:
// Debian's RetroArch with its NES core and a generated iNES file, listed by a library refresh,
// started, brought back to the front by a second start, adopted by a second application object
// and, once it ends, credited with its play time and handed to the save engine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/juegos_emulados.hpp"
#include "apoyo/pulse_privado.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "biblioteca/horas.hpp"
#include "emuvyr/abiertos.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/movidos.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "savevyr/juego/respaldar.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using apoyo::kNestopia;
using apoyo::kRetroarch;
using apoyo::rom_ines;
using apoyo_x11::Openbox;

class EmuvyrSesion : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* p : {"Xvfb", "openbox", "xdotool"})
            if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " missing";
        if (!fs::exists(kRetroarch) || !fs::exists(kNestopia)) GTEST_SKIP() << "retroarch or its NES core missing";
        if (const char* d = std::getenv("DISPLAY")) display_ = d;
        x_.emplace(std::nullopt, "640x480x24");
        ASSERT_FALSE(x_->nombre().empty());
        setenv("DISPLAY", x_->nombre().c_str(), 1);
        wm_.emplace(x_->nombre());
        plataforma::fijar_lista_ventanas(plataforma::lista_ventanas_x11(x_->nombre()));
        // Windows are listed once the window manager publishes its client list.
        ASSERT_TRUE(apoyo::esperar_hasta([] { return plataforma::lista_ventanas()->ventanas().has_value(); }, 60s))
            << "the window manager did not start";

        fs::create_directories(datos);
        apoyo::escribir(rom, rom_ines());
        apoyo::escribir(datos / "emuvyr.json", nucleo::json::escribir(Json::object({{"carpetas", Json::array({juegos.string()})}})));
        // The fixture machine's process table holds what the application starts; the start
        // itself is real, with RetroArch's settings in the test's own folder.
        m.procesos().al_iniciar([this](const plataforma::Orden& o) -> std::optional<plataforma::Pid> {
            std::vector<std::string> args{"env", "HOME=" + casa.ruta().string(),
                                          "XDG_CONFIG_HOME=" + (casa.ruta() / ".config").string(), o.programa.string()};
            args.insert(args.end(), o.argumentos.begin(), o.argumentos.end());
            const pid_t pid = apoyo::lanzar_programa(args, (casa.ruta() / "retroarch.log").string());
            if (pid <= 0) return std::nullopt;
            emulador = pid;
            return static_cast<plataforma::Pid>(pid);
        });
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        b.reset();
        a.reset();
        if (emulador > 0) {
            ::kill(emulador, SIGKILL);
            apoyo::esperar_programa(emulador);
        }
        plataforma::fijar_lista_ventanas(nullptr);
        wm_.reset();
        x_.reset();
        if (display_) setenv("DISPLAY", display_->c_str(), 1);
        else unsetenv("DISPLAY");
    }

    Json ok(apoyo::AplicacionPrueba& app, const std::string& comando, Json argumentos = Json::object()) {
        auto r = app.llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    // The process that owns the active window, as xdotool reads it.
    std::optional<pid_t> pid_delante() {
        const fs::path salida = casa.ruta() / "delante.txt";
        if (apoyo::correr_programa({"timeout", "10", "xdotool", "getactivewindow", "getwindowpid"}, salida.string()) != 0) return std::nullopt;
        const std::string t = apoyo::leer(salida);
        return t.empty() ? std::nullopt : std::optional<pid_t>(std::atoi(t.c_str()));
    }
    std::optional<std::uint32_t> ventana_de(pid_t pid) {
        if (auto v = plataforma::lista_ventanas()->ventanas())
            for (const auto& w : *v)
                if (w.pid == static_cast<std::uint32_t>(pid) && w.visible && !w.con_dueno) return w.id;
        return std::nullopt;
    }

    std::optional<std::string> display_;
    std::optional<apoyo_x11::Xvfb> x_;
    std::optional<Openbox> wm_;
    plataforma::prueba::Maquina m;
    apoyo::CarpetaTemporal casa;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path juegos = m.raiz() / "Consolas";
    fs::path rom = juegos / "Prueba (USA).nes";
    pid_t emulador = -1;
    std::optional<apoyo::AplicacionPrueba> a;
    std::optional<apoyo::AplicacionPrueba> b;
};

TEST_F(EmuvyrSesion, retroarch_de_la_lista_al_frente_adoptado_y_cerrado_con_sus_horas) {
    // A library refresh lists the game under its id.
    const std::string id = "emuvyr:nes:" + emuvyr::movidos::huella(rom.string());
    const Json lista = ok(*a, "listar_juegos");
    bool listado = false;
    for (const auto& j : lista.is_object() && lista.contains("juegos") ? lista["juegos"] : lista)
        if (j.is_object() && j.value("id", "") == id) {
            listado = true;
            EXPECT_EQ(j["tienda"], "emuvyr");
            EXPECT_EQ(j["id_tienda"], rom.string());
        }
    ASSERT_TRUE(listado) << nucleo::json::escribir(lista);

    // Started in RetroArch with the NES core.
    const std::uint64_t inicio = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    ok(*a, "lanzar_juego", {{"id", id}});
    ASSERT_EQ(m.procesos().iniciados().size(), 1u);
    const auto orden = m.procesos().iniciados()[0];
    EXPECT_EQ(orden.programa, kRetroarch);
    EXPECT_EQ(orden.argumentos, (std::vector<std::string>{"-L", kNestopia.string(), rom.string()}));
    ASSERT_GT(emulador, 0);
    const auto abiertos = emuvyr::leer_abiertos(datos / "emuvyr_abiertos.json");
    ASSERT_EQ(abiertos.size(), 1u);
    EXPECT_EQ(abiertos[0].id, id);
    EXPECT_EQ(abiertos[0].pid, static_cast<std::uint32_t>(emulador));
    EXPECT_EQ(abiertos[0].exe, kRetroarch.string());
    EXPECT_EQ(abiertos[0].inicio, inicio);
    EXPECT_EQ(a->error("actualizacion_instalar"), "Cierra el juego antes de actualizar Kestrun");

    // A second start brings the same window back to the front and starts nothing.
    std::optional<std::uint32_t> ventana;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return (ventana = ventana_de(emulador)).has_value(); }, 120s))
        << "RetroArch showed no window: " << apoyo::leer(casa.ruta() / "retroarch.log");
    ASSERT_EQ(apoyo::correr_programa({"timeout", "10", "xdotool", "windowminimize", std::to_string(*ventana)}), 0);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return pid_delante() != emulador; }, 60s));
    ok(*a, "lanzar_juego", {{"id", id}});
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return pid_delante() == emulador; }, 60s));
    EXPECT_EQ(m.procesos().iniciados().size(), 1u);
    EXPECT_EQ(emuvyr::leer_abiertos(datos / "emuvyr_abiertos.json").size(), 1u);

    // A second application object on the same data folder adopts the open session; closed, it
    // leaves the record for the next run.
    m.reloj().avanzar(1s);
    b.emplace();
    ASSERT_TRUE(apoyo::preparar_aplicacion(**b, {"kestrun"}).ok());
    ok(*b, "emuvyr_estado", {{"buscar", false}});
    std::vector<std::string> hilos;
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        hilos = (*b)->hilos().en_marcha();
        return std::find(hilos.begin(), hilos.end(), "emuvyr-retomar") != hilos.end();
    }, 60s)) << ::testing::PrintToString(hilos);
    b.reset();
    EXPECT_EQ(emuvyr::leer_abiertos(datos / "emuvyr_abiertos.json").size(), 1u);

    // The emulator ends; past 60 s the session is credited and the save engine asked for its copy.
    const auto dormido = m.reloj().dormido();
    ::kill(emulador, SIGKILL);
    apoyo::esperar_programa(emulador);
    m.procesos().finalizar(static_cast<plataforma::Pid>(emulador));
    const auto pid = emulador;
    emulador = -1;
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(15s));
    m.reloj().avanzar(75s);
    // The record goes first, then the time is written.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return horas::leer_horas(datos / "horas.json").count(id) > 0; })) << pid;
    EXPECT_TRUE(emuvyr::leer_abiertos(datos / "emuvyr_abiertos.json").empty());
    const auto horas = horas::leer_horas(datos / "horas.json");
    EXPECT_GE(horas.at(id).segundos, 75u);
    EXPECT_EQ(horas.at(id).sesiones, 1u);
    // The copy on close waits for the emulator's last writes before it looks at the saves.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return m.reloj().dormido() - dormido >= 4s && (*a)->respaldos().al_cerrar == 0; }));
    EXPECT_FALSE(a->error("actualizacion_instalar") == "Cierra el juego antes de actualizar Kestrun");
}

}  // namespace
