// The real program in a real window under Xvfb: the page renders from the embedded front end,
// commands answer through the bridge, a native event reaches the page, and a second start
// brings the first forward instead of opening anything.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "apoyo/clip_grabado.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/hijo.hpp"
#include "apoyo/kick_falso.hpp"
#include "apoyo/notificaciones_dbus.hpp"
#include "apoyo/pulse_privado.hpp"
#include "apoyo/servicio_sensores_real.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/systemd_dbus.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "apoyo/rutas.hpp"
#include "nucleo/json.hpp"
#include "plataforma/x11_mirar.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "replay_directo/tls_prueba.hpp"
#include "replay/orden_salida.hpp"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

// The processor time (clock ticks) the live processes of group `grupo` have spent so far, with
// what their waited-for children spent.
long long ticks_del_grupo(pid_t grupo) {
    long long total = 0;
    std::error_code ec;
    for (fs::directory_iterator e("/proc", ec), fin; !ec && e != fin; e.increment(ec)) {
        const std::string nombre = e->path().filename().string();
        if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(e->path() / "stat");
        std::string linea;
        if (!std::getline(f, linea)) continue;
        auto cierra = linea.rfind(')');
        if (cierra == std::string::npos || cierra + 2 > linea.size()) continue;
        // After the name: state, ppid, pgrp, ... utime, stime, cutime, cstime (fields 3 to 17).
        std::istringstream resto(linea.substr(cierra + 2));
        std::vector<std::string> campos;
        for (std::string c; campos.size() < 15 && resto >> c;) campos.push_back(c);
        if (campos.size() < 15 || std::stol(campos[2]) != grupo) continue;
        for (int i = 11; i <= 14; ++i) total += std::stoll(campos[i]);
    }
    return total;
}

// How long the test waits on the program: as long as its processes keep working (their processor
// time changes) or it prints, so a loaded machine makes a window test slower, never red. It gives
// up once the program has sat still for `quieto`, or at a far bound that only ends a run that
// works without end.
class Plazo {
public:
    explicit Plazo(std::chrono::seconds quieto = std::chrono::seconds(90)) : quieto_(quieto) {}

    // Whether to keep waiting on group `grupo`; asked about once a second.
    bool sigue(pid_t grupo) {
        const auto ahora = Reloj::now();
        const long long t = ticks_del_grupo(grupo);
        if (t != ticks_) {
            ticks_ = t;
            avance_ = ahora;
        }
        return ahora - avance_ < quieto_ && ahora < tope_;
    }
    void avanza() { avance_ = Reloj::now(); }

private:
    std::chrono::seconds quieto_;
    Reloj::time_point avance_ = Reloj::now();
    Reloj::time_point tope_ = Reloj::now() + std::chrono::minutes(10);
    long long ticks_ = -1;
};

// A child in its own process group with its standard output on a pipe; killed with its whole
// group (xvfb-run, Xvfb, the web processes) when the test is done with it.
class Proceso {
public:
    Proceso(const std::vector<std::string>& args, const std::map<std::string, std::string>& entorno) {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return;
        apoyo::Entorno variables({entorno.begin(), entorno.end()});
        apoyo::Argv argv(args);
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            dup2(p[1], STDOUT_FILENO);
            execvpe(argv.get()[0], argv.get(), variables.get());
            _exit(127);
        }
        close(p[1]);
        lectura_ = p[0];
    }
    ~Proceso() {
        if (pid_ > 0 && !codigo_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (lectura_ >= 0) close(lectura_);
    }

    // The next JSON line of the program, or nothing when the wait gives up or output ends.
    std::optional<Json> linea(Plazo& plazo) {
        for (;;) {
            if (auto n = buffer_.find('\n'); n != std::string::npos) {
                std::string l = buffer_.substr(0, n);
                buffer_.erase(0, n + 1);
                auto j = nucleo::json::analizar(l);
                if (j) return *j;
                continue;  // not one of the drive's lines
            }
            if (!plazo.sigue(pid_)) return std::nullopt;
            pollfd f{lectura_, POLLIN, 0};
            const int listo = poll(&f, 1, 1000);
            if (listo < 0) return std::nullopt;
            if (listo == 0) continue;
            char b[4096];
            ssize_t n = read(lectura_, b, sizeof b);
            if (n <= 0) return std::nullopt;
            buffer_.append(b, static_cast<std::size_t>(n));
            plazo.avanza();
        }
    }

    // Waits for the exit code, while the program still works.
    std::optional<int> terminar(Plazo plazo = Plazo(std::chrono::seconds(60))) {
        while (plazo.sigue(pid_)) {
            int estado = 0;
            pid_t r = waitpid(pid_, &estado, WNOHANG);
            if (r == pid_) {
                codigo_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
                kill(-pid_, SIGKILL);  // whatever it left behind
                return codigo_;
            }
            pollfd f{lectura_, POLLIN, 0};
            poll(&f, 1, 100);  // output or a short beat, while the child runs
            if (f.revents & POLLIN) {
                char b[4096];
                if (read(lectura_, b, sizeof b) <= 0) {
                }
            }
        }
        return std::nullopt;
    }

    bool iniciado() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int lectura_ = -1;
    std::string buffer_;
    std::optional<int> codigo_;
};

bool hay_programa(const char* nombre) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t i = 0;
    while (i <= p.size()) {
        auto j = p.find(':', i);
        if (j == std::string::npos) j = p.size();
        if (access((p.substr(i, j - i) + "/" + nombre).c_str(), X_OK) == 0) return true;
        i = j + 1;
    }
    return false;
}

std::optional<Json> esperar_paso(Proceso& p, const std::string& paso, Plazo& plazo, std::vector<Json>& vistos) {
    while (auto l = p.linea(plazo)) {
        vistos.push_back(*l);
        if ((*l)["paso"] == paso) return l;
        if ((*l)["paso"] == "error" || (*l)["paso"] == "tiempo_agotado") return std::nullopt;
    }
    return std::nullopt;
}

// The program's environment: every folder it may touch inside `tmp`, the web engine's sandbox
// and compositing off as Xvfb needs, and the drive on.
std::map<std::string, std::string> entorno_de_prueba(const fs::path& tmp) {
    std::map<std::string, std::string> entorno = {
        {"APPDATA", (tmp / "appdata").string()},
        {"LOCALAPPDATA", (tmp / "local").string()},
        {"HOME", (tmp / "home").string()},
        {"USERPROFILE", (tmp / "home").string()},
        {"XDG_CONFIG_HOME", (tmp / "appdata").string()},
        {"XDG_DATA_HOME", (tmp / "local").string()},
        {"XDG_CACHE_HOME", (tmp / "cache").string()},
        {"XDG_RUNTIME_DIR", (tmp / "run").string()},
        {"KESTRUN_PRUEBA_VENTANA", "1"},
        // The updater's checks reach a closed loopback port, never the real download site.
        {"KESTRUN_DESCARGAS_URL", "http://127.0.0.1:1/"},
        {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"},
        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
        {"NO_AT_BRIDGE", "1"},
        // The toolkit, the web engine and their helpers keep allocations for the life of the
        // process and never free them; those are not ours. Our own leaks are still reported.
        {"UBSAN_OPTIONS", "print_stacktrace=1"},
        {"LSAN_OPTIONS", "suppressions=" + (fs::path(apoyo::carpeta_raiz()) / "tests" / "ventana" / "fugas_bibliotecas.supp").string() +
                             ":print_suppressions=0"},
    };
    fs::create_directories(tmp / "run");
    fs::permissions(tmp / "run", fs::perms::owner_all);
    return entorno;
}

// The program on a virtual screen, with a session bus of its own (the tray speaks D-Bus) that
// ends with it.
std::vector<std::string> en_pantalla(const fs::path& programa, bool grande = true) {
    std::vector<std::string> args = {"xvfb-run", "-a"};
    if (grande) args.insert(args.end(), {"-s", "-screen 0 1600x1000x24"});
    args.insert(args.end(), {"dbus-run-session", "--", programa.string()});
    return args;
}

// What every window test needs of this machine.
::testing::AssertionResult maquina_preparada(const fs::path& programa) {
    if (!hay_programa("dbus-run-session"))
        return ::testing::AssertionFailure() << "hace falta dbus-run-session (scripts/dependencias.sh)";
    if (!fs::exists(programa)) return ::testing::AssertionFailure() << "no está " << programa;
    return ::testing::AssertionSuccess();
}

TEST(Ventana, la_pagina_se_pinta_responde_y_oye_eventos) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    Proceso primera(en_pantalla(programa), entorno);
    ASSERT_TRUE(primera.iniciado());
    Plazo limite;
    std::vector<Json> vistos;

    auto pagina = esperar_paso(primera, "pagina", limite, vistos);
    ASSERT_TRUE(pagina) << nucleo::json::escribir(Json(vistos));
    const Json& p = (*pagina)["pagina"];
    EXPECT_EQ(p["kestrun"], "object");
    EXPECT_EQ(p["tienda"], false);
    EXPECT_TRUE(p["vista"].is_null());
    EXPECT_GT(p["elementos"].get<int>(), 0);
    // The page learns the system from the native side; the view does not pose as another system.
    EXPECT_EQ(p["agente"].get<std::string>().find("Windows"), std::string::npos) << p["agente"];
    EXPECT_NE(p["agente"].get<std::string>().find("VornelleKestrun"), std::string::npos) << p["agente"];
    // The document came with its load, its policy inside it, and the policy holds.
    EXPECT_EQ(p["guion_en_linea"], "bloqueado");
    ASSERT_TRUE(p["sistema"].is_object()) << p["sistema"];
    EXPECT_EQ(p["sistema"]["sistema"], "linux");
    // The welcome of a first start names the system it runs on...
    ASSERT_TRUE(p["bienvenida"].is_string()) << p;
    // (in the language the machine's locale picks: the sentence is checked by its system's name).
    const std::string bienvenida = p["bienvenida"].get<std::string>();
    EXPECT_NE(bienvenida.find("Linux"), std::string::npos) << bienvenida;
    EXPECT_EQ(bienvenida.find("Windows"), std::string::npos) << bienvenida;
    // ...and the sidebar shows exactly the areas this build offers here, in their order.
    const std::set<std::string> opcionales = {"savevyr", "loot",   "shop",  "social", "fix",    "replay", "bench",
                                              "aim",     "disk",   "emu",   "tv",     "remote", "proton", "playvyr"};
    std::vector<std::string> areas;
    for (const auto& c : p["barra"])
        if (c.is_string() && opcionales.count(c.get<std::string>())) areas.push_back(c.get<std::string>());
    EXPECT_EQ(Json(areas), p["sistema"]["areas"]) << p["barra"];
    // No compatibility-tool manager in this build: its entry is offered nowhere.
    EXPECT_EQ(std::find(areas.begin(), areas.end(), "proton"), areas.end());
    // More than the background colour on screen: the page really painted.
    EXPECT_GT((*pagina)["colores"].get<int>(), 1);
    EXPECT_EQ((*pagina)["tema_oscuro"], true);
    // Through the bridge: a shell command, a name the dispatcher does not know, a refused plugin.
    EXPECT_EQ(p["version"], "26.11.3-beta.8");
    EXPECT_EQ(p["inexistente"], "Command prueba_no_existe not found");
    EXPECT_EQ(p["acl"], "Command plugin:opener|open_url not allowed by ACL");
    EXPECT_EQ(p["maximizada"], false);
    // Asked for as JSON text, an answer is that text and a refusal stays the refusal's sentence.
    ASSERT_TRUE(p["sistema_texto"].is_string()) << p["sistema_texto"];
    auto sistema = nucleo::json::analizar(p["sistema_texto"].get<std::string>());
    ASSERT_TRUE(sistema) << p["sistema_texto"];
    EXPECT_EQ((*sistema)["sistema"], "linux") << *sistema;
    EXPECT_EQ((*sistema)["areas"], p["sistema"]["areas"]) << *sistema;
    EXPECT_EQ(p["version_texto"], "\"26.11.3-beta.8\"");
    EXPECT_EQ(p["inexistente_texto"], "Command prueba_no_existe not found");
    // The recorder answers the page in the real program: defaults on a fresh data folder, and the
    // software encoders Debian's libavcodec has, listed and used for the estimate.
    const Json& g = p["grabador"];
    ASSERT_TRUE(g.is_object()) << g;
    EXPECT_EQ(g["ajustes"]["segundos"], 30) << g;
    EXPECT_TRUE(g["grabando"].is_null()) << g;
    EXPECT_EQ(g["hud"], Json({"directo", "grabando", "libre", "clip"})) << g;
    bool cpu = false;
    for (const auto& s : g["sitios"])
        if (s["id"] == "cpu") cpu = s["formatos"].is_array() && !s["formatos"].empty();
    EXPECT_TRUE(cpu) << g["sitios"];
    EXPECT_EQ(p["calculo"]["segundos"], 7200) << p["calculo"];
    EXPECT_EQ(p["calculo"]["formato"], "h264") << p["calculo"];

    auto evento = esperar_paso(primera, "evento", limite, vistos);
    ASSERT_TRUE(evento) << nucleo::json::escribir(Json(vistos));
    // The payload as the page received it; the order of an object's keys is the engine's own.
    const Json& carga = (*evento)["carga"];
    ASSERT_TRUE(carga.is_object()) << carga;
    EXPECT_EQ(carga.size(), 2u) << carga;
    EXPECT_EQ(carga.value("dato", Json()), 42) << carga;
    EXPECT_EQ(carga.value("texto", Json()), "ñ</script>\"'\\`${x}") << carga;
    ASSERT_TRUE(esperar_paso(primera, "listo", limite, vistos));

    // A second start with the same data folder ends at once and brings the first forward.
    Proceso segunda(en_pantalla(programa, false), entorno);
    EXPECT_EQ(segunda.terminar(), 0);
    EXPECT_TRUE(esperar_paso(primera, "repeticion", limite, vistos)) << nucleo::json::escribir(Json(vistos));
    EXPECT_EQ(primera.terminar(), 0);
    EXPECT_TRUE(fs::exists(tmp / "appdata" / "com.vornelle.kestrun" / ".window-state.json"));
}

}  // namespace

