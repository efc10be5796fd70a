// The root sensor service as other local users and a sandboxed start meet it: who may drive the
// fans, whose write recording is whose, slow callers, and the write watch seen from the unit's
// own mount namespace.
#include "plataforma/servicio_sensores.hpp"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "plataforma/servicios.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace ss = plataforma::servicio_sensores;

constexpr uid_t kAna = 4242;   // the user at the machine
constexpr uid_t kBeto = 4343;  // another local user

// A board with one driven fan channel, as the kernel's drivers show it.
void placa(const fs::path& raiz) {
    const fs::path hw = raiz / "sys/class/hwmon/hwmon1";
    apoyo::escribir(hw / "name", "nct6798\n");
    apoyo::escribir(hw / "fan1_input", "900\n");
    apoyo::escribir(hw / "pwm1", "100\n");
    apoyo::escribir(hw / "pwm1_enable", "5\n");
}

// Lets every user reach the socket and the fixtures below `carpeta`, as /run and a game folder are.
void abrir_a_todos(const fs::path& carpeta) {
    fs::permissions(carpeta, fs::perms::all, fs::perm_options::replace);
}

sockaddr_un direccion(const fs::path& socket) {
    sockaddr_un d{};
    d.sun_family = AF_UNIX;
    std::strncpy(d.sun_path, socket.c_str(), sizeof d.sun_path - 1);
    return d;
}

// Drops this (forked) process to `uid`; false when it cannot.
bool ser(uid_t uid) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// One request sent by a child process running as `uid`: what the service answered, "" for
// nothing. The child uses system calls only, being a fork of a threaded program.
std::string pedir_como(uid_t uid, const fs::path& socket, const std::string& peticion) {
    if (::geteuid() != 0) return "sin raiz";
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return {};
    const sockaddr_un d = direccion(socket);
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        ::alarm(30);
        if (!ser(uid)) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&d), sizeof d) != 0) ::_exit(3);
        if (::write(fd, peticion.data(), peticion.size()) != static_cast<ssize_t>(peticion.size())) ::_exit(4);
        ::shutdown(fd, SHUT_WR);
        static char buf[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            if (::write(tubo[1], buf, static_cast<std::size_t>(n)) != n) ::_exit(5);
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    nucleo::Descriptor lectura(tubo[0]);
    std::string r = nucleo::leer_todo(lectura.get()).value_or("");
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "child as " << uid << " ended with " << estado;
    return r;
}

// A bash child running as `uid`, for the processes a recording follows.
struct HijoComo {
    pid_t pid = -1;
    HijoComo(uid_t uid, const std::string& guion) {
        const char* argv[] = {"/bin/bash", "-c", guion.c_str(), nullptr};
        pid = ::fork();
        if (pid == 0) {
            ::alarm(60);
            if (!ser(uid)) ::_exit(2);
            ::execv("/bin/bash", const_cast<char* const*>(argv));
            ::_exit(127);
        }
    }
    ~HijoComo() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// One request from this process (root in the tests).
std::string pedir(const fs::path& socket, std::string_view peticion) {
    nucleo::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un d = direccion(socket);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&d), sizeof d) != 0) return {};
    if (!nucleo::escribir_todo(fd.get(), peticion)) return {};
    ::shutdown(fd.get(), SHUT_WR);
    return nucleo::leer_todo(fd.get()).value_or("");
}

// The reply as a value; a reply that does not parse is an empty object.
Json valor(const std::string& respuesta) {
    auto j = nucleo::json::analizar(respuesta);
    return j && j->is_object() ? *j : Json::object();
}

// "ok", or the reply's error text.
std::string error_de(const std::string& respuesta) {
    const Json j = valor(respuesta);
    if (j.contains("error") && j["error"].is_string()) return j["error"].get<std::string>();
    return j.contains("ok") && j["ok"] == true ? "ok" : "ilegible: " + respuesta;
}

bool contiene(const Json& lista, const fs::path& p) {
    for (const auto& x : lista)
        if (x == p.string()) return true;
    return false;
}

struct Servicio {
    apoyo::CarpetaTemporal tmp;
    fs::path raiz = tmp / "maquina";
    ss::Opciones o;
    std::stop_source parada;
    std::future<int> fin;

