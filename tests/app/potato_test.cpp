// POTATO MODE through the real start-up, with a scripted interface: this test program run again
// in place of the interface process, following a script and writing down what it was sent. The
// main side is the application's own: its start in potato mode, the orders it carries out, what
// it does when the interface goes, the lab run's handover and the threads around restarts.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/hijos.hpp"
#include "plataforma/prueba/acciones_grabadas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "potato/potato.hpp"
#include "potato_ui/canal.hpp"
#include "savevyr/juego/respaldar.hpp"

namespace prueba_potato {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- the scripted interface ------------------------------------------------------------------------
//
// KESTRUN_GUION_POTATO names a folder holding "1.guion", "2.guion"...; each child takes the first
// script no other child took. A script is one step per line:
//   esperar <texto>   reads its input until a line holding <texto> comes
//   escribir <línea>  writes the line to its output
//   cerrar_salida     closes its output and goes on
//   cerrar_entrada    closes its input and goes on
//   ignorar_term      goes on when asked to leave
//   esperar_fin       reads its input to its end
//   colgar            waits to be killed
// Every line read goes to "N.leido" ("<fin>" at the end of its input); "N.args" holds its pid and
// arguments.

void anotar(const fs::path& ruta, const std::string& texto) {
    std::ofstream f(ruta, std::ios::app | std::ios::binary);
    f << texto << '\n';
}

TEST(GuionPotato, interfaz) {
    const char* carpeta_env = std::getenv("KESTRUN_GUION_POTATO");
    if (!carpeta_env) GTEST_SKIP() << "run by the potato tests as their interface";
    ::signal(SIGPIPE, SIG_IGN);
    const fs::path carpeta = carpeta_env;
    int n = 1;
    for (;; ++n) {
        if (!fs::exists(carpeta / (std::to_string(n) + ".guion"))) std::_Exit(3);
        int fd = ::open((carpeta / (std::to_string(n) + ".tomado")).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
    }
    const fs::path base = carpeta / std::to_string(n);
    {
        std::ifstream cmd("/proc/self/cmdline", std::ios::binary);
        std::string todo((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
        std::ostringstream args;
        args << ::getpid() << '\n';
        for (char c : todo) args << (c == '\0' ? '\n' : c);
        std::ofstream(base.string() + ".args.tmp") << args.str();
        fs::rename(base.string() + ".args.tmp", base.string() + ".args");
    }
    const fs::path leido = base.string() + ".leido";
    potato_ui::LectorLineas entrada(STDIN_FILENO);
    std::ifstream guion(base.string() + ".guion");
    auto leer_hasta = [&](const std::string* texto) {
        std::string l;
        for (;;) {
            if (entrada.siguiente(l) != potato_ui::LectorLineas::Leida::linea) {
                anotar(leido, "<fin>");
                return;
            }
            anotar(leido, l);
            if (texto && l.find(*texto) != std::string::npos) return;
        }
    };
    for (std::string paso; std::getline(guion, paso);) {
        const auto espacio = paso.find(' ');
        const std::string orden = paso.substr(0, espacio);
        const std::string resto = espacio == std::string::npos ? "" : paso.substr(espacio + 1);
        if (orden == "esperar") {
            leer_hasta(&resto);
        } else if (orden == "escribir") {
            const std::string l = resto + "\n";
            (void)!::write(STDOUT_FILENO, l.data(), l.size());
        } else if (orden == "cerrar_salida") {
            const int nulo = ::open("/dev/null", O_WRONLY);
            ::dup2(nulo, STDOUT_FILENO);
            anotar(leido, "<salida cerrada>");
        } else if (orden == "cerrar_entrada") {
            ::close(STDIN_FILENO);
            anotar(leido, "<entrada cerrada>");
        } else if (orden == "ignorar_term") {
            ::signal(SIGTERM, SIG_IGN);
        } else if (orden == "esperar_fin") {
            leer_hasta(nullptr);
        } else if (orden == "colgar") {
            for (;;) ::pause();
        } else if (orden == "sin_ventana") {
            std::_Exit(potato_ui::kSinVentana);
        }
    }
    std::_Exit(0);
}

// ---- the application side ---------------------------------------------------------------------------

class Potato : public ::testing::Test {
protected:
    void SetUp() override {
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        escribir_general(R"({"bienvenida":true})");
        // One Steam game the library scan finds.
        const fs::path steam = maquina.ruta("C:\\Steam");
        maquina.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
        apoyo::escribir(steam / "steamapps" / "appmanifest_1.acf",
                        "\"AppState\"\n{\n\t\"appid\"\t\t\"1\"\n\t\"name\"\t\t\"Uno\"\n\t\"StateFlags\"\t\t\"4\"\n"
                        "\t\"installdir\"\t\t\"Uno\"\n}\n");
        apoyo::escribir(steam / "steamapps" / "common" / "Uno" / "uno.exe", "MZ");
        maquina.procesos().fijar_actual(4242, maquina.raiz() / "kestrun");
        std::error_code e;
        const auto programa = fs::read_symlink("/proc/self/exe", e);
        plataforma::fijar_interlocutores(plataforma::interlocutores_linux(
            programa, {"KESTRUN_GUION_POTATO=" + guiones.ruta().string(), "ASAN_OPTIONS=detect_leaks=0"},
            {"--gtest_filter=GuionPotato.interfaz"}));
    }
    void TearDown() override {
        // What each scripted interface was given and read, to tell a failure's side.
        if (HasFailure())
            for (int n = 1; fs::exists(guiones / (std::to_string(n) + ".guion")); ++n)
                ADD_FAILURE() << "interface " << n << ": " << ::testing::PrintToString(args_si_hay(n)) << " read "
                              << ::testing::PrintToString(leido(n));
        a.reset();
        plataforma::fijar_interlocutores(nullptr);
    }

    void escribir_general(const std::string& texto) { apoyo::escribir(datos / "general.json", texto); }

    // The script of the n-th interface started.
    void guion(int n, const std::vector<std::string>& pasos) {
        std::string t;
        for (const auto& p : pasos) t += p + "\n";
        apoyo::escribir(guiones / (std::to_string(n) + ".guion"), t);
    }

    // Builds the application and runs the set-up with `args` after the program's name; `antes`
    // runs on the built application first.
    void arrancar(std::vector<std::string> args, const std::function<void(app::Aplicacion&)>& antes = {}) {
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        if (antes) antes(**a);
        args.insert(args.begin(), "kestrun");
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, args));
    }

    std::vector<std::string> leido(int n) {
        const fs::path r = guiones / (std::to_string(n) + ".leido");
        std::vector<std::string> l;
        std::ifstream f(r, std::ios::binary);
        for (std::string s; std::getline(f, s);) l.push_back(s);
        return l;
    }
    bool leyo(int n, const std::string& texto) {
        for (const auto& l : leido(n))
            if (l.find(texto) != std::string::npos) return true;
        return false;
    }
    // The n-th interface's pid and arguments, once it has started.
    std::vector<std::string> args(int n) {
        std::vector<std::string> r;
        EXPECT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(guiones / (std::to_string(n) + ".args")); }));
        std::ifstream f(guiones / (std::to_string(n) + ".args"));
        for (std::string s; std::getline(f, s);) r.push_back(s);
        return r;
    }
    std::vector<std::string> args_si_hay(int n) {
        std::vector<std::string> r;
        std::ifstream f(guiones / (std::to_string(n) + ".args"));
        for (std::string s; std::getline(f, s);) r.push_back(s);
        return r;
    }
    pid_t pid(int n) {
        auto a = args(n);
        return a.empty() ? -1 : static_cast<pid_t>(std::stol(a[0]));
    }
    static bool tiene(const std::vector<std::string>& v, const std::string& x) {
        return std::find(v.begin(), v.end(), x) != v.end();
    }
    static char estado_proceso(pid_t p) {
        std::ifstream f("/proc/" + std::to_string(p) + "/stat");
        std::string s;
        if (!std::getline(f, s)) return 0;
        auto cierre = s.rfind(')');
        return cierre == std::string::npos || cierre + 2 >= s.size() ? 0 : s[cierre + 2];
    }
    // Runs what was posted to the event loop until `condicion` holds.
    template <class F>
    bool en_bucle_hasta(F condicion) {
        return apoyo::esperar_hasta([&] {
            (*a).shell->procesar_pendientes();
            return condicion();
        });
    }

    prueba::Maquina maquina;
    fs::path datos;
    apoyo::CarpetaTemporal guiones;
    std::optional<apoyo::AplicacionPrueba> a;
};