namespace {

// A three-second WebM clip, served by the clips handler on the loopback server
// with this run's token: the page's media element plays it and seeks to its end in the real web view, and
// a script of the same page fetches fixed byte ranges of it and gets exactly those bytes. How the
// engine's media player fetches the clip (which ranges, how many requests) is its own choice and
// is not checked.
TEST(Ventana, un_clip_se_reproduce_y_se_pide_por_rangos_al_servidor_local) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    ASSERT_TRUE(hay_programa("gst-launch-1.0")) << "hace falta gstreamer1.0-tools (scripts/dependencias.sh)";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::CarpetaTemporal tmp;
    // Few small frames: cheap to decode and paint, so a loaded machine still plays it through.
    // Noise does not compress, so it is still hundreds of kilobytes.
    const fs::path clip = tmp / "clip.webm";
    Proceso codificar({"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=15", "pattern=snow", "!",
                       "video/x-raw,width=160,height=120,framerate=5/1", "!", "vp8enc", "deadline=1",
                       "target-bitrate=2000000", "keyframe-max-dist=1", "!", "webmmux", "!", "filesink",
                       "location=" + clip.string()},
                      {});
    ASSERT_EQ(codificar.terminar(), 0);
    const std::string bytes = apoyo::leer(clip);
    ASSERT_GT(bytes.size(), 64u * 1024);

    auto entorno = entorno_de_prueba(tmp / "programa");
    entorno["KESTRUN_PRUEBA_CLIP"] = clip.string();
    Proceso programa_en_marcha(en_pantalla(programa), entorno);
    ASSERT_TRUE(programa_en_marcha.iniciado());
    std::vector<Json> vistos;
    Plazo limite;
    auto r = esperar_paso(programa_en_marcha, "clip", limite, vistos);
    ASSERT_TRUE(r) << nucleo::json::escribir(Json(vistos));
    SCOPED_TRACE(nucleo::json::escribir(*r));

    Json video = (*r)["video"];  // a copy: a missing key reads as null
    EXPECT_EQ(video["via"], "http:");
    EXPECT_TRUE(video["fin"] == "ended" || video["fin"] == "buscado") << video["fin"];
    EXPECT_TRUE(video["error"].is_null());
    for (const char* e : {"loadedmetadata", "playing", "seeked"})
        EXPECT_NE(std::find(video["eventos"].begin(), video["eventos"].end(), Json(e)), video["eventos"].end()) << e;
    ASSERT_TRUE(video["duracion"].is_number());
    EXPECT_NEAR(video["duracion"].get<double>(), 3.0, 0.2);
    ASSERT_TRUE(video["final"].is_number());
    EXPECT_NEAR(video["final"].get<double>(), video["duracion"].get<double>(), 0.15) << "reached its end";

    // Each range the page asked for: a partial answer with exactly the file's bytes.
    const std::uint64_t tamano = bytes.size();
    struct Caso {
        std::uint64_t inicio, fin;
    };
    const Caso casos[] = {{0, 63}, {tamano / 2, tamano / 2 + 63}, {tamano - 64, tamano - 1}};
    Json trozos = (*r)["trozos"];
    ASSERT_TRUE(trozos.is_array());
    ASSERT_EQ(trozos.size(), std::size(casos));
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        Json t = trozos[i];
        const Caso& c = casos[i];
        SCOPED_TRACE(t.value("rango", std::string("?")));
        ASSERT_TRUE(t["error"].is_null()) << t["error"];
        EXPECT_EQ(t["estado"], 206);
        EXPECT_EQ(t["contenido"], fmt::format("bytes {}-{}/{}", c.inicio, c.fin, tamano));
        std::string recibido;
        for (const auto& b : t["bytes"]) recibido.push_back(static_cast<char>(b.get<int>()));
        EXPECT_EQ(recibido, bytes.substr(c.inicio, c.fin - c.inicio + 1));
    }
}

// A clip made by the recorder's own encoders and writer, in the recordings folder: H.264 (what
// the recorder writes by default, and what the web engine decodes here through GStreamer's libav
// plugin; this machine's GStreamer has no AV1 decoder) with two AAC tracks in Matroska. The real
// web view plays its video and the WAV of each track through the loopback server and the
// application's own clips handler, and every element advances. A private PulseAudio gives the
// engine a place to play the sound.
TEST(Ventana, un_clip_grabado_se_reproduce_con_cada_pista_de_sonido) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));
    apoyo::ServidorPulse pulso;
    ASSERT_TRUE(pulso.listo()) << pulso.error();

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp / "programa");
    const fs::path videos = tmp / "programa" / "videos";
    entorno["XDG_VIDEOS_DIR"] = videos.string();
    const fs::path clip = videos / "Replayvyr" / "Juego" / "Juego 15-12-2026 ñ.mkv";
    fs::create_directories(clip.parent_path());
    apoyo::ClipGrabado g;
    g.segundos = 4;
    g.ancho = 160;
    g.alto = 120;
    g.fps = 10;
    g.tonos = {440, 880};
    g.nombres = {"Juego", "Micro"};
    g.mkv = true;
    auto hecho = apoyo::grabar_clip(clip, g);
    ASSERT_TRUE(hecho.ok()) << hecho.mensaje();
    entorno["KESTRUN_PRUEBA_CLIP_GRABADO"] = clip.string();
    entorno["KESTRUN_PRUEBA_PISTAS"] = "2";

    Proceso programa_en_marcha(en_pantalla(programa), entorno);
    ASSERT_TRUE(programa_en_marcha.iniciado());
    std::vector<Json> vistos;
    Plazo limite;
    auto r = esperar_paso(programa_en_marcha, "clip_grabado", limite, vistos);
    ASSERT_TRUE(r) << nucleo::json::escribir(Json(vistos));
    SCOPED_TRACE(nucleo::json::escribir(*r));
    Json rep = (*r)["reproduccion"];
    EXPECT_EQ(rep["via"], "http:");
    ASSERT_TRUE(rep["elementos"].is_array());
    ASSERT_EQ(rep["elementos"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        Json e = rep["elementos"][i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e["tipo"], i == 0 ? "video" : "audio");
        EXPECT_TRUE(e["error"].is_null());
        EXPECT_TRUE(e["play"].is_null());
        for (const char* n : {"loadedmetadata", "playing"})
            EXPECT_NE(std::find(e["eventos"].begin(), e["eventos"].end(), Json(n)), e["eventos"].end()) << n;
        ASSERT_TRUE(e["hasta"].is_number());
        EXPECT_GE(e["hasta"].get<double>(), 1.0) << "it played on";
        ASSERT_TRUE(e["duracion"].is_number());
        EXPECT_NEAR(e["duracion"].get<double>(), 4.0, 0.3);
    }
    ASSERT_TRUE(esperar_paso(programa_en_marcha, "listo", limite, vistos));
}

}  // namespace

namespace {

// A process of the group the test started (xvfb-run, Xvfb, the session bus, the program, the web
// processes), by its executable's name.
std::optional<pid_t> del_grupo(pid_t grupo, const std::string& ejecutable) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string nombre = e.path().filename().string();
        if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(e.path() / "stat");
        std::string linea;
        if (!std::getline(f, linea)) continue;
        auto abre = linea.find('('), cierra = linea.rfind(')');
        if (abre == std::string::npos || cierra == std::string::npos) continue;
        if (linea.substr(abre + 1, cierra - abre - 1) != ejecutable) continue;
        std::istringstream resto(linea.substr(cierra + 2));
        char estado = 0;
        pid_t ppid = 0, pgrp = 0;
        resto >> estado >> ppid >> pgrp;
        if (pgrp == grupo) return static_cast<pid_t>(std::stol(nombre));
    }
    return std::nullopt;
}

// The program itself among them.
std::optional<pid_t> hijo_kestrun(pid_t grupo) { return del_grupo(grupo, "kestrun"); }

// The program on a display of its own, past its start-up ("listo"): the test's data folder, the
// process group it leads, and the program's own process.
struct EnMarcha {
    apoyo::CarpetaTemporal tmp;
    std::unique_ptr<Proceso> p;
    pid_t kestrun = 0;
};

// Fails the calling test when the program does not get that far. `extra`: more of the program's
// environment.
void arrancar_hasta_listo(EnMarcha& m, const std::map<std::string, std::string>& extra = {}) {
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));
    auto entorno = entorno_de_prueba(m.tmp.ruta());
    for (const auto& [k, v] : extra) entorno[k] = v;
    m.p = std::make_unique<Proceso>(en_pantalla(programa, false), entorno);
    ASSERT_TRUE(m.p->iniciado());
    Plazo limite;
    std::vector<Json> vistos;
    ASSERT_TRUE(esperar_paso(*m.p, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));
    auto kestrun = hijo_kestrun(m.p->pid());
    ASSERT_TRUE(kestrun);
    m.kestrun = *kestrun;
}

// An end request from the session quits as "Salir" does: exit 0, placement saved.
TEST(Ventana, la_senal_de_terminar_sale_limpia) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    EnMarcha m;
    ASSERT_NO_FATAL_FAILURE(arrancar_hasta_listo(m));
    ASSERT_EQ(kill(m.kestrun, SIGTERM), 0);
    EXPECT_EQ(m.p->terminar(), 0);
    EXPECT_TRUE(fs::exists(m.tmp / "appdata" / "com.vornelle.kestrun" / ".window-state.json"));
}

// A fatal signal leaves the program's fault report in its data folder (the signal, the last
// command and screen, the build), and the next start queues it as it does an uncaught exception's
// record. The test build's sanitizer reports the signal too, into a file of this test's own.
TEST(Ventana, una_senal_fatal_deja_su_informe_y_el_siguiente_arranque_lo_encola) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    EnMarcha m;
    const fs::path datos = m.tmp / "appdata" / "com.vornelle.kestrun";
    const std::map<std::string, std::string> sanitizador = {
        {"ASAN_OPTIONS", "log_path=" + (m.tmp / "sanitizador").string()}};
    ASSERT_NO_FATAL_FAILURE(arrancar_hasta_listo(m, sanitizador));
    // To the main thread: a signal sent to the process may land on a thread that is just ending,
    // whose stack holds none of the program's frames to report.
    ASSERT_EQ(::syscall(SYS_tgkill, m.kestrun, m.kestrun, SIGSEGV), 0);
    const auto codigo = m.p->terminar();
    ASSERT_TRUE(codigo) << "the program did not end";
    EXPECT_NE(*codigo, 0);

    std::ifstream f(datos / "fallo_fatal.txt");
    const std::string informe(std::istreambuf_iterator<char>(f), {});
    EXPECT_EQ(informe.rfind("senal: SIGSEGV\nhilo: ", 0), 0u) << informe;
    for (const char* campo : {"\ncomando: ", "\npantalla: ", "\nversion: 26.", "\ntraza:\n", "\nkestrun+0x"})
        EXPECT_NE(informe.find(campo), std::string::npos) << campo << "\n" << informe;
    EXPECT_EQ(informe.find('/'), std::string::npos) << informe;

    ASSERT_NO_FATAL_FAILURE(arrancar_hasta_listo(m, sanitizador));
    EXPECT_FALSE(fs::exists(datos / "fallo_fatal.txt"));
    std::ifstream c(datos / "fallos_pendientes.json");
    const auto cola = nucleo::json::analizar(std::string(std::istreambuf_iterator<char>(c), {}));
    ASSERT_TRUE(cola && cola->is_array() && cola->size() == 1) << (cola ? nucleo::json::escribir(*cola) : "?");
    EXPECT_EQ((*cola)[0]["mensaje"], "señal SIGSEGV");
    EXPECT_EQ((*cola)[0]["origen"], "motor");
    EXPECT_NE((*cola)[0]["detalle"].get<std::string>().find("último comando: "), std::string::npos) << (*cola)[0];
    ASSERT_EQ(kill(m.kestrun, SIGTERM), 0);
    EXPECT_EQ(m.p->terminar(), 0);
}

// The recordings under `carpeta`, "X.mkv" before "X (2).mkv".
std::vector<fs::path> grabaciones_en(const fs::path& carpeta) {
    std::vector<fs::path> r;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(carpeta, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".mkv" && it->path().string().find("Replayvyr") != std::string::npos)
            r.push_back(it->path());
    std::sort(r.begin(), r.end(), [](const fs::path& a, const fs::path& b) {
        return std::pair(a.string().size(), a) < std::pair(b.string().size(), b);
    });
    return r;
}

// The recordings under `carpeta` and the last lines of the recorder's log there: what a failed
// recording test shows.
std::string final_del_registro(const fs::path& carpeta, std::size_t lineas = 40) {
    std::string archivos = "\nrecordings:";
    for (const auto& g : grabaciones_en(carpeta)) {
        std::error_code e;
        archivos += fmt::format(" {} ({} bytes)", g.filename().string(), fs::file_size(g, e));
    }
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(carpeta, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().filename() != "replayvyr_registro.log") continue;
        std::ifstream f(it->path());
        std::vector<std::string> v;
        for (std::string l; std::getline(f, l);) v.push_back(l);
        std::string r = archivos + "\n--- " + it->path().string() + " ---\n";
        for (std::size_t i = v.size() > lineas ? v.size() - lineas : 0; i < v.size(); ++i) r += v[i] + "\n";
        return r;
    }
    return archivos + "\n(no recorder log)";
}

// Waits (looking five times a second, for at most 90 s) until `listo` holds.
template <class F>
bool esperar_a(F&& listo) {
    const auto tope = Reloj::now() + std::chrono::seconds(90);
    while (!listo() && Reloj::now() < tope) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return listo();
}

