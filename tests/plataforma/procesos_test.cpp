/*
 * Checks how programs are started, awaited, ended, tuned and listed, on the real system and on
 * small /proc trees written to a temporary folder. `orden` builds the request for `iniciar`, and
 * the pid it answers is then passed to `esperar`, `terminar` and the setters. `Aviso` lets a child
 * report that it has reached a certain point, so the test does not guess with a delay. Fake trees
 * are written by `proceso_de_mentira` and read by a `procesos_del_sistema` given their folder.
 * Tests with Windows paths also create a `Maquina`, under whose root C: resolves unless a Wine
 * prefix decides it.
 */
#include "plataforma/procesos.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

using namespace plataforma;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kLimite = seconds(20);  // a bound only: every wait ends as soon as its condition holds

// Fields not set here keep their defaults; tests that need a working folder or extra variables
// fill them in afterwards.
Orden orden(fs::path programa, std::vector<std::string> args = {}, bool separado = false) {
    Orden o;
    o.programa = std::move(programa);
    o.argumentos = std::move(args);
    o.separado = separado;
    return o;
}

// A FIFO the child writes one line to once it is ready; read with a bounded wait, no sleeping.
class Aviso {
public:
    // Create it before starting the child: if the FIFO were missing, the shell's `>` would make an
    // ordinary file. O_NONBLOCK lets the read end open at once although no writer exists yet, and
    // with that end open the child's own open does not block.
    explicit Aviso(const fs::path& ruta) : ruta_(ruta) {
        if (::mkfifo(ruta.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
        fd_ = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~Aviso() { ::close(fd_); }
    // Returns what was read up to the limit, perhaps an empty text, so a child that never reports
    // makes the caller's comparison fail instead of hanging the test.
    std::string esperar() {
        std::string leido;
        auto fin = std::chrono::steady_clock::now() + kLimite;
        while (leido.find('\n') == std::string::npos && std::chrono::steady_clock::now() < fin) {
            pollfd p{fd_, POLLIN, 0};
            // A timeout or an interrupted poll only goes round again, which checks the deadline at
            // least about once a second.
            if (::poll(&p, 1, 1000) <= 0) continue;
            char buf[64];
            auto n = ::read(fd_, buf, sizeof buf);
            if (n > 0) leido.append(buf, static_cast<std::size_t>(n));
        }
        return leido;
    }

private:
    fs::path ruta_;
    int fd_ = -1;
};

TEST(ProcesosSistema, la_lista_tiene_este_proceso_con_su_nombre) {
    auto p = procesos_del_sistema();
    auto lista = p->listar();
    auto yo = std::find_if(lista.begin(), lista.end(), [](const Proceso& x) { return x.pid == static_cast<Pid>(::getpid()); });
    ASSERT_NE(yo, lista.end());
    // This is the name of the test program itself, so renaming its build target breaks the check.
    EXPECT_EQ(yo->nombre, "test_plataforma");
    EXPECT_EQ(yo->ruta, p->ejecutable_actual());
    EXPECT_EQ(yo->padre, static_cast<Pid>(::getppid()));
    EXPECT_NE(yo->linea.find("test_plataforma"), std::string::npos);
    EXPECT_EQ(p->actual(), static_cast<Pid>(::getpid()));
}

TEST(ProcesosSistema, iniciar_y_esperar_el_codigo_de_salida) {
    auto p = procesos_del_sistema();
    struct Caso {
        Orden orden;
        int codigo;
    };
    const Caso casos[] = {
        {orden("/bin/true"), 0},
        {orden("true"), 0},  // looked up in PATH
        {orden("/bin/sh", {"-c", "exit 3"}), 3},
    };
    for (const auto& k : casos) {
        auto pid = p->iniciar(k.orden);
        ASSERT_TRUE(pid) << pid.mensaje();
        auto e = p->esperar(*pid, kLimite);
        EXPECT_TRUE(e.termino);
        EXPECT_EQ(e.codigo, k.codigo) << k.orden.programa;
        // A finished child must not count as alive, even though its exit code is still remembered
        // for the wait below.
        EXPECT_FALSE(p->vivo(*pid));
        // The exit stays known for a later wait.
        EXPECT_EQ(p->esperar(*pid, milliseconds(0)).codigo, k.codigo);
    }
}

TEST(ProcesosSistema, los_argumentos_llegan_tal_cual_sin_shell) {
    apoyo::CarpetaTemporal t;
    auto p = procesos_del_sistema();
    auto salida = t / "args";
    // After `-c script`, the shell takes the next argument as $0, here the output file, and "$@"
    // holds the other four. `printf` repeats its format for each, giving one line per argument.
    Orden o = orden("/bin/sh", {"-c", "printf '%s\\n' \"$@\" > \"$0\"", salida.string(), "a b", "$(touch x)", ";", "*"});
    // Had a shell expanded `$(touch x)`, the file x would appear in this folder, where the last
    // check looks for it.
    o.carpeta = t.ruta();
    auto pid = p->iniciar(o);
    ASSERT_TRUE(pid) << pid.mensaje();
    ASSERT_EQ(p->esperar(*pid, kLimite).codigo, 0);
    EXPECT_EQ(apoyo::leer(salida), "a b\n$(touch x)\n;\n*\n");
    EXPECT_FALSE(fs::exists(t / "x"));
}

// Variables given with the order replace the inherited ones of the same name, once, for both
// kinds of start; the rest of the environment is inherited as it is.
TEST(ProcesosSistema, las_variables_de_la_orden_se_suman_al_entorno_heredado) {
    apoyo::CarpetaTemporal t;
    auto p = procesos_del_sistema();
    // The first variable is overridden by the order and the second is not, so the output shows
    // both replacement and inheritance.
    setenv("KESTRUN_PRUEBA_CAMBIADA", "antes", 1);
    setenv("KESTRUN_PRUEBA_HEREDADA", "igual", 1);
    for (bool separado : {false, true}) {
        const auto salida = t / (separado ? "separado" : "hijo");
        // The output is written under another name and then moved, so once the file exists it is
        // complete. The detached run depends on this, as the test does not wait for its exit.
        // `sort` fixes the line order.
        Orden o = orden("/bin/sh", {"-c", "env | grep '^KESTRUN_PRUEBA_' | sort > \"$0.t\" && mv \"$0.t\" \"$0\"", salida.string()});
        o.entorno = {{"KESTRUN_PRUEBA_CAMBIADA", "despues"}, {"KESTRUN_PRUEBA_NUEVA", "a b=c"}};
        o.separado = separado;
        auto pid = p->iniciar(o);
        ASSERT_TRUE(pid) << pid.mensaje();
        // Only the direct child is awaited by pid; for the detached one the appearance of the file
        // is the signal.
        if (!separado) ASSERT_EQ(p->esperar(*pid, kLimite).codigo, 0);
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(salida); }));
        EXPECT_EQ(apoyo::leer(salida),
                  "KESTRUN_PRUEBA_CAMBIADA=despues\nKESTRUN_PRUEBA_HEREDADA=igual\nKESTRUN_PRUEBA_NUEVA=a b=c\n")
            << separado;
    }
    // The variables belong to the test process, so leaving them set would pass them on to children
    // of later tests.
    unsetenv("KESTRUN_PRUEBA_CAMBIADA");
    unsetenv("KESTRUN_PRUEBA_HEREDADA");
}