    explicit Servicio(const fs::path& raiz_lectura = {}) {
        abrir_a_todos(tmp.ruta());
        placa(raiz);
        o.socket = tmp / "s.sock";
        o.raiz = raiz_lectura.empty() ? raiz : raiz_lectura;
        o.inactivo = 3600s;
        fin = std::async(std::launch::async, [o = o, t = parada.get_token()] { return ss::servir(o, t); });
        apoyo::esperar_hasta([&] { return fs::exists(o.socket); });
    }
    ~Servicio() {
        parada.request_stop();
        if (fin.valid()) fin.wait();
    }
    std::string pwm() { return apoyo::leer(raiz / "sys/class/hwmon/hwmon1/pwm1"); }
    std::string modo() { return apoyo::leer(raiz / "sys/class/hwmon/hwmon1/pwm1_enable"); }
    void sesion(const char* asiento, uid_t uid) {
        apoyo::escribir(raiz / "run/systemd/seats" / asiento, "IS_SEAT0=1\nACTIVE=c2\nACTIVE_UID=" + std::to_string(uid) + "\n");
    }
};

TEST(SensoresServicioUsuarios, ventiladores_solo_del_usuario_presente_y_de_quien_los_fijo) {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root to become";
    Servicio s;
    // logind keeps no seats here: nobody but root may drive the fans.
    EXPECT_EQ(error_de(pedir_como(kAna, s.o.socket, "ventiladores poner 80")), "sesion");
    EXPECT_EQ(s.modo(), "5\n");
    s.sesion("seat0", kAna);
    // Another user, not at the machine.
    EXPECT_EQ(error_de(pedir_como(kBeto, s.o.socket, "ventiladores poner 50")), "sesion");
    EXPECT_EQ(s.modo(), "5\n");
    ASSERT_EQ(error_de(pedir_como(kAna, s.o.socket, "ventiladores poner 80")), "ok");
    EXPECT_EQ(s.pwm(), "204\n");
    EXPECT_EQ(s.modo(), "1\n");
    // Even at a seat of his own, the other user neither renews, changes nor ends Ana's hold.
    s.sesion("seat1", kBeto);
    struct Caso {
        const char* peticion;
    };
    for (const Caso c : {Caso{"ventiladores seguir"}, Caso{"ventiladores poner 50"}, Caso{"ventiladores volver"}}) {
        SCOPED_TRACE(c.peticion);
        EXPECT_EQ(error_de(pedir_como(kBeto, s.o.socket, c.peticion)), "usuario");
        EXPECT_EQ(s.pwm(), "204\n");
        EXPECT_EQ(s.modo(), "1\n");
    }
    EXPECT_EQ(error_de(pedir_como(kAna, s.o.socket, "ventiladores seguir")), "ok");
    ASSERT_EQ(error_de(pedir_como(kAna, s.o.socket, "ventiladores volver")), "ok");
    EXPECT_EQ(s.pwm(), "100\n");
    EXPECT_EQ(s.modo(), "5\n");
    // Root may take a hold, and its hold is root's.
    ASSERT_EQ(error_de(pedir(s.o.socket, "ventiladores poner 60")), "ok");
    EXPECT_EQ(error_de(pedir_como(kAna, s.o.socket, "ventiladores volver")), "usuario");
    EXPECT_EQ(s.modo(), "1\n");
    EXPECT_EQ(error_de(pedir(s.o.socket, "ventiladores volver")), "ok");
    EXPECT_EQ(s.modo(), "5\n");
}