// ---- orders --------------------------------------------------------------------------------------------

TEST_F(Potato, lanza_solo_ids_de_la_biblioteca) {
    guion(1, {"esperar steam:1", R"(escribir {"lanzar":"/bin/sh"})", R"(escribir {"lanzar":"C:\\Steam\\steamapps\\common\\Uno\\uno.exe"})",
              R"(escribir {"lanzar":"steam:1"})", "esperar_fin"});
    arrancar({"--potato"});
    EXPECT_FALSE((*a).shell->ventana("main")) << "no web window in potato mode";
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !maquina.acciones().pedidas().empty(); }));
    EXPECT_EQ(maquina.acciones().pedidas(), (std::vector<plataforma::prueba::AccionPedida>{{"abrir", "steam://rungameid/1"}}));
    EXPECT_TRUE(maquina.procesos().iniciados().empty()) << "no program named by the channel starts";
    auto argumentos = args(1);
    EXPECT_TRUE(tiene(argumentos, "--potato-ui"));
    EXPECT_TRUE(tiene(argumentos, "--idioma=" + idioma::codigo_actual())) << "the application's language";
    EXPECT_FALSE(tiene(argumentos, "--plus") || tiene(argumentos, "--bench") || tiene(argumentos, "--temporal"));
    // The list the interface got: the scan's one installed game, in the channel's form.
    EXPECT_TRUE(leyo(1, R"({"juegos":[{"id":"steam:1","nombre":"Uno","tienda":"steam","tienda_nombre":"Steam","color":"#66c0f4",)"));
}

TEST_F(Potato, salir_en_una_sesion_temporal_devuelve_la_ventana_normal) {
    apoyo::escribir(datos / "reinicio.json",
                    R"({"inicios":{},"volver_normal":true,"escrito":)" + std::to_string(nucleo::reloj::segundos_utc()) + "}");
    guion(1, {"esperar juegos", R"(escribir {"salir":true})", "esperar_fin"});
    arrancar({"--potato", "--reinicio"});
    EXPECT_TRUE(tiene(args(1), "--temporal"));
    ASSERT_TRUE(en_bucle_hasta([&] {
        auto v = (*a).shell->ventana("main");
        return v && v->visible;
    }));
    EXPECT_FALSE((*a)->potato().activo());
    const pid_t p = pid(1);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_proceso(p) == 0; })) << "the interface is ended and reaped";
    EXPECT_TRUE(maquina.procesos().iniciados().empty()) << "no restart for a temporary session";
}