TEST(ProcesosSistema, carpeta_de_trabajo_y_entrada_vacia) {
    apoyo::CarpetaTemporal t;
    auto p = procesos_del_sistema();
    // Both output names are relative, so they land in the order's folder. `cat` ends only when its
    // input does, which shows that the child gets an empty input and not the test's own.
    Orden o = orden("/bin/sh", {"-c", "pwd > donde; cat > entrada"});
    o.carpeta = t.ruta();
    auto pid = p->iniciar(o);
    ASSERT_TRUE(pid);
    ASSERT_EQ(p->esperar(*pid, kLimite).codigo, 0);
    // `pwd` may print the resolved path, so the expected one is resolved too in case the temporary
    // folder lies behind a link.
    EXPECT_EQ(apoyo::leer(t / "donde"), fs::canonical(t.ruta()).string() + "\n");
    EXPECT_EQ(apoyo::leer(t / "entrada"), "");
}

TEST(ProcesosSistema, lo_que_no_se_puede_iniciar_dice_por_que) {
    apoyo::CarpetaTemporal t;
    // With no execute bit at all, the start fails even when the tests run as root.
    apoyo::escribir(t / "sin_permiso", "#!/bin/sh\n");
    ::chmod((t / "sin_permiso").c_str(), 0644);
    auto p = procesos_del_sistema();
    // Both kinds of start must return the failure from `iniciar` itself, though a detached program
    // is launched through a middle process.
    for (bool separado : {false, true}) {
        SCOPED_TRACE(separado);
        EXPECT_EQ(p->iniciar(orden("", {}, separado)).mensaje(), "No se ha indicado ningún programa");
        EXPECT_EQ(p->iniciar(orden("no-existe-este-programa", {}, separado)).mensaje(),
                  "No se encuentra el programa «no-existe-este-programa»");
        // A path with a folder in it is used as given, while the bare name above is looked up in
        // PATH.
        EXPECT_FALSE(p->iniciar(orden(t / "no-existe", {}, separado)));
        EXPECT_FALSE(p->iniciar(orden(t / "sin_permiso", {}, separado)));
        Orden o = orden("/bin/true", {}, separado);
        // The program is a valid one, so the failure can only come from the missing folder.
        o.carpeta = t / "no-hay";
        EXPECT_EQ(p->iniciar(o).mensaje(), fmt::format("La carpeta «{}» no existe", (t / "no-hay").string()));
    }
}

