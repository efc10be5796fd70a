/*
 * Starts child processes with posix_spawn and controls them until they are reaped. preparar builds
 * the arguments and environment; HijosLinux then starts a child whose output is read through one
 * pipe, and InterlocutoresLinux one that is talked to over two. Both wrap the pid in a HijoLinux,
 * which signals, waits and records the exit code. Its recogido_ flag guards the pid: once the
 * child is reaped, the number may belong to another process and must not be signalled.
 */
#include "plataforma/hijos.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "plataforma/instancia.hpp"

extern char** environ;

namespace plataforma {

namespace {

// Its end as an event: a descriptor of the process, readable once it has ended, valid whoever reaps
// it and whenever (its pid may name another process by then; the descriptor never does).
int descriptor_de(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits for the end without reaping. It is false when the time runs out, when poll fails, and at
// once for a negative descriptor.
bool acabado_en(int pidfd, std::chrono::milliseconds limite) {
    if (pidfd < 0) return false;
    pollfd p{pidfd, POLLIN, 0};
    const auto fin = std::chrono::steady_clock::now() + limite;
    for (;;) {
        // Recomputed on each pass so that signals do not stretch the wait: interrupted after 200
        // of 500 ms, it polls for the remaining 300. The floor of 0 matters because poll takes a
        // negative timeout as no limit.
        const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
        const int r = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, queda.count())));
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// Owns the child: destroying it kills and reaps one still running, so it must live as long as the
// child is needed.
class HijoLinux final : public Hijo {
public:
    // The pidfd is opened here, before this object can reap the child: an unreaped pid cannot be
    // reused, so the descriptor refers to the right process.
    HijoLinux(pid_t pid, int salida) : pid_(pid), salida_(salida), pidfd_(descriptor_de(pid)) {}
    std::uint32_t pid() const override { return static_cast<std::uint32_t>(pid_); }
    ~HijoLinux() override {
        // A child nobody ended would be left behind as a zombie or keep running.
        if (!recogido_) {
            matar();
            esperar();
        }
    }

    // Hands the read end over to the caller, so it is meant to be taken once. Children started by
    // InterlocutoresLinux hold -1 here, since their pipes travel in the Conversacion.
    nucleo::Descriptor tomar_salida() override { return std::move(salida_); }

    // Does more than look: finding the child ended also reaps it and stores its code. On
    // Estado::error the child stays marked as not reaped.
    Estado estado() override {
        if (recogido_) return Estado::acabado;
        pid_t r;
        int st = 0;
        do r = ::waitpid(pid_, &st, WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == pid_) {
            recogido(st);
            return Estado::acabado;
        }
        return r == 0 ? Estado::vivo : Estado::error;
    }

    // Only sends the signal; esperar or estado must still reap the child.
    void matar() override {
        if (!recogido_) ::kill(pid_, SIGKILL);
    }

    // Blocks until the child ends. If waitpid fails, the child is marked as reaped all the same,
    // so no later call signals a pid that may no longer be ours; the exit code then stays empty.
    void esperar() override {
        if (recogido_) return;
        pid_t r;
        int st = 0;
        do r = ::waitpid(pid_, &st, 0);
        while (r < 0 && errno == EINTR);
        if (r == pid_) recogido(st);
        else recogido_ = true;
    }

    // Leaves the child unreaped, so codigo_salida stays empty until estado, esperar or terminar
    // collects it.
    bool esperar_fin(std::chrono::milliseconds limite) override { return acabado_en(pidfd_.get(), limite); }

    void terminar(std::chrono::milliseconds gracia) override {
        // Calling estado first reaps a child that has already ended, so SIGTERM goes only to one
        // that has not been reaped.
        if (recogido_ || estado() == Estado::acabado) return;
        ::kill(pid_, SIGTERM);
        // Its end is an event on its descriptor: no polling of the process table meanwhile.
        if (!acabado_en(pidfd_.get(), gracia)) matar();
        esperar();
    }

    // Empty until the child is reaped, and also when a signal ended it: exit(3) gives 3, SIGKILL
    // gives nothing.
    std::optional<int> codigo_salida() override { return codigo_; }

private:
    void recogido(int st) {
        recogido_ = true;
        if (WIFEXITED(st)) codigo_ = WEXITSTATUS(st);
    }

