/*
 * Lists, starts, waits for and ends processes on Linux, working from /proc, signals and pidfds.
 * listar reads each process in full, while listar_ejecutables keeps what it learnt per pid in
 * conocidos_ to make repeated passes cheap. Both name a Wine process after its Windows program.
 * Programs started through iniciar are either children, held in hijos_ until their exit moves to
 * terminados_, or detached grandchildren that are not reaped here. m_ guards the children's
 * records and m_conocidos_ the listing's cache.
 */
#include "plataforma/procesos.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

#include <fmt/core.h>

#include "nucleo/descriptor.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/linux/stat.hpp"
#include "plataforma/rutas.hpp"
#include "plataforma/wine.hpp"

extern char** environ;

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::fallo_traducible;
using nucleo::Resultado;

// A missing or unreadable file gives an empty string, the same as an empty one. It reads to the
// end without asking for the size, which /proc reports as 0.
std::string leer_archivo(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A small /proc file in one read, without the stream machinery: the watchers read thousands per pass.
std::string leer_corto(const char* ruta) {
    // Empty when the file cannot be opened. Reading stops soon after 64 KiB, so a longer file
    // comes back cut.
    std::string r;
    int fd = ::open(ruta, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return r;
    char buf[1024];
    for (;;) {
        auto n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.append(buf, static_cast<std::size_t>(n));
        if (r.size() > 64 * 1024) break;
    }
    ::close(fd);
    return r;
}

// A /proc file below the folder `carpeta` in one read: a short read is the whole file (each is
// produced whole when it is opened), so the usual second read for the end is spared.
std::string leer_una_vez(int carpeta, const char* relativa) {
    nucleo::Descriptor fd(::openat(carpeta, relativa, O_RDONLY | O_CLOEXEC));
    if (!fd.valido()) return {};
    char buf[4096];
    ssize_t n;
    do {
        n = ::read(fd.get(), buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return {};
    std::string r(buf, static_cast<std::size_t>(n));
    // Longer than one buffer (a long command line): the rest as it comes, within a bound.
    while (static_cast<std::size_t>(n) == sizeof buf && r.size() <= 64 * 1024) {
        do {
            n = ::read(fd.get(), buf, sizeof buf);
        } while (n < 0 && errno == EINTR);
        if (n > 0) r.append(buf, static_cast<std::size_t>(n));
    }
    return r;
}

// The start time and the pid together identify one process; the pid alone may be given to another
// after the first has ended.
std::optional<std::uint64_t> inicio_de(const fs::path& proc, Pid pid) {
    auto ruta = (proc / std::to_string(pid) / "stat").string();
    auto s = linux_stat::leer_stat(leer_corto(ruta.c_str()));
    if (!s) return std::nullopt;
    return s->inicio;
}

std::optional<fs::path> leer_enlace(const fs::path& ruta) {
    std::error_code ec;
    auto destino = fs::read_symlink(ruta, ec);
    if (ec || destino.empty()) return std::nullopt;
    auto texto = destino.string();
    // The kernel adds this to the link once the file has been removed or replaced, as an update
    // does under a running program: "/opt/juego (deleted)" gives back "/opt/juego".
    constexpr std::string_view kBorrado = " (deleted)";
    if (texto.size() > kBorrado.size() && texto.ends_with(kBorrado)) texto.resize(texto.size() - kBorrado.size());
    return fs::path(texto);
}

// The last component of a path written either way.
std::string nombre_final(std::string_view ruta) { return std::string(nucleo::identidad::nombre_final(ruta)); }

bool es_cargador_wine(const std::string& nombre) { return wine::es_cargador(nombre); }

// A program that runs a script named on its command line: the kernel starts a "#!" file as its
// interpreter with the file's path after it, so the process's own link names only the interpreter.
bool es_interprete(std::string_view nombre) {
    // "python3.11", "lua5.4": the version does not change what the program is.
    while (!nombre.empty() && ((nombre.back() >= '0' && nombre.back() <= '9') || nombre.back() == '.')) nombre.remove_suffix(1);
    static constexpr std::string_view kInterpretes[] = {"sh",   "bash", "dash", "zsh",    "ksh",  "mksh",  "fish",
                                                        "python", "pypy", "perl", "ruby", "lua",  "luajit", "node",
                                                        "nodejs", "php",  "tclsh", "wish", "love", "java"};
    return std::find(std::begin(kInterpretes), std::end(kInterpretes), nombre) != std::end(kInterpretes);
}

// The script an interpreter's command line (NUL-separated) runs: its first argument that is not an
// option. Nothing when the program is given on the command line itself ("-c", "-m", "-e") or
// there is no such argument.
std::optional<std::string_view> guion_de_linea(std::string_view cmdline) {
    // Traced on "python3", "-u", "juego.py": the first is skipped as the interpreter's own name,
    // "-u" as an option, and "juego.py" is returned. The view points into cmdline's text, so the
    // caller must keep that text alive.
    bool primero = true;
    while (!cmdline.empty()) {
        const auto fin = cmdline.find('\0');
        const std::string_view arg = cmdline.substr(0, fin);
        cmdline = fin == std::string_view::npos ? std::string_view() : cmdline.substr(fin + 1);
        if (std::exchange(primero, false)) continue;
        if (arg.empty()) return std::nullopt;
        // With these the program comes from what follows, which must not be mistaken for a
        // script's path.
        if (arg == "-c" || arg == "-m" || arg == "-e" || arg == "-E" || arg == "--eval" || arg == "-jar") return std::nullopt;
        if (arg.front() == '-') continue;
        return arg;
    }
    return std::nullopt;
}

// A Wine process's prefix and drive table, from its environment block: its prefix's drives, the
// environment's table where the prefix has none made.
struct PrefijoWine {
    fs::path prefijo;
    std::map<char, fs::path> unidades;
};
PrefijoWine prefijo_de_wine(std::string bloque) {
    auto variables = wine::variables_de_bloque(std::move(bloque));
    fs::path casa;
    // The HOME of the process looked at counts first, since its prefix may be given relative to
    // that folder by default. A missing or relative one falls back to this program's own profile
    // folder, then to the root.
    if (auto h = variables("HOME"); h && !h->empty() && (*h)[0] == '/') casa = *h;
    else casa = entorno()->carpeta(Carpeta::perfil).value_or(fs::path("/"));
    PrefijoWine r;
    r.prefijo = wine::prefijo(variables, casa);
    r.unidades = wine::unidades(r.prefijo, entorno()->unidades());
    return r;
}

// kill() and waitpid() give 0 and negative numbers a meaning of their own, such as a whole process
// group. A value above INT_MAX could turn negative as a pid_t, so it is turned away as well.
bool pid_valido(Pid pid) { return pid > 0 && pid <= static_cast<Pid>(INT_MAX); }

// The first decimal number of a /proc field after its name: blanks, then digits up to a blank or
// the end; nothing for anything else (or a value past 64 bits).
std::optional<std::uint64_t> numero_campo(std::string_view v) {
    auto inicio = v.find_first_not_of(" \t");
    if (inicio == std::string_view::npos) return std::nullopt;
    v.remove_prefix(inicio);
    auto fin = v.find_first_of(" \t");
    auto cifras = v.substr(0, fin);
    if (cifras.empty() || cifras.size() > 20) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : cifras) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying, as the product would wrap silently. At n =
        // 1844674407370955161 a last digit 5 still fits and gives the largest 64-bit value; with 6
        // the bound drops to 1844674407370955160 and the number is refused.
        if (n > (UINT64_MAX - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

std::string texto_error(int e) { return std::strerror(e); }

// Returns a descriptor that stands for the process and not for its number, or -1 with errno set.
// Built without the system call it answers ENOSYS, which sends esperar to its polling loop.
int abrir_pidfd(Pid pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

using nucleo::Descriptor;

// A path is taken from the caller's folder (as Windows does), never from the child's new one.
std::optional<fs::path> buscar_en_path(const fs::path& programa) {
    // Anything with a slash is a path and is not searched for; whether it exists shows only when
    // it is started.
    if (programa.string().find('/') != std::string::npos) {
        std::error_code ec;
        auto a = fs::absolute(programa, ec);
        return ec ? programa : a;
    }
    auto path = entorno()->variable("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    std::size_t i = 0;
    while (i <= path.size()) {
        auto j = path.find(':', i);
        if (j == std::string::npos) j = path.size();
        // An empty entry means the current folder, as in a shell. The loop also runs with i equal
        // to the size, so an empty entry after a trailing colon counts too.
        fs::path carpeta = j > i ? fs::path(path.substr(i, j - i)) : fs::path(".");
        auto candidato = carpeta / programa;
        std::error_code ec;
        if (fs::is_regular_file(candidato, ec) && ::access(candidato.c_str(), X_OK) == 0) return candidato;
        i = j + 1;
    }
    return std::nullopt;
}

// argv and envp laid out before any fork, so the child only calls async-signal-safe functions.
struct Argumentos {
    // Owns the strings that argv and envp point into, so a copy of this object would still point
    // into the original. The starting methods take it by reference.
    std::vector<std::string> textos;
    std::vector<char*> argv;
    std::vector<char*> envp;

    Argumentos(const Orden& o) {
        // argv[0] is the program as the caller wrote it; the path found by buscar_en_path goes to
        // the exec call separately.
        textos.push_back(o.programa.string());
        for (const auto& a : o.argumentos) textos.push_back(a);
        const std::size_t propios = textos.size();
        for (const auto& [nombre, valor] : o.entorno) textos.push_back(nombre + "=" + valor);
        // Pointers only once the texts stop growing.
        for (std::size_t i = 0; i < propios; ++i) argv.push_back(textos[i].data());
        argv.push_back(nullptr);
        for (char** e = environ; e && *e; ++e) {
            const std::string_view v(*e);
            // The test for '=' right after the name keeps longer names apart: setting PATH drops
            // "PATH=/bin" and leaves "PATHEXT=x". The inherited entry has to go, since with two of
            // the same name the program might read the old one.
            const bool cambiada = std::any_of(o.entorno.begin(), o.entorno.end(), [&](const auto& par) {
                return v.size() > par.first.size() && v.starts_with(par.first) && v[par.first.size()] == '=';
            });
            if (!cambiada) envp.push_back(*e);
        }
        for (std::size_t i = propios; i < textos.size(); ++i) envp.push_back(textos[i].data());
        envp.push_back(nullptr);
    }
};

// The middle process and the grandchild write to the same pipe. A message this small goes in whole
// with one write, so the two cannot mix.
struct Mensaje {
    char tipo;  // 'p': the grandchild's pid, 'e': an errno
    int valor;
};

void enviar(int fd, char tipo, int valor) {
    Mensaje m{tipo, valor};
    [[maybe_unused]] auto n = ::write(fd, &m, sizeof m);
}

// Runs in the forked child: only async-signal-safe calls from here to execve.
[[noreturn]] void ejecutar_hijo(const char* programa, char* const* argv, char* const* envp, const char* carpeta,
                                int aviso) {
    sigset_t todas;
    // Blocked signals stay blocked across exec and ignored ones stay ignored, so without this step
    // and the loop below the program would inherit this one's settings.
    sigemptyset(&todas);
    sigprocmask(SIG_SETMASK, &todas, nullptr);
    for (int s = 1; s < NSIG; ++s) {
        if (s == SIGKILL || s == SIGSTOP) continue;
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigaction(s, &sa, nullptr);
    }
    // When the parent runs with descriptor 0 closed, open may return 0 itself, and then there is
    // nothing to move.
    int nulo = ::open("/dev/null", O_RDONLY);
    if (nulo >= 0 && nulo != 0) {
        ::dup2(nulo, 0);
        ::close(nulo);
    }
    // Closes what lies above the standard three except aviso, in two ranges around it. With aviso
    // at 3 the lower range would end below its start, hence the test.
    if (aviso > 3) ::close_range(3, static_cast<unsigned>(aviso) - 1, 0);
    ::close_range(static_cast<unsigned>(aviso) + 1, ~0U, 0);
    if (carpeta && ::chdir(carpeta) != 0) {
        enviar(aviso, 'e', errno);
        ::_exit(127);
    }
    ::execve(programa, argv, envp);
    // Reached only when execve has failed, since success replaces this code. _exit then leaves
    // without running the parent's exit handlers or flushing its copied buffers.
    enviar(aviso, 'e', errno);
    ::_exit(127);
}

Espera espera_de_estado(int estado) {
    Espera e;
    e.termino = true;
    if (WIFEXITED(estado)) e.codigo = WEXITSTATUS(estado);
    if (WIFSIGNALED(estado)) e.senal = WTERMSIG(estado);
    return e;
}

bool es_zombi(Pid pid) {
    auto stat = leer_archivo(fs::path("/proc") / std::to_string(pid) / "stat");
    // The name in parentheses may itself hold spaces and parentheses, so the state is counted from
    // the last ')': in "42 (a) b) Z 1" it lies two characters further on. A process that has
    // vanished gives no text and so false.
    auto cierre = stat.rfind(')');
    return cierre != std::string::npos && cierre + 2 < stat.size() && stat[cierre + 2] == 'Z';
}

std::vector<pid_t> hilos_de(Pid pid) {
    std::vector<pid_t> v;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", ec)) {
        try {
            v.push_back(static_cast<pid_t>(std::stol(e.path().filename().string())));
        } catch (...) {
        }
    }
    return v;
}

// A lower value means more processor time, and lowering it usually needs a privilege; without
// that, setpriority fails and por_hilo reports the missing permission.
int nice_de(Prioridad p) {
    switch (p) {
        case Prioridad::baja: return 19;
        case Prioridad::bajo_normal: return 10;
        case Prioridad::normal: return 0;
        case Prioridad::sobre_normal: return -5;
        case Prioridad::alta: return -10;
    }
    return 0;
}

class ProcesosProc final : public Procesos {
public:
    explicit ProcesosProc(fs::path proc) : proc_(std::move(proc)) {
        struct statfs f {};
        // The inode shortcuts in listar_ejecutables rest on how the kernel numbers /proc, so they
        // apply only when proc_ really is that file system.
        es_procfs_ = ::statfs(proc_.c_str(), &f) == 0 && f.f_type == PROC_SUPER_MAGIC;
    }

    std::vector<Proceso> listar() override {
        // Ended children are reaped first, or they would still show up in this list as zombies.
        recoger();
        std::vector<Proceso> v;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(proc_, ec)) {
            auto nombre = e.path().filename().string();
            if (nombre.empty() || nombre.find_first_not_of("0123456789") != std::string::npos) continue;
            if (auto p = leer_proceso(e.path(), nombre)) v.push_back(std::move(*p));
        }
        std::sort(v.begin(), v.end(), [](const Proceso& a, const Proceso& b) { return a.pid < b.pid; });
        return v;
    }

    std::vector<Proceso> listar_ejecutables() override {
        recoger();
        std::vector<Proceso> v;
        nucleo::Descriptor carpeta(::open(proc_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!carpeta.valido()) return v;
        // The directory stream gets a copy because closedir closes its descriptor; carpeta stays
        // open for the reads relative to it.
        DIR* d = ::fdopendir(::dup(carpeta.get()));
        if (!d) return v;
        std::lock_guard g(m_conocidos_);
        ++pasada_;
        v.reserve(conocidos_.size() + 16);
        char enlace[PATH_MAX];
        char ruta[32];
        while (auto* e = ::readdir(d)) {
            const char* n = e->d_name;
            if (*n < '1' || *n > '9') continue;
            Pid pid = 0;
            bool numerico = true;
            for (const char* c = n; *c; ++c) {
                // The bound keeps the next step within 32 bits: 429496728 * 10 + 9 = 4294967289.
                if (*c < '0' || *c > '9' || pid > 429496728) {
                    numerico = false;
                    break;
                }
                pid = pid * 10 + static_cast<Pid>(*c - '0');
            }
            if (!numerico) continue;
            // A pid not seen before gets an empty entry here, whose inode 0 makes mismo false, so
            // the process is read from the start.
            Conocido& k = conocidos_[pid];
            k.pasada = pasada_;
            // On the real /proc a pid's folder keeps its inode number for the life of that one
            // process (a later process given the same pid gets a fresh one), so what was learnt
            // of it holds. Elsewhere, and when in doubt, it is read again.
            const bool mismo = es_procfs_ && e->d_ino > 1 && k.ino == e->d_ino;
            if (mismo && k.sin_programa) continue;
            // The program can change under the same process (exec), and the link is gone once
            // the process has ended: it is read on every pass, first, as most processes (the
            // kernel's, other users') have none to read and need nothing more.
            std::snprintf(ruta, sizeof ruta, "%s/exe", n);
            auto largo = ::readlinkat(carpeta.get(), ruta, enlace, sizeof enlace);
            if (largo <= 0) {
                // A thread of the kernel and a process that has ended never run a program again:
                // told once, from the stat file, they are not looked at while they are listed.
                if (es_procfs_ && !mismo && e->d_ino > 1 && errno == ENOENT) {
                    std::snprintf(ruta, sizeof ruta, "%s/stat", n);
                    auto stat = linux_stat::leer_stat(leer_una_vez(carpeta.get(), ruta));
                    if (stat && (stat->estado == 'Z' || (stat->banderas & linux_stat::kHiloDelNucleo))) {
                        k = Conocido{};
                        k.pasada = pasada_;
                        k.ino = e->d_ino;
                        k.inicio = stat->inicio;
                        k.sin_programa = true;
                    }
                }
                continue;
            }
            if (!mismo) {
                std::snprintf(ruta, sizeof ruta, "%s/stat", n);
                auto stat = linux_stat::leer_stat(leer_una_vez(carpeta.get(), ruta));
                if (!stat || stat->estado == 'Z') {
                    // The inode goes back to 0, so the next pass does not take this entry for a
                    // known process.
                    k = Conocido{};
                    k.pasada = pasada_;
                    continue;
                }
                // A different start time means that the pid has passed to another process and the
                // cache describes the old one. An equal one keeps the cache, which is how a folder
                // outside the real /proc still profits from it.
                if (stat->inicio != k.inicio) {
                    k = Conocido{};
                    k.pasada = pasada_;
                    k.inicio = stat->inicio;
                }
                k.ino = e->d_ino;
                k.padre = stat->padre;
                if (k.proceso) k.proceso->padre = k.padre;
            }
            const std::string_view texto_enlace(enlace, static_cast<std::size_t>(largo));
            // A changed link means that the process now runs another program, so its drives are
            // forgotten too. An unchanged one reuses the stored result as it stands, apart from
            // the Wine case below.
            if (!k.proceso || k.enlace != texto_enlace) {
                k.enlace.assign(texto_enlace);
                k.unidades.reset();
                k.proceso = proceso_de_enlace(pid, k, carpeta.get(), n);
            } else if (k.wine) {
                // Wine writes the Windows program's path over its command line after it starts.
                k.proceso = proceso_de_enlace(pid, k, carpeta.get(), n);
            }
            if (k.proceso) v.push_back(*k.proceso);
        }
        ::closedir(d);
        // Pids not met in this pass are gone; without this the map would grow with each process
        // ever seen.
        std::erase_if(conocidos_, [&](const auto& par) { return par.second.pasada != pasada_; });
        std::sort(v.begin(), v.end(), [](const Proceso& a, const Proceso& b) { return a.pid < b.pid; });
        return v;
    }

    EsperaVarios esperar_alguno(const std::vector<Identidad>& procesos, std::chrono::milliseconds limite,
                                std::stop_token) override {
        EsperaVarios r;
        std::vector<Descriptor> fds;
        std::vector<pollfd> polls;
        std::vector<Pid> pids;
        for (std::size_t k = 0; k < procesos.size() && k < kMaxEsperados; ++k) {
            const auto& p = procesos[k];
            if (!pid_valido(p.pid)) continue;
            Descriptor fd(abrir_pidfd(p.pid));
            if (fd.get() < 0) {
                // Gone already (and reaped): it has ended. Other refusals leave it out.
                if (errno == ESRCH) r.terminados.push_back(p.pid);
                continue;
            }
            // The descriptor pins the pid: if its start time differs now, the process we knew
            // has ended and the pid names another one.
            auto inicio = inicio_de(proc_, p.pid);
            if (!inicio || *inicio != p.inicio) {
                r.terminados.push_back(p.pid);
                continue;
            }
            polls.push_back(pollfd{fd.get(), POLLIN, 0});
            pids.push_back(p.pid);
            fds.push_back(std::move(fd));
        }
        // Counts the processes whose state could be told, so a caller can notice that some were
        // left out.
        r.abiertos = polls.size() + r.terminados.size();
        // With something already ended there is no reason to wait, and with nothing to watch poll
        // would just sleep until the limit.
        if (polls.empty() || !r.terminados.empty()) return r;
        // Held between 0 and INT_MAX, as poll takes an int and reads a negative one as no limit at
        // all.
        auto ms = static_cast<int>(std::clamp<std::int64_t>(limite.count(), 0, INT_MAX));
        int n;
        do {
            n = ::poll(polls.data(), polls.size(), ms);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return r;
        for (std::size_t k = 0; k < polls.size(); ++k)
            if (polls[k].revents & (POLLIN | POLLHUP | POLLERR)) r.terminados.push_back(pids[k]);
        return r;
    }

    Resultado<Pid> iniciar(const Orden& orden) override {
        if (orden.programa.empty()) return fallo_traducible("No se ha indicado ningún programa", {});
        auto programa = buscar_en_path(orden.programa);
        if (!programa) return fallo_traducible("No se encuentra el programa «{programa}»",
                {{"programa", orden.programa.string()}});
        // Checked ahead of the start, so a missing folder gets its own message instead of looking
        // like a failure of the program.
        if (orden.carpeta) {
            std::error_code ec;
            if (!fs::is_directory(*orden.carpeta, ec))
                return fallo_traducible("La carpeta «{carpeta}» no existe", {{"carpeta", orden.carpeta->string()}});
        }
        Argumentos a(orden);
        // A child can be waited for with its exit code. A separate one is not ours to reap, so
        // esperar can tell that it has ended but not how.
        return orden.separado ? iniciar_separado(*programa, a, orden.carpeta) : iniciar_hijo(*programa, a, orden.carpeta);
    }

    Espera esperar(Pid pid, std::chrono::milliseconds limite) override {
        // A pid that cannot exist counts as ended, with neither code nor signal.
        if (!pid_valido(pid)) return Espera{true, {}, {}};
        if (auto e = recoger_uno(pid)) return *e;
        bool hijo = es_hijo(pid);
        Descriptor pidfd(abrir_pidfd(pid));
        if (pidfd.get() < 0) {
            // Another thread may have reaped the child since the look above, so its record is
            // tried once more before answering without a code.
            if (errno == ESRCH) return recoger_uno(pid).value_or(Espera{true, {}, {}});
            return esperar_sondeando(pid, limite, hijo);
        }
        pollfd p{pidfd.get(), POLLIN, 0};
        auto ms = static_cast<int>(std::min<std::int64_t>(limite.count(), INT_MAX));
        int r;
        do {
            r = ::poll(&p, 1, ms);
        } while (r < 0 && errno == EINTR);
        if (r <= 0) {
            // A process that is not ours is over once it is a zombie.
            if (!hijo && es_zombi(pid)) return Espera{true, {}, {}};
            return Espera{};
        }
        // The pidfd becomes readable once the process has ended, so the blocking wait returns
        // without delay and holds m_ only briefly. Should another thread have collected the child
        // first, recoger_uno answers from the record.
        if (hijo) {
            if (auto e = recoger_uno(pid, true)) return *e;
        }
        return Espera{true, {}, {}};
    }

    bool vivo(Pid pid) override {
        if (!pid_valido(pid)) return false;
        // An ended child keeps its pid until it is reaped, and kill would still find it.
        if (recoger_uno(pid)) return false;
        // EPERM means that the process exists but may not be signalled by us, so it goes on to the
        // zombie test like one of our own.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
        return !es_zombi(pid);
    }

    Resultado<void> terminar(Pid pid, std::chrono::milliseconds gracia) override {
        if (!pid_valido(pid) || pid == static_cast<Pid>(::getpid()))
            return fallo(fmt::format("No se puede terminar el proceso {}", pid));
        if (!vivo(pid)) return nucleo::hecho();
        if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
            if (errno == ESRCH) return nucleo::hecho();
            return fallo(fmt::format("No se puede terminar el proceso {}: {}", pid, texto_error(errno)));
        }
        // SIGTERM lets the program save and close; SIGKILL, which cannot be caught, follows only
        // when gracia has run out. Even then the end may take a moment, for example during a
        // blocked disk operation, hence the second wait.
        if (esperar(pid, gracia).termino) return nucleo::hecho();
        if (::kill(static_cast<pid_t>(pid), SIGKILL) != 0 && errno != ESRCH)
            return fallo(fmt::format("No se puede terminar el proceso {}: {}", pid, texto_error(errno)));
        if (esperar(pid, std::chrono::seconds(5)).termino) return nucleo::hecho();
        return fallo(fmt::format("El proceso {} no ha terminado", pid));
    }

    Resultado<void> fijar_prioridad(Pid pid, Prioridad p) override {
        // Linux applies this to a single thread despite the name PRIO_PROCESS, so passing the pid
        // alone would change only the main thread.
        return por_hilo(pid, [&](pid_t tid) { return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_de(p)); });
    }

    Resultado<void> fijar_afinidad(Pid pid, std::uint64_t mascara) override {
        if (mascara == 0) return fallo("La afinidad no puede quedar sin procesadores");
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        // Bit i stands for processor i: mask 5, binary 101, selects 0 and 2. Processors from 64 on
        // have no bit in this mask.
        for (int i = 0; i < 64; ++i)
            if (mascara & (std::uint64_t{1} << i)) CPU_SET(i, &cpus);
        return por_hilo(pid, [&](pid_t tid) { return ::sched_setaffinity(tid, sizeof cpus, &cpus); });
    }

    Pid actual() override { return static_cast<Pid>(::getpid()); }

    std::optional<fs::path> ejecutable_actual() override { return leer_enlace("/proc/self/exe"); }
    Ejecutable ejecutable_de(Pid pid) override {
        char ruta[32];
        std::snprintf(ruta, sizeof ruta, "/proc/%u/exe", static_cast<unsigned>(pid));
        char enlace[4096];
        const auto largo = ::readlink(ruta, enlace, sizeof enlace);
        // A link that fills the buffer may have been cut, so it counts as unread. The flag is true
        // only for ENOENT, when there is no program behind the link, and stays false for a refusal
        // such as EACCES.
        if (largo <= 0 || static_cast<std::size_t>(largo) >= sizeof enlace) return {std::nullopt, largo < 0 && errno == ENOENT};
        return {fs::path(std::string(enlace, static_cast<std::size_t>(largo))), false};
    }

    std::optional<ContadoresIo> contadores_io(Pid pid) override {
        if (!pid_valido(pid)) return std::nullopt;
        auto texto = leer_archivo(proc_ / std::to_string(pid) / "io");
        std::optional<std::uint64_t> rchar, read_bytes, write_bytes;
        for (std::string_view resto = texto; !resto.empty();) {
            auto fin = resto.find('\n');
            std::string_view linea = resto.substr(0, fin);
            resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
            auto dos_puntos = linea.find(':');
            if (dos_puntos == std::string_view::npos) continue;
            auto clave = linea.substr(0, dos_puntos);
            auto valor = numero_campo(linea.substr(dos_puntos + 1));
            if (clave == "rchar") rchar = valor;
            else if (clave == "read_bytes") read_bytes = valor;
            else if (clave == "write_bytes") write_bytes = valor;
        }
        // A kernel without storage accounting still has rchar, the one that carries the network.
        if (!rchar) return std::nullopt;
        return ContadoresIo{read_bytes.value_or(0), write_bytes.value_or(0), *rchar};
    }

    std::optional<std::string> usuario(Pid pid) override {
        if (!pid_valido(pid)) return std::nullopt;
        auto texto = leer_archivo(proc_ / std::to_string(pid) / "status");
        // "Uid:\treal\teffective\tsaved\tfs": the real user owns the process.
        for (std::string_view resto = texto; !resto.empty();) {
            auto fin = resto.find('\n');
            std::string_view linea = resto.substr(0, fin);
            resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
            if (!linea.starts_with("Uid:")) continue;
            auto n = numero_campo(linea.substr(4));
            if (!n) return std::nullopt;
            // The result is the number as text, such as "1000", not the account's name.
            return std::to_string(*n);
        }
        return std::nullopt;
    }

private:
    std::optional<Proceso> leer_proceso(const fs::path& carpeta, const std::string& nombre) {
        Proceso p;
        try {
            p.pid = static_cast<Pid>(std::stoul(nombre));
        } catch (...) {
            return std::nullopt;
        }
        auto stat = leer_archivo(carpeta / "stat");
        // Taken from the first '(' to the last ')', because the name between them is free text and
        // may hold both characters.
        auto abre = stat.find('('), cierra = stat.rfind(')');
        if (abre == std::string::npos || cierra == std::string::npos || cierra < abre) return std::nullopt;
        std::string comm = stat.substr(abre + 1, cierra - abre - 1);
        std::istringstream resto(stat.substr(cierra + 1));
        std::string estado;
        long padre = 0;
        resto >> estado >> padre;
        p.padre = padre > 0 ? static_cast<Pid>(padre) : 0;
        if (auto s = linux_stat::leer_stat(stat)) p.inicio = s->inicio;

        auto cmdline = leer_archivo(carpeta / "cmdline");
        std::vector<std::string> args;
        std::size_t i = 0;
        // A NUL ends each argument, so the last one adds no empty argument, while an empty one in
        // the middle is kept: "a", "", "b" come back as three.
        while (i < cmdline.size()) {
            auto j = cmdline.find('\0', i);
            if (j == std::string::npos) j = cmdline.size();
            args.push_back(cmdline.substr(i, j - i));
            i = j + 1;
        }
        p.linea = unir_linea(args);
        p.ruta = leer_enlace(carpeta / "exe");
        if (p.ruta) {
            p.nombre = p.ruta->filename().string();
        } else if (!args.empty() && !args[0].empty()) {
            p.nombre = nombre_final(args[0]);
        } else {
            p.nombre = comm;
        }
        // A Windows program run by Wine is known by its own name and path, as Windows lists it.
        if (p.ruta && es_cargador_wine(p.nombre) && !args.empty()) {
            auto programa = nombre_final(args[0]);
            // The loader can also run without a Windows program, so its name is replaced only by
            // one ending in .exe, in upper or lower case.
            if (nucleo::texto::minusculas_ascii(programa).ends_with(".exe")) {
                p.nombre = programa;
                auto w = prefijo_de_wine(leer_archivo(carpeta / "environ"));
                // May be empty when no drive leads to the program; the process is still listed
                // then, unlike in listar_ejecutables.
                p.ruta = wine::ruta_de_programa(args[0], w.unidades);
                p.prefijo = std::move(w.prefijo);
            }
        }
        return p;
    }

    Resultado<Pid> iniciar_hijo(const fs::path& programa, Argumentos& a, const std::optional<fs::path>& carpeta) {
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawnattr_t atributos;
        posix_spawnattr_init(&atributos);
        // The child carries out these actions in the order they are added. It keeps this program's
        // output and error streams, reads nothing from its input and gets no descriptor from 3 up.
        posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&acciones, 3);
        if (carpeta) posix_spawn_file_actions_addchdir_np(&acciones, carpeta->c_str());
        sigset_t vacio, todas;
        sigemptyset(&vacio);
        sigfillset(&todas);
        sigdelset(&todas, SIGKILL);
        sigdelset(&todas, SIGSTOP);
        posix_spawnattr_setsigmask(&atributos, &vacio);
        posix_spawnattr_setsigdefault(&atributos, &todas);
        posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        int r = ::posix_spawn(&pid, programa.c_str(), &acciones, &atributos, a.argv.data(), a.envp.data());
        posix_spawn_file_actions_destroy(&acciones);
        posix_spawnattr_destroy(&atributos);
        // posix_spawn hands back the error number as its result, so r is what gets translated and
        // not errno.
        if (r != 0) return fallo_traducible("No se puede iniciar «{programa}»: {error}",
                {{"programa", programa.string()}, {"error", texto_error(r)}});
        std::lock_guard g(m_);
        // The pid may be one whose former owner's exit is still recorded, and that record must not
        // answer for the new child.
        olvidar_terminado(static_cast<Pid>(pid));
        hijos_.insert(static_cast<Pid>(pid));
        return static_cast<Pid>(pid);
    }

    // Two forks: the middle process ends at once, so the program is nobody's child here and is
    // never left a zombie; a pipe brings back its pid, or the error that kept it from starting.
    Resultado<Pid> iniciar_separado(const fs::path& programa, Argumentos& a, const std::optional<fs::path>& carpeta) {
        int tubo[2];
        // Closing on exec is what signals success: the read below meets the end of the pipe once
        // the program has replaced the grandchild.
        if (::pipe2(tubo, O_CLOEXEC) != 0)
            return fallo_traducible("No se puede iniciar «{programa}»: {error}",
                    {{"programa", programa.string()}, {"error", texto_error(errno)}});
        Descriptor lectura(tubo[0]), escritura(tubo[1]);
        // Prepared before the fork, because building strings may allocate, and in the child a lock
        // held by another thread would stay locked for good.
        std::string ruta = programa.string();
        std::string dir = carpeta ? carpeta->string() : std::string();
        const char* c_dir = carpeta ? dir.c_str() : nullptr;
        pid_t medio = ::fork();
        if (medio < 0) return fallo_traducible("No se puede iniciar «{programa}»: {error}",
                {{"programa", std::string(ruta)}, {"error", texto_error(errno)}});
        if (medio == 0) {
            ::close(tubo[0]);
            ::setsid();
            // The grandchild belongs to the new session but does not lead it, so opening a
            // terminal does not make that its controlling one.
            pid_t nieto = ::fork();
            if (nieto < 0) {
                enviar(tubo[1], 'e', errno);
                ::_exit(1);
            }
            if (nieto == 0) ejecutar_hijo(ruta.c_str(), a.argv.data(), a.envp.data(), c_dir, tubo[1]);
            enviar(tubo[1], 'p', nieto);
            ::_exit(0);
        }
        // This copy of the write end has to go first, or the read below would never meet the end
        // of the pipe.
        escritura.cerrar();
        int estado = 0;
        // Reaps the middle process, which exits right after its own fork. Its message fits in the
        // empty pipe, so it can finish before anyone reads.
        while (::waitpid(medio, &estado, 0) < 0 && errno == EINTR) {
        }
        std::string datos;
        char buf[64];
        for (;;) {
            auto n = ::read(lectura.get(), buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            datos.append(buf, static_cast<std::size_t>(n));
        }
        std::optional<Pid> pid;
        std::optional<int> error;
        for (std::size_t i = 0; i + sizeof(Mensaje) <= datos.size(); i += sizeof(Mensaje)) {
            Mensaje m;
            std::memcpy(&m, datos.data() + i, sizeof m);
            if (m.tipo == 'p') pid = static_cast<Pid>(m.valor);
            if (m.tipo == 'e') error = m.valor;
        }
        // An error outranks a pid: when exec fails, 'p' from the middle process and 'e' from the
        // grandchild both arrive, in either order.
        if (error) return fallo_traducible("No se puede iniciar «{programa}»: {error}",
                {{"programa", std::string(ruta)}, {"error", texto_error(*error)}});
        if (!pid) return fallo_traducible("No se puede iniciar «{programa}»", {{"programa", std::string(ruta)}});
        std::lock_guard g(m_);
        olvidar_terminado(*pid);
        return *pid;
    }

    bool es_hijo(Pid pid) {
        std::lock_guard g(m_);
        return hijos_.count(pid) > 0;
    }

    // Collects the exit of one started program. `bloqueando`: it is known to have ended.
    std::optional<Espera> recoger_uno(Pid pid, bool bloqueando = false) {
        std::lock_guard g(m_);
        if (auto it = terminados_.find(pid); it != terminados_.end()) {
            // A recorded exit stands only while the pid is free: once reused it names another process.
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return it->second;
            terminados_.erase(it);
            std::erase(orden_terminados_, pid);
        }
        if (!hijos_.count(pid)) return std::nullopt;
        int estado = 0;
        pid_t r;
        do {
            r = ::waitpid(static_cast<pid_t>(pid), &estado, bloqueando ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0) return std::nullopt;
        // waitpid fails when the child has been collected elsewhere; it has ended, but its code
        // can no longer be learnt.
        Espera e = r > 0 ? espera_de_estado(estado) : Espera{true, {}, {}};
        anotar_terminado(pid, e);
        return e;
    }

    // Reaps every started program that has ended, so none stays a zombie for long.
    void recoger() {
        std::lock_guard g(m_);
        // Asks for each known child by pid, since waiting for any child at all would also take
        // exits that belong to other code in the program.
        for (auto it = hijos_.begin(); it != hijos_.end();) {
            int estado = 0;
            pid_t r = ::waitpid(static_cast<pid_t>(*it), &estado, WNOHANG);
            if (r == 0) {
                ++it;
                continue;
            }
            Pid pid = *it;
            it = hijos_.erase(it);
            terminados_[pid] = r > 0 ? espera_de_estado(estado) : Espera{true, {}, {}};
            orden_terminados_.push_back(pid);
        }
        recortar();
    }

    void anotar_terminado(Pid pid, const Espera& e) {
        hijos_.erase(pid);
        terminados_[pid] = e;
        orden_terminados_.push_back(pid);
        recortar();
    }

    void olvidar_terminado(Pid pid) {
        if (terminados_.erase(pid)) std::erase(orden_terminados_, pid);
    }

    void recortar() {
        // The oldest exits are forgotten first. Waiting for such a pid later still reports the end
        // while the pid is free, but without a code.
        while (orden_terminados_.size() > 256) {
            terminados_.erase(orden_terminados_.front());
            orden_terminados_.pop_front();
        }
    }

    // Without pidfd: look again every few milliseconds until the time runs out.
    Espera esperar_sondeando(Pid pid, std::chrono::milliseconds limite, bool hijo) {
        auto fin = nucleo::reloj::monotono() + limite;
        for (;;) {
            if (hijo) {
                if (auto e = recoger_uno(pid)) return *e;
            } else if ((::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) || es_zombi(pid)) {
                return Espera{true, {}, {}};
            }
            // The time is checked after the look, so a limit of zero still gets one.
            if (nucleo::reloj::monotono() >= fin) return Espera{};
            nucleo::reloj::dormir(std::chrono::milliseconds(10));
        }
    }

    template <class F>
    Resultado<void> por_hilo(Pid pid, F&& f) {
        if (!pid_valido(pid)) return fallo(fmt::format("El proceso {} no existe", pid));
        auto hilos = hilos_de(pid);
        if (hilos.empty()) return fallo(fmt::format("El proceso {} no existe", pid));
        int aplicados = 0, error = 0;
        for (auto tid : hilos) {
            if (f(tid) == 0) ++aplicados;
            else if (errno != ESRCH) error = errno;  // a thread that ended meanwhile does not count
        }
        // One refused thread makes the whole call fail even if others were already changed, and
        // nothing is undone. setpriority gives EPERM for another user's process and EACCES for a
        // nice value lower than permitted.
        if (error == EPERM || error == EACCES)
            return fallo(fmt::format("No hay permiso para cambiar el proceso {}", pid));
        if (error == EINVAL) return fallo_traducible("Ninguno de esos procesadores está disponible", {});
        if (error) return fallo(fmt::format("No se puede cambiar el proceso {}: {}", pid, texto_error(error)));
        if (aplicados == 0) return fallo(fmt::format("El proceso {} no existe", pid));
        return nucleo::hecho();
    }

    // What the executable listing learnt of a process: kept while its pid is listed, so a pass
    // reads only what can have changed.
    struct Conocido {
        ino_t ino = 0;
        std::uint64_t inicio = 0;
        Pid padre = 0;
        std::uint64_t pasada = 0;
        std::string enlace;  // the exe link as last read
        bool wine = false;
        // A Wine process's drives: its environment is fixed once it runs, so read once.
        std::optional<std::map<char, fs::path>> unidades;
        fs::path prefijo;
        bool sin_programa = false;  // a kernel thread, or a process that has ended
        std::optional<Proceso> proceso;  // nothing: not listed (a Wine program without a path here)
    };

    std::optional<Proceso> proceso_de_enlace(Pid pid, Conocido& k, int carpeta, const char* n) {
        // k.enlace keeps the text as it was read, ending included, for the comparison on the next
        // pass; only this copy is cut.
        std::string texto = k.enlace;
        constexpr std::string_view kBorrado = " (deleted)";
        if (texto.size() > kBorrado.size() && texto.ends_with(kBorrado)) texto.resize(texto.size() - kBorrado.size());
        Proceso p;
        p.pid = pid;
        p.padre = k.padre;
        p.inicio = k.inicio;
        p.nombre = nombre_final(texto);
        p.ruta = fs::path(std::move(texto));
        k.wine = es_cargador_wine(p.nombre);
        if (!k.wine && es_interprete(p.nombre)) {
            // A game added by hand may be a script: the script is what was started, and where it
            // lies tells which game runs.
            char ruta[32];
            std::snprintf(ruta, sizeof ruta, "%s/cmdline", n);
            const auto cmdline = leer_una_vez(carpeta, ruta);
            if (const auto guion = guion_de_linea(cmdline)) {
                fs::path g(*guion);
                // A relative script is meant from the folder of the process, not of this program:
                // "juego.py" with cwd "/opt/x" gives "/opt/x/juego.py". Without a readable cwd the
                // path is left empty and the interpreter stands.
                if (g.is_relative()) {
                    char cwd[PATH_MAX];
                    std::snprintf(ruta, sizeof ruta, "%s/cwd", n);
                    const auto largo = ::readlinkat(carpeta, ruta, cwd, sizeof cwd);
                    g = largo > 0 ? fs::path(std::string(cwd, static_cast<std::size_t>(largo))) / g : fs::path();
                }
                std::error_code ec;
                // The first plain argument may be an option's value and not a script; unless it
                // names an existing file, the interpreter itself is kept.
                if (!g.empty() && fs::is_regular_file(g, ec)) {
                    g = g.lexically_normal();
                    p.nombre = nombre_final(g.string());
                    p.ruta = std::move(g);
                }
            }
        }
        if (k.wine) {
            // The Windows program Wine runs is the first argument.
            char ruta[32];
            std::snprintf(ruta, sizeof ruta, "%s/cmdline", n);
            auto cmdline = leer_una_vez(carpeta, ruta);
            auto primero = cmdline.substr(0, cmdline.find('\0'));
            auto programa = nombre_final(primero);
            // Until the first argument names an .exe, the entry stays the loader itself, with its
            // Linux path.
            if (nucleo::texto::minusculas_ascii(programa).ends_with(".exe")) {
                if (!k.unidades) {
                    std::snprintf(ruta, sizeof ruta, "%s/environ", n);
                    auto w = prefijo_de_wine(leer_una_vez(carpeta, ruta));
                    // Stored together, so prefijo is valid whenever unidades has a value.
                    k.unidades = std::move(w.unidades);
                    k.prefijo = std::move(w.prefijo);
                }
                auto local = wine::ruta_de_programa(primero, *k.unidades);
                // The process is left out of this pass and tried again on the next.
                if (!local) return std::nullopt;
                p.nombre = programa;
                p.ruta = *local;
                p.prefijo = k.prefijo;
            }
        }
        return p;
    }

    fs::path proc_;
    bool es_procfs_ = false;
    std::mutex m_conocidos_;
    std::uint64_t pasada_ = 0;
    // Read and changed only under m_conocidos_, as is pasada_.
    std::unordered_map<Pid, Conocido> conocidos_;
    std::mutex m_;
    // Started here and not yet collected. A pid moves from this set to terminados_ and does not
    // stand in both, since a new child first has its old record forgotten.
    std::set<Pid> hijos_;
    std::map<Pid, Espera> terminados_;
    // The order in which exits were recorded, for recortar. It must hold the same pids as
    // terminados_, each once, so the two are changed together under m_.
    std::deque<Pid> orden_terminados_;
};

// constinit prepares it at compile time, so code that runs before main does not depend on the
// order in which globals are set up.
constinit Instancia<Procesos> instancia_procesos([] { return procesos_del_sistema(); });

}  // namespace

std::optional<fs::path> programa_en_path(const fs::path& programa) { return buscar_en_path(programa); }

std::string unir_linea(const std::vector<std::string>& argumentos) {
    std::string out;
    for (std::size_t k = 0; k < argumentos.size(); ++k) {
        const auto& a = argumentos[k];
        if (k) out += ' ';
        // An argument without blanks or quotes goes in as it is, backslashes included. An empty
        // one must be written as a pair of quotes, or it would vanish from the line.
        if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) {
            out += a;
            continue;
        }
        out += '"';
        // Backslashes are held back and counted, since Windows rules read them by what follows:
        // before a quote they are doubled and one more escapes it, elsewhere they stay single. One
        // backslash and a quote thus become three backslashes and a quote.
        std::size_t barras = 0;
        for (char c : a) {
            if (c == '\\') {
                ++barras;
                continue;
            }
            if (c == '"') out.append(barras * 2 + 1, '\\');
            else out.append(barras, '\\');
            barras = 0;
            out += c;
        }
        // Backslashes at the end stand before the closing quote and are doubled, or they would
        // escape it: one trailing backslash comes out as two.
        out.append(barras * 2, '\\');
        out += '"';
    }
    return out;
}

std::shared_ptr<Procesos> procesos_del_sistema(fs::path proc) { return std::make_shared<ProcesosProc>(std::move(proc)); }

std::shared_ptr<Procesos> procesos() { return instancia_procesos.obtener(); }

Pid pid_propio() { return static_cast<Pid>(::getpid()); }

void fijar_procesos(std::shared_ptr<Procesos> p) { instancia_procesos.fijar(std::move(p)); }

}  // namespace plataforma