TEST(ProcesosSistema, terminar_un_hijo_que_sigue_en_marcha) {
    auto p = procesos_del_sistema();
    auto pid = p->iniciar(orden("sleep", {"30"}));
    ASSERT_TRUE(pid);
    EXPECT_TRUE(p->vivo(*pid));
    EXPECT_FALSE(p->esperar(*pid, milliseconds(0)).termino);
    ASSERT_TRUE(p->terminar(*pid, kLimite));
    EXPECT_FALSE(p->vivo(*pid));
    auto e = p->esperar(*pid, milliseconds(0));
    EXPECT_TRUE(e.termino);
    // `sleep` does not handle SIGTERM, so the polite request is enough and the recorded signal
    // shows that no forced kill was needed.
    EXPECT_EQ(e.senal, SIGTERM);
    // Ending what has already ended is not an error.
    EXPECT_TRUE(p->terminar(*pid, milliseconds(0)));
}

TEST(ProcesosSistema, terminar_fuerza_al_que_no_atiende) {
    apoyo::CarpetaTemporal t;
    Aviso aviso(t / "listo");
    auto p = procesos_del_sistema();
    // An ignored signal stays ignored across `exec`, so `sleep` ignores SIGTERM as well. The
    // notice is written after the trap is set; without waiting for it, SIGTERM could arrive too
    // early and end the shell normally.
    auto pid = p->iniciar(orden("/bin/sh", {"-c", "trap '' TERM; echo si > \"$0\"; exec sleep 30", (t / "listo").string()}));
    ASSERT_TRUE(pid);
    ASSERT_EQ(aviso.esperar(), "si\n");
    // SIGTERM gets 100 ms to work and then SIGKILL follows, which no process can ignore.
    ASSERT_TRUE(p->terminar(*pid, milliseconds(100)));
    EXPECT_EQ(p->esperar(*pid, milliseconds(0)).senal, SIGKILL);
}

TEST(ProcesosSistema, separado_no_es_hijo_y_se_puede_terminar) {
    apoyo::CarpetaTemporal t;
    Aviso aviso(t / "pid");
    auto p = procesos_del_sistema();
    // `$$` is the shell's own pid and `exec` keeps it, so the line in the FIFO is the pid of the
    // program that goes on running.
    auto pid = p->iniciar(orden("/bin/sh", {"-c", "echo $$ > \"$0\"; exec sleep 30", (t / "pid").string()}, true));
    ASSERT_TRUE(pid) << pid.mensaje();
    // The pid answered is the program's own, not the middle process's.
    EXPECT_EQ(aviso.esperar(), std::to_string(*pid) + "\n");
    auto lista = p->listar();
    auto it = std::find_if(lista.begin(), lista.end(), [&](const Proceso& x) { return x.pid == *pid; });
    ASSERT_NE(it, lista.end());
    // The parent must be another process, otherwise the program would still be a child of this
    // one.
    EXPECT_NE(it->padre, static_cast<Pid>(::getpid()));
    EXPECT_TRUE(p->vivo(*pid));
    ASSERT_TRUE(p->terminar(*pid, kLimite));
    EXPECT_FALSE(p->vivo(*pid));
}