TEST_F(Potato, salir_de_potato_reinicia_en_modo_normal_sin_marca_si_no_se_juega) {
    guion(1, {"esperar juegos", R"(escribir {"salir":true})", "esperar_fin"});
    arrancar({"--potato"});
    ASSERT_TRUE(en_bucle_hasta([&] { return (*a).shell->salida().has_value(); }));
    EXPECT_EQ((*a).shell->salida(), 0);
    ASSERT_EQ(maquina.procesos().iniciados().size(), 1u);
    EXPECT_EQ(maquina.procesos().iniciados()[0].argumentos, (std::vector<std::string>{"--normal", "--reinicio", "--padre=4242"}));
    EXPECT_TRUE(maquina.procesos().iniciados()[0].separado);
    EXPECT_FALSE(fs::exists(datos / "reinicio.json")) << "no game runs";
}

TEST_F(Potato, sin_bandeja_cerrar_la_interfaz_cierra_la_aplicacion_con_cero) {
    escribir_general(R"({"bienvenida":true,"bandeja":false})");
    guion(1, {"esperar juegos"});
    arrancar({"--potato"});
    ASSERT_TRUE(en_bucle_hasta([&] { return (*a).shell->salida().has_value(); }));
    EXPECT_EQ((*a).shell->salida(), 0);
}