// The recording key as the player presses it (`x` holds DISPLAY and what else xdotool needs),
// pressed again when the program missed it, until a recording shows under `carpeta`; then
// until the newest of `cuantos` files holds some seconds.
::testing::AssertionResult grabar_con_la_tecla(const std::string& x, const fs::path& carpeta, std::size_t cuantos = 1) {
    const auto tope = Reloj::now() + std::chrono::seconds(90);
    while (grabaciones_en(carpeta).empty() && Reloj::now() < tope) {
        if (std::system((x + " xdotool key alt+F9").c_str()) != 0) return ::testing::AssertionFailure() << "xdotool failed";
        // A loaded machine may take many seconds to open the encoders: pressing again too soon
        // would stop the recording that was about to start.
        for (int i = 0; i < 150 && grabaciones_en(carpeta).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!esperar_a([&] {
            auto g = grabaciones_en(carpeta);
            std::error_code ec;
            return g.size() >= cuantos && fs::file_size(g.back(), ec) > 200'000;
        }))
        return ::testing::AssertionFailure() << "no recording of " << cuantos << " files grew";
    return ::testing::AssertionSuccess();
}

// The environment a program started from xvfb-run got for its display.
std::string pantalla_de(pid_t pid) {
    std::ifstream entorno(fs::path("/proc") / std::to_string(pid) / "environ");
    std::string r;
    for (std::string v; std::getline(entorno, v, '\0');)
        if (v.starts_with("DISPLAY=") || v.starts_with("XAUTHORITY=")) r += v + " ";
    return r;
}

// ffprobe's duration of a file, 0 when it has none.
double duracion(const fs::path& f) {
    return std::atof(
        prueba_replay::salida_de("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + f.string() + "'").c_str());
}

// The X server dies in the middle of a recording: every Xlib connection of the program meets the
// loss at once, and the recording is still finished (duration and index written) before the
// program ends, instead of one connection ending the process while another finishes the file.
TEST(Ventana, perder_la_pantalla_a_media_grabacion_deja_el_video_terminado) {
    for (const char* p : {"xvfb-run", "xdotool", "ffprobe", "ffmpeg", "pulseaudio"})
        if (!hay_programa(p)) GTEST_SKIP() << p << " no está instalado";
    apoyo::ServidorPulse pulso;
    ASSERT_TRUE(pulso.listo()) << pulso.error();
    EnMarcha m;
    ASSERT_NO_FATAL_FAILURE(arrancar_hasta_listo(m));
    ASSERT_TRUE(grabar_con_la_tecla(pantalla_de(m.kestrun), m.tmp.ruta()));
    const fs::path video = grabaciones_en(m.tmp.ruta()).front();

    auto servidor_x = del_grupo(m.p->pid(), "Xvfb");
    ASSERT_TRUE(servidor_x);
    ASSERT_EQ(kill(*servidor_x, SIGKILL), 0);
    auto codigo = m.p->terminar(Plazo(std::chrono::seconds(90)));
    ASSERT_TRUE(codigo) << "the program did not end after losing its display";
    EXPECT_EQ(kill(m.kestrun, 0), -1) << "the program is gone";

    EXPECT_GT(duracion(video), 0.5);
    EXPECT_EQ(prueba_replay::salida_de("ffmpeg -v error -i '" + video.string() + "' -f null - 2>&1 | head -c 400"), "");
}

// A player alone on a second sound output (headphones beside the speakers, say) is heard in the
// desktop recording's game track, as the one on the default output would be.
TEST(Ventana, un_reproductor_solo_en_otra_salida_se_oye_en_la_grabacion) {
    for (const char* p : {"xvfb-run", "xdotool", "ffprobe", "ffmpeg", "pulseaudio", "pactl", "paplay", "sox"})
        if (!hay_programa(p)) GTEST_SKIP() << p << " no está instalado";
    apoyo::ServidorPulse pulso;
    ASSERT_TRUE(pulso.listo()) << pulso.error();
    ASSERT_EQ(std::system("pactl load-module module-null-sink sink_name=auriculares rate=48000 channels=2 >/dev/null"), 0);
    const fs::path tono = pulso.carpeta() / "tono.wav";
    ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 '" + tono.string() + "' synth 120 sine 1000 vol 0.5").c_str()), 0);
    EnMarcha m;
    ASSERT_NO_FATAL_FAILURE(arrancar_hasta_listo(m));
    const pid_t reproductor = apoyo::lanzar_programa({"paplay", "--device=auriculares", tono.string()});
    ASSERT_GT(reproductor, 0);
    struct Parar {
        pid_t pid;
        ~Parar() {
            kill(pid, SIGTERM);
            apoyo::esperar_programa(pid);
        }
    } parar{reproductor};

    const std::string x = pantalla_de(m.kestrun);
    ASSERT_TRUE(grabar_con_la_tecla(x, m.tmp.ruta()));
    const fs::path video = grabaciones_en(m.tmp.ruta()).front();
    // Some seconds of sound past the first picture.
    ASSERT_TRUE(esperar_a([&] {
        std::error_code ec;
        return fs::file_size(video, ec) > 600'000;
    }));
    // Quitting ends the recording as stopping it does.
    ASSERT_EQ(kill(m.kestrun, SIGTERM), 0);
    EXPECT_EQ(m.p->terminar(), 0);
    ASSERT_GT(duracion(video), 0.5) << "the recording was not finished";

    const std::string q = "'" + video.string() + "'";
    const std::string pistas = prueba_replay::salida_de("ffprobe -v error -select_streams a -show_entries stream_tags=title -of csv=p=0 " + q);
    // The game track comes first, named in the program's language.
    ASSERT_TRUE(pistas.starts_with("Game\n") || pistas.starts_with("Juego\n")) << pistas;
    const std::string volumen = prueba_replay::salida_de("ffmpeg -v info -i " + q + " -map 0:a:0 -af volumedetect -f null - 2>&1");
    const auto at = volumen.find("max_volume: ");
    ASSERT_NE(at, std::string::npos) << volumen;
    EXPECT_GT(std::atof(volumen.c_str() + at + 12), -20.0) << "the game track is silent: " << volumen;
}

// A small window in the screen's corner that changes colour fifty times a second, on its own
// connection to `pantalla` (":N"), as a game's picture changes: the copy always has a new picture
// to take, a size change included, where a still desktop has almost none.
class EsquinaQueCambia {
public:
    explicit EsquinaQueCambia(const std::string& pantalla) : c_(xcb_connect(pantalla.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        v_ = xcb_generate_id(c_);
        const std::uint32_t valores[] = {s->black_pixel, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, v_, s->root, 0, 0, kLado, kLado, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, valores);
        xcb_map_window(c_, v_);
        gc_ = xcb_generate_id(c_);
        xcb_create_gc(c_, gc_, v_, 0, nullptr);
        hilo_ = std::thread([this] {
            for (std::uint32_t k = 0; !parar_; ++k) {
                const std::uint32_t color = (k * 0x3F1F7u) & 0xFFFFFFu;
                xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &color);
                const xcb_rectangle_t r{0, 0, kLado, kLado};
                xcb_poly_fill_rectangle(c_, v_, gc_, 1, &r);
                std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
                if (xcb_connection_has_error(c_)) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~EsquinaQueCambia() {
        parar_ = true;
        if (hilo_.joinable()) hilo_.join();
        xcb_disconnect(c_);
    }
    bool lista() const { return hilo_.joinable(); }

private:
    static constexpr std::uint16_t kLado = 96;
    xcb_connection_t* c_;
    xcb_window_t v_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::atomic<bool> parar_{false};
    std::thread hilo_;
};

// The screen changes size twice during a recording (a server that resizes, as a desktop does when
// the player changes resolution): the capture copies the screen again at each new size and the
// recording goes on in the same file, the smaller desktop scaled to the recording's size, with no
// gap longer than the copy's restart.
TEST(Ventana, una_grabacion_sigue_en_el_mismo_archivo_cuando_la_pantalla_cambia_de_tamano) {
    for (const char* p : {"Xtigervnc", "xrandr", "xdotool", "ffprobe", "pulseaudio", "dbus-run-session"})
        if (!hay_programa(p)) GTEST_SKIP() << p << " no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));
    apoyo::ServidorPulse pulso;
    ASSERT_TRUE(pulso.listo()) << pulso.error();
    apoyo::CarpetaTemporal tmp;

    // Unlike Xvfb, this server changes its screen's size through RandR; it prints its display
    // number once it takes connections.
    Proceso servidor({"Xtigervnc", "-displayfd", "1", "-geometry", "1600x1000", "-depth", "24", "-SecurityTypes",
                      "None", "-rfbport", "-1", "-nolisten", "tcp"},
                     {});
    ASSERT_TRUE(servidor.iniciado());
    Plazo limite;
    auto numero = servidor.linea(limite);
    ASSERT_TRUE(numero && numero->is_number_integer());
    const std::string x = "DISPLAY=:" + std::to_string(numero->get<int>());
    const auto orden = [&](const std::string& o) { return std::system((x + " " + o + " >/dev/null 2>&1").c_str()); };

    auto entorno = entorno_de_prueba(tmp.ruta());
    entorno["DISPLAY"] = x.substr(8);
    Proceso en_marcha({"dbus-run-session", "--", programa.string()}, entorno);
    ASSERT_TRUE(en_marcha.iniciado());
    std::vector<Json> vistos;
    ASSERT_TRUE(esperar_paso(en_marcha, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));

    ASSERT_TRUE(grabar_con_la_tecla(x, tmp.ruta()));
    // Something moves on the screen while its size changes, as a game would.
    EsquinaQueCambia esquina(x.substr(8));
    ASSERT_TRUE(esquina.lista());
    // The file grows on after each change: the capture went on.
    const auto crece = [&] {
        const auto g = grabaciones_en(tmp.ruta());
        std::error_code ec;
        const auto antes = g.empty() ? 0 : fs::file_size(g.back(), ec);
        return esperar_a([&] {
            std::error_code e;
            return !g.empty() && fs::file_size(g.back(), e) > antes + 200'000;
        });
    };
    ASSERT_EQ(orden("xrandr -s 1280x800"), 0);
    ASSERT_TRUE(crece()) << "the recording stopped growing after the first size change" << final_del_registro(tmp.ruta());
    ASSERT_EQ(orden("xrandr -s 1600x1000"), 0);
    ASSERT_TRUE(crece()) << "the recording stopped growing after the second size change" << final_del_registro(tmp.ruta());
    // Quitting ends the recording as stopping it does.
    ASSERT_EQ(kill(*hijo_kestrun(en_marcha.pid()), SIGTERM), 0);
    EXPECT_EQ(en_marcha.terminar(), 0);

    const auto g = grabaciones_en(tmp.ruta());
    ASSERT_EQ(g.size(), 1u);
    const std::string q = "'" + g[0].string() + "'";
    EXPECT_GT(duracion(g[0]), 1.0);
    // The recording keeps the size it started with; the smaller desktop is scaled to it.
    EXPECT_EQ(prueba_replay::salida_de("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 " + q),
              "1600,1000\n");
    std::istringstream tiempos(
        prueba_replay::salida_de("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 " + q));
    double anterior = -1, hueco = 0;
    for (std::string l; std::getline(tiempos, l);) {
        const double t = std::atof(l.c_str());
        if (anterior >= 0) hueco = std::max(hueco, t - anterior);
        anterior = t;
    }
    // A loaded machine drops frames of its own (half of them, beside the whole test suite), so the
    // bound is for a stall across the size change, not for the rate.
    EXPECT_LT(hueco, 2.0) << "largest gap between frames" << final_del_registro(tmp.ruta());
}

// The targets of a process's descriptors ("socket:[123]", "/dev/null", ...).
std::set<std::string> descriptores(pid_t pid) {
    std::set<std::string> r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", ec)) {
        auto destino = fs::read_symlink(e.path(), ec);
        if (!ec) r.insert(destino.string());
    }
    return r;
}

// The sockets listening on loopback TCP among a process's descriptors.
std::set<std::string> escuchando_en_loopback(pid_t pid) {
    const auto suyos = descriptores(pid);
    std::set<std::string> r;
    std::ifstream f("/proc/net/tcp");
    std::string linea;
    std::getline(f, linea);
    while (std::getline(f, linea)) {
        std::istringstream campos(linea);
        std::string sl, local, remoto, st, colas, temporizador, reintentos, uid, espera, inodo;
        campos >> sl >> local >> remoto >> st >> colas >> temporizador >> reintentos >> uid >> espera >> inodo;
        const std::string s = "socket:[" + inodo + "]";
        if (st == "0A" && local.starts_with("0100007F:") && suyos.count(s)) r.insert(s);
    }
    return r;
}

// The web engine's processes of the program's group (web, network).
std::vector<pid_t> procesos_web(pid_t grupo) {
    std::vector<pid_t> r;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string nombre = e.path().filename().string();
        if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(e.path() / "stat");
        std::string linea;
        if (!std::getline(f, linea)) continue;
        auto abre = linea.find('('), cierra = linea.rfind(')');
        if (abre == std::string::npos || cierra == std::string::npos) continue;
        if (!linea.substr(abre + 1, cierra - abre - 1).starts_with("WebKit")) continue;
        std::istringstream resto(linea.substr(cierra + 2));
        char estado = 0;
        pid_t ppid = 0, pgrp = 0;
        resto >> estado >> ppid >> pgrp;
        if (pgrp == grupo) r.push_back(static_cast<pid_t>(std::stol(nombre)));
    }
    return r;
}

// The clip server's socket stays in the program: no web process, outside pages' included,
// holds a descriptor of it and so could take the main view's requests with their token.
TEST(Ventana, los_procesos_web_no_heredan_el_servidor_de_clips) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    EnMarcha m;
    ASSERT_NO_FATAL_FAILURE(arrancar_hasta_listo(m));
    const auto servidor = escuchando_en_loopback(m.kestrun);
    ASSERT_FALSE(servidor.empty()) << "the clip server listens on loopback";
    const auto web = procesos_web(m.p->pid());
    ASSERT_FALSE(web.empty()) << "the page runs in a web process";
    for (pid_t w : web) {
        const auto suyos = descriptores(w);
        for (const auto& s : servidor) EXPECT_EQ(suyos.count(s), 0u) << "process " << w << " holds " << s;
    }
    ASSERT_EQ(kill(m.kestrun, SIGTERM), 0);
    EXPECT_EQ(m.p->terminar(), 0);
}

}  // namespace

namespace {

// The main view never leaves the application's pages: a local file loaded into it (as a dropped
// file is) or a script sending it to another address is refused, a link to a web address opens in the
// user's browser instead, and the document stays the same one. A page of another origin forced
// in all the same gets no start script (so no clips token), hears no event and is refused by the
// bridge.
TEST(Ventana, la_vista_principal_no_sale_de_las_paginas_de_la_aplicacion) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(fs::exists(programa)) << programa;

    apoyo::CarpetaTemporal tmp;
    const fs::path fuera = tmp / "fuera.html";
    {
        std::ofstream f(fuera);
        f << "<!doctype html><title>fuera</title>";
    }
    // The user's browser, as the program finds it: it writes down what it was asked to open.
    const fs::path bin = tmp / "bin", abiertas = tmp / "abiertas.txt";
    fs::create_directories(bin);
    {
        std::ofstream f(bin / "xdg-open");
        f << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << abiertas.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);

    auto entorno = entorno_de_prueba(tmp / "programa");
    entorno["KESTRUN_PRUEBA_NAVEGACION"] = fuera.string();
    const char* path = std::getenv("PATH");
    entorno["PATH"] = bin.string() + ":" + (path ? path : "/usr/bin:/bin");
    Proceso p({"xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", programa.string()}, entorno);
    ASSERT_TRUE(p.iniciado());
    Plazo limite;
    std::vector<Json> vistos;

    auto navegacion = esperar_paso(p, "navegacion", limite, vistos);
    ASSERT_TRUE(navegacion) << nucleo::json::escribir(Json(vistos));
    SCOPED_TRACE(nucleo::json::escribir(*navegacion));
    const Json esperados = Json::array({
        {{"destino", "file://" + fuera.string()}, {"fuera", false}},
        {{"destino", "http://127.0.0.1:65000/guion"}, {"fuera", false}},
        {{"destino", "https://example.org/enlace"}, {"fuera", true}},
        {{"destino", "https://example.org/ventana"}, {"fuera", true}},
    });
    EXPECT_EQ((*navegacion)["rechazos"], esperados);
    EXPECT_EQ((*navegacion)["despues"]["url"], "kestrun://localhost/index.html");
    EXPECT_EQ((*navegacion)["despues"]["marca"], "sigo aquí") << "the same document all along";
    EXPECT_EQ((*navegacion)["despues"]["evento"], (Json{{"sigue", true}})) << "and it still hears events";
    EXPECT_EQ((*navegacion)["documentos"], Json::array({"kestrun://localhost/index.html"}));

    auto ajena = esperar_paso(p, "ajena", limite, vistos);
    ASSERT_TRUE(ajena) << nucleo::json::escribir(Json(vistos));
    SCOPED_TRACE(nucleo::json::escribir(*ajena));
    const Json& pagina = (*ajena)["pagina"];
    EXPECT_EQ(pagina["url"], "http://127.0.0.1:9/forzada");
    EXPECT_EQ(pagina["visto"]["kestrun"], "undefined");
    EXPECT_EQ(pagina["visto"]["tienda"], "undefined");
    EXPECT_EQ(pagina["visto"]["texto"], "null");
    EXPECT_EQ(pagina["oidos"], Json::array());
    EXPECT_EQ(pagina["comando"], "Command plugin:app|version not allowed by ACL");
    EXPECT_EQ(pagina["ventana"], "Command plugin:window|is_maximized not allowed by ACL");
    ASSERT_TRUE(esperar_paso(p, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));

    // The two links reached the browser; nothing else did. The opener runs in the background:
    // its lines may land a moment after the page moved on.
    std::string abiertas_texto;
    while (limite.sigue(p.pid())) {
        std::ifstream f(abiertas);
        abiertas_texto.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        if (std::count(abiertas_texto.begin(), abiertas_texto.end(), '\n') >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Each opener is a process of its own, so the two lines may land in either order.
    std::vector<std::string> abiertas_lineas;
    std::istringstream lineas(abiertas_texto);
    for (std::string l; std::getline(lineas, l);) abiertas_lineas.push_back(l);
    std::sort(abiertas_lineas.begin(), abiertas_lineas.end());
    EXPECT_EQ(abiertas_lineas, (std::vector<std::string>{"https://example.org/enlace", "https://example.org/ventana"}));
}

}  // namespace

namespace {

// The outside pages' context, and the network process that comes with it, exists only while an
// outside page is open: none at start, one made when the first outside page opens, let go when
// it closes. Closing the main window afterwards sends it to the tray: hidden, program still up.
TEST(Ventana, el_contexto_de_paginas_externas_vive_lo_que_sus_paginas) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    entorno["KESTRUN_PRUEBA_EXTERNA"] = "1";
    entorno["KESTRUN_PRUEBA_REPOSO"] = "1";
    Proceso p(en_pantalla(programa, false), entorno);
    ASSERT_TRUE(p.iniciado());
    Plazo limite;
    std::vector<Json> vistos;

    auto externa = esperar_paso(p, "externa", limite, vistos);
    ASSERT_TRUE(externa) << nucleo::json::escribir(Json(vistos));
    EXPECT_EQ((*externa)["al_empezar"], false) << "no outside context before an outside page";
    EXPECT_EQ((*externa)["abierta"], true);
    EXPECT_EQ((*externa)["al_final"], false);
    EXPECT_EQ((*externa)["contextos"], Json::array({true, false})) << "made once, let go once";
    ASSERT_TRUE(esperar_paso(p, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));

    auto kestrun = hijo_kestrun(p.pid());
    ASSERT_TRUE(kestrun);
    ASSERT_EQ(kill(*kestrun, SIGUSR2), 0);
    auto reposo = esperar_paso(p, "en_reposo", limite, vistos);
    ASSERT_TRUE(reposo) << nucleo::json::escribir(Json(vistos));
    EXPECT_EQ((*reposo)["visible"], false);
    EXPECT_EQ(kill(*kestrun, 0), 0) << "closing to the tray keeps the program running";
}

}  // namespace

namespace {

// The live chat window through the real program: the stream's chat setting saved twice in a row
// opens no window while no game runs, and once one runs, one window "replay-chat" over the screen
// at its box, which says the chat cannot be reached; the game's end closes it, and the chat
// options open in a window of their own, without the system's frame.
// The top-level window whose _NET_WM_NAME is `titulo`, if any.
std::optional<xcb_window_t> ventana_con_titulo(const std::string& pantalla, const std::string& titulo) {
    xcb_connection_t* c = xcb_connect(pantalla.c_str(), nullptr);
    std::optional<xcb_window_t> r;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* nombre = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_NET_WM_NAME"), nullptr);
        auto* arbol = xcb_query_tree_reply(c, xcb_query_tree(c, raiz), nullptr);
        if (nombre && arbol) {
            const xcb_window_t* hijas = xcb_query_tree_children(arbol);
            for (int i = 0; i < xcb_query_tree_children_length(arbol) && !r; ++i) {
                auto* p = xcb_get_property_reply(c, xcb_get_property(c, 0, hijas[i], nombre->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
                if (p && std::string(static_cast<const char*>(xcb_get_property_value(p)),
                                     static_cast<std::size_t>(xcb_get_property_value_length(p))) == titulo)
                    r = hijas[i];
                std::free(p);
            }
        }
        std::free(nombre);
        std::free(arbol);
    }
    xcb_disconnect(c);
    return r;
}

// How many rectangles make the window's input shape (-1 when it cannot be read).
int rectangulos_de_entrada(const std::string& pantalla, xcb_window_t w) {
    xcb_connection_t* c = xcb_connect(pantalla.c_str(), nullptr);
    int r = -1;
    if (!xcb_connection_has_error(c))
        if (auto* f = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT), nullptr)) {
            r = xcb_shape_get_rectangles_rectangles_length(f);
            std::free(f);
        }
    xcb_disconnect(c);
    return r;
}

// How many of the window's pixels differ from its most common colour: what is drawn on its
// background (-1 when it cannot be read). The server's own copy, as a screenshot takes it.
int pixeles_dibujados(const std::string& pantalla, xcb_window_t w, int ancho, int alto) {
    xcb_connection_t* c = xcb_connect(pantalla.c_str(), nullptr);
    int r = -1;
    if (!xcb_connection_has_error(c))
        if (auto* img = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<std::uint16_t>(ancho),
                                 static_cast<std::uint16_t>(alto), ~0u),
                nullptr)) {
            const auto* p = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(img));
            const int n = xcb_get_image_data_length(img) / 4;
            std::map<std::uint32_t, int> cuenta;
            for (int i = 0; i < n; ++i) ++cuenta[p[i] & 0xFFFFFFu];
            int mayor = 0;
            for (const auto& [color, veces] : cuenta) mayor = std::max(mayor, veces);
            r = n - mayor;
            std::free(img);
        }
    xcb_disconnect(c);
    return r;
}