TEST(ProcesosSistema, pids_que_no_se_tocan) {
    auto p = procesos_del_sistema();
    // For `kill`, 0 means the caller's whole process group and -1 every process it may signal, so
    // passing them on would hit far more than one program. The third pid would end the test run
    // itself.
    const Pid casos[] = {0, static_cast<Pid>(-1), static_cast<Pid>(::getpid())};
    for (Pid pid : casos) {
        EXPECT_FALSE(p->terminar(pid, milliseconds(0))) << pid;
    }
    EXPECT_FALSE(p->vivo(0));
    EXPECT_FALSE(p->vivo(static_cast<Pid>(-1)));
    EXPECT_FALSE(p->fijar_prioridad(0, Prioridad::baja));
    // There is nothing to wait for under such a pid, so the answer is "ended" at once.
    EXPECT_TRUE(p->esperar(static_cast<Pid>(-1), milliseconds(0)).termino);
}

TEST(ProcesosSistema, prioridad_y_afinidad_en_todos_los_hilos) {
    auto p = procesos_del_sistema();
    auto pid = p->iniciar(orden("sleep", {"30"}));
    ASSERT_TRUE(pid);
    ASSERT_TRUE(p->fijar_prioridad(*pid, Prioridad::baja));
    errno = 0;
    // 19 is the lowest priority Linux has, and it is read back from the kernel rather than from
    // the class.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(*pid)), 19);

    // Bit 0 stands for processor 0, so the kernel must report exactly one processor in the set,
    // number 0.
    ASSERT_TRUE(p->fijar_afinidad(*pid, 0b1));
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ASSERT_EQ(::sched_getaffinity(static_cast<pid_t>(*pid), sizeof cpus, &cpus), 0);
    EXPECT_EQ(CPU_COUNT(&cpus), 1);
    EXPECT_TRUE(CPU_ISSET(0, &cpus));

    EXPECT_EQ(p->fijar_afinidad(*pid, 0).mensaje(), "La afinidad no puede quedar sin procesadores");
    // Bit 63 names a processor that cannot exist only where fewer than 64 are configured;
    // elsewhere the request could succeed.
    if (::sysconf(_SC_NPROCESSORS_CONF) < 64) {
        EXPECT_EQ(p->fijar_afinidad(*pid, std::uint64_t{1} << 63).mensaje(), "Ninguno de esos procesadores está disponible");
    }
    ASSERT_TRUE(p->terminar(*pid, kLimite));
    EXPECT_FALSE(p->fijar_prioridad(*pid, Prioridad::baja));
}

// A /proc tree made by the test, for what this machine's own processes cannot show.
void proceso_de_mentira(const fs::path& proc, Pid pid, std::string_view stat, std::string_view cmdline,
                        std::optional<std::string> exe) {
    // `exe` is a symbolic link as in the real /proc, and its target need not exist. Without a
    // value no link is made, like a process whose program cannot be read. The link must not exist
    // already, so tests that change a process remove the old one first.
    auto d = proc / std::to_string(pid);
    apoyo::escribir(d / "stat", stat);
    apoyo::escribir(d / "cmdline", cmdline);
    if (exe) fs::create_symlink(*exe, d / "exe");
}