TEST_F(Potato, con_bandeja_cerrar_la_interfaz_deja_potato_y_la_siguiente_recibe_todo_otra_vez) {
    guion(1, {"esperar steam:1"});
    guion(2, {"esperar steam:1", "esperar_fin"});
    arrancar({"--potato"});
    const pid_t primero = pid(1);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_proceso(primero) == 0; })) << "reaped, no zombie";
    (*a).shell->procesar_pendientes();
    EXPECT_FALSE((*a).shell->salida()) << "the application stays in the tray";
    EXPECT_TRUE((*a)->potato().activo());
    // The tray brings it back: a new interface, its start-up messages sent again.
    (*a)->potato().abrir_interfaz();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return leyo(2, "steam:1"); }));
    EXPECT_EQ((*a)->potato().estado().generacion.load(), 2u);
}

// ---- the interface going away ---------------------------------------------------------------------

TEST_F(Potato, un_hijo_matado_no_deja_zombi_y_escribirle_no_mata_al_principal) {
    guion(1, {"esperar steam:1", "cerrar_entrada", "colgar"});
    arrancar({"--potato"});
    const pid_t p = pid(1);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return leyo(1, "<entrada cerrada>"); }));
    // Nobody reads the pipe any more: each write fails as a broken pipe, which must not end this
    // process.
    std::vector<std::string> muchos(2000, "steam:1");
    for (int i = 0; i < 5; ++i) (*a)->potato().avisar_jugando(muchos);
    ASSERT_EQ(::kill(p, SIGKILL), 0);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_proceso(p) == 0; })) << "reaped";
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !*(*a)->potato().estado().proceso.bloquear(); }));
    (*a)->potato().avisar_jugando({"steam:1"});  // no interface: dropped
    (*a).shell->procesar_pendientes();
    EXPECT_FALSE((*a).shell->salida());
}

TEST_F(Potato, una_salida_cerrada_se_espera_5_s_y_el_proceso_queda_anotado) {
    guion(1, {"esperar steam:1", "cerrar_salida", "esperar_fin"});
    arrancar({"--potato"}, [](app::Aplicacion& app) { app.potato().estado().tiempos.sondeo = 123ms; });
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return leyo(1, "<salida cerrada>"); }));
    auto& reloj = maquina.reloj();
    for (int i = 1; i < 50; ++i) {
        ASSERT_TRUE(reloj.aguardar_esperas_de(123ms)) << i;
        EXPECT_FALSE(leyo(1, "<fin>")) << "its input stays open while the main side waits, look " << i;
        reloj.avanzar(123ms);
    }
    ASSERT_TRUE(reloj.aguardar_esperas_de(123ms));
    reloj.avanzar(123ms);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return leyo(1, "<fin>"); })) << "after 50 looks its input is closed";
    EXPECT_TRUE(*(*a)->potato().estado().proceso.bloquear()) << "still running then: left recorded";
}