TEST(SensoresServicioUsuarios, la_grabacion_de_escrituras_de_un_usuario_no_la_termina_otro) {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root to become";
    Servicio s(fs::path("/"));
    const fs::path juego = s.tmp / "juego";
    fs::create_directories(juego);
    abrir_a_todos(juego);
    const fs::path ya = s.tmp / "ya", hecho = s.tmp / "hecho";
    HijoComo ana(kAna, "while [ ! -e '" + ya.string() + "' ]; do sleep 0.02; done; echo x > '" +
                           (juego / "partida.sav").string() + "'; echo > '" + hecho.string() + "'; sleep 60");
    HijoComo beto(kBeto, "sleep 60");
    ASSERT_GT(ana.pid, 0);
    ASSERT_GT(beto.pid, 0);
    const std::string empieza = error_de(pedir_como(kAna, s.o.socket, "escrituras empezar " + std::to_string(ana.pid)));
    if (empieza.starts_with("fanotify: ")) GTEST_SKIP() << empieza;
    ASSERT_EQ(empieza, "ok");
    // Beto starts and ends his own recording; Ana's goes on.
    EXPECT_EQ(error_de(pedir_como(kBeto, s.o.socket, "escrituras empezar " + std::to_string(beto.pid))), "ok");
    const Json suya = valor(pedir_como(kBeto, s.o.socket, "escrituras terminar"));
    EXPECT_EQ(suya["ok"], true);
    EXPECT_TRUE(suya["archivos"].empty());
    apoyo::escribir(ya, "");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(hecho); }));
    const Json r = valor(pedir_como(kAna, s.o.socket, "escrituras terminar"));
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_TRUE(contiene(r["archivos"], juego / "partida.sav")) << r.dump();
    EXPECT_FALSE(contiene(r["archivos"], ya)) << "written by the test, not by Ana's game";
}

TEST(SensoresServicioUsuarios, cuatro_llamantes_lentos_no_detienen_las_lecturas) {
    Servicio s;
    constexpr int kLentos = 4;
    // A slow caller that got all its bytes in was held by the service for 18 s.
    std::atomic<int> conectados{0}, completos{0};
    std::vector<std::jthread> lentos;
    for (int i = 0; i < kLentos; ++i)
        lentos.emplace_back([&] {
            nucleo::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const sockaddr_un d = direccion(s.o.socket);
            if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&d), sizeof d) == 0) ++conectados;
            // One byte every 1.8 s, for longer than any reading may wait; the service may cut it.
            int b = 0;
            for (; b < 10; ++b) {
                if (::send(fd.get(), "x", 1, MSG_NOSIGNAL) != 1) break;
                std::this_thread::sleep_for(1800ms);
            }
            if (b == 10) ++completos;
        });
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return conectados == kLentos; }));
    std::this_thread::sleep_for(300ms);  // lets the service take them; the outcome does not hang on it
    for (int i = 0; i < 3; ++i) {
        auto lectura = std::async(std::launch::async, [&] { return pedir(s.o.socket, "leer"); });
        ASSERT_EQ(lectura.wait_for(60s), std::future_status::ready);
        EXPECT_TRUE(lectura.get().starts_with("{"));
        // Answered without waiting for the slow callers to finish their trickle.
        EXPECT_EQ(completos, 0) << i;
    }
    // Each was cut at its deadline instead of holding a place for its whole trickle.
    lentos.clear();
    EXPECT_EQ(completos, 0);
}

// Another user who keeps opening connections that never send a request, and renews them as the
// service drops them, takes no more than his share: the reader of the machine's user is still
// taken, never told the service is busy.
TEST(SensoresServicioUsuarios, quien_renueva_conexiones_mudas_no_deja_sin_lecturas_a_los_demas) {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root to become";
    Servicio s;
    int listo[2];
    ASSERT_EQ(::pipe2(listo, O_CLOEXEC), 0);
    const sockaddr_un d = direccion(s.o.socket);
    const pid_t beto = ::fork();
    if (beto == 0) {
        ::alarm(60);
        if (!ser(kBeto)) ::_exit(2);
        // System calls only: a fork of a threaded program.
        constexpr int kAbiertas = 200;
        int abiertas[kAbiertas];
        for (int& f : abiertas) f = -1;
        for (long i = 0;; ++i) {
            int& hueco = abiertas[i % kAbiertas];
            if (hueco >= 0) ::close(hueco);
            hueco = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(hueco, reinterpret_cast<const sockaddr*>(&d), sizeof d) != 0 && errno != EAGAIN) ::_exit(3);
            if (i == 1000 && ::write(listo[1], "x", 1) != 1) ::_exit(4);
            // A thousand a second, each left unanswered: far past his share, but no faster than
            // the service can take callers in a checked build on a busy machine, where a bare
            // loop of system calls outruns any accept loop and fills the system's queue itself.
            const timespec pausa{0, 1'000'000};
            ::nanosleep(&pausa, nullptr);
        }
    }
    ::close(listo[1]);
    char c = 0;
    ASSERT_EQ(::read(listo[0], &c, 1), 1) << "the other user is at work";
    ::close(listo[0]);
    int ocupado = 0, leidas = 0;
    for (int i = 0; i < 20; ++i) {
        auto intento = plataforma::conectar_local(s.o.socket);
        if (intento.ocupado || !intento.conexion) {
            ++ocupado;
            continue;
        }
        ASSERT_TRUE(intento.conexion->escribir("leer"));
        std::string r;
        char b[4096];
        while (auto n = intento.conexion->leer(b, sizeof b)) {
            if (*n == 0) break;
            r.append(b, *n);
        }
        if (r.starts_with("{")) ++leidas;
    }
    ::kill(beto, SIGKILL);
    ::waitpid(beto, nullptr, 0);
    EXPECT_EQ(ocupado, 0);
    EXPECT_EQ(leidas, 20);
}