TEST(ProcesosSistema, nombres_como_los_da_windows) {
    prueba::Maquina m;
    apoyo::CarpetaTemporal t;
    auto proc = t / "proc";
    using namespace std::string_literals;
    // The `s` suffix keeps the zero bytes that separate arguments; a plain literal would end at
    // the first. The link names the Wine loader, so the program has to come from the first
    // argument, a Windows path.
    proceso_de_mentira(proc, 10, "10 (juego.exe) S 1 10", "C:\\Games\\Juego\\juego.exe\0-dx12\0"s,
                       "/usr/lib/wine/wine64-preloader");
    // The name in `stat` may itself hold spaces and parentheses, so it ends at the last ")": what
    // follows is state S and parent 10. Stopping at the first ")" would misread both. The link's "
    // (deleted)" mark must not end up in the path.
    proceso_de_mentira(proc, 11, "11 (raro) nombre)) S 10 11", "/usr/bin/raro\0"s, "/usr/bin/raro (deleted)");
    proceso_de_mentira(proc, 12, "12 (ajeno) S 1 12", "/opt/ajeno/bin/ajeno\0--x\0"s, std::nullopt);
    // With no command line and no link, the name in `stat` is all that is left, and the slash in
    // it is kept.
    proceso_de_mentira(proc, 13, "13 (kworker/0:1) I 2 0", "", std::nullopt);
    // The first argument is a Linux path, so this process counts as the loader itself and keeps
    // its own path.
    proceso_de_mentira(proc, 14, "14 (wine64-preload) S 1 14", "/usr/bin/wine64\0--version\0"s, "/usr/bin/wine64");
    // A folder whose name is not a number is not a process, so the listing holds five entries and
    // not six.
    apoyo::escribir(proc / "self" / "stat", "no es un proceso");

    auto lista = procesos_del_sistema(proc)->listar();
    ASSERT_EQ(lista.size(), 5u);
    struct Caso {
        Pid pid, padre;
        const char* nombre;
        std::optional<fs::path> ruta;
        const char* linea;
    };
    const Caso casos[] = {
        {10, 1, "juego.exe", m.raiz() / "C/Games/Juego/juego.exe", "C:\\Games\\Juego\\juego.exe -dx12"},
        {11, 10, "raro", fs::path("/usr/bin/raro"), "/usr/bin/raro"},
        {12, 1, "ajeno", std::nullopt, "/opt/ajeno/bin/ajeno --x"},
        {13, 2, "kworker/0:1", std::nullopt, ""},
        {14, 1, "wine64", fs::path("/usr/bin/wine64"), "/usr/bin/wine64 --version"},
    };
    // Entries are compared by position, so the listing must come in rising pid order.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(casos[i].nombre);
        EXPECT_EQ(lista[i].pid, casos[i].pid);
        EXPECT_EQ(lista[i].padre, casos[i].padre);
        EXPECT_EQ(lista[i].nombre, casos[i].nombre);
        EXPECT_EQ(lista[i].ruta, casos[i].ruta);
        EXPECT_EQ(lista[i].linea, casos[i].linea);
    }
}

// A full stat line: state, parent 1, start time `inicio`.
std::string linea_stat(Pid pid, std::string_view nombre, char estado, std::uint64_t inicio) {
    std::string s = std::to_string(pid) + " (" + std::string(nombre) + ") " + estado + " 1";
    // The start time is field 22 of a stat line. Pid, name, state and parent are the first four,
    // and this loop fills fields 5 to 21 with 17 zeros.
    for (int i = 5; i < 22; ++i) s += " 0";
    return s + " " + std::to_string(inicio) + " 0 0\n";
}

// A map makes the comparison independent of listing order and keeps just the two values these
// checks are about.
std::map<Pid, std::pair<std::uint64_t, std::optional<fs::path>>> por_pid(const std::vector<Proceso>& l) {
    std::map<Pid, std::pair<std::uint64_t, std::optional<fs::path>>> r;
    for (const auto& p : l) r[p.pid] = {p.inicio, p.ruta};
    return r;
}