    pid_t pid_;
    nucleo::Descriptor salida_;
    nucleo::Descriptor pidfd_;
    bool recogido_ = false;
    std::optional<int> codigo_;
};

// The process's environment with `cambios` over it, and the argument vector, both owned here so
// the child gets them whole.
struct Lanzamiento {
    std::vector<std::string> textos;
    std::vector<std::string> variables;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// Builds argv as the program, then delante, then argumentos. It fails only when /proc/self/exe
// cannot be resolved; whether the program exists shows up later, in posix_spawn.
nucleo::Resultado<Lanzamiento> preparar(const std::filesystem::path& programa_pedido, const std::vector<std::string>& delante,
                                        const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno) {
    // Resolved here, not in the child: the path it names is the one started.
    std::error_code e;
    std::filesystem::path programa = programa_pedido == "/proc/self/exe" ? std::filesystem::read_symlink(programa_pedido, e)
                                                                          : programa_pedido;
    if (e) return nucleo::fallo(e.message());
    Lanzamiento l;
    l.textos.push_back(programa.string());
    l.textos.insert(l.textos.end(), delante.begin(), delante.end());
    l.textos.insert(l.textos.end(), argumentos.begin(), argumentos.end());
    for (char** v = environ; v && *v; ++v) {
        // Names are compared up to and including the '=', so "PATH=/x" in entorno replaces the
        // inherited "PATH=/usr/bin" but leaves "PATH_EXTRA=1" alone.
        const std::string_view s(*v);
        bool tapada = false;
        for (const auto& n : entorno)
            tapada = tapada || s.substr(0, s.find('=') + 1) == std::string_view(n).substr(0, n.find('=') + 1);
        if (!tapada) l.variables.emplace_back(s);
    }
    l.variables.insert(l.variables.end(), entorno.begin(), entorno.end());
    // Pointers are taken only after both vectors are complete: growing one moves its strings, and
    // a short string keeps its characters inside the object. Both arrays must end in a null
    // pointer.
    for (auto& t : l.textos) l.argv.push_back(t.data());
    l.argv.push_back(nullptr);
    for (auto& v : l.variables) l.envp.push_back(v.data());
    l.envp.push_back(nullptr);
    return l;
}

// Its children only produce output: standard input and error are tied to /dev/null.
class HijosLinux final : public Hijos {
public:
    HijosLinux(std::filesystem::path programa, std::vector<std::string> entorno)
        : programa_(std::move(programa)), entorno_(std::move(entorno)) {}

    nucleo::Resultado<std::unique_ptr<Hijo>> iniciar(const std::vector<std::string>& argumentos) override {
        auto l = preparar(programa_, {}, argumentos, entorno_);
        if (!l) return l.error();
        int tubo[2];
        if (::pipe2(tubo, O_CLOEXEC) != 0) return nucleo::fallo(std::strerror(errno));
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // The duplicate on standard output does not inherit close-on-exec, so it survives the exec
        // while both original pipe ends close.
        posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // posix_spawn returns its error number instead of setting errno, hence strerror(r) below.
        // It does not search PATH, so a bare name is looked up in the current directory.
        const int r = ::posix_spawn(&pid, l->argv[0], &acciones, nullptr, l->argv.data(), l->envp.data());
        posix_spawn_file_actions_destroy(&acciones);
        ::close(tubo[1]);
        // The parent's write end is already closed at this point; while it stayed open, the reader
        // would never see end of file.
        if (r != 0) {
            ::close(tubo[0]);
            return nucleo::fallo(std::strerror(r));
        }
        return std::unique_ptr<Hijo>(std::make_unique<HijoLinux>(pid, tubo[0]));
    }

private:
    std::filesystem::path programa_;
    std::vector<std::string> entorno_;
};

// Its children hold a conversation: requests go in through one pipe and answers come out of the
// other. Standard error is not redirected, so it stays that of this process.
class InterlocutoresLinux final : public Interlocutores {
public:
    InterlocutoresLinux(std::filesystem::path programa, std::vector<std::string> entorno, std::vector<std::string> delante)
        : programa_(std::move(programa)), entorno_(std::move(entorno)), delante_(std::move(delante)) {}

