/*
 * Runs a program given by absolute path, without a shell, and returns what it writes to standard
 * output, cut at kSalidaMaxima. The child gets one end of a non-blocking pipe; the parent then
 * loops, draining the pipe, asking whether the child has ended and sleeping briefly. The result is
 * empty when the program can't be started or waited for, or when the time limit passes, and the
 * partial output is then dropped. The exit status does not affect the result.
 */
#include "plataforma/salida.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace plataforma {

namespace {

// Sole owner of a descriptor: it can't be copied, so two objects never close the same number.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { cerrar(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void cerrar() {
        if (fd_ >= 0) ::close(fd_);
        // Resetting to -1 makes a second call, or the destructor after an early close, do nothing.
        fd_ = -1;
    }

private:
    int fd_;
};

// True once the pipe is at its end.
bool leer_disponible(int fd, std::string& salida) {
    char buf[4096];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            // The inner min keeps the unsigned subtraction from wrapping. With 100 bytes of room,
            // a read of 4096 adds 100 and drops the rest; reading goes on so that the child isn't
            // held up by a full pipe.
            std::size_t cabe = kSalidaMaxima - std::min(kSalidaMaxima, salida.size());
            salida.append(buf, std::min<std::size_t>(cabe, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n == 0;
    }
}

}  // namespace

std::optional<std::string> salida_de(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                                     std::chrono::milliseconds limite) {
    if (!programa.is_absolute()) return std::nullopt;
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC | O_NONBLOCK) != 0) return std::nullopt;
    Fd lectura(tubo[0]), escritura(tubo[1]);

    std::vector<std::string> args;
    args.push_back(programa.string());
    args.insert(args.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    // The pointers refer into args, which must be complete by now: growing it later could move the
    // strings.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&acciones, escritura.get(), 1);
    posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
    // Runs after the dup2, so the child keeps 0, 1 and 2 and inherits no other descriptor.
    posix_spawn_file_actions_addclosefrom_np(&acciones, 3);
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    sigset_t vacio, todas;
    sigemptyset(&vacio);
    sigfillset(&todas);
    // SIGKILL and SIGSTOP can't have their action changed. The rest return to default, and the
    // empty mask unblocks them, since a new program would otherwise inherit ignored and blocked
    // signals.
    sigdelset(&todas, SIGKILL);
    sigdelset(&todas, SIGSTOP);
    posix_spawnattr_setsigmask(&atributos, &vacio);
    posix_spawnattr_setsigdefault(&atributos, &todas);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int r = ::posix_spawn(&pid, programa.c_str(), &acciones, &atributos, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    posix_spawnattr_destroy(&atributos);
    if (r != 0) return std::nullopt;
    // While the parent held this end too, the read end would never report the end of the pipe.
    escritura.cerrar();

    // A child process runs in real time: its bound is the wall clock's, not the application's.
    auto fin = std::chrono::steady_clock::now() + limite;
    std::string salida;
    while (true) {
        bool cerrada = leer_disponible(lectura.get(), salida);
        int estado = 0;
        pid_t w = ::waitpid(pid, &estado, WNOHANG);
        // The child may have written between the last read and its exit, so the pipe is drained
        // once more. Its exit ends the loop, even if a descendant still holds the pipe open.
        if (w == pid) {
            (void)leer_disponible(lectura.get(), salida);
            return salida;
        }
        if (w < 0 && errno != EINTR) return std::nullopt;
        // Tested about every 100 ms while the child is silent: a limit of 250 ms is noticed near
        // 300.
        if (std::chrono::steady_clock::now() >= fin) {
            ::kill(pid, SIGKILL);
            // Reaps the killed child so that it doesn't remain as a zombie.
            while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
        // A closed pipe would wake poll at once: then only the 100 ms wait remains.
        pollfd p{lectura.get(), POLLIN, 0};
        ::poll(&p, cerrada ? 0 : 1, 100);
    }
}

}  // namespace plataforma