TEST_F(Potato, el_lector_de_una_interfaz_anterior_no_toca_la_nueva) {
    guion(1, {"esperar steam:1", "cerrar_salida", "esperar vete"});
    guion(2, {"esperar_fin"});
    arrancar({"--potato"}, [](app::Aplicacion& app) { app.potato().estado().tiempos.sondeo = 123ms; });
    const pid_t primero = pid(1);
    // Its output closed while it lives on: its reader sleeps between two looks when it leaves, so
    // it is gone but not yet reaped.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return leyo(1, "<salida cerrada>"); }));
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(123ms));
    (*a)->potato().avisar_version("vete");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_proceso(primero) == 'Z'; }));
    (*a)->potato().abrir_interfaz();
    EXPECT_EQ(estado_proceso(primero), 0) << "the record it replaced is reaped";
    const pid_t segundo = pid(2);
    maquina.reloj().avanzar(123ms);
    // The old reader sees a newer generation and leaves the new interface's input alone.
    (*a)->potato().avisar_version("9.9.9");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return leyo(2, "9.9.9"); }));
    EXPECT_FALSE(leyo(2, "<fin>"));
    EXPECT_NE(estado_proceso(segundo), 0);
}

// ---- a lab run with the main window closed ----------------------------------------------------------

// A run without phases ends at once; the scripted interface (slow to start under the sanitizers)
// is given the time to read what it was sent before the run's end ends it.
struct TermIgnorado {
    TermIgnorado() { ::signal(SIGTERM, SIG_IGN); }  // inherited by the interface it starts
    ~TermIgnorado() { ::signal(SIGTERM, SIG_DFL); }
};

TEST_F(Potato, una_prueba_del_lab_con_la_ventana_cerrada_pasa_a_la_interfaz_y_la_devuelve) {
    guion(1, {"ignorar_term", "esperar \"fase\":\"fin\""});
    arrancar({}, [](app::Aplicacion& app) { app.potato().estado().tiempos.gracia = 120s; });
    TermIgnorado term;
    ASSERT_TRUE((*a).shell->ventana("main"));
    auto r = (*a).llamar("benchlab_pasar", {{"opciones", {{"cpu", false}, {"ram", false}, {"gpu", false}, {"repeticiones", 1}, {"etiqueta", "x"}}}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_TRUE(tiene(args(1), "--bench"));
    EXPECT_EQ(leido(1), (std::vector<std::string>{R"({"bench":{"fase":"preparar","avance":0.0}})",
                                                  R"({"bench":{"fase":"fin","avance":1.0}})"}));
    ASSERT_TRUE(en_bucle_hasta([&] {
        auto v = (*a).shell->ventana("main");
        return v && v->visible;
    })) << "the main window is back";
    EXPECT_FALSE((*a)->potato().activo());
    EXPECT_FALSE((*a)->potato().estado().en_bench.load());
    EXPECT_FALSE((*a)->potato().estado().quieto.load());
    auto vista = (*a).llamar("vista_al_volver");
    ASSERT_TRUE(vista.exito);
    EXPECT_EQ(Json::parse(vista.json), Json::array({"bench", nullptr}));
}

// An interface that cannot open its window (no display) is no cancel: the run goes on and the
// main window comes back to show it.
TEST_F(Potato, una_interfaz_sin_ventana_devuelve_la_pantalla_y_el_lab_sigue) {
    guion(1, {"sin_ventana"});
    arrancar({});
    nucleo::MarcaHiloInterfaz marca;  // this thread stands for the window's, as the lab's task would ask it
    auto& p = (*a)->potato();
    ASSERT_TRUE((*a).shell->ventana("main"));
    ASSERT_TRUE(p.puede_tomar_pantalla());
    p.tomar_pantalla();
    EXPECT_TRUE(tiene(args(1), "--bench"));
    // A cancel would leave the lab's screen taken until the run ends; this one never ends here.
    ASSERT_TRUE(en_bucle_hasta([&] {
        auto v = (*a).shell->ventana("main");
        return !p.estado().en_bench.load() && v && v->visible;
    })) << "the main window is back";
    EXPECT_FALSE(p.activo());
    EXPECT_FALSE(p.estado().quieto.load());
}

TEST_F(Potato, el_avance_del_lab_llega_una_vez_por_paso) {
    guion(1, {"ignorar_term", "esperar \"avance\":0.0}"});
    arrancar({});
    nucleo::MarcaHiloInterfaz marca;  // this thread stands for the window's, as the lab's task would ask it
    auto& p = (*a)->potato();
    ASSERT_TRUE(p.puede_tomar_pantalla());
    p.tomar_pantalla();
    EXPECT_TRUE(p.activo());
    EXPECT_FALSE(p.puede_tomar_pantalla()) << "taken already";
    // Steps reported before its first messages have gone are in them: these come after.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return p.estado().entrada.bloquear()->abierta; }));
    p.avisar_bench("lab_cpu", 0.333f);
    p.avisar_bench("lab_cpu", 0.339f);  // the same step
    p.avisar_bench("lab_cpu", 1.7f);
    p.avisar_bench("lab_ram", 1.0f);  // the same step, another phase
    p.avisar_bench("lab_ram", std::nanf(""));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return leyo(1, "\"avance\":0.0}"); }));
    EXPECT_EQ(leido(1), (std::vector<std::string>{
                            R"({"bench":{"fase":"lab_cpu","avance":0.3400000035762787}})",
                            R"({"bench":{"fase":"lab_cpu","avance":1.0}})",
                            R"({"bench":{"fase":"lab_ram","avance":1.0}})",
                            R"({"bench":{"fase":"lab_ram","avance":0.0}})",
                        }));
    p.devolver_pantalla();
    p.devolver_pantalla();  // any way out may call it again
    p.avisar_bench("lab_gpu", 0.5f);  // no session: nothing
    ASSERT_TRUE(en_bucle_hasta([&] { return (*a).shell->ventana("main").has_value(); }));
    EXPECT_FALSE(p.activo());
}

