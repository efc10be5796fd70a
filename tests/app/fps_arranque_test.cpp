// Frame-rate capture through the real start-up: a game the session watcher sees running is
// measured by the capture program the application fetched from beside itself, the game's
// presents reach the counters through the preload, and when the game ends the capture stops
// with no child left.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../plataforma/x11_apoyo.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/arranque.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/hijo.hpp"
#include "apoyo/notificaciones_dbus.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "fps/ajustes.hpp"
#include "fps/captura.hpp"
#include "fps/estadisticas.hpp"
#include "fps/medicion.hpp"
#include "fps/permiso.hpp"
#include "fps/sesion.hpp"
#include "idioma/idioma.hpp"
#include "supabase/informe/informe.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "plataforma/fotogramas.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/formas_comprobar.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Children of this process running the capture program.
std::vector<pid_t> herramientas_hijas() {
    std::vector<pid_t> r;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const auto nombre = e.path().filename().string();
        if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string linea;
        std::getline(stat, linea);
        const auto cierre = linea.rfind(')');
        if (cierre == std::string::npos || linea.find("(vornelle-fotog") == std::string::npos) continue;
        std::istringstream resto(linea.substr(cierre + 2));
        char estado;
        pid_t padre = 0;
        resto >> estado >> padre;
        if (padre == getpid()) r.push_back(std::stoi(nombre));
    }
    return r;
}

// The variable for the whole test, as the application and its children inherit it.
class Variable {
public:
    Variable(const char* nombre, const std::string& valor) : nombre_(nombre) {
        if (const char* v = std::getenv(nombre)) antes_ = v;
        setenv(nombre, valor.c_str(), 1);
    }
    ~Variable() {
        if (antes_) setenv(nombre_, antes_->c_str(), 1);
        else unsetenv(nombre_);
    }

private:
    const char* nombre_;
    std::optional<std::string> antes_;
};

struct Juego {
    pid_t pid = -1;
    Juego(const fs::path& programa, const std::vector<std::pair<std::string, std::string>>& variables) {
        apoyo::Entorno entorno(variables);
        pid = fork();
        if (pid == 0) {
            int nulo = open("/dev/null", O_WRONLY);
            dup2(nulo, STDOUT_FILENO);
            dup2(nulo, STDERR_FILENO);
            char* argv[] = {const_cast<char*>(programa.c_str()), nullptr};
            execve(programa.c_str(), argv, entorno.get());
            _exit(127);
        }
    }
    void terminar() {
        apoyo::terminar_hijo(pid);
        pid = -1;
    }
    ~Juego() { terminar(); }
};

class FpsArranque : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(tmp.ruta() / "run");
        chmod((tmp.ruta() / "run").c_str(), 0700);
        carpeta = apoyo::carpeta_juego_a_mano(m);
    }

    // The watcher's published process list, with the game or without it; the clock moves so its
    // rounds come, until `condicion` holds.
    template <class F>
    bool rondas_hasta(apoyo::AplicacionPrueba& a, std::optional<pid_t> juego, F condicion) {
        for (int i = 0; i < 12; ++i) {
            auto v = std::make_shared<sesiones::Vistos>();
            if (juego) {
                plataforma::Proceso p;
                p.pid = static_cast<plataforma::Pid>(*juego);
                p.nombre = programa;
                p.ruta = carpeta / programa;
                v->procesos.push_back(p);
            }
            v->cuando = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
            *a->sesiones().procesos_vistos.bloquear() = v;
            m.reloj().avanzar(10s);
            if (apoyo::esperar_hasta(condicion, 5s)) return true;
        }
        return false;
    }

    void juego_en_biblioteca(apoyo::AplicacionPrueba& a) {
        a->biblioteca().reemplazar({apoyo::juego_a_mano(carpeta)});
    }

    apoyo::CarpetaTemporal tmp;
    plataforma::prueba::Maquina m;
    fs::path carpeta;
    std::string programa = "glxgears";  // the game's executable in its folder
};