TEST(Ventana, la_ventana_del_chat_en_directo_se_abre_una_vez_y_se_cierra) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    entorno["KESTRUN_PRUEBA_CHAT_DIRECTO"] = "1";
    // The channel's chat server cannot be reached: a closed port on this machine.
    entorno["KESTRUN_TWITCH_IRC"] = "127.0.0.1:1";
    const fs::path seguir = tmp.ruta() / "seguir";
    entorno["KESTRUN_PRUEBA_SEGUIR"] = seguir.string();
    Proceso p(en_pantalla(programa), entorno);
    ASSERT_TRUE(p.iniciado());
    Plazo limite;
    std::vector<Json> vistos;

    // While no game runs the chat would only cover the program's own window: none is made.
    auto sin_juego = esperar_paso(p, "chat_sin_juego", limite, vistos);
    ASSERT_TRUE(sin_juego) << nucleo::json::escribir(Json(vistos));
    const auto antes = (*sin_juego)["ventanas"].get<std::vector<std::string>>();
    EXPECT_EQ(std::count(antes.begin(), antes.end(), "replay-chat"), 0) << (*sin_juego)["ventanas"];

    auto abierta = esperar_paso(p, "chat_directo", limite, vistos);
    ASSERT_TRUE(abierta) << nucleo::json::escribir(Json(vistos));
    SCOPED_TRACE(nucleo::json::escribir(*abierta));
    for (const auto& r : (*abierta)["respuestas"]) EXPECT_FALSE(r.contains("error")) << r;
    const auto ventanas = (*abierta)["ventanas"].get<std::vector<std::string>>();
    EXPECT_EQ(std::count(ventanas.begin(), ventanas.end(), "replay-chat"), 1);
    // With no message to show, the window says why: the chat cannot be reached.
    Json pagina = (*abierta)["pagina"];
    ASSERT_TRUE(pagina["estado"].is_string()) << pagina;
    EXPECT_NE(pagina["estado"].get<std::string>().find("Twitch"), std::string::npos) << pagina["estado"];
    EXPECT_EQ(pagina["lineas"], 0);
    // The screen's own view, with a window manager running: the chat is an override-redirect
    // window over its box alone (0.5, 0.35, 0.27 × 0.4 of the 1600×1000 screen, after the second
    // change), above the rest, and its input shape is empty, so every click goes to the game.
    if (hay_programa("openbox")) {
        const std::string pantalla = (*abierta)["pantalla"].get<std::string>();
        // The virtual screen lets in only who holds its key.
        const std::string permiso = (*abierta)["permiso"].get<std::string>();
        setenv("XAUTHORITY", permiso.c_str(), 1);
        apoyo_x11::Openbox gestor(pantalla);
        apoyo_x11::Mirar mirar(pantalla);
        std::optional<apoyo_x11::Mirar::Estado> visto;
        std::optional<xcb_window_t> chat;
        EXPECT_TRUE(apoyo::esperar_hasta([&] {
            chat = ventana_con_titulo(pantalla, "Vornelle Kestrun · Chat");
            visto = chat ? mirar.estado(*chat) : std::nullopt;
            return visto && visto->visible && visto->x == 800 && visto->ancho == 432;
        }, std::chrono::seconds(60)));
        ASSERT_TRUE(visto);
        EXPECT_TRUE(visto->redirigida);
        EXPECT_EQ(visto->x, 800);
        EXPECT_EQ(visto->y, 350);
        EXPECT_EQ(visto->ancho, 432);
        EXPECT_EQ(visto->alto, 400);
        EXPECT_EQ(rectangulos_de_entrada(pantalla, *chat), 0) << "an empty input shape";
        EXPECT_EQ(mirar.encima(), *chat) << "above the other windows";
        // What the screen shows of it is the sentence, not an empty box.
        int dibujados = -1;
        EXPECT_TRUE(apoyo::esperar_hasta([&] { return (dibujados = pixeles_dibujados(pantalla, *chat, 432, 400)) > 200; },
                                         std::chrono::seconds(60)))
            << dibujados;
        unsetenv("XAUTHORITY");
    }
    apoyo::escribir(seguir, "");

    // The game ends: the window goes with it.
    ASSERT_TRUE(esperar_paso(p, "chat_sin_juego_cerrado", limite, vistos)) << nucleo::json::escribir(Json(vistos));
    auto cerrada = esperar_paso(p, "chat_directo_cerrado", limite, vistos);
    ASSERT_TRUE(cerrada) << nucleo::json::escribir(Json(vistos));

    auto opciones = esperar_paso(p, "opciones_chat", limite, vistos);
    ASSERT_TRUE(opciones) << nucleo::json::escribir(Json(vistos));
    EXPECT_FALSE((*opciones)["respuestas"][0].contains("error")) << (*opciones)["respuestas"];
    EXPECT_EQ((*opciones)["tam"], (Json{{"width", 1000}, {"height", 600}}));
    EXPECT_EQ((*opciones)["decorada"], false);
    ASSERT_TRUE(esperar_paso(p, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));
}

// The chat service's page, as the chat view gets it from a small server on this machine: it notes
// what it was given of the application and listens for events the way the application's pages do.
// A 1x1 PNG: what a page would show if it reached the service.
constexpr char kPngMinimo[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
    "\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0"
    "\x1f\x00\x05\x00\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

constexpr const char* kPaginaChat = R"HTML(<!doctype html><title>chat</title><script>
window.__fixture = true;
window.__oidos = [];
window.__kestrunEvento = (n) => window.__oidos.push(n);
</script><body style="background:#3050a0">chat</body>)HTML";