    nucleo::Resultado<Conversacion> iniciar(const std::vector<std::string>& argumentos) override {
        auto l = preparar(programa_, delante_, argumentos, entorno_);
        if (!l) return l.error();
        // Both pipes are close-on-exec here: only the child's own ends, moved onto its standard
        // streams, survive into it, so no other child of this process holds them open.
        int entrada[2], salida[2];
        if (::pipe2(entrada, O_CLOEXEC) != 0) return nucleo::fallo(std::strerror(errno));
        if (::pipe2(salida, O_CLOEXEC) != 0) {
            // Saved before the closes, which may overwrite errno.
            const int e = errno;
            ::close(entrada[0]);
            ::close(entrada[1]);
            return nucleo::fallo(std::strerror(e));
        }
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_adddup2(&acciones, entrada[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&acciones, salida[1], STDOUT_FILENO);
        pid_t pid = -1;
        const int r = ::posix_spawn(&pid, l->argv[0], &acciones, nullptr, l->argv.data(), l->envp.data());
        posix_spawn_file_actions_destroy(&acciones);
        ::close(entrada[0]);
        ::close(salida[1]);
        // Only the parent's two ends remain open. The child's ends had to be closed here so that
        // each side notices when the other goes away.
        if (r != 0) {
            ::close(entrada[1]);
            ::close(salida[0]);
            return nucleo::fallo(std::strerror(r));
        }
        // Closing c.entrada is how the child sees the end of its input. Both pipe ends pass to the
        // Conversacion, so the HijoLinux gets no output descriptor.
        Conversacion c;
        c.hijo = std::make_unique<HijoLinux>(pid, -1);
        c.entrada = nucleo::Descriptor(entrada[1]);
        c.salida = nucleo::Descriptor(salida[0]);
        return c;
    }

private:
    std::filesystem::path programa_;
    std::vector<std::string> entorno_;
    std::vector<std::string> delante_;
};

constinit Instancia<Hijos> instancia_hijos([]() -> std::shared_ptr<Hijos> { return hijos_linux(programa_hijos()); });
constinit Instancia<Interlocutores> instancia_interlocutores([]() -> std::shared_ptr<Interlocutores> {
    return interlocutores_linux();
});

}  // namespace

std::shared_ptr<Hijos> hijos_linux(std::filesystem::path programa, std::vector<std::string> entorno) {
    return std::make_shared<HijosLinux>(std::move(programa), std::move(entorno));
}

// Prefers a helper next to the real executable, with symlinks resolved first so the search happens
// in the true folder. The helper must be a regular file that this process may execute; otherwise
// ejecutable comes back as it was given, and preparar resolves it if it is /proc/self/exe.
std::filesystem::path programa_hijos(const std::filesystem::path& ejecutable) {
    std::error_code ec;
    const auto real = std::filesystem::canonical(ejecutable, ec);
    if (ec) return ejecutable;
    const auto propio = real.parent_path() / "kestrun-gpu";
    if (std::filesystem::is_regular_file(propio, ec) && ::access(propio.c_str(), X_OK) == 0) return propio;
    return ejecutable;
}

std::shared_ptr<Interlocutores> interlocutores_linux(std::filesystem::path programa, std::vector<std::string> entorno,
                                                     std::vector<std::string> delante) {
    return std::make_shared<InterlocutoresLinux>(std::move(programa), std::move(entorno), std::move(delante));
}

// Applies to the whole process: writing to a child that has closed its input then fails with EPIPE
// instead of ending this process.
void ignorar_tuberias_rotas() { ::signal(SIGPIPE, SIG_IGN); }

std::shared_ptr<Interlocutores> interlocutores() { return instancia_interlocutores.obtener(); }
void fijar_interlocutores(std::shared_ptr<Interlocutores> i) { instancia_interlocutores.fijar(std::move(i)); }

std::shared_ptr<Hijos> hijos() { return instancia_hijos.obtener(); }
void fijar_hijos(std::shared_ptr<Hijos> h) { instancia_hijos.fijar(std::move(h)); }

}  // namespace plataforma