// The stand-in game's presents after its first reach the capture a minute and a second later (the
// frame limiter's preload moves their stamps), as after a minute on a loading screen: the capture's
// warm-up, a minute of the game's own frame time, passes in that one frame, which is too long to
// count, and the frames after it are counted as they come instead of after a minute of real time.
void saltar_calentamiento(std::vector<std::pair<std::string, std::string>>& variables) {
    variables.emplace_back("KESTRUN_SALTO_INICIAL_MS", std::to_string(static_cast<long>(fps::kCalentamientoMs) + 1000));
}

// The two ways presents reach the capture: OpenGL through the preload the application puts into
// the games it starts, Vulkan through the layer its manifest announces to every Vulkan program.
struct ClaseDeJuego {
    const char* programa;
    bool vulkan;
};

class FpsArranqueJuego : public FpsArranque, public ::testing::WithParamInterface<ClaseDeJuego> {};

TEST_P(FpsArranqueJuego, UnJuegoQueElVigilanteVeSeMideYAlAcabarNoQuedaLaHerramienta) {
    programa = GetParam().programa;
    if (!apoyo_x11::hay_programa(programa.c_str()) || !apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "no " << programa << "/Xvfb";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty());
    Variable runtime("XDG_RUNTIME_DIR", (tmp.ruta() / "run").string());
    // The game is a copy of the program in the fixture game's folder.
    fs::copy_file(fs::canonical("/usr/bin/" + programa), carpeta / programa);

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    juego_en_biblioteca(a);
    ASSERT_TRUE(fps::cambiar_ajustes([](fps::Ajustes& c) { c.activado = true; }));
    ASSERT_TRUE(fps::pedir_permiso({fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-vk.so"}));
    ASSERT_FALSE(fps::presentmon_descargado()) << "fetched only once a game runs";

    std::mutex mx;
    std::vector<Json> eventos;
    nucleo::Suscripcion oir([&](const std::string& n, const Json& c) {
        std::lock_guard g(mx);
        if (n == "fps") eventos.push_back(c);
    });
    std::vector<std::pair<std::string, std::string>> variables = {{"DISPLAY", x.nombre()}};
    if (GetParam().vulkan) {
        // The Vulkan loader finds the manifest the grant wrote, in the user's data folder.
        const auto capas = plataforma::carpeta_capas_vulkan();
        ASSERT_TRUE(capas);
        variables.emplace_back("XDG_DATA_HOME", capas->parent_path().parent_path().string());
    } else {
        variables.insert(variables.end(),
                         {{"LD_PRELOAD", (fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-gl.so").string()},
                          {"vblank_mode", "0"},
                          {"LIBGL_ALWAYS_SOFTWARE", "1"},
                          {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
        apoyo::limitar_fotogramas(variables);
    }
    Juego juego(carpeta / programa, variables);
    const std::string ruta_juego = "C:\\Juegos\\Engranajes\\" + programa;
    m.proceso(static_cast<plataforma::Pid>(juego.pid), programa, ruta_juego);

    ASSERT_TRUE(rondas_hasta(a, juego.pid, [&] {
        std::lock_guard g(mx);
        return !eventos.empty();
    }));
    {
        std::lock_guard g(mx);
        EXPECT_EQ(eventos.front(), (Json{{"midiendo", true}}));
    }
    EXPECT_TRUE(fps::presentmon_descargado());
    EXPECT_EQ(a->capturas_fps().medidos(), (std::vector<std::string>{"manual:engranajes"}));
    // The tool's start returns once its program is loaded, a moment before the kernel renames the
    // process after it: on a loaded machine it may still carry this one's name when first read.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !herramientas_hijas().empty(); }));
    EXPECT_EQ(herramientas_hijas().size(), 1u);

    // The game's presents are counted under its own process, named after its executable. Frames
    // count only after the warm-up; the running total shows they arrive.
    auto contados = [&] {
        auto c = std::dynamic_pointer_cast<fps::CapturaEnMarcha>(a->capturas_fps().actual());
        if (!c) return std::string();
        std::lock_guard g(c->contadores().cerrojo);
        auto it = c->contadores().procesos.find(static_cast<std::uint32_t>(juego.pid));
        if (it == c->contadores().procesos.end() || it->second.total_ms < 500.0) return std::string();
        return it->second.ruta;
    };
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !contados().empty(); }));
    EXPECT_EQ(fs::path(contados()), carpeta / programa);

    const auto pid = static_cast<plataforma::Pid>(juego.pid);
    juego.terminar();
    m.procesos().finalizar(pid);
    ASSERT_TRUE(rondas_hasta(a, std::nullopt, [&] { return a->sesiones().juegos_en_marcha.bloquear()->empty(); }));
    ASSERT_TRUE(rondas_hasta(a, std::nullopt, [&] { return !a->capturas_fps().en_marcha(); }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return herramientas_hijas().empty(); })) << herramientas_hijas().size();
    EXPECT_FALSE(fs::exists(tmp.ruta() / "run" / "vornelle-fotogramas.sock")) << "the tool ended on its own terms";
}

// The player quits glxgears the way it offers: Escape in its window (xdotool sends it there). It
// then ends on its own terms, as a game left from its menu does, not by a signal.
bool pulsar_escape(const std::string& pantalla) {
    const std::string orden =
        "DISPLAY=" + pantalla + " xdotool search --name '^glxgears$' key --window %1 Escape >/dev/null 2>&1";
    return std::system(orden.c_str()) == 0;
}

// How the measured game ends: ended from outside, or quitting by itself while it is measured.
enum class Fin { terminado, sale_solo };

class FpsArranqueFin : public FpsArranque, public ::testing::WithParamInterface<Fin> {};

// The whole way of a measured session: glxgears counted past the warm-up, and when it ends one
// session in fps.json, the front end told it was saved, and the player's notice both as the event
// and on the desktop's notification service (a private session bus), each once, with neither the
// capture tool nor the game left behind.
TEST_P(FpsArranqueFin, AlAcabarElJuegoSuSesionSeGuardaYSeAnunciaUnaVez) {
    if (!apoyo_x11::hay_programa("glxgears") || !apoyo_x11::hay_programa("Xvfb") ||
        !apoyo_x11::hay_programa("dbus-daemon") || !apoyo_x11::hay_programa("xdotool"))
        GTEST_SKIP() << "no glxgears/Xvfb/dbus-daemon/xdotool";
    apoyo::BusPrivado bus;
    if (bus.direccion().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    apoyo::ServidorNotificaciones servidor(bus.direccion());
    ASSERT_TRUE(servidor.propietario());
    apoyo::VariableBus variable(bus.direccion());
    plataforma::fijar_notificaciones(nullptr);
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty());
    Variable runtime("XDG_RUNTIME_DIR", (tmp.ruta() / "run").string());
    fs::copy_file(fs::canonical("/usr/bin/glxgears"), carpeta / programa);

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    juego_en_biblioteca(a);
    ASSERT_TRUE(fps::cambiar_ajustes([](fps::Ajustes& c) { c.activado = true; }));
    ASSERT_TRUE(fps::pedir_permiso({fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-vk.so"}));

    std::mutex mx;
    std::vector<std::pair<std::string, Json>> eventos;
    std::vector<std::string> fuera_de_forma;
    nucleo::Suscripcion oir([&](const std::string& n, const Json& c) {
        if (n != "fps" && n != "informe_partida") return;
        std::lock_guard g(mx);
        eventos.emplace_back(n, c);
        for (auto& f : puente::formas::comprobar_evento(n, c)) fuera_de_forma.push_back(n + " " + c.dump() + ": " + f);
    });
    std::vector<std::pair<std::string, std::string>> variables = {
        {"DISPLAY", x.nombre()},
        {"LD_PRELOAD", (fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-gl.so").string()},
        {"vblank_mode", "0"},
        {"LIBGL_ALWAYS_SOFTWARE", "1"},
        {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    apoyo::limitar_fotogramas(variables);
    saltar_calentamiento(variables);
    Juego juego(carpeta / programa, variables);
    m.proceso(static_cast<plataforma::Pid>(juego.pid), programa, "C:\\Juegos\\Engranajes\\glxgears");
    ASSERT_TRUE(rondas_hasta(a, juego.pid, [&] { return a->capturas_fps().en_marcha(); }));

    // Frames count after a minute of the game's own frame time (stepped over in its second frame):
    // the report needs 300 of them.
    auto contados = [&]() -> std::uint64_t {
        auto c = std::dynamic_pointer_cast<fps::CapturaEnMarcha>(a->capturas_fps().actual());
        if (!c) return 0;
        std::lock_guard g(c->contadores().cerrojo);
        auto it = c->contadores().procesos.find(static_cast<std::uint32_t>(juego.pid));
        return it == c->contadores().procesos.end() ? 0 : it->second.frames;
    };
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return contados() >= 1000; }, 240s)) << contados();

    const auto pid = static_cast<plataforma::Pid>(juego.pid);
    if (GetParam() == Fin::terminado) {
        juego.terminar();
    } else {
        int estado = 0;
        auto salio = [&] { return waitpid(juego.pid, &estado, WNOHANG) == juego.pid; };
        bool fuera = false;
        for (int i = 0; i < 8 && !fuera; ++i) {
            pulsar_escape(x.nombre());
            fuera = apoyo::esperar_hasta(salio, 15s);
        }
        ASSERT_TRUE(fuera) << "glxgears did not quit on Escape";
        juego.pid = -1;
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "it ended by itself: status " << estado;
    }
    m.procesos().finalizar(pid);
    ASSERT_TRUE(rondas_hasta(a, std::nullopt, [&] { return !a->capturas_fps().en_marcha(); }));
    auto vistos = [&](const std::string& nombre) {
        std::lock_guard g(mx);
        return std::count_if(eventos.begin(), eventos.end(), [&](const auto& e) { return e.first == nombre; });
    };
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return vistos("informe_partida") > 0; }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !servidor.recibidas().empty(); }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return herramientas_hijas().empty(); })) << herramientas_hijas().size();
    EXPECT_FALSE(fs::exists(tmp.ruta() / "run" / "vornelle-fotogramas.sock")) << "the tool ended on its own terms";

    // Two more rounds of the watcher with the game gone: the session stays reported once.
    for (int i = 0; i < 2; ++i) {
        auto propia = std::make_shared<sesiones::Vistos>();
        *a->sesiones().procesos_vistos.bloquear() = propia;
        // The watcher may be busy when the clock moves and wait for the next step: moved again
        // until it has done its round.
        bool ronda = false;
        for (int intento = 0; intento < 24 && !ronda; ++intento) {
            m.reloj().avanzar(10s);
            ronda = apoyo::esperar_hasta([&] { return *a->sesiones().procesos_vistos.bloquear() != propia; }, 5s);
        }
        ASSERT_TRUE(ronda);
    }

    auto sesiones = fps::leer_sesiones();
    ASSERT_EQ(sesiones.size(), 1u);
    EXPECT_EQ(sesiones[0].id, "manual:engranajes");
    EXPECT_EQ(sesiones[0].nombre, "Engranajes");
    EXPECT_GE(sesiones[0].frames, 1000u);
    EXPECT_GT(sesiones[0].fps_media, 0.0f);
    Json anuncio;
    {
        std::lock_guard g(mx);
        EXPECT_TRUE(fuera_de_forma.empty()) << ::testing::PrintToString(fuera_de_forma);
        std::vector<Json> de_la_captura;
        for (const auto& [n, c] : eventos) {
            if (n == "informe_partida") anuncio = c;
            else de_la_captura.push_back(c);
        }
        EXPECT_EQ(de_la_captura, (std::vector<Json>{Json{{"midiendo", true}}, Json{{"midiendo", false}, {"guardado", true}}}));
    }
    EXPECT_EQ(vistos("informe_partida"), 1);
    EXPECT_EQ(anuncio["id"], "manual:engranajes");
    EXPECT_EQ(anuncio["nombre"], "Engranajes");
    const std::string texto = anuncio["texto"].get<std::string>();
    EXPECT_EQ(texto, informe::texto_sesion(sesiones[0], anuncio["segundos"].get<std::uint64_t>()));
    EXPECT_GE(anuncio["segundos"].get<std::uint64_t>(), sesiones[0].segundos);
    // The game ran under a minute of the watcher's clock: that it counted no play time is said on
    // the desktop too, once, beside the report.
    auto recibidas = servidor.recibidas();
    const std::string corta = idioma::traducir(
        "{nombre} se cerró antes de un minuto, y las sesiones de menos de un minuto no se cuentan", {{"nombre", "Engranajes"}});
    std::erase_if(recibidas, [&](const auto& r) { return r.titulo == "Kestrun" && r.cuerpo == corta; });
    ASSERT_EQ(recibidas.size(), 1u);
    EXPECT_EQ(recibidas[0].titulo, idioma::traducir("Informe de la partida: {juego}", {{"juego", "Engranajes"}}));
    EXPECT_EQ(recibidas[0].cuerpo, texto);
}

// The player's whole way on Linux: measuring switched on and its permission given as "Tu PC" does,
// the OpenGL game started from the library (the launch's own environment carries the preload into
// it), its frames counted, and once it ends its session is what the statistics page's week shows.
TEST_F(FpsArranque, UnJuegoAbiertoDesdeLaBibliotecaSeMideYSaleEnLaSemana) {
    if (!apoyo_x11::hay_programa("glxgears") || !apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("dbus-daemon"))
        GTEST_SKIP() << "no glxgears/Xvfb/dbus-daemon";
    apoyo::BusPrivado bus;
    if (bus.direccion().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    apoyo::ServidorNotificaciones servidor(bus.direccion());
    apoyo::VariableBus variable(bus.direccion());
    plataforma::fijar_notificaciones(nullptr);
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty());
    Variable runtime("XDG_RUNTIME_DIR", (tmp.ruta() / "run").string());
    fs::copy_file(fs::canonical("/usr/bin/glxgears"), carpeta / programa);

    // The library's start runs the game for real, on this machine's display and software renderer,
    // with whatever the launch added to its environment.
    std::mutex mx;
    std::optional<Juego> juego;
    std::vector<std::pair<std::string, std::string>> anadido;
    m.procesos().al_iniciar([&](const plataforma::Orden& o) -> std::optional<plataforma::Pid> {
        if (o.programa != carpeta / programa) return std::nullopt;
        std::vector<std::pair<std::string, std::string>> v = {
            {"DISPLAY", x.nombre()}, {"vblank_mode", "0"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
        v.insert(v.end(), o.entorno.begin(), o.entorno.end());
        apoyo::limitar_fotogramas(v);
        saltar_calentamiento(v);
        std::lock_guard g(mx);
        anadido = o.entorno;
        juego.emplace(o.programa, v);
        return static_cast<plataforma::Pid>(juego->pid);
    });

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    biblioteca::Juego j = apoyo::juego_a_mano(carpeta);
    j.lanzador = biblioteca::Ejecutable{carpeta / programa, carpeta, {}};
    a->biblioteca().reemplazar({j});

    auto r = a.llamar("fps_activar", Json{{"activado", true}});
    ASSERT_TRUE(r.exito) << r.error;
    r = a.llamar("fps_permiso", Json::object());
    ASSERT_TRUE(r.exito) << r.error;
    auto leer = [](const puente::Respuesta& x) {
        auto j = nucleo::json::analizar(x.json);
        return j ? Json(*j) : Json::object();
    };
    EXPECT_EQ(leer(r).value("permiso", false), true) << r.json;
    r = a.llamar("lanzar_juego", Json{{"id", "manual:engranajes"}});
    ASSERT_TRUE(r.exito) << r.error;
    pid_t pid = -1;
    {
        std::lock_guard g(mx);
        ASSERT_TRUE(juego) << "the library did not start the game";
        pid = juego->pid;
        const auto precarga = std::find_if(anadido.begin(), anadido.end(), [](const auto& e) { return e.first == "LD_PRELOAD"; });
        ASSERT_NE(precarga, anadido.end());
        EXPECT_EQ(precarga->second.substr(0, precarga->second.find(' ')),
                  (fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-gl.so").string());
    }
    ASSERT_TRUE(rondas_hasta(a, pid, [&] { return a->capturas_fps().en_marcha(); }));
    // The week weighs each session by its whole seconds of the game's own frame time: a few of
    // them, past the thousand frames, so the week has something to weigh on a fast machine too.
    auto contados = [&]() -> std::pair<std::uint64_t, double> {
        auto c = std::dynamic_pointer_cast<fps::CapturaEnMarcha>(a->capturas_fps().actual());
        if (!c) return {0, 0.0};
        std::lock_guard g(c->contadores().cerrojo);
        auto it = c->contadores().procesos.find(static_cast<std::uint32_t>(pid));
        if (it == c->contadores().procesos.end()) return {0, 0.0};
        return {it->second.frames, it->second.ms};
    };
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        auto [frames, ms] = contados();
        return frames >= 1000 && ms >= 3000.0;
    }, 240s)) << contados().first;

    {
        std::lock_guard g(mx);
        juego->terminar();
    }
    m.procesos().finalizar(static_cast<plataforma::Pid>(pid));
    ASSERT_TRUE(rondas_hasta(a, std::nullopt, [&] { return !a->capturas_fps().en_marcha(); }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fps::leer_sesiones().size() == 1; }));
    const auto sesion = fps::leer_sesiones()[0];
    EXPECT_EQ(sesion.id, "manual:engranajes");
    EXPECT_GE(sesion.frames, 1000u);
    EXPECT_GE(sesion.segundos, 1u);

    // The statistics page's week: the measured game's frame rate.
    r = a.llamar("informe_estado", Json::object());
    ASSERT_TRUE(r.exito) << r.error;
    Json semana = leer(r)["semana"];
    ASSERT_TRUE(semana.is_object() && semana["fps_media"].is_number()) << r.json;
    EXPECT_NEAR(semana["fps_media"].get<double>(), sesion.fps_media, 0.5);
}

INSTANTIATE_TEST_SUITE_P(PorFin, FpsArranqueFin, ::testing::Values(Fin::terminado, Fin::sale_solo),
                         [](const auto& i) { return std::string(i.param == Fin::terminado ? "terminado" : "sale_solo"); });

INSTANTIATE_TEST_SUITE_P(PorClase, FpsArranqueJuego,
                         ::testing::Values(ClaseDeJuego{"glxgears", false}, ClaseDeJuego{"vkcube", true}),
                         [](const auto& i) { return std::string(i.param.programa); });

// After an update the tool in the data folder is another build's (here this build's with one more
// byte): it is replaced by this build's before the capture starts, and measuring goes on.
TEST_F(FpsArranque, TrasUnaActualizacionLaHerramientaSeReemplazaYSeMide) {
    Variable runtime("XDG_RUNTIME_DIR", (tmp.ruta() / "run").string());
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    juego_en_biblioteca(a);
    ASSERT_TRUE(fps::cambiar_ajustes([](fps::Ajustes& c) { c.activado = true; }));
    ASSERT_TRUE(fps::pedir_permiso({fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-vk.so"}));
    auto herramienta = fps::ruta_presentmon();
    ASSERT_TRUE(herramienta);
    fs::create_directories(herramienta->parent_path());
    const fs::path construida = fs::path(apoyo::carpeta_binarios()) / "vornelle-fotogramas";
    fs::copy_file(construida, *herramienta);
    {
        std::ofstream f(*herramienta, std::ios::app | std::ios::binary);
        f << '\0';
    }
    std::mutex mx;
    std::vector<Json> eventos;
    nucleo::Suscripcion oir([&](const std::string& n, const Json& c) {
        std::lock_guard g(mx);
        if (n == "fps") eventos.push_back(c);
    });
    m.proceso(4242, "glxgears", "C:\\Juegos\\Engranajes\\glxgears");
    ASSERT_TRUE(rondas_hasta(a, 4242, [&] {
        std::lock_guard g(mx);
        return !eventos.empty();
    }));
    {
        std::lock_guard g(mx);
        EXPECT_EQ(eventos.front(), (Json{{"midiendo", true}}));
    }
    EXPECT_EQ(nucleo::http::sha256_archivo(*herramienta), nucleo::http::sha256_archivo(construida));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !herramientas_hijas().empty(); }));
    // The game ends: so does the tool.
    m.procesos().finalizar(4242);
    ASSERT_TRUE(rondas_hasta(a, std::nullopt, [&] { return !a->capturas_fps().en_marcha(); }));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return herramientas_hijas().empty(); }));
}

}  // namespace