// The docked chat over the real main window: opening it puts the tab bar and the service's view
// over the area the main page reports; the service's page has no bridge and hears no event, and
// may not go to another page of this machine; a dialog of the main page hides both views and
// closing it shows them again; undocking moves them into a window of their own, laid out there;
// and the program, ended with the chat open, exits cleanly.
TEST(Ventana, el_chat_se_acopla_en_la_zona_se_tapa_se_suelta_y_sale_limpio) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::ServidorHttp servidor;
    servidor.responder("GET", "/discord", 200, kPaginaChat, "text/html; charset=utf-8");
    const std::string pagina_chat = servidor.url("/discord");
    // A service of this machine that would answer any page that reached it.
    apoyo::ServidorHttp local;
    local.ruta("GET", "/secreto", [](const apoyo::PeticionRecibida&) {
        return apoyo::RespuestaFalsa{200, {{"Access-Control-Allow-Origin", "*"}}, "secreto"};
    });
    local.ruta("GET", "/imagen.png", [](const apoyo::PeticionRecibida&) {
        return apoyo::RespuestaFalsa{200, {{"Content-Type", "image/png"}}, std::string(kPngMinimo, sizeof kPngMinimo - 1)};
    });

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    entorno["KESTRUN_PRUEBA_CHAT"] = "1";
    entorno["KESTRUN_DIRECCION_DISCORD"] = pagina_chat;
    entorno["KESTRUN_PRUEBA_CHAT_LOCAL"] = local.base();
    Proceso p(en_pantalla(programa), entorno);
    ASSERT_TRUE(p.iniciado());
    // The bound only ends a hung run.
    Plazo limite;
    std::vector<Json> vistos;

    auto acoplado = esperar_paso(p, "chat_acoplado", limite, vistos);
    ASSERT_TRUE(acoplado) << nucleo::json::escribir(Json(vistos));
    {
        SCOPED_TRACE(nucleo::json::escribir(*acoplado));
        Json a = *acoplado;  // a copy: a missing key reads as null
        // The area as the page measured it (the engine orders the keys its own way).
        for (auto [clave, valor] : {std::pair{"x", 300}, {"y", 80}, {"ancho", 640}, {"alto", 480}})
            ASSERT_EQ(a["zona"][clave], valor) << clave;
        for (const auto& r : a["respuestas"]) EXPECT_FALSE(r.contains("error")) << r;
        // Docked: both views inside the main window, over the area; no margin.
        EXPECT_EQ(a["vistas"]["barra"], (Json{{"ventana", "main"}, {"x", 300}, {"y", 80}, {"ancho", 640}, {"alto", 46}, {"visible", true}}));
        EXPECT_EQ(a["vistas"]["chat"], (Json{{"ventana", "main"}, {"x", 300}, {"y", 126}, {"ancho", 640}, {"alto", 434}, {"visible", true}}));
        // The service's page: no bridge, no start script, no event, and a command call fails in the page itself.
        const Json& pagina = a["pagina"];
        EXPECT_EQ(pagina["url"], pagina_chat);
        EXPECT_EQ(pagina["marca"], true);
        EXPECT_EQ(pagina["puente"], "undefined");
        EXPECT_EQ(pagina["puente_ventana"], "undefined");
        EXPECT_EQ(pagina["kestrun"], "undefined");
        EXPECT_EQ(pagina["vista"], "undefined");
        EXPECT_EQ(pagina["oidos"], Json::array());
        EXPECT_EQ(pagina["comando"].get<std::string>().rfind("error: ", 0), 0u) << pagina["comando"];
        // Another page of this machine is refused, not fetched.
        EXPECT_EQ(a["rechazos"], Json::array({{{"destino", pagina_chat + "/otra"}, {"fuera", false}}}));
        // Nor does the page's script or image reach a service of this machine.
        EXPECT_EQ(pagina["local"]["fetch"], "error");
        EXPECT_EQ(pagina["local"]["imagen"], "error");
        EXPECT_EQ(local.cuantas(), 0u);
    }

    auto tapado = esperar_paso(p, "chat_tapado", limite, vistos);
    ASSERT_TRUE(tapado) << nucleo::json::escribir(Json(vistos));
    {
        SCOPED_TRACE(nucleo::json::escribir(*tapado));
        Json t = *tapado;
        EXPECT_EQ(t["tapado"]["vistas"]["barra"]["visible"], false);
        EXPECT_EQ(t["tapado"]["vistas"]["chat"]["visible"], false);
        EXPECT_EQ(t["destapado"]["vistas"]["barra"]["visible"], true);
        EXPECT_EQ(t["destapado"]["vistas"]["chat"]["visible"], true);
        EXPECT_EQ(t["destapado"]["vistas"]["chat"]["ventana"], "main");
    }

    auto suelto = esperar_paso(p, "chat_suelto", limite, vistos);
    ASSERT_TRUE(suelto) << nucleo::json::escribir(Json(vistos));
    {
        SCOPED_TRACE(nucleo::json::escribir(*suelto));
        Json s = *suelto;
        // The order of an object's keys is the engine's own: each key is checked by itself.
        ASSERT_EQ(s["respuestas"].size(), 1u);
        EXPECT_EQ(s["respuestas"][0].size(), 2u);
        EXPECT_EQ(s["respuestas"][0]["cmd"], "chat_acoplar");
        EXPECT_TRUE(s["respuestas"][0]["respuesta"].is_null());
        EXPECT_EQ(s["ventana"], (Json{{"width", 1100}, {"height", 780}}));
        // Its own window: the bar across the top, the service below it inside a margin of 5.
        const std::string titulo = "Chat · Vornelle Kestrun";
        EXPECT_EQ(s["vistas"]["barra"], (Json{{"ventana", titulo}, {"x", 0}, {"y", 0}, {"ancho", 1100}, {"alto", 46}, {"visible", true}}));
        EXPECT_EQ(s["vistas"]["chat"], (Json{{"ventana", titulo}, {"x", 5}, {"y", 46}, {"ancho", 1090}, {"alto", 729}, {"visible", true}}));
    }
    ASSERT_TRUE(esperar_paso(p, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));

    // Ended with the chat open, as the session ends it: a clean exit, the chat's settings kept.
    auto kestrun = hijo_kestrun(p.pid());
    ASSERT_TRUE(kestrun);
    ASSERT_EQ(kill(*kestrun, SIGTERM), 0);
    EXPECT_EQ(p.terminar(), 0);
    auto chat = nucleo::json::analizar(apoyo::leer(tmp / "appdata" / "com.vornelle.kestrun" / "chat.json"));
    ASSERT_TRUE(chat);
    EXPECT_EQ((*chat)["acoplado"], false);
    EXPECT_EQ((*chat)["ultimo_servicio"], "discord");
    // The refused page was never fetched.
    for (const auto& r : servidor.peticiones()) EXPECT_NE(r.camino, "/discord/otra") << r.objetivo;
}

// A service's page and a page of another origin, each noting what it finds of its sign-in when it
// loads; their servers also set a cookie of their own that no script can read.
constexpr const char* kPaginaSesion = R"HTML(<!doctype html><title>sesión</title><script>
window.__alCargar = {cookie: document.cookie, local: localStorage.getItem('sesion')};
</script><body>sesión</body>)HTML";

apoyo::Manejador pagina_con_cookie(std::string cookie) {
    return [cookie = std::move(cookie)](const apoyo::PeticionRecibida&) {
        return apoyo::RespuestaFalsa{200,
                                     {{"Content-Type", "text/html; charset=utf-8"},
                                      {"Set-Cookie", cookie + "; HttpOnly; Max-Age=86400; Path=/"}},
                                     kPaginaSesion};
    };
}

// The Cookie header of each request for `camino`, in order.
std::vector<std::string> cookies_pedidas(const apoyo::ServidorHttp& s, const std::string& camino) {
    std::vector<std::string> r;
    for (const auto& p : s.peticiones())
        if (p.camino == camino) r.push_back(p.cabecera("cookie"));
    return r;
}

// Signing out of a chat service through the real program: its view leaves the page, the data
// the page kept under the service's origin goes (a cookie set by a script, one set by its server,
// its local storage), the page loads again and finds none of it; a page of another origin in the
// same outside context keeps its own.
TEST(Ventana, cerrar_la_sesion_de_un_chat_borra_los_datos_de_su_origen_y_no_los_de_otro) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::ServidorHttp servicio;
    servicio.ruta("GET", "/discord", pagina_con_cookie("servidor=discord"));
    // Another address of this machine is another site to the engine: its data is kept apart.
    apoyo::ServidorHttp otro(1, "127.0.0.2");
    otro.ruta("GET", "/ajena", pagina_con_cookie("servidor=ajena"));
    const std::string pagina = servicio.url("/discord"), ajena = otro.url("/ajena");

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    entorno["KESTRUN_PRUEBA_CHAT_SESION"] = "1";
    entorno["KESTRUN_DIRECCION_DISCORD"] = pagina;
    entorno["KESTRUN_PRUEBA_CHAT_AJENA"] = ajena;
    Proceso p(en_pantalla(programa), entorno);
    ASSERT_TRUE(p.iniciado());
    Plazo limite;
    std::vector<Json> vistos;

    auto r = esperar_paso(p, "chat_sesion", limite, vistos);
    ASSERT_TRUE(r) << nucleo::json::escribir(Json(vistos));
    SCOPED_TRACE(nucleo::json::escribir(*r));
    Json s = *r;  // a copy: a missing key reads as null
    for (const auto& x : s["abierto"]) EXPECT_FALSE(x.contains("error")) << x;
    EXPECT_EQ(s["rechazos"], Json::array());
    // Both signed in, each on its own page.
    EXPECT_EQ(s["ajena_antes"]["url"], ajena);
    EXPECT_EQ(s["ajena_antes"]["cookie"], "sesion=ajena");
    EXPECT_EQ(s["ajena_antes"]["local"], "ajena");
    EXPECT_EQ(s["antes"]["url"], pagina);
    EXPECT_EQ(s["antes"]["cookie"], "sesion=discord");
    EXPECT_EQ(s["antes"]["local"], "discord");

    ASSERT_EQ(s["respuestas"].size(), 1u);
    EXPECT_EQ(s["respuestas"][0]["cmd"], "chat_cerrar_sesion");
    EXPECT_FALSE(s["respuestas"][0].contains("error")) << s["respuestas"][0];
    // The page was left before its data went, then loaded again.
    EXPECT_EQ(s["cargas"], (Json::array({"about:blank", pagina})));
    // Loaded again, it finds nothing of its sign-in.
    EXPECT_EQ(s["despues"]["url"], pagina);
    // The order of an object's keys is the engine's own: each key is checked by itself.
    EXPECT_EQ(s["despues"]["al_cargar"]["cookie"], "");
    EXPECT_EQ(s["despues"]["al_cargar"]["local"], nullptr);
    EXPECT_EQ(s["despues"]["local"], nullptr);
    // The other origin keeps its own.
    EXPECT_EQ(s["ajena_despues"]["url"], ajena);
    EXPECT_EQ(s["ajena_despues"]["al_cargar"]["cookie"], "sesion=ajena");
    EXPECT_EQ(s["ajena_despues"]["al_cargar"]["local"], "ajena");
    ASSERT_TRUE(esperar_paso(p, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));

    // What the servers were sent: the service's page, loaded again, comes without any cookie (its
    // server's own included); the other page still with both of its own.
    const auto del_servicio = cookies_pedidas(servicio, "/discord");
    ASSERT_GE(del_servicio.size(), 3u);  // the first load, the return to it, the load after signing out
    const std::string antes = del_servicio[del_servicio.size() - 2];
    EXPECT_NE(antes.find("servidor=discord"), std::string::npos) << antes;
    EXPECT_EQ(del_servicio.back(), "");
    const auto del_otro = cookies_pedidas(otro, "/ajena");
    ASSERT_GE(del_otro.size(), 2u);
    EXPECT_NE(del_otro.back().find("servidor=ajena"), std::string::npos) << del_otro.back();
    EXPECT_NE(del_otro.back().find("sesion=ajena"), std::string::npos) << del_otro.back();
}

// The live chat window under the real program shows what the channel's viewers write, as the
// fake Twitch chat sends it: the messages the filter lets through, in order, with their authors;
// a command and a hidden word left out.
TEST(Ventana, la_ventana_del_chat_en_directo_muestra_los_mensajes_del_canal) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    if (!hay_programa("openssl")) GTEST_SKIP() << "openssl no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));
    std::signal(SIGPIPE, SIG_IGN);

    const auto cert = prueba_tls::autoridad().emitir({"irc.twitch.test"}, "chat");
    std::atomic<bool> cerrar{false};
    prueba_tls::ServidorTls irc(cert.first, cert.second, [&](SSL* s) {
        if (prueba_tls::leer_hasta(s, "JOIN #ana\r\n").find("JOIN #ana\r\n") == std::string::npos) return;
        prueba_tls::escribir(s,
                             ":tmi.twitch.test 366 j #ana :End\r\n"
                             ":ana!a@a PRIVMSG #ana :hola desde twitch\r\n"
                             ":bea!b@b PRIVMSG #ana :!dado 20\r\n"
                             ":carla!c@c PRIVMSG #ana :SPOILER alert\r\n"
                             "@color=#FF0000;display-name=Dani :dani!d@d PRIVMSG #ana :¿alguien juega luego?\r\n");
        while (!cerrar.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });

    apoyo::CarpetaTemporal tmp;
    const fs::path autoridad = tmp.ruta() / "autoridad.pem";
    apoyo::escribir(autoridad, prueba_tls::autoridad().pem);
    auto entorno = entorno_de_prueba(tmp.ruta());
    entorno["KESTRUN_PRUEBA_CHAT_MENSAJES"] = "ana";
    entorno["KESTRUN_PRUEBA_CHAT_HASTA"] = "¿alguien juega luego?";
    entorno["KESTRUN_PRUEBA_AUTORIDAD"] = autoridad.string();
    entorno["KESTRUN_TWITCH_IRC"] = "irc.twitch.test:" + std::to_string(irc.puerto());
    Proceso p(en_pantalla(programa), entorno);
    ASSERT_TRUE(p.iniciado());
    Plazo limite;
    std::vector<Json> vistos;

    auto r = esperar_paso(p, "chat_mensajes", limite, vistos);
    cerrar = true;
    ASSERT_TRUE(r) << nucleo::json::escribir(Json(vistos));
    SCOPED_TRACE(nucleo::json::escribir(*r));
    Json m = *r;  // a copy: a missing key reads as null
    for (const auto& x : m["respuestas"]) EXPECT_FALSE(x.contains("error")) << x;
    const auto ventanas = m["ventanas"].get<std::vector<std::string>>();
    EXPECT_EQ(std::count(ventanas.begin(), ventanas.end(), "replay-chat"), 1);
    EXPECT_EQ(m["pagina"]["caja"], true);
    // Each line: the platform's badge, then the author and the text.
    std::vector<std::string> lineas;
    for (const auto& l : m["pagina"]["lineas"]) lineas.push_back(l.get<std::string>());
    ASSERT_EQ(lineas.size(), 2u) << nucleo::json::escribir(m["pagina"]["lineas"]);
    EXPECT_TRUE(lineas[0].ends_with("ana: hola desde twitch")) << lineas[0];
    EXPECT_TRUE(lineas[1].ends_with("Dani: ¿alguien juega luego?")) << lineas[1];
    ASSERT_TRUE(esperar_paso(p, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));
}