// ---- around restarts --------------------------------------------------------------------------------

TEST_F(Potato, una_sesion_temporal_reanudada_acaba_a_los_15_s_si_no_se_juega) {
    apoyo::escribir(datos / "reinicio.json",
                    R"({"inicios":{"steam:1":1},"volver_normal":true,"escrito":)" + std::to_string(nucleo::reloj::segundos_utc()) + "}");
    guion(1, {"esperar_fin"});
    arrancar({"--potato", "--reinicio"}, [](app::Aplicacion& app) { app.potato().estado().tiempos.revisar = 1537ms; });
    EXPECT_TRUE((*a)->potato().estado().temporal.load());
    EXPECT_EQ((*a)->sesiones().inicios_traspasados.bloquear()->count("steam:1"), 1u) << "the game's start carried over";
    // A game running when the time comes keeps the session on (set after the watcher's first pass,
    // which publishes only what changes).
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return *(*a)->sesiones().procesos_vistos.bloquear() != nullptr; }));
    *(*a)->sesiones().juegos_en_marcha.bloquear() = {"steam:1"};
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1537ms));
    maquina.reloj().avanzar(1537ms);
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        auto v = (*a)->hilos().en_marcha();
        return std::find(v.begin(), v.end(), "potato_revisar_temporal") == v.end();
    }));
    EXPECT_TRUE((*a)->potato().estado().temporal.load());
    // Without a game the next look ends it, and the normal window comes back.
    (*a)->sesiones().juegos_en_marcha.bloquear()->clear();
    ASSERT_TRUE((*a)->potato().arrancar_revisar_temporal());
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1537ms));
    maquina.reloj().avanzar(1537ms);
    ASSERT_TRUE(en_bucle_hasta([&] {
        auto v = (*a).shell->ventana("main");
        return v && v->visible;
    }));
    EXPECT_FALSE((*a)->potato().activo());
    EXPECT_FALSE(*(*a)->potato().estado().proceso.bloquear()) << "its interface is ended";
}