// The executable listing keeps what it learnt of a process between calls, and still sees what
// can change under the same pid: a new program (exec), Wine writing the Windows program over its
// command line, another process given the pid, an end.
TEST(ProcesosSistema, listado_de_ejecutables_sigue_los_cambios_de_cada_proceso) {
    using namespace std::string_literals;
    prueba::Maquina m;
    apoyo::CarpetaTemporal t;
    const auto proc = t / "proc";
    // At first the command line is the loader's own, so the loader is the right answer for pid 10
    // until its command line changes below.
    proceso_de_mentira(proc, 10, linea_stat(10, "wine64-preload", 'S', 100), "/usr/lib/wine/wine64-preloader\0"s,
                       "/usr/lib/wine/wine64-preloader");
    proceso_de_mentira(proc, 11, linea_stat(11, "sh", 'S', 110), "sh\0"s, "/usr/bin/dash");
    proceso_de_mentira(proc, 12, linea_stat(12, "viejo", 'S', 120), "viejo\0"s, "/usr/bin/viejo");
    proceso_de_mentira(proc, 13, linea_stat(13, "breve", 'S', 130), "breve\0"s, "/usr/bin/breve");
    proceso_de_mentira(proc, 14, linea_stat(14, "zombi", 'S', 140), "zombi\0"s, "/usr/bin/zombi");
    // The same object has to make both listings, because what it remembers between calls is what
    // is being tested.
    auto p = procesos_del_sistema(proc);
    using Vista = std::map<Pid, std::pair<std::uint64_t, std::optional<fs::path>>>;
    EXPECT_EQ(por_pid(p->listar_ejecutables()), (Vista{{10, {100, fs::path("/usr/lib/wine/wine64-preloader")}},
                                                       {11, {110, fs::path("/usr/bin/dash")}},
                                                       {12, {120, fs::path("/usr/bin/viejo")}},
                                                       {13, {130, fs::path("/usr/bin/breve")}},
                                                       {14, {140, fs::path("/usr/bin/zombi")}}}));

    // Pid, start time and link all stay the same here, so remembering the path by those alone
    // would go on answering with the loader.
    apoyo::escribir(proc / "10" / "cmdline", "C:\\Games\\Juego\\juego.exe\0-dx12\0"s);
    // An `exec` changes the link while the start time stays 110, so an unchanged start time does
    // not prove an unchanged program.
    fs::remove(proc / "11" / "exe");
    fs::create_symlink("/opt/juego/juego", proc / "11" / "exe");
    fs::remove_all(proc / "12");
    // Start time 125 instead of 120 shows that pid 12 now belongs to another process, so nothing
    // remembered of the old one may be reused.
    proceso_de_mentira(proc, 12, linea_stat(12, "nuevo", 'S', 125), "nuevo\0"s, "/usr/bin/nuevo");
    fs::remove_all(proc / "13");
    // State Z is a process that has ended but was not yet collected by its parent. Its folder and
    // link are still there, so only the state tells that it must leave the listing.
    apoyo::escribir(proc / "14" / "stat", linea_stat(14, "zombi", 'Z', 140));
    EXPECT_EQ(por_pid(p->listar_ejecutables()), (Vista{{10, {100, m.raiz() / "C/Games/Juego/juego.exe"}},
                                                       {11, {110, fs::path("/opt/juego/juego")}},
                                                       {12, {125, fs::path("/usr/bin/nuevo")}}}));
}