// The followed channels' player window through the real program: the player address is an https
// fake on loopback answering as "player.twitch.tv" (its certificate trusted for that name alone).
// The window's page is the fake's, loaded through the outside pages' context: no bridge, nothing of
// the application, and a call into it fails in the page; a script sending it to another host is
// refused and that host never asked.
TEST(Ventana, la_ventana_del_reproductor_carga_la_plataforma_sin_puente_y_no_sale_de_ella) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    if (!hay_programa("openssl")) GTEST_SKIP() << "openssl no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));
    std::signal(SIGPIPE, SIG_IGN);

    const auto cert = prueba_tls::autoridad().emitir({"player.twitch.tv"}, "reproductor");
    std::mutex candado;
    std::vector<std::string> pedidas;  // each request line the fake got
    prueba_tls::ServidorTls servidor(cert.first, cert.second, [&](SSL* s) {
        const auto peticion = prueba_tls::leer_hasta(s, "\r\n\r\n");
        {
            std::lock_guard l(candado);
            pedidas.push_back(peticion.substr(0, peticion.find("\r\n")));
        }
        const std::string pagina =
            "<!doctype html><title>reproductor</title><script>window.__fixture = true;</script><body>reproductor</body>";
        prueba_tls::escribir(s, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                    std::to_string(pagina.size()) + "\r\nConnection: close\r\n\r\n" + pagina);
    });
    const std::string reproductor = "https://player.twitch.tv:" + std::to_string(servidor.puerto());

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    entorno["KESTRUN_PRUEBA_SOCIALVYR"] = "1";
    entorno["KESTRUN_PRUEBA_WEB_CERTIFICADO"] = cert.first;
    entorno["KESTRUN_SOCIAL_TWITCH_PLAYER_URL"] = reproductor;
    Proceso p(en_pantalla(programa), entorno);
    ASSERT_TRUE(p.iniciado());
    Plazo limite;
    std::vector<Json> vistos;

    auto r = esperar_paso(p, "socialvyr", limite, vistos);
    ASSERT_TRUE(r) << nucleo::json::escribir(Json(vistos));
    SCOPED_TRACE(nucleo::json::escribir(*r));
    Json v = *r;  // a copy: a missing key reads as null
    for (const auto& x : v["respuestas"]) EXPECT_FALSE(x.contains("error")) << x;
    const auto ventanas = v["ventanas"].get<std::vector<std::string>>();
    EXPECT_EQ(std::count(ventanas.begin(), ventanas.end(), "socialvyr"), 1);
    EXPECT_EQ(v["tam"], (Json{{"width", 1280}, {"height", 760}}));
    const std::string direccion = reproductor + "/?channel=ana&parent=localhost&autoplay=true";
    EXPECT_EQ(v["pagina"]["url"], direccion);
    EXPECT_EQ(v["pagina"]["marca"], true) << "the fake's own page, not an error page";
    EXPECT_EQ(v["pagina"]["manejadores"], "undefined");
    EXPECT_EQ(v["pagina"]["kestrun"], "undefined");
    EXPECT_EQ(v["pagina"]["vista"], "undefined");
    EXPECT_EQ(v["pagina"]["comando"].get<std::string>().rfind("error: ", 0), 0u) << v["pagina"]["comando"];
    const std::string otra = "https://otro.test:" + std::to_string(servidor.puerto()) + "/fuera";
    EXPECT_EQ(v["rechazos"], Json::array({{{"destino", otra}, {"fuera", false}}}));
    EXPECT_EQ(v["despues"], direccion) << "the page stays where it was";
    ASSERT_TRUE(esperar_paso(p, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));
    std::lock_guard l(candado);
    EXPECT_FALSE(pedidas.empty());
    for (const auto& linea : pedidas) EXPECT_EQ(linea.find("/fuera"), std::string::npos) << linea;
}

}  // namespace

namespace {

// A game without a launcher through the library page's commands in the real window: the file
// dialog (scripted: the toolkit's chooser picks the file and accepts) adds it, the listing shows
// it, hiding takes it out of the next listings and giving it back brings it in again.
TEST(Ventana, juego_sin_launcher_por_el_dialogo_se_oculta_y_se_devuelve) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    const fs::path exe = tmp / "home" / "Juegos sueltos" / "Hollow" / "hollow.exe";
    apoyo::escribir(exe, "MZ");
    entorno["KESTRUN_PRUEBA_DIALOGO"] = exe.string();
    Proceso p(en_pantalla(programa), entorno);
    ASSERT_TRUE(p.iniciado());
    Plazo limite;
    std::vector<Json> vistos;

    auto dialogo = esperar_paso(p, "dialogo", limite, vistos);
    ASSERT_TRUE(dialogo) << nucleo::json::escribir(Json(vistos));
    // In the machine's language: only that it asks. Off Windows a game may be any program, a script
    // or an AppImage, so the dialog lists every file.
    EXPECT_FALSE((*dialogo)["titulo"].get<std::string>().empty());
    EXPECT_TRUE((*dialogo)["filtro"].get<std::string>().empty());
    auto b = esperar_paso(p, "biblioteca", limite, vistos);
    ASSERT_TRUE(b) << nucleo::json::escribir(Json(vistos));
    const Json& r = (*b)["pasos"];
    ASSERT_EQ(r["primera"].size(), 1u) << r;
    const Json id = r["primera"][0];
    EXPECT_TRUE(id.get<std::string>().starts_with("sinlauncher:")) << r;
    EXPECT_EQ(r["anadido"], true);
    EXPECT_EQ(r["nombre"], "Hollow");
    EXPECT_TRUE(r["quitado"].is_null()) << r;
    EXPECT_EQ(r["ocultos"], Json::array({id}));
    EXPECT_EQ(r["segunda"], Json::array());
    EXPECT_TRUE(r["devuelto"].is_null()) << r;
    EXPECT_EQ(r["tercera"], Json::array({id}));
    ASSERT_TRUE(esperar_paso(p, "listo", limite, vistos));
}

}  // namespace

namespace {

// The save page in the real window, on a data folder holding one game added by hand and the save
// summary a previous run left: the page opens from the sidebar and a picture of it is kept under
// the build folder for people to look at.
TEST(Ventana, la_pagina_de_partidas_se_muestra_con_una_carpeta_de_datos) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    const fs::path datos = tmp.ruta() / "appdata" / "com.vornelle.kestrun";
    const fs::path exe = tmp.ruta() / "juegos" / "Hollow Vale" / "HollowVale.exe";
    apoyo::escribir(exe, "MZ");
    Json sueltos = {{"juegos", Json::array({{{"id", "sinlauncher:hollowvale"}, {"nombre", "Hollow Vale"}, {"exe", exe.string()}}})}};
    apoyo::escribir(datos / "sin_launcher.json", nucleo::json::escribir(sueltos));
    // The welcome was seen in an earlier run, so nothing stands over the page.
    apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");
    apoyo::escribir(datos / "savevyr_resumen.json",
                    R"({"sinlauncher:hollowvale":{"tamano":5242880,"copias":2,"ultima":1700000000}})");
    // Its saves, so the summary the page refreshes behind its answer keeps the game.
    const fs::path partidas = tmp.ruta() / "partidas" / "Hollow Vale";
    apoyo::escribir(partidas / "partida.sav", "datos");
    Json ajustes = {{"manuales", {{"sinlauncher:hollowvale", Json::array({partidas.string()})}}}};
    apoyo::escribir(datos / "savevyr.json", nucleo::json::escribir(ajustes));

    // Taken into this run's own folder, so that runs side by side never remove each other's, and
    // kept beside the test logs for a look once checked.
    const fs::path captura = tmp.ruta() / "ventana_savevyr.png";
    entorno["KESTRUN_PRUEBA_PAGINA"] = "savevyr";
    entorno["KESTRUN_PRUEBA_CAPTURA_PAGINA"] = captura.string();

    Proceso p(en_pantalla(programa), entorno);
    ASSERT_TRUE(p.iniciado());
    Plazo limite;
    std::vector<Json> vistos;
    auto pedida = esperar_paso(p, "pagina_pedida", limite, vistos);
    ASSERT_TRUE(pedida) << nucleo::json::escribir(Json(vistos));
    SCOPED_TRACE(nucleo::json::escribir(*pedida));
    const Json& pagina = (*pedida)["pagina"];
    EXPECT_EQ(pagina["titulo"], "Savevyr");
    EXPECT_EQ(pagina["lista"], true);
    EXPECT_EQ((*pedida)["captura"], true);
    ASSERT_TRUE(fs::exists(captura));
    EXPECT_GT(fs::file_size(captura), 0u);
    {
        const fs::path guardada = fs::path(apoyo::carpeta_binarios()) / "pruebas" / "ventana_savevyr.png";
        std::error_code ec;
        fs::create_directories(guardada.parent_path(), ec);
        fs::copy_file(captura, guardada, fs::copy_options::overwrite_existing, ec);
    }
    // The page lists the fixture's game from the summary.
    ASSERT_TRUE(pagina["resumen"].is_object());
    EXPECT_FALSE(pagina["resumen"].contains("error"));
    EXPECT_TRUE(pagina["resumen"].contains("sinlauncher:hollowvale"));
    EXPECT_EQ(pagina["filas"], Json::array({"sinlauncher:hollowvale"}));
    ASSERT_TRUE(esperar_paso(p, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));
}

}  // namespace

namespace {

// A machine with no language of its own (the C and POSIX locales, as a fresh server or a
// container has): the first screen is English, names the system it runs on, and does not claim
// to have found a language called "c" that it lacks.
TEST(Ventana, sin_idioma_en_el_sistema_la_bienvenida_sale_en_ingles) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    // "C" reaches the web engine as no language at all, "C.UTF-8" as a language called "c".
    for (const char* lang : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(lang);
        apoyo::CarpetaTemporal tmp;
        auto entorno = entorno_de_prueba(tmp.ruta());
        entorno["LANG"] = lang;
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) entorno[v] = "";
        Proceso p(en_pantalla(programa), entorno);
        ASSERT_TRUE(p.iniciado());
        Plazo limite;
        std::vector<Json> vistos;
        auto pagina = esperar_paso(p, "pagina", limite, vistos);
        ASSERT_TRUE(pagina) << nucleo::json::escribir(Json(vistos));
        const Json& b = (*pagina)["pagina"]["bienvenida"];
        ASSERT_TRUE(b.is_string()) << *pagina;
        const std::string texto = b.get<std::string>();
        EXPECT_NE(texto.find("I've detected that Linux is in English"), std::string::npos) << texto;
        EXPECT_NE(texto.find("Do you want to stay with it"), std::string::npos) << texto;
        EXPECT_EQ(texto.find("translated yet"), std::string::npos) << texto;
        EXPECT_EQ(texto.find("Windows"), std::string::npos) << texto;
        EXPECT_EQ(texto.find("He detectado"), std::string::npos) << texto;
    }
}

}  // namespace

namespace {

// Chinese, Japanese and Arabic labels show real letters: the welcome's heading, in the language
// the locale asks for (the locale need not be generated on the machine), drawn with the page's
// own font stack, differs from a drawing of as many empty boxes. A picture of each first screen
// is kept under the build folder for people to look at.
TEST(Ventana, cada_escritura_se_pinta_con_letras_y_no_con_cajas) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    struct Caso {
        const char* lang;
        const char* idioma;
    };
    for (const Caso c : {Caso{"ja_JP.UTF-8", "ja"}, Caso{"zh_CN.UTF-8", "zh-CN"}, Caso{"ar", "ar"}}) {
        SCOPED_TRACE(c.lang);
        apoyo::CarpetaTemporal tmp;
        auto entorno = entorno_de_prueba(tmp.ruta());
        entorno["LANG"] = c.lang;
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) entorno[v] = "";
        entorno["KESTRUN_PRUEBA_LETRAS"] = "1";
        const fs::path captura = fs::path(apoyo::carpeta_binarios()) / "pruebas" / fmt::format("ventana_letras_{}.png", c.idioma);
        fs::create_directories(captura.parent_path());
        entorno["KESTRUN_PRUEBA_CAPTURA"] = captura.string();
        Proceso p(en_pantalla(programa), entorno);
        ASSERT_TRUE(p.iniciado());
        Plazo limite;
        std::vector<Json> vistos;
        auto l = esperar_paso(p, "letras", limite, vistos);
        ASSERT_TRUE(l) << nucleo::json::escribir(Json(vistos));
        const Json& r = (*l)["letras"];
        SCOPED_TRACE(nucleo::json::escribir(r));
        EXPECT_EQ(r["idioma"], c.idioma);
        EXPECT_GE(r["letras"].get<int>(), 4);
        EXPECT_GT(r["tinta"].get<int>(), 0);
        // Glyphs cover a good share of what boxes would: not a pixel or two of antialiasing.
        EXPECT_GT(r["distintos"].get<int>(), r["tinta"].get<int>() / 4);
    }
}

}  // namespace

namespace {

// A 1 × 1 GIF with a comment that makes it long enough to count as an image.
std::string gif_pequeno() {
    std::string g("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x90\x00\x00\x00\x00", 19);
    g += "\x21\xFE";
    g += static_cast<char>(48);
    g += std::string(48, 'k');
    g += '\0';
    g += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
    return g;
}

// The library in the real window: a game without a cover gets one found by name at a fake store,
// loaded through the "imagenes" scheme from a fake image server as the reduced copy a tile asks
// for; on the next run, with nothing answering any more, the same cover comes from the caches of
// the data folder.
TEST(Imagenes, biblioteca_por_el_esquema) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    const fs::path datos = tmp.ruta() / "appdata" / "com.vornelle.kestrun";
    const fs::path exe = tmp.ruta() / "juegos" / "Hollow Vale" / "HollowVale.exe";
    apoyo::escribir(exe, "MZ");
    Json sueltos = {{"juegos", Json::array({{{"id", "sinlauncher:hollowvale"}, {"nombre", "Hollow Vale"}, {"exe", exe.string()}}})}};
    apoyo::escribir(datos / "sin_launcher.json", nucleo::json::escribir(sueltos));
    apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");
    entorno["KESTRUN_PRUEBA_PAGINA"] = "biblioteca";
    const std::string camino = "/shared.akamai.steamstatic.com/store_item_assets/steam/apps/100/c.gif";