// The installed unit runs the service in a mount namespace of its own ("ProtectHome",
// "PrivateTmp"). Here the same settings are applied by hand: a private namespace, a fresh /tmp,
// the home read-only; the game writes from the host's namespace into the host's /tmp.
TEST(SensoresServicioUsuarios, desde_el_espacio_de_montajes_de_la_unidad_ve_las_escrituras_del_juego) {
    if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "needs root and unshare";
    apoyo::CarpetaTemporal tmp;
    // The socket lives outside /tmp, as the unit's runtime folder does, so both sides reach it.
    char plantilla[] = "/dev/shm/kestrun-sensores-XXXXXX";
    ASSERT_NE(::mkdtemp(plantilla), nullptr);
    const fs::path run = plantilla;
    struct Quitar {
        fs::path p;
        ~Quitar() {
            std::error_code e;
            fs::remove_all(p, e);
        }
    } quitar{run};
    const fs::path socket = run / "sensores.sock";
    const std::string guion =
        "mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 90; "
        "if [ -d /home ]; then mount --bind /home /home && mount -o remount,bind,ro /home || exit 91; fi; "
        "exec \"$@\"";
    // The build may itself lie under /tmp, which the fresh /tmp hides: the service runs from a copy.
    char plantilla_programa[] = "/var/tmp/kestrun-sensores-XXXXXX";
    ASSERT_NE(::mkdtemp(plantilla_programa), nullptr);
    const fs::path copia = plantilla_programa;
    Quitar quitar_copia{copia};
    fs::copy_file(fs::path(apoyo::carpeta_binarios()) / "vornelle-sensores", copia / "vornelle-sensores");
    const std::string programa = (copia / "vornelle-sensores").string();
    const std::string socket_texto = socket.string();
    const char* argv[] = {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", guion.c_str(), "sh",
                          programa.c_str(), "--servicio", "--socket", socket_texto.c_str(), "--inactivo", "60", nullptr};
    const pid_t servicio = ::fork();
    if (servicio == 0) {
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    struct Parar {
        pid_t pid;
        ~Parar() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } parar{servicio};
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(socket); })) << "the sandboxed service never listened";

    const fs::path juego = tmp / "juego";
    fs::create_directories(juego);
    const fs::path ya = tmp / "ya", hecho = tmp / "hecho";
    HijoComo game(0, "while [ ! -e '" + ya.string() + "' ]; do sleep 0.02; done; echo x > '" +
                         (juego / "partida.sav").string() + "'; echo > '" + hecho.string() + "'; sleep 60");
    ASSERT_GT(game.pid, 0);
    const std::string empieza = error_de(pedir(socket, "escrituras empezar " + std::to_string(game.pid)));
    if (empieza.starts_with("fanotify: ")) GTEST_SKIP() << empieza;
    ASSERT_EQ(empieza, "ok");
    apoyo::escribir(ya, "");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(hecho); }));
    const Json r = valor(pedir(socket, "escrituras terminar"));
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_TRUE(contiene(r["archivos"], juego / "partida.sav")) << r.dump();
    EXPECT_TRUE(contiene(r["carpetas"], juego)) << r.dump();
    EXPECT_FALSE(contiene(r["archivos"], ya)) << "written by the test, not by the game";
}

}  // namespace