TEST_F(Potato, potato_plus_dura_hasta_que_se_cierra_el_juego_y_espera_a_las_copias) {
    apoyo::escribir(datos / "reinicio.json", R"({"inicios":{"steam:1":1},"volver_normal":false,"plus_hasta_cerrar":"potato","escrito":)" +
                                                 std::to_string(nucleo::reloj::segundos_utc()) + "}");
    guion(1, {"esperar_fin"});
    arrancar({"--potato-plus", "--reinicio"}, [](app::Aplicacion& app) {
        auto& t = app.potato().estado().tiempos;
        t.revisar = std::chrono::hours(1);  // the start's own look stays out of the way
        t.vuelta_plus = 777ms;
        t.paso_copias = 333ms;
    });
    auto& p = (*a)->potato();
    EXPECT_TRUE(p.hay_plus_hasta_cerrar());
    EXPECT_TRUE((*a)->sesiones().en_potato_plus.load());
    EXPECT_FALSE(fs::exists(guiones / "1.args")) << "a POTATO MODE+ game: no interface until asked";
    // The game closes with one save copy still being written.
    (*a)->respaldos().al_cerrar = 1;
    p.iniciar_vuelta_de_plus();
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(777ms));
    maquina.reloj().avanzar(777ms);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(333ms));
        EXPECT_TRUE(maquina.procesos().iniciados().empty()) << "the copy holds the restart back";
        if (i == 2) (*a)->respaldos().al_cerrar = 0;  // done while the thread waits
        maquina.reloj().avanzar(333ms);
    }
    ASSERT_TRUE(en_bucle_hasta([&] { return !maquina.procesos().iniciados().empty(); }));
    EXPECT_EQ(maquina.procesos().iniciados()[0].argumentos, (std::vector<std::string>{"--potato", "--reinicio", "--padre=4242"}))
        << "back to the kept mode";
}

TEST_F(Potato, entrar_reinicia_con_su_modo_y_deja_la_marca_si_se_juega) {
    arrancar({});
    *(*a)->sesiones().juegos_en_marcha.bloquear() = {"steam:1"};
    *(*a)->sesiones().inicios_en_curso.bloquear() = {{"steam:1", 1'750'000'000}};
    *(*a)->sesiones().modo_de_vuelta.bloquear() = "normal";
    (*a)->sesiones().volver_a_normal = true;
    auto r = (*a).llamar("potato_plus_entrar");
    ASSERT_TRUE(r.exito) << r.error;
    ASSERT_EQ(maquina.procesos().iniciados().size(), 1u);
    EXPECT_EQ(maquina.procesos().iniciados()[0].argumentos[0], "--potato-plus");
    const auto marca = nucleo::json::analizar(apoyo::leer(datos / "reinicio.json"));
    ASSERT_TRUE(marca);
    EXPECT_EQ((*marca)["inicios"], (Json{{"steam:1", 1'750'000'000}}));
    EXPECT_EQ((*marca)["volver_normal"], true);
    EXPECT_EQ((*marca)["plus_hasta_cerrar"], "normal");
    ASSERT_TRUE((*a).llamar("potato_entrar").exito);
    ASSERT_EQ(maquina.procesos().iniciados().size(), 2u);
    EXPECT_EQ(maquina.procesos().iniciados()[1].argumentos[0], "--potato");
    EXPECT_EQ(nucleo::json::analizar(apoyo::leer(datos / "reinicio.json"))->at("plus_hasta_cerrar"), "") << "kept only for plus";
}

TEST_F(Potato, un_reinicio_que_no_arranca_lo_dice_y_no_deja_marca) {
    guion(1, {"esperar steam:1", R"(escribir {"salir":true})", "esperar error", "esperar_fin"});
    maquina.procesos().fallar_al_iniciar("sin memoria");
    arrancar({"--potato"});
    const std::string linea = potato_ui::linea(potato_ui::mensaje_error(idioma::traducir("No se ha podido reiniciar Kestrun")));
    ASSERT_TRUE(en_bucle_hasta([&] { return leyo(1, linea.substr(0, linea.size() - 1)); }));
    (*a).shell->procesar_pendientes();
    EXPECT_FALSE((*a).shell->salida());
    EXPECT_FALSE((*a)->potato().estado().reiniciando.load());
    EXPECT_TRUE((*a)->potato().activo());
    EXPECT_NE(apoyo::leer(datos / "vuelta_potato.txt").find("no se ha podido reiniciar Kestrun"), std::string::npos);
}

}  // namespace prueba_potato