// On this machine's /proc too: a child that replaces its program is seen with the new one under
// the same pid and start time, and is gone from the listing once it has ended.
TEST(ProcesosSistema, listado_de_ejecutables_de_este_equipo_tras_exec_y_fin) {
    apoyo::CarpetaTemporal t;
    Aviso listo(t / "listo");
    const fs::path seguir = t / "seguir";
    // Made before the child starts, since the shell's `<` fails on a missing file. The child then
    // stops at that redirection until the test opens the other end.
    ASSERT_EQ(::mkfifo(seguir.c_str(), 0600), 0);
    auto p = procesos_del_sistema();
    auto pid = p->iniciar(orden("/bin/sh", {"-c", "echo listo > \"$0\"; read x < \"$1\"; exec /bin/sleep 30",
                                            (t / "listo").string(), seguir.string()}));
    ASSERT_TRUE(pid);
    ASSERT_EQ(listo.esperar(), "listo\n");
    auto buscar = [&]() -> std::optional<Proceso> {
        for (auto& x : p->listar_ejecutables())
            if (x.pid == *pid) return x;
        return std::nullopt;
    };
    auto antes = buscar();
    ASSERT_TRUE(antes && antes->ruta);
    // /bin and `sh` are often links, so both sides are resolved before they are compared.
    EXPECT_EQ(fs::canonical(*antes->ruta), fs::canonical("/bin/sh"));
    {
        // The child is blocked reading: this open does not wait.
        std::ofstream f(seguir);
        f << "sigue\n";
    }
    std::optional<Proceso> despues;
    const auto fin = std::chrono::steady_clock::now() + kLimite;
    // The child runs `exec` some time after it reads the line, so the listing is repeated until
    // the new program shows. If the limit passes, the checks below fail on the last listing.
    while (std::chrono::steady_clock::now() < fin) {
        despues = buscar();
        if (despues && despues->ruta && fs::canonical(*despues->ruta) == fs::canonical("/bin/sleep")) break;
        ::sched_yield();
    }
    ASSERT_TRUE(despues && despues->ruta);
    EXPECT_EQ(fs::canonical(*despues->ruta), fs::canonical("/bin/sleep"));
    EXPECT_EQ(despues->inicio, antes->inicio);
    EXPECT_EQ(despues->nombre, "sleep");

    ASSERT_TRUE(p->terminar(*pid, kLimite));
    EXPECT_FALSE(buscar().has_value());
}

TEST(Procesos, linea_de_ordenes_como_la_leen_los_programas_de_windows) {
    struct Caso {
        std::vector<std::string> args;
        const char* esperado;
    };
    // The rules are those Windows programs use to split their line. An empty argument needs "" or
    // it would vanish, and inner quotes get a backslash. In `c:\ruta con\` the last backslash is
    // doubled, as otherwise it would escape the closing quote. Backslashes not before a quote stay
    // single, so `a\\b` is left alone.
    const Caso casos[] = {
        {{"juego.exe"}, "juego.exe"},
        {{"C:\\Program Files\\x.exe", "-a"}, "\"C:\\Program Files\\x.exe\" -a"},
        {{"x", ""}, "x \"\""},
        {{"x", "di \"hola\""}, "x \"di \\\"hola\\\"\""},
        {{"x", "c:\\ruta con\\"}, "x \"c:\\ruta con\\\\\""},
        {{"x", "a\\\\b"}, "x a\\\\b"},
        {{"x", "tab\tb"}, "x \"tab\tb\""},
        {{}, ""},
    };
    for (const auto& k : casos) EXPECT_EQ(unir_linea(k.args), k.esperado);
}

}  // namespace

TEST(ProcesosSistema, contadores_y_usuario_de_proc) {
    apoyo::CarpetaTemporal t;
    auto proc = t / "proc";
    // `rchar` counts all bytes read, from the page cache too, and is expected in `otros`;
    // `read_bytes` and `write_bytes` count storage traffic and go to `lectura` and `escritura`.
    apoyo::escribir(proc / "20" / "io",
                    "rchar: 5000\nwchar: 10\nsyscr: 3\nsyscw: 1\nread_bytes: 4096\nwrite_bytes: 8192\n"
                    "cancelled_write_bytes: 0\n");
    apoyo::escribir(proc / "20" / "status", "Name:\tsteam\nUmask:\t0022\nUid:\t1000\t1000\t1000\t1000\nGid:\t1000\n");
    apoyo::escribir(proc / "21" / "io", "wchar: 10\n");                 // no rchar: unusable
    apoyo::escribir(proc / "21" / "status", "Uid:\tmil\t0\t0\t0\n");    // not a number
    apoyo::escribir(proc / "22" / "io", "rchar: 99999999999999999999999\n");  // past 64 bits
    auto p = procesos_del_sistema(proc);

    auto c = p->contadores_io(20);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->otros, 5000u);
    EXPECT_EQ(c->lectura, 4096u);
    EXPECT_EQ(c->escritura, 8192u);
    EXPECT_EQ(p->usuario(20), "1000");

    // Pid 22 has a number too large for 64 bits and no status file, 23 has no folder, and 0 is not
    // a process. Each gives no value at all, never a zero that could pass for a real count.
    for (Pid pid : {Pid{21}, Pid{22}, Pid{23}, Pid{0}}) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(p->contadores_io(pid));
        EXPECT_FALSE(p->usuario(pid));
    }
}

