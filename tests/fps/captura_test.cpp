// The capture program and its preload library, run for real: presents reach it as datagrams and
// leave it as the CSV rows the reader counts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "../plataforma/x11_apoyo.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/hijo.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "fps/captura.hpp"
#include "fps/medicion.hpp"
#include "fps/permiso.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/http.hpp"
#include "plataforma/fotogramas.hpp"

namespace fs = std::filesystem;
namespace pf = plataforma;

namespace {

TEST(DatagramaFotograma, SoloUnDatagramaEnteroYBienFormado) {
    const auto bueno = pf::escribir_datagrama_fotograma({4242, 123456789012345ull});
    EXPECT_EQ(pf::leer_datagrama_fotograma(bueno), (pf::Presente{4242, 123456789012345ull}));

    std::vector<std::uint8_t> largo(bueno.begin(), bueno.end());
    largo.push_back(0);
    auto otra_marca = bueno;
    otra_marca[3] = '2';
    const auto sin_proceso = pf::escribir_datagrama_fotograma({0, 5});
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> malos = {
        {"vacío", {}},
        {"corto", {bueno.begin(), bueno.end() - 1}},
        {"largo", largo},
        {"otra marca", {otra_marca.begin(), otra_marca.end()}},
        {"proceso 0", {sin_proceso.begin(), sin_proceso.end()}},
    };
    for (const auto& [caso, datos] : malos) EXPECT_EQ(pf::leer_datagrama_fotograma(datos), std::nullopt) << caso;
}

TEST(IntervalosFotograma, CadaProcesoPorSuCuentaYUnRelojQueRetrocedeEmpiezaDeNuevo) {
    pf::Intervalos i;
    EXPECT_EQ(i.presente({10, 1'000'000'000}), std::nullopt);
    EXPECT_EQ(i.presente({20, 1'005'000'000}), std::nullopt);
    EXPECT_DOUBLE_EQ(*i.presente({10, 1'016'666'000}), 16.666);
    EXPECT_DOUBLE_EQ(*i.presente({20, 1'010'000'000}), 5.0);
    // A reused process id, or a repeated datagram: no interval of zero or below.
    EXPECT_EQ(i.presente({10, 1'016'666'000}), std::nullopt);
    EXPECT_EQ(i.presente({10, 500}), std::nullopt);
    EXPECT_DOUBLE_EQ(*i.presente({10, 2'000'500}), 2.0);
}

TEST(FilaFotogramas, UnaComaEnElNombreNoDesplazaLasColumnas) {
    EXPECT_EQ(pf::fila_fotogramas("a,b\nc", 7, 16.5), "a_b_c,7,16.5000,Application");
}

// ---- the real program ---------------------------------------------------------------------------

struct Hijo {
    pid_t pid = -1;
    int salida = -1;
    std::string pendiente;

    Hijo(const std::vector<std::string>& argumentos, const std::map<std::string, std::string>& variables) {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return;
        apoyo::Entorno entorno({variables.begin(), variables.end()});
        apoyo::Argv argv(argumentos);
        pid = fork();
        if (pid == 0) {
            dup2(p[1], STDOUT_FILENO);
            int nulo = open("/dev/null", O_WRONLY);
            dup2(nulo, STDERR_FILENO);
            execvpe(argv.get()[0], argv.get(), entorno.get());
            _exit(127);
        }
        close(p[1]);
        salida = p[0];
    }
    ~Hijo() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (salida >= 0) close(salida);
    }
    // The next line within `ms`; nothing when none comes or the output ended.
    std::optional<std::string> linea(int ms = 10000) {
        for (;;) {
            if (auto n = pendiente.find('\n'); n != std::string::npos) {
                std::string l = pendiente.substr(0, n);
                pendiente.erase(0, n + 1);
                return l;
            }
            pollfd pf{salida, POLLIN, 0};
            if (poll(&pf, 1, ms) <= 0) return std::nullopt;
            char b[4096];
            ssize_t n = read(salida, b, sizeof b);
            if (n <= 0) return std::nullopt;
            pendiente.append(b, static_cast<std::size_t>(n));
        }
    }
    // Its exit code; -2 when it has not ended within the bound (then it is killed).
    int esperar(std::chrono::seconds limite = std::chrono::seconds(120)) {
        int estado = 0;
        const auto fin = std::chrono::steady_clock::now() + limite;
        while (waitpid(pid, &estado, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > fin) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                pid = -1;
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid = -1;
        return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    }
};

class CapturaReal : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(tmp.ruta() / "run");
        chmod((tmp.ruta() / "run").c_str(), 0700);
    }
    std::vector<std::string> orden() {
        std::vector<std::string> a = {(fs::path(apoyo::carpeta_binarios()) / "vornelle-fotogramas").string()};
        for (auto& s : fps::argumentos_captura("kestrun", std::nullopt)) a.push_back(s);
        return a;
    }
    std::map<std::string, std::string> variables() { return {{"XDG_RUNTIME_DIR", (tmp.ruta() / "run").string()}}; }
    fs::path socket() { return tmp.ruta() / "run" / "vornelle-fotogramas.sock"; }

    void enviar(pf::Presente p) {
        int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un d{};
        d.sun_family = AF_UNIX;
        std::strncpy(d.sun_path, socket().c_str(), sizeof d.sun_path - 1);
        auto datos = pf::escribir_datagrama_fotograma(p);
        ::sendto(s, datos.data(), datos.size(), 0, reinterpret_cast<sockaddr*>(&d), sizeof d);
        ::close(s);
    }

    apoyo::CarpetaTemporal tmp;
};

TEST_F(CapturaReal, SinCarpetaPrivadaNoEscuchaYNoDejaSocket) {
    chmod((tmp.ruta() / "run").c_str(), 0755);
    Hijo h(orden(), variables());
    EXPECT_EQ(h.linea(), std::nullopt);
    EXPECT_EQ(h.esperar(), 2);
    EXPECT_FALSE(fs::exists(socket()));
}

TEST_F(CapturaReal, UnDatagramaQueFingeOtroProcesoNoCuenta) {
    Hijo h(orden(), variables());
    ASSERT_EQ(h.linea(), "Application,ProcessID,MsBetweenPresents,FrameType");
    const std::uint32_t yo = static_cast<std::uint32_t>(getpid());
    const std::uint32_t otro = yo == 1 ? 2 : 1;
    enviar({otro, 1'000'000});
    enviar({otro, 2'000'000});
    enviar({yo, 1'000'000});
    enviar({yo, 9'000'000});
    auto fila = h.linea();
    ASSERT_TRUE(fila);
    EXPECT_TRUE(fila->ends_with("," + std::to_string(yo) + ",8.0000,Application")) << *fila;
    kill(h.pid, SIGTERM);
    EXPECT_EQ(h.linea(), std::nullopt) << "no row for the forged process";
    EXPECT_EQ(h.esperar(), 0);
    EXPECT_FALSE(fs::exists(socket()));
}

// The reader drains the socket on a beat while presents come: a burst far longer than the kernel's
// short queue is counted whole, and a present after a pause, when the reader waits on the socket
// again, is still seen.
TEST_F(CapturaReal, UnaRafagaMayorQueLaColaSeCuentaEnteraYTrasUnaPausaSigueContando) {
    Hijo h(orden(), variables());
    ASSERT_EQ(h.linea(), "Application,ProcessID,MsBetweenPresents,FrameType");
    const std::uint32_t yo = static_cast<std::uint32_t>(getpid());
    int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_un d{};
    d.sun_family = AF_UNIX;
    std::strncpy(d.sun_path, socket().c_str(), sizeof d.sun_path - 1);
    auto mandar = [&](std::uint64_t ms) {
        auto datos = pf::escribir_datagrama_fotograma({yo, ms * 1'000'000});
        // A blocking send waits for room, as long as the reader keeps draining.
        ASSERT_EQ(::sendto(s, datos.data(), datos.size(), 0, reinterpret_cast<sockaddr*>(&d), sizeof d),
                  static_cast<ssize_t>(datos.size()));
    };
    constexpr int kRafaga = 400;
    for (int i = 1; i <= kRafaga; ++i) mandar(static_cast<std::uint64_t>(i));
    const std::string esperada = "," + std::to_string(yo) + ",1.0000,Application";
    for (int i = 1; i < kRafaga; ++i) {
        auto fila = h.linea(60'000);
        ASSERT_TRUE(fila) << "row " << i << " of " << kRafaga - 1;
        ASSERT_TRUE(fila->ends_with(esperada)) << *fila;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    mandar(kRafaga + 5);
    auto fila = h.linea(60'000);
    ASSERT_TRUE(fila) << "the present after the pause";
    EXPECT_TRUE(fila->ends_with("," + std::to_string(yo) + ",5.0000,Application")) << *fila;
    ::close(s);
    kill(h.pid, SIGTERM);
    EXPECT_EQ(h.esperar(), 0);
}

// A stop that lands between the program's check of its flag and its wait must still end it.
TEST_F(CapturaReal, UnaParadaEnCualquierMomentoLaTermina) {
    for (int i = 0; i < 40; ++i) {
        Hijo h(orden(), variables());
        ASSERT_EQ(h.linea(), "Application,ProcessID,MsBetweenPresents,FrameType");
        const std::uint32_t yo = static_cast<std::uint32_t>(getpid());
        enviar({yo, 1'000'000});
        enviar({yo, 2'000'000});
        if (i % 2) std::this_thread::sleep_for(std::chrono::microseconds(100 * i));
        kill(h.pid, SIGTERM);
        ASSERT_EQ(h.esperar(std::chrono::seconds(20)), 0) << "round " << i;
    }
}

// Everything a child writes, read as it comes by a thread of its own. A reader that falls behind
// fills the pipe, the child stops at its next write, and a capture held up that way loses the
// presents that queue behind it: then it is the test that made the count wrong.
class Drenaje {
public:
    explicit Drenaje(Hijo& h) : texto_(std::move(h.pendiente)) {
        h.pendiente.clear();
        completas_ = static_cast<std::size_t>(std::count(texto_.begin(), texto_.end(), '\n'));
        hilo_ = std::jthread([this, fd = h.salida](std::stop_token parada) {
            std::vector<char> b(1 << 16);
            while (!parada.stop_requested()) {
                pollfd pf{fd, POLLIN, 0};
                const int r = ::poll(&pf, 1, 100);
                if (r < 0 && errno != EINTR) break;
                if (r <= 0) continue;
                const ssize_t n = ::read(fd, b.data(), b.size());
                if (n <= 0) break;
                std::lock_guard g(m_);
                texto_.append(b.data(), static_cast<std::size_t>(n));
                completas_ += static_cast<std::size_t>(std::count(b.data(), b.data() + n, '\n'));
            }
        });
    }
    ~Drenaje() { hilo_.request_stop(); }

    std::size_t cuantas() {
        std::lock_guard g(m_);
        return completas_;
    }
    std::vector<std::string> lineas() {
        std::lock_guard g(m_);
        std::vector<std::string> r;
        std::size_t desde = 0;
        for (auto n = texto_.find('\n'); n != std::string::npos; n = texto_.find('\n', desde)) {
            r.push_back(texto_.substr(desde, n - desde));
            desde = n + 1;
        }
        return r;
    }

private:
    std::mutex m_;
    std::string texto_;
    std::size_t completas_ = 0;
    std::jthread hilo_;
};

TEST_F(CapturaReal, GlxgearsConLaBibliotecaPrecargadaSeCuentaAlRitmoQueElMismoDice) {
    if (!apoyo_x11::hay_programa("glxgears") || !apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "no glxgears/Xvfb";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty());
    Hijo captura(orden(), variables());
    ASSERT_EQ(captura.linea(), "Application,ProcessID,MsBetweenPresents,FrameType");
    // Room for many seconds of rows, should this test's process wait long for a processor.
    ::fcntl(captura.salida, F_SETPIPE_SZ, 1 << 20);
    Drenaje filas(captura);

    auto v = variables();
    v["DISPLAY"] = x.nombre();
    v["LD_PRELOAD"] = (fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-gl.so").string();
    v["vblank_mode"] = "0";
    v["LIBGL_ALWAYS_SOFTWARE"] = "1";
    // ASan's runtime would otherwise insist on being loaded first into glxgears.
    v["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    Hijo juego({"glxgears"}, v);

    // Both rates are taken over the same stretch of frames. glxgears reports "N frames in T
    // seconds = R FPS" every 5 s. Its clock is read as a frame's drawing starts, right after the
    // previous swap, so its second report spans exactly N swap intervals: those after the first
    // report's N1 - 1 swaps, which are the capture's rows N1 - 2 onwards. The first report is no
    // measure: its window opens before the first frame's drawing, whose shader compiling takes
    // long and longer still on a loaded machine.
    // The waits follow progress, not the clock: a loaded machine may take long to start glxgears
    // or to draw, and only a long pause with no row and no line at all is a failure.
    const std::regex linea_informe("^([0-9]+) frames in [0-9.]+ seconds = ([0-9.]+) FPS");
    constexpr auto kSinAvance = std::chrono::seconds(60);
    auto ultimo_avance = std::chrono::steady_clock::now();
    std::size_t filas_vistas = 0;
    auto sigue = [&](bool linea) {
        const auto ahora = std::chrono::steady_clock::now();
        if (const auto n = filas.cuantas(); linea || n != filas_vistas) {
            filas_vistas = n;
            ultimo_avance = ahora;
        }
        return ahora - ultimo_avance < kSinAvance;
    };
    std::vector<std::pair<std::size_t, double>> informes;  // frames, rate
    while (informes.size() < 2) {
        auto l = juego.linea(1000);
        // Other lines (a note on the refresh rate) are not the report.
        std::smatch m;
        if (l && std::regex_search(*l, m, linea_informe)) informes.emplace_back(std::stoul(m[1]), std::stod(m[2]));
        if (!l) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // its output may have ended
        ASSERT_TRUE(sigue(l.has_value())) << "glxgears did not report its rate twice, or its presents stopped coming";
    }
    const std::size_t primeros = informes[0].first;
    const auto [cuadros, dicho] = informes[1];
    ASSERT_GT(primeros, 1u);
    ASSERT_GT(cuadros, 10u);
    const std::size_t desde = primeros - 2, hasta = desde + cuadros;
    // One row past the stretch: the frame across its far edge is looked at below.
    while (filas.cuantas() < hasta + 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(sigue(false)) << filas.cuantas() << " rows of " << hasta + 1;
    }

    const std::regex fila_juego("^glxgears[^,]*," + std::to_string(juego.pid) + ",([0-9.]+),Application$");
    std::vector<double> intervalos;
    // The name is the executable's own (Debian's glxgears is a link to a per-architecture file).
    for (const auto& f : filas.lineas()) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(f, m, fila_juego)) << f;
        if (!m.empty()) intervalos.push_back(std::stod(m[1]));
    }
    ASSERT_GE(intervalos.size(), hasta + 1);
    double suma_ms = 0;
    for (std::size_t i = desde; i < hasta; ++i) suma_ms += intervalos[i];
    const double medido = static_cast<double>(cuadros) / (suma_ms / 1000.0);
    const double reloj_ms = 1000.0 * static_cast<double>(cuadros) / dicho;
    // glxgears reads its clock a moment after a swap. On a loaded machine that moment can hold a
    // long wait for a processor: its report counts the wait, and the capture gives it to the frame
    // across the stretch's edge. A gap that one of the two edge frames holds is that wait; a
    // miscounted or lost row leaves a gap that neither holds.
    const double borde_ms = std::max(intervalos[desde], intervalos[hasta]);
    EXPECT_TRUE(std::abs(medido - dicho) <= dicho * 0.05 || std::abs(suma_ms - reloj_ms) <= borde_ms + reloj_ms * 0.05)
        << cuadros << " frames at " << dicho << " FPS after " << primeros << "; the rows span " << suma_ms
        << " ms where glxgears' own clock spans " << reloj_ms << " ms; the edge frames took " << intervalos[desde]
        << " and " << intervalos[hasta] << " ms";

    kill(juego.pid, SIGTERM);
    juego.esperar();
    kill(captura.pid, SIGTERM);
    EXPECT_EQ(captura.esperar(), 0);
}

// vkcube under the layer the user's implicit-layer manifest names: every present it makes is
// counted under its own process, and the layer's off switch leaves it unseen.
class CapaVulkan : public CapturaReal {
protected:
    void SetUp() override {
        CapturaReal::SetUp();
        const auto carpeta = tmp.ruta() / "datos" / "vulkan" / "implicit_layer.d";
        fs::create_directories(carpeta);
        std::ofstream(carpeta / fps::kManifiestoCapa)
            << fps::manifiesto_capa({fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-vk.so"});
    }
    std::map<std::string, std::string> juego(const std::string& pantalla) {
        auto v = variables();
        v["DISPLAY"] = pantalla;
        v["XDG_DATA_HOME"] = (tmp.ruta() / "datos").string();
        return v;
    }
    // The rows of `pid` until a marker of this test's own process comes after the game ended: the
    // capture reads in order, so every present of the game came before it.
    std::vector<double> intervalos_hasta_marca(Hijo& captura, pid_t pid) {
        const std::uint32_t yo = static_cast<std::uint32_t>(getpid());
        enviar({yo, 1'000'000});
        enviar({yo, 3'000'000});
        const std::regex fila_juego("^vkcube[^,]*," + std::to_string(pid) + ",([0-9.]+),Application$");
        const std::string marca = "," + std::to_string(yo) + ",2.0000,Application";
        std::vector<double> r;
        while (auto f = captura.linea(60'000)) {
            if (f->ends_with(marca)) return r;
            std::smatch m;
            EXPECT_TRUE(std::regex_match(*f, m, fila_juego)) << *f;
            if (!m.empty()) r.push_back(std::stod(m[1]));
        }
        ADD_FAILURE() << "the marker never came";
        return r;
    }
};

TEST_F(CapaVulkan, VkcubeCuentaCadaPresentacionEnSuProceso) {
    if (!apoyo_x11::hay_programa("vkcube") || !apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "no vkcube/Xvfb";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty());
    Hijo captura(orden(), variables());
    ASSERT_EQ(captura.linea(), "Application,ProcessID,MsBetweenPresents,FrameType");

    constexpr int kCuadros = 150;
    const auto inicio = std::chrono::steady_clock::now();
    Hijo cubo({"vkcube", "--c", std::to_string(kCuadros)}, juego(x.nombre()));
    const pid_t pid = cubo.pid;
    ASSERT_EQ(cubo.esperar(), 0) << "vkcube did not draw its frames";
    const double transcurrido_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();

    const auto intervalos = intervalos_hasta_marca(captura, pid);
    // One interval between each two presents. A present that found the capture's queue full waits
    // for the next one, so the very last ones may stay unsent when the game ends on a busy machine.
    EXPECT_LE(intervalos.size(), static_cast<std::size_t>(kCuadros - 1));
    EXPECT_GE(intervalos.size(), static_cast<std::size_t>(kCuadros * 9 / 10));
    double suma = 0;
    for (double i : intervalos) {
        EXPECT_GT(i, 0.0);
        suma += i;
    }
    EXPECT_LT(suma, transcurrido_ms) << "intervals are milliseconds of the game's own run";

    kill(captura.pid, SIGTERM);
    while (captura.linea(2000)) {
    }
    EXPECT_EQ(captura.esperar(), 0);
}

TEST_F(CapaVulkan, ConElInterruptorDeLaCapaNoSeCuentaNada) {
    if (!apoyo_x11::hay_programa("vkcube") || !apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "no vkcube/Xvfb";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty());
    Hijo captura(orden(), variables());
    ASSERT_EQ(captura.linea(), "Application,ProcessID,MsBetweenPresents,FrameType");
    auto v = juego(x.nombre());
    v["VORNELLE_FOTOGRAMAS_DESACTIVAR"] = "1";
    Hijo cubo({"vkcube", "--c", "30"}, v);
    const pid_t pid = cubo.pid;
    ASSERT_EQ(cubo.esperar(), 0);
    EXPECT_TRUE(intervalos_hasta_marca(captura, pid).empty());
    kill(captura.pid, SIGTERM);
    EXPECT_EQ(captura.esperar(), 0);
}

class SinLecturas : public fps::Entorno, public fps::Memoria, public fps::Sensores {
public:
    std::string ruta_ejecutable(std::uint32_t) override { return {}; }
    std::vector<double> limites_menu(std::string_view) override { return {}; }
    std::optional<fps::DatosPantalla> pantalla(std::uint32_t) override { return std::nullopt; }
    bool emitiendo() override { return false; }
    fps::UsoMemoria uso() override { return {}; }
    fps::Temperaturas temperaturas() override { return {}; }
};

TEST_F(CapturaReal, UnaCapturaEnMarchaCuentaLosCuadrosDelJuegoYAlPararNoQuedaNingunHijo) {
    if (!apoyo_x11::hay_programa("glxgears") || !apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "no glxgears/Xvfb";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty());
    // The tool inherits the application's environment, as it does when the application starts it.
    const char* antes = std::getenv("XDG_RUNTIME_DIR");
    const std::string guardado = antes ? antes : "";
    setenv("XDG_RUNTIME_DIR", variables()["XDG_RUNTIME_DIR"].c_str(), 1);
    auto lecturas = std::make_shared<SinLecturas>();
    const fs::path programa = fs::path(apoyo::carpeta_binarios()) / "vornelle-fotogramas";
    auto c = fps::CapturaEnMarcha::iniciar({programa, nucleo::Descriptor(::open(programa.c_str(), O_RDONLY | O_CLOEXEC)),
                                            fps::argumentos_captura("kestrun", std::nullopt), lecturas, lecturas,
                                            lecturas});
    if (antes) setenv("XDG_RUNTIME_DIR", guardado.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(c) << c.error().mensaje;
    // Generous: the tool starting on a loaded machine is slow, not wrong.
    for (int i = 0; i < 2400 && !fs::exists(socket()); ++i) usleep(50'000);
    ASSERT_TRUE(fs::exists(socket()));

    auto v = variables();
    v["DISPLAY"] = x.nombre();
    v["LD_PRELOAD"] = (fs::path(apoyo::carpeta_binarios()) / "libvornelle-fotogramas-gl.so").string();
    v["vblank_mode"] = "0";
    v["LIBGL_ALWAYS_SOFTWARE"] = "1";
    v["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    Hijo juego({"glxgears"}, v);
    const auto pid = static_cast<std::uint32_t>(juego.pid);
    auto cuadros = [&] {
        std::lock_guard g((*c)->contadores().cerrojo);
        auto it = (*c)->contadores().procesos.find(pid);
        // Frames count only after a minute of play; the running total shows they arrive.
        return it == (*c)->contadores().procesos.end() ? 0.0 : it->second.total_ms;
    };
    for (int i = 0; i < 2400 && cuadros() < 1000.0; ++i) usleep(50'000);
    EXPECT_GE(cuadros(), 1000.0);
    {
        std::lock_guard g((*c)->contadores().cerrojo);
        EXPECT_TRUE((*c)->contadores().procesos.at(pid).nombre.starts_with("glxgears"));
    }

    (*c)->parar();
    EXPECT_FALSE(fs::exists(socket())) << "the tool ended on its own terms";
    const auto al_parar = cuadros();
    usleep(200'000);
    EXPECT_DOUBLE_EQ(cuadros(), al_parar) << "nothing counted after the capture stopped";
    (*c)->parar();
}

TEST_F(CapturaReal, UnaHerramientaQueNoExisteNoIniciaNada) {
    auto lecturas = std::make_shared<SinLecturas>();
    auto c = fps::CapturaEnMarcha::iniciar(
        {tmp.ruta() / "no-esta", nucleo::Descriptor(::open((tmp.ruta() / "no-esta").c_str(), O_RDONLY | O_CLOEXEC)), {},
         lecturas, lecturas, lecturas});
    EXPECT_FALSE(c);
}

// Another program of the same user renamed over the tool between the digest check and the start.
TEST_F(CapturaReal, UnProgramaPuestoEnSuSitioTrasLaComprobacionNoEsElQueArranca) {
    const fs::path real = fs::path(apoyo::carpeta_binarios()) / "vornelle-fotogramas";
    const fs::path herramienta = tmp.ruta() / "herramienta";
    fs::copy_file(real, herramienta);
    nucleo::Descriptor comprobado(::open(herramienta.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(comprobado.valido());
    ASSERT_EQ(nucleo::http::sha256_descriptor(comprobado.get()), nucleo::http::sha256_archivo(real));
    const fs::path marca = tmp.ruta() / "ejecutado";
    const fs::path otro = tmp.ruta() / "otro";
    {
        std::ofstream f(otro);
        f << "#!/bin/sh\necho > '" << marca.string() << "'\nsleep 30\n";
    }
    fs::permissions(otro, fs::perms::owner_all);
    fs::rename(otro, herramienta);

    const char* antes = std::getenv("XDG_RUNTIME_DIR");
    const std::string guardado = antes ? antes : "";
    setenv("XDG_RUNTIME_DIR", variables()["XDG_RUNTIME_DIR"].c_str(), 1);
    auto lecturas = std::make_shared<SinLecturas>();
    auto c = fps::CapturaEnMarcha::iniciar(
        {herramienta, std::move(comprobado), fps::argumentos_captura("kestrun", std::nullopt), lecturas, lecturas, lecturas});
    if (antes) setenv("XDG_RUNTIME_DIR", guardado.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(c) << c.error().mensaje;
    // The checked program listens on its socket; the swapped one would have left its mark.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(socket()); }));
    (*c)->parar();
    EXPECT_FALSE(fs::exists(marca)) << "the program swapped in after the check ran";
}

}  // namespace