    for (bool con_red : {true, false}) {
        SCOPED_TRACE(con_red ? "con la tienda" : "sin red");
        auto tienda = std::make_unique<apoyo::TiendaSteamFalsa>();
        tienda->busqueda("Hollow Vale", {{"Hollow Vale", 100}});
        tienda->activos(100, Json{{"library_capsule", "c.gif"}, {"library_hero", "h.gif"}});
        tienda->imagen(camino, gif_pequeno(), "image/gif");
        const std::string base = con_red ? tienda->servidor.base() : "http://127.0.0.1:1";
        for (const char* v : {"KESTRUN_TIENDA_STEAM_URL", "KESTRUN_API_STEAM_URL", "KESTRUN_IMAGENES_URL"}) entorno[v] = base;

        Proceso p(en_pantalla(programa), entorno);
        ASSERT_TRUE(p.iniciado());
        Plazo limite;
        std::vector<Json> vistos;
        auto pedida = esperar_paso(p, "pagina_pedida", limite, vistos);
        ASSERT_TRUE(pedida) << nucleo::json::escribir(Json(vistos));
        const Json& portadas = (*pedida)["pagina"]["portadas"];
        ASSERT_EQ(portadas.size(), 1u) << *pedida;
        EXPECT_EQ(portadas[0]["src"], "imagenes://localhost/_mini" + camino) << *pedida;
        EXPECT_EQ(portadas[0]["ancho"], 1) << *pedida;
        if (con_red) {
            const auto pedidas = tienda->pedidas_imagenes();
            EXPECT_NE(std::find(pedidas.begin(), pedidas.end(), camino), pedidas.end());
        }
        ASSERT_TRUE(esperar_paso(p, "listo", limite, vistos)) << nucleo::json::escribir(Json(vistos));
    }
}

}  // namespace

// ---- an evening in one process -----------------------------------------------------------------

namespace {

// A child of the test with nothing to read of it (a server, a window manager), ended with the test.
class Acompanante {
public:
    Acompanante(const std::vector<std::string>& args, const fs::path& salida) : pid_(apoyo::lanzar_programa(args, salida.string())) {}
    ~Acompanante() { apoyo::terminar_hijo(pid_); }
    Acompanante(const Acompanante&) = delete;
    Acompanante& operator=(const Acompanante&) = delete;
    bool iniciado() const { return pid_ > 0; }

private:
    pid_t pid_;
};

bool escucha(std::uint16_t puerto) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool si = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0) ::close(s);
    return si;
}

// "%3A" and the like of a query value, as a browser reads the address back.
std::string sin_escapes(const std::string& t) {
    std::string r;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '%' && i + 2 < t.size()) {
            r += static_cast<char>(std::stoi(t.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            r += t[i] == '+' ? ' ' : t[i];
        }
    }
    return r;
}

// The files a run left under `carpeta` with one of these extensions.
std::vector<fs::path> videos_en(const fs::path& carpeta, std::initializer_list<const char*> extensiones) {
    std::vector<fs::path> r;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(carpeta, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        for (const char* e : extensiones)
            if (it->path().extension() == e) r.push_back(it->path());
    std::sort(r.begin(), r.end());
    return r;
}

}  // namespace