TEST(ProcesosSistema, este_proceso_tiene_usuario_y_contadores) {
    auto p = procesos_del_sistema();
    // The user is the numeric id as text, not a login name.
    EXPECT_EQ(p->usuario(p->actual()), std::to_string(::getuid()));
    EXPECT_TRUE(p->contadores_io(p->actual()));
}

namespace {

// Proton and Wine processes in both listings: the Windows program each runs, through the drives
// of the prefix its own environment names.
TEST(ProcesosSistema, programas_de_wine_por_su_prefijo) {
    using namespace std::string_literals;
    // This machine has a C: drive of its own, so a path under its root would show that the
    // process's prefix had been ignored.
    prueba::Maquina m;
    apoyo::CarpetaTemporal t;
    const auto proc = t / "proc";
    const auto compat = t / "compatdata" / "10";
    const auto pfx = compat / "pfx";
    fs::create_directories(pfx / "dosdevices");
    // Wine keeps each drive letter as a link in `dosdevices`, relative to that folder, so c: leads
    // to `pfx/drive_c`. Neither that folder nor the programs in it are created: the path is worked
    // out without them.
    fs::create_symlink("../drive_c", pfx / "dosdevices" / "c:");
    fs::create_symlink("/", pfx / "dosdevices" / "z:");
    const auto casa = t / "casa";
    fs::create_directories(casa / ".wine" / "dosdevices");
    fs::create_symlink("../drive_c", casa / ".wine" / "dosdevices" / "c:");

    // All four processes have the same loader as link and name, so only the command line and the
    // environment tell them apart. Variables in `environ` end in a zero byte, as in the real file.
    auto wine = [&](Pid pid, std::string primero, std::string entorno) {
        proceso_de_mentira(proc, pid, linea_stat(pid, "wine64-preload", 'S', pid * 10), primero + "\0"s,
                           "/opt/proton/files/bin/wine64-preloader");
        apoyo::escribir(proc / std::to_string(pid) / "environ", entorno);
    };
    // The prefix is the `pfx` folder inside the Steam path, and its z: is "/", which gives
    // /home/u/Games/Juego/Game.exe. The HOME set beside it must not be preferred.
    wine(20, "Z:\\home\\u\\Games\\Juego\\Game.exe", "HOME=/nadie\0STEAM_COMPAT_DATA_PATH="s + compat.string() + "\0"s);
    wine(21, "C:\\Program Files\\X\\x.exe", "WINEPREFIX="s + pfx.string() + "\0"s);
    // With neither of the other two variables, the prefix is `.wine` under the process's own HOME,
    // not under that of the test.
    wine(22, "C:\\Juegos\\y.exe", "HOME="s + casa.string() + "\0"s);
    wine(23, "D:\\z.exe", "WINEPREFIX="s + pfx.string() + "\0"s);  // no D: in that prefix

    const std::map<Pid, std::optional<fs::path>> esperado = {
        {20, fs::path("/home/u/Games/Juego/Game.exe")},
        {21, pfx / "drive_c" / "Program Files" / "X" / "x.exe"},
        {22, casa / ".wine" / "drive_c" / "Juegos" / "y.exe"},
        {23, std::nullopt},
    };
    auto p = procesos_del_sistema(proc);
    // The second round may answer from what the same object learnt in the first, and both must
    // agree.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        SCOPED_TRACE(vuelta);
        std::map<Pid, std::optional<fs::path>> completo, rapido;
        for (const auto& x : p->listar()) completo[x.pid] = x.ruta;
        for (const auto& x : p->listar_ejecutables()) rapido[x.pid] = x.ruta;
        EXPECT_EQ(completo, esperado);
        auto sin_ruta = esperado;
        sin_ruta.erase(23);  // the cheap listing keeps only processes with a path
        EXPECT_EQ(rapido, sin_ruta);
    }
    for (const auto& x : p->listar())
        if (x.pid == 20) EXPECT_EQ(x.nombre, "Game.exe");
}

}  // namespace