// The real program (the test build, sanitizers on, the web engine's own allocator handing its
// memory to them) through one evening of a user, in one process, driven from its pages through the
// real web engine: every sidebar page, a library game started and closed, a save backed up and
// restored, a manual recording with the Live tab open first, a stream to a loopback RTMP server
// with its preview, the window minimised and brought back and the scene edited after its image
// picker, the lab's processor part and its graphics part on Mesa's software card, a short stress
// run, an emulator's games folder added through the folder dialog and its states opened, a Kick
// sign-in against its fake, the recording opened in the editor and exported; then the user closes
// the window. It passes when the program ends by itself with 0, the sanitizers reported nothing
// and every video it wrote reads whole. Each step is sized to the least that crosses its path.
TEST(Ventana, una_velada_entera_en_un_solo_proceso_acaba_sin_fallos) {
    for (const char* p : {"Xvfb", "openbox", "dbus-run-session", "dbus-daemon", "pulseaudio", "nginx", "ffprobe"})
        if (!hay_programa(p)) GTEST_SKIP() << p << " no está instalado";
    const fs::path modulo_rtmp = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
    if (!fs::exists(modulo_rtmp)) GTEST_SKIP() << "libnginx-mod-rtmp no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    const fs::path datos = tmp.ruta() / "appdata" / "com.vornelle.kestrun";

    // The screen with its window manager (minimising is its work), and the sound server.
    apoyo_x11::Xvfb x(std::nullopt, "1600x1000x24");
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    apoyo_x11::Openbox openbox(x.nombre());
    apoyo::ServidorPulse pulso;
    ASSERT_TRUE(pulso.listo()) << pulso.error();

    // The machine: a game without a launcher that plays some seconds and closes, with its saves;
    // a NES game for RetroArch with its stored state; a picture for a scene.
    const fs::path juego = tmp / "juegos" / "Velada" / "velada.sh";
    fs::create_directories(juego.parent_path());
    fs::copy_file(fs::path(apoyo::carpeta_binarios()) / "kestrun_juego_prueba", juego.parent_path() / "velada");
    // Long enough for the session watcher's passes (every five seconds) to see it running.
    apoyo::escribir(juego, "#!/bin/sh\nexec \"$(dirname \"$0\")/velada\" 10\n");
    fs::permissions(juego, fs::perms::owner_all);
    const fs::path partida = tmp / "partidas" / "Velada" / "partida.sav";
    apoyo::escribir(partida, "nivel 7");
    Json sueltos = {{"juegos", Json::array({{{"id", "sinlauncher:velada"}, {"nombre", "Velada"}, {"exe", juego.string()}}})}};
    apoyo::escribir(datos / "sin_launcher.json", nucleo::json::escribir(sueltos));
    Json manuales = {{"manuales", {{"sinlauncher:velada", Json::array({partida.parent_path().string()})}}}};
    apoyo::escribir(datos / "savevyr.json", nucleo::json::escribir(manuales));
    // The welcome was seen on an earlier evening; closing the window ends the application.
    apoyo::escribir(datos / "general.json", R"({"bienvenida":true,"bandeja":false})");
    const fs::path emulados = tmp / "consolas";
    {
        std::string rom = "NES\x1a";
        rom += std::string{'\x01', '\x01'} + std::string(10, '\0');
        std::string prg(16384, '\0');
        prg[0] = '\x4c';
        prg[2] = '\xc0';
        for (int v : {0x3ffa, 0x3ffc, 0x3ffe}) prg[static_cast<std::size_t>(v) + 1] = '\xc0';
        apoyo::escribir(emulados / "Mario.nes", rom + prg + std::string(8192, '\0'));
    }
    const fs::path retroarch = tmp / "appdata" / "retroarch";
    apoyo::escribir(retroarch / "states" / "Mario.state1", "estado-ra");
    apoyo::escribir(retroarch / "saves" / "Mario.srm", "partida-ra");
    apoyo::escribir(retroarch / "retroarch.cfg", "savestate_auto_save = \"false\"\n");
    const fs::path imagen = fs::path(apoyo::carpeta_fixtures()) / "escenas" / "todas_las_capas.png";

    // The stream's server: nginx's RTMP module, recording what it is sent.
    const std::uint16_t puerto_rtmp = apoyo::puerto_libre();
    const fs::path nginx = tmp / "nginx";
    fs::create_directories(nginx / "grabado");
    apoyo::escribir(nginx / "nginx.conf",
                    fmt::format("load_module {};\ndaemon off;\nmaster_process off;\npid {};\nerror_log {} info;\nevents {{}}\n"
                                "rtmp {{\n  server {{\n    listen 127.0.0.1:{};\n    application app {{\n      live on;\n"
                                "      record all;\n      record_path {};\n      record_unique on;\n    }}\n  }}\n}}\n",
                                modulo_rtmp.string(), (nginx / "nginx.pid").string(), (nginx / "error.log").string(), puerto_rtmp,
                                (nginx / "grabado").string()));
    Acompanante servidor_rtmp({"nginx", "-p", nginx.string(), "-c", (nginx / "nginx.conf").string()}, nginx / "salida");
    ASSERT_TRUE(servidor_rtmp.iniciado());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return escucha(puerto_rtmp); }, std::chrono::seconds(30))) << "nginx no escucha";

    // Kick's sign-in on loopback, and the user's browser: it writes down what it was asked to open.
    apoyo::KickFalso kick;
    const std::uint16_t puerto_kick = apoyo::puerto_libre();
    for (const auto& [k, v] : kick.variables(puerto_kick)) entorno[k] = v;
    const fs::path bin = tmp / "bin", abiertas = tmp / "abiertas.txt", aceptado = tmp / "kick_aceptado";
    apoyo::escribir(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + abiertas.string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    entorno["PATH"] = bin.string() + ":" + (path ? path : "/usr/bin:/bin");

    // The advanced sensors: the service manager on a bus of this test (standing in for the
    // system's) starts the real sensor service in this process, on a machine whose processor
    // reports its temperature, so the stress test may run.
    apoyo::BusPrivado bus_sistema;
    ASSERT_FALSE(bus_sistema.direccion().empty()) << "dbus-daemon did not start";
    apoyo::SystemdFalso systemd(bus_sistema.direccion());
    ASSERT_TRUE(systemd.propietario());
    systemd.cargar("vornelle-sensores.service", true);
    const fs::path socket_sensores = tmp / "run" / "sensores.sock", raiz_sensores = tmp / "sensores";
    apoyo::escribir(raiz_sensores / "sys/class/hwmon/hwmon0/name", "k10temp\n");
    apoyo::escribir(raiz_sensores / "sys/class/hwmon/hwmon0/temp1_input", "47500\n");
    apoyo::escribir(raiz_sensores / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
    std::mutex m_servicio;
    std::optional<apoyo::ServicioEnHilo> servicio;
    systemd.al_arrancar([&](const std::string&) {
        std::lock_guard g(m_servicio);
        if (!servicio) servicio.emplace(socket_sensores, raiz_sensores);
        return static_cast<std::uint32_t>(::getpid());
    });
    entorno["DBUS_SYSTEM_BUS_ADDRESS"] = bus_sistema.direccion();
    entorno["KESTRUN_SENSORES_SOCKET"] = socket_sensores.string();

    // The script: the fixture's names before the evening's steps.
    const Json velada = {{"juego", "Velada"},
                         {"id_juego", "sinlauncher:velada"},
                         {"rtmp", fmt::format("rtmp://127.0.0.1:{}/app", puerto_rtmp)},
                         {"imagen", imagen.string()},
                         {"emulados", emulados.string()},
                         {"kick_aceptado", aceptado.string()}};
    const fs::path guion = tmp / "velada.js";
    apoyo::escribir(guion, "const velada = " + nucleo::json::escribir(velada) + ";\n" +
                               apoyo::leer(fs::path(apoyo::carpeta_raiz()) / "tests" / "ventana" / "velada.js"));

    const fs::path sanitizador = tmp / "sanitizador";
    fs::create_directories(sanitizador);
    entorno["DISPLAY"] = x.nombre();
    entorno["PULSE_SERVER"] = std::getenv("PULSE_SERVER");
    entorno["KESTRUN_PRUEBA_GUION"] = guion.string();
    // The lab's graphics part on Mesa's software card, and both parts in their shortest runs: the
    // evening asks that each part runs and keeps its result, not what it measures.
    entorno["KESTRUN_GPU_CPU"] = "1";
    entorno["KESTRUN_BENCH_BREVE"] = "1";
    // The web engine's allocator hands its memory to the system's, so the sanitizer sees the
    // engine's heap too: a free of the engine's memory twice is reported where it happens.
    entorno["Malloc"] = "1";
    // The JavaScript machines collect at every chance: a string or object one of them frees while
    // another still holds it is met in this run, not in one session of three.
    entorno["JSC_collectContinuously"] = "1";
    // Whole stacks: the libraries' frames have no frame pointers, and a leak of theirs is known
    // for one only by where it began.
    entorno["ASAN_OPTIONS"] = "fast_unwind_on_malloc=0:log_path=" + (sanitizador / "asan").string();
    entorno["UBSAN_OPTIONS"] = "print_stacktrace=1:log_path=" + (sanitizador / "ubsan").string();

    Proceso p({"dbus-run-session", "--", programa.string()}, entorno);
    ASSERT_TRUE(p.iniciado());
    // The run is judged by its progress, not by a clock: a loaded machine slows every step.
    Plazo limite(std::chrono::seconds(180));
    std::vector<Json> vistos;
    std::map<std::string, Json> resultados;
    bool hecho = false;
    while (auto l = p.linea(limite)) {
        vistos.push_back(*l);
        const std::string paso = (*l).value("paso", "");
        if (paso == "guion_fallido" || paso == "tiempo_agotado" || paso == "error") break;
        if (paso == "guion_hecho") {
            hecho = true;
            break;
        }
        if (paso != "guion") continue;
        const std::string nombre = (*l)["nombre"];
        resultados[nombre] = (*l)["resultado"];
        if (nombre == "kick_pedir") {
            // The user accepts in the browser: Kick sends it back to the program's listener.
            std::string enlace;
            ASSERT_TRUE(apoyo::esperar_hasta([&] {
                std::istringstream f(apoyo::leer(abiertas));
                for (std::string s; std::getline(f, s);)
                    if (s.find("/oauth/authorize") != std::string::npos) enlace = s;
                return !enlace.empty();
            })) << apoyo::leer(abiertas);
            const std::string vuelta = sin_escapes(apoyo::KickFalso::parametro(enlace, "redirect_uri"));
            const auto camino = vuelta.find('/', vuelta.find("//") + 2);
            const std::string respuesta = apoyo::visitar(
                puerto_kick, vuelta.substr(camino) + "?code=codigo-1&state=" + apoyo::KickFalso::parametro(enlace, "state"));
            EXPECT_NE(respuesta.find(" 200 "), std::string::npos) << respuesta;
            apoyo::escribir(aceptado, "si");
        }
    }
    const auto codigo = p.terminar(Plazo(std::chrono::seconds(120)));
    // Nothing for the sanitizers to report, among them the web engine's heap.
    for (const auto& e : fs::directory_iterator(sanitizador)) ADD_FAILURE() << e.path() << ":\n" << apoyo::leer(e.path());
    ASSERT_TRUE(hecho) << "exit " << (codigo ? std::to_string(*codigo) : "none") << ": " << nucleo::json::escribir(Json(vistos));
    ASSERT_TRUE(codigo) << "the program did not end after its window was closed";
    EXPECT_EQ(*codigo, 0);

    // What each step saw, in the log of every run: a slow or changed step shows there first.
    std::printf("[velada] %s\n", nucleo::json::escribir(Json(resultados)).c_str());
    SCOPED_TRACE(nucleo::json::escribir(Json(resultados)));
    for (const char* clave : {"biblioteca", "savevyr", "replay", "bench", "emu", "estadisticas", "playvyr", "opciones"})
        EXPECT_TRUE(resultados["paginas"].contains(clave)) << clave;
    // Started and closed: the window the application closes for the game came back, or, when it
    // kept it, the page heard the game come and go.
    EXPECT_TRUE(resultados["juego"] == Json({{"ventana_nueva", true}}) ||
                (resultados["juego"].value("abierto", Json()).dump() == R"(["sinlauncher:velada"])" &&
                 resultados["juego"].value("cerrado", Json()).dump() == "[]"))
        << resultados["juego"];
    EXPECT_EQ(resultados["partida"], "Velada save restored");
    EXPECT_EQ(apoyo::leer(partida), "nivel 7");
    EXPECT_EQ(resultados["directo_empezar"]["previa"], "data:image/jpeg;base64,");
    EXPECT_EQ(resultados["estres"]["parada"], true);
    EXPECT_EQ(resultados["emuvyr"]["juegos"], 1);
    EXPECT_EQ(resultados["kick_hecho"], "Signed in to Kick as ana_streams");
    // Each lab part hands the screen over to the potato window and makes the main window anew
    // when it ends; both parts keep their result.
    for (const char* parte : {"lab_procesador", "lab_grafica"})
        EXPECT_TRUE(resultados[parte] == Json({{"ventana_nueva", true}}) || resultados[parte].contains("resultados")) << parte;
    EXPECT_EQ(resultados["lab_historial"], 2);
    EXPECT_FALSE(kick.peticiones("/intercambio/token").empty());

    // Every video the evening made reads whole: the recording, the exported clip and what the
    // stream's server recorded (the stream is on air only as long as its steps take, under a
    // second in the optimised program).
    const auto videos = videos_en(tmp / "home", {".mkv", ".mp4"});
    EXPECT_GE(videos.size(), 2u);
    auto servidos = videos_en(nginx / "grabado", {".flv"});
    EXPECT_EQ(servidos.size(), 1u);
    for (const auto& v : {videos, servidos})
        for (const auto& f : v) {
            EXPECT_GT(duracion(f), 0.0) << f;
            EXPECT_EQ(prueba_replay::salida_de("ffmpeg -v error -i '" + f.string() + "' -f null - 2>&1 | head -c 400"), "") << f;
        }
}

namespace {

// The main window as the window system has it: its id, its place and size on the screen
// (xwininfo) and its state (xprop's _NET_WM_STATE).
struct VentanaX {
    std::string id;
    int x = 0, y = 0, ancho = 0, alto = 0;
    std::string estado;
    bool operator==(const VentanaX& o) const {
        return x == o.x && y == o.y && ancho == o.ancho && alto == o.alto && estado == o.estado;
    }
};

std::string texto_de(const VentanaX& v) {
    return fmt::format("{}x{}+{}+{} [{}]", v.ancho, v.alto, v.x, v.y, v.estado);
}

// The program makes a few windows of its class; the main one is the largest.
std::optional<VentanaX> ventana_principal_x(const std::string& pantalla) {
    std::istringstream arbol(prueba_replay::salida_de("DISPLAY=" + pantalla + " timeout 20 xwininfo -root -tree 2>/dev/null"));
    std::optional<VentanaX> r;
    for (std::string l; std::getline(arbol, l);) {
        if (l.find("(\"kestrun\" \"Kestrun\")") == std::string::npos) continue;
        std::istringstream campos(l);
        std::vector<std::string> t;
        for (std::string c; campos >> c;) t.push_back(c);
        if (t.size() < 3) continue;
        VentanaX v;
        v.id = t.front();
        // "1472x828+0+0  +64+36": the size, then the place on the screen.
        if (std::sscanf(t[t.size() - 2].c_str(), "%dx%d", &v.ancho, &v.alto) != 2) continue;
        if (std::sscanf(t.back().c_str(), "%d%d", &v.x, &v.y) != 2) continue;
        if (!r || v.ancho * v.alto > r->ancho * r->alto) r = v;
    }
    if (r) {
        std::string e = prueba_replay::salida_de("DISPLAY=" + pantalla + " timeout 20 xprop -id " + r->id + " _NET_WM_STATE 2>/dev/null");
        const auto igual = e.find('=');
        e = igual == std::string::npos ? "" : e.substr(igual + 1);
        e.erase(std::remove_if(e.begin(), e.end(), [](char c) { return c == ' ' || c == '\n'; }), e.end());
        r->estado = e;
    }
    return r;
}

// The share of pixels that differ between two pictures of the same rectangle.
double diferencia(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.empty() || a.size() != b.size()) return 1.0;
    std::size_t distintos = 0;
    for (std::size_t i = 0; i < a.size(); ++i) distintos += a[i] != b[i];
    return static_cast<double>(distintos) / static_cast<double>(a.size());
}

// A run of the aim trainer from start to exit, under a window manager and a compositor, with the
// room composited on the GPU as a player's PC does it: afterwards the window is back as it was
// (in place, or maximised) and what the screen shows follows the page from one page to the next.
TEST(Ventana, tras_una_partida_de_aimvyr_la_ventana_vuelve_como_estaba_y_se_repinta) {
    for (const char* p : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "dbus-run-session"})
        if (!hay_programa(p)) GTEST_SKIP() << p << " no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));
    // The pages the player goes through after the run, each a new picture.
    const std::vector<std::string> paginas = {"biblioteca", "estadisticas", "hud", "biblioteca"};

    for (bool maximizada : {false, true}) {
        SCOPED_TRACE(maximizada ? "maximised" : "in its place");
        apoyo::CarpetaTemporal tmp;
        auto entorno = entorno_de_prueba(tmp.ruta());
        // The room needs the view composited on the GPU (Mesa's software GL here).
        entorno.erase("WEBKIT_DISABLE_COMPOSITING_MODE");
        const fs::path datos = tmp.ruta() / "appdata" / "com.vornelle.kestrun";
        apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");

        apoyo_x11::Xvfb x(std::nullopt, "1600x1000x24");
        ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
        apoyo_x11::Openbox openbox(x.nombre());
        std::optional<Proceso> compositor;
        if (hay_programa("xcompmgr"))
            compositor.emplace(std::vector<std::string>{"xcompmgr"}, std::map<std::string, std::string>{{"DISPLAY", x.nombre()}});
        entorno["DISPLAY"] = x.nombre();

        const fs::path vistas = tmp.ruta() / "vistas";
        fs::create_directories(vistas);
        const Json sala = {{"maximizada", maximizada},
                           {"empezada", (tmp.ruta() / "empezada").string()},
                           {"pausada", (tmp.ruta() / "pausada").string()},
                           {"devuelta", (tmp.ruta() / "devuelta").string()},
                           {"vistas", vistas.string()},
                           {"paginas", paginas}};
        const fs::path guion = tmp.ruta() / "sala_aimvyr.js";
        apoyo::escribir(guion, "const sala = " + nucleo::json::escribir(sala) + ";\n" +
                                   apoyo::leer(fs::path(apoyo::carpeta_raiz()) / "tests" / "ventana" / "sala_aimvyr.js"));
        entorno["KESTRUN_PRUEBA_GUION"] = guion.string();

        Proceso p({"dbus-run-session", "--", programa.string()}, entorno);
        ASSERT_TRUE(p.iniciado());
        Plazo limite(std::chrono::seconds(180));
        std::vector<Json> vistos;
        apoyo_x11::Mirar mirar(x.nombre());
        std::optional<VentanaX> antes, despues;
        // The page's area right of the sidebar, below the title bar.
        auto pagina = [&](const VentanaX& v) {
            return mirar.colores(static_cast<std::int16_t>(v.x + 320), static_cast<std::int16_t>(v.y + 140),
                                 static_cast<std::uint16_t>(std::max(1, v.ancho - 360)),
                                 static_cast<std::uint16_t>(std::max(1, v.alto - 200)));
        };
        // Kept beside the test logs for a look.
        auto captura = [&](const std::string& nombre) {
            if (!hay_programa("import")) return;
            const fs::path png = fs::path(apoyo::carpeta_binarios()) / "pruebas" /
                                 fmt::format("ventana_aimvyr_{}_{}.png", maximizada ? "maximizada" : "normal", nombre);
            std::error_code ec;
            fs::create_directories(png.parent_path(), ec);
            (void)prueba_replay::salida_de("DISPLAY=" + x.nombre() + " timeout 20 import -window root '" + png.string() + "' 2>&1");
        };
        std::vector<std::uint32_t> anterior;
        std::vector<std::pair<std::string, double>> cambios;
        bool hecho = false;
        while (auto l = p.linea(limite)) {
            vistos.push_back(*l);
            const std::string paso = (*l).value("paso", "");
            if (paso == "guion_fallido" || paso == "tiempo_agotado" || paso == "error") break;
            if (paso == "guion_hecho") {
                hecho = true;
                break;
            }
            if (paso != "guion") continue;
            const std::string nombre = (*l)["nombre"];
            const Json& r = (*l)["resultado"];
            if (nombre == "sala") {
                antes = ventana_principal_x(x.nombre());
                ASSERT_TRUE(antes) << prueba_replay::salida_de("DISPLAY=" + x.nombre() + " xwininfo -root -tree");
                EXPECT_EQ(antes->estado.find("MAXIMIZED") != std::string::npos, maximizada) << texto_de(*antes);
                ASSERT_TRUE(r.is_object()) << r;
                // Start with the player's own click: the room locks the pointer only for one.
                ASSERT_TRUE(apoyo_x11::xdotool(x.nombre(), fmt::format("mousemove {} {} click 1", antes->x + r["x"].get<int>(),
                                                                         antes->y + r["y"].get<int>())));
                apoyo::escribir(sala["empezada"].get<std::string>(), "1");
            } else if (nombre == "jugando") {
                EXPECT_TRUE(apoyo::esperar_hasta([&] {
                    auto v = ventana_principal_x(x.nombre());
                    return v && v->estado.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
                })) << "the run did not go full screen";
                captura("partida");
                // Escape gives the pointer back and pauses the run.
                ASSERT_TRUE(apoyo_x11::xdotool(x.nombre(), "key Escape"));
                apoyo::escribir(sala["pausada"].get<std::string>(), "1");
            } else if (nombre == "salir") {
                apoyo::esperar_hasta([&] {
                    despues = ventana_principal_x(x.nombre());
                    return despues && *despues == *antes;
                }, std::chrono::seconds(60));
                anterior = pagina(*antes);
                apoyo::escribir(sala["devuelta"].get<std::string>(), "1");
            } else if (nombre.rfind("ir:", 0) == 0) {
                // The page changed: the screen shows it, with no resize to wake it.
                const std::string clave = nombre.substr(3);
                double d = 0;
                apoyo::esperar_hasta([&] {
                    d = diferencia(anterior, pagina(*antes));
                    return d > 0.02;
                }, std::chrono::seconds(30));
                cambios.emplace_back(clave, d);
                anterior = pagina(*antes);
                captura(fmt::format("{}_{}", cambios.size(), clave));
                apoyo::escribir(vistas / std::to_string(cambios.size() - 1), "1");
            }
        }
        ASSERT_TRUE(hecho) << nucleo::json::escribir(Json(vistos));
        ASSERT_TRUE(antes && despues);
        EXPECT_EQ(texto_de(*despues), texto_de(*antes));
        ASSERT_EQ(cambios.size(), paginas.size());
        for (const auto& [clave, d] : cambios) EXPECT_GT(d, 0.02) << clave << ": the screen kept the old picture";
    }
}

}  // namespace

namespace {

// A window the engine may not composite on the GPU (WEBKIT_DISABLE_COMPOSITING_MODE, as a PC that
// draws in software): the aim trainer says the room cannot open here and offers no run, where
// a run would freeze the window and go on unseen.
TEST(Ventana, sin_composicion_la_sala_de_aimvyr_no_se_ofrece) {
    if (!hay_programa("xvfb-run")) GTEST_SKIP() << "xvfb-run no está instalado";
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "prueba_ventana" / "kestrun";
    ASSERT_TRUE(maquina_preparada(programa));

    apoyo::CarpetaTemporal tmp;
    auto entorno = entorno_de_prueba(tmp.ruta());
    ASSERT_EQ(entorno["WEBKIT_DISABLE_COMPOSITING_MODE"], "1");
    apoyo::escribir(tmp.ruta() / "appdata" / "com.vornelle.kestrun" / "general.json", R"({"bienvenida":true})");
    const fs::path guion = tmp.ruta() / "sin_composicion.js";
    apoyo::escribir(guion, R"JS(
window.__pasos = [{nombre: 'sala', hacer: async (k) => {
  await k.ir('aim');
  await k.hasta(() => k.el('.aim-sin-webgl') || k.el('[data-accion="empezar"]'), 60000, 'the room or its notice');
  const aviso = k.el('.aim-sin-webgl');
  return {aviso: aviso ? aviso.innerText : null, empezar: !!k.el('[data-accion="empezar"]')};
}}];
)JS");
    entorno["KESTRUN_PRUEBA_GUION"] = guion.string();

    Proceso p(en_pantalla(programa), entorno);
    ASSERT_TRUE(p.iniciado());
    Plazo limite;
    std::vector<Json> vistos;
    auto sala = esperar_paso(p, "guion", limite, vistos);
    ASSERT_TRUE(sala) << nucleo::json::escribir(Json(vistos));
    const Json& r = (*sala)["resultado"];
    EXPECT_EQ(r["empezar"], false) << r;
    // In the language the machine's locale picks: the sentence is there, and it names the room.
    ASSERT_TRUE(r["aviso"].is_string()) << r;
    EXPECT_NE(r["aviso"].get<std::string>().find("WebGL2"), std::string::npos) << r;
}

}  // namespace
