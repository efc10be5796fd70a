// The watcher against this machine's real process table: a copy of sleep under a game's folder
// of a fixture library stands in for the game. Time is the fake clock's; the process's end is
// heard through the real wait.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "biblioteca/sesiones/prioridad.hpp"
#include "vecindad_falsa.hpp"
#include "biblioteca/sesiones/vigilante.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/linux/stat.hpp"
#include "plataforma/procesos.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts real programs and checks that the watcher, the wait on processes and the stat parser
// agree with what the system reports about them. The watcher tests share one order: a library with
// a single game, a started Vigilante, a program run through `procesos`, then a pass called by
// hand, since nothing is noticed between passes. Each pass leaves its findings in `estado`, from
// which the priority pass works, and in the hours file under the temporary folder. The remaining
// two tests go below the watcher, to the pair of pid and start time and to the text line that
// start time is read from.
TEST(ProcesosLinux, una_copia_de_sleep_se_ve_empezar_y_terminar) {
    nucleo::reloj::RelojFalso reloj;
    apoyo::CarpetaTemporal tmp;
    const fs::path carpeta = tmp / "Biblioteca" / "Juego Dormilón";
    fs::create_directories(carpeta / "bin");
    const fs::path exe = carpeta / "bin" / "dormilon";
    fs::copy_file("/bin/sleep", exe);
    fs::permissions(exe, fs::perms::owner_exec, fs::perm_options::add);

    auto procesos = plataforma::procesos_del_sistema();
    auto biblioteca = std::make_shared<biblioteca::Biblioteca>();
    biblioteca::Juego j;
    j.id = "sinlauncher:0123456789ab";
    j.nombre = "Juego Dormilón";
    j.carpeta = carpeta.string();
    biblioteca->reemplazar({j});
    auto horas = std::make_shared<horas::Horas>();
    horas->ruta = tmp / "horas.json";
    auto estado = std::make_shared<sesiones::Estado>();

    auto f = std::make_shared<sesiones::prueba::Vecindad>();
    // The wish for this game is the level bajo_normal and processor 0 alone; both are read back
    // from the system further down.
    f->cpu = {{j.id, {"bajo_normal", {0}}}};
    // The priority pass gets the same `estado` as the watcher, because it adjusts what a watcher's
    // pass has seen. Run before `w.pasada()`, it would have nothing to adjust.
    sesiones::VecinosPrioridad vp{biblioteca, estado, procesos, f};
    sesiones::Vigilante w(sesiones::prueba::vigilante(f, biblioteca, horas, estado, procesos, tmp.ruta()));
    w.iniciar();

    plataforma::Orden o;
    o.programa = exe;
    // Thirty real seconds is far more than the test needs, and it lets the process end by itself
    // if an ASSERT leaves the test early.
    o.argumentos = {"30"};
    auto pid = procesos->iniciar(o);
    ASSERT_TRUE(pid.ok()) << pid.mensaje();

    w.pasada();
    ASSERT_EQ(w.sesiones().count(j.id), 1u) << "the game is seen running";
    EXPECT_TRUE(f->hubo("hilo prioridad"));
    EXPECT_EQ(estado->en_marcha(), std::vector<std::string>{j.id});

    sesiones::pasada_prioridad(vp);
    errno = 0;
    // Linux nice values run from -20, the most favoured, to 19, with 0 as the default, so 10 is a
    // lowered priority.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(*pid)), 10) << "bajo_normal applied";
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ASSERT_EQ(::sched_getaffinity(static_cast<pid_t>(*pid), sizeof cpus, &cpus), 0);
    // Both checks are needed: a count of one would accept any single processor, and the bit for
    // processor 0 is also set in an untouched full mask.
    EXPECT_EQ(CPU_COUNT(&cpus), 1);
    EXPECT_TRUE(CPU_ISSET(0, &cpus));

    // The session's length comes from the fake clock: 0, 45, then 90 seconds. The clock does not
    // move again before the end is seen, so exactly 90 must reach the hours file.
    for (int i = 0; i < 2; ++i) {
        reloj->avanzar(45s);
        w.pasada();
    }
    ASSERT_TRUE(procesos->terminar(*pid, 2s).ok());
    // Nobody asks this source to stop, so the wait is not cut short from the test's side.
    std::stop_source parada;
    EXPECT_TRUE(w.esperar(parada.get_token()));
    w.pasada();
    EXPECT_TRUE(w.sesiones().empty()) << "the end is seen";
    // The hours are read back from disk, not from `horas`, which shows that the closing pass saved
    // them. The program is stored relative to the game's folder, as bin/dormilon.
    auto leidas = horas::leer_horas(horas->ruta);
    ASSERT_EQ(leidas.count(j.id), 1u);
    EXPECT_EQ(leidas.at(j.id).segundos, 90u);
    EXPECT_EQ(leidas.at(j.id).exes, std::vector<std::string>{"bin/dormilon"});
    EXPECT_FALSE(fs::exists(tmp / sesiones::kEnCurso));
}

// Proton starts a game through a chain of programs that replace one another under one pid; the
// last is Wine's loader, whose first argument is the game's Windows path. A pass that saw the pid
// as something else still finds the game once the program changes.
TEST(ProcesosLinux, un_juego_de_proton_se_ve_tras_el_exec_del_lanzador) {
    nucleo::reloj::RelojFalso reloj;
    apoyo::CarpetaTemporal tmp;
    const fs::path carpeta = tmp / "steamapps" / "common" / "Juego";
    fs::create_directories(carpeta / "bin");
    const fs::path pfx = tmp / "steamapps" / "compatdata" / "10" / "pfx";
    fs::create_directories(pfx / "dosdevices");
    fs::create_symlink("../drive_c", pfx / "dosdevices" / "c:");
    fs::create_symlink("/", pfx / "dosdevices" / "z:");
    // The loader lies outside the game's folder, so its own path can't tie the process to the
    // game; only the Windows path in its arguments can.
    const fs::path cargador = tmp / "proton" / "wine64-preloader";
    fs::create_directories(cargador.parent_path());
    fs::copy_file("/bin/sleep", cargador);
    const fs::path seguir = tmp / "seguir";
    // Opening a fifo blocks until the other end is opened too. The shell therefore stays a shell
    // until the test writes, and the first pass can't run too late.
    ASSERT_EQ(::mkfifo(seguir.c_str(), 0600), 0);

    auto procesos = plataforma::procesos_del_sistema();
    auto biblioteca = std::make_shared<biblioteca::Biblioteca>();
    biblioteca::Juego j;
    j.id = "steam:10";
    j.nombre = "Juego";
    j.carpeta = carpeta.string();
    biblioteca->reemplazar({j});
    auto horas = std::make_shared<horas::Horas>();
    horas->ruta = tmp / "horas.json";
    auto estado = std::make_shared<sesiones::Estado>();
    auto f = std::make_shared<sesiones::prueba::Vecindad>();
    sesiones::Vigilante w(sesiones::prueba::vigilante(f, biblioteca, horas, estado, procesos, tmp.ruta()));
    w.iniciar();

    // Z: is linked to the root above, so the Unix path with its slashes turned round is a valid
    // Windows path to the same place. Juego.exe is never created; only its name travels.
    std::string windows = "Z:" + (carpeta / "bin" / "Juego.exe").string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    plataforma::Orden o;
    o.programa = "/bin/bash";
    // After the script, bash numbers its arguments from zero: $0 is the Windows path, $1 the
    // loader, $2 the fifo. `exec -a` keeps the pid and puts $0 where the program's own name goes,
    // leaving 30 as sleep's argument.
    o.argumentos = {"-c", "read x < \"$2\"; exec -a \"$0\" \"$1\" 30", windows, cargador.string(), seguir.string()};
    // Proton's variable names the folder that holds pfx, hence the parent: compatdata/10.
    o.entorno = {{"STEAM_COMPAT_DATA_PATH", pfx.parent_path().string()}};
    auto pid = procesos->iniciar(o);
    ASSERT_TRUE(pid.ok()) << pid.mensaje();

    w.pasada();
    EXPECT_TRUE(w.sesiones().empty()) << "still the launcher";
    {
        std::ofstream(seguir) << "sigue\n";
    }
    auto ruta = [&]() -> std::optional<fs::path> {
        for (const auto& p : procesos->listar_ejecutables())
            if (p.pid == *pid) return p.ruta;
        return std::nullopt;
    };
    // The exec happens some time after the write, so the test waits for the listing to show the
    // translated path. A pass made earlier could still meet the shell.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ruta() == carpeta / "bin" / "Juego.exe"; }, std::chrono::seconds(20)));
    w.pasada();
    EXPECT_EQ(w.sesiones().count(j.id), 1u) << "the game is seen once the loader runs it";
    ASSERT_TRUE(procesos->terminar(*pid, 2s).ok());
}

TEST(ProcesosLinux, esperar_alguno_distingue_un_pid_reciclado) {
    auto procesos = plataforma::procesos_del_sistema();
    plataforma::Orden o;
    o.programa = "/bin/sleep";
    o.argumentos = {"30"};
    auto pid = procesos->iniciar(o);
    ASSERT_TRUE(pid.ok());
    std::uint64_t inicio = 0;
    // The start time has to come from the system's own listing, as the pair must match exactly. It
    // stays 0 if the pid is not listed, which the assertion below rules out.
    for (const auto& p : procesos->listar_ejecutables())
        if (p.pid == *pid) inicio = p.inicio;
    ASSERT_NE(inicio, 0u);

    auto r = procesos->esperar_alguno({{*pid, inicio}}, 0ms, {});
    EXPECT_EQ(r.abiertos, 1u);
    EXPECT_TRUE(r.terminados.empty()) << "still running";
    // The pid is alive, but the pair names a start one tick away, so it counts as ended instead of
    // being waited on.
    r = procesos->esperar_alguno({{*pid, inicio + 1}}, 0ms, {});
    EXPECT_EQ(r.terminados, std::vector<plataforma::Pid>{*pid}) << "another start time is another process";
    ASSERT_TRUE(procesos->terminar(*pid, 2s).ok());
    r = procesos->esperar_alguno({{*pid, inicio}}, 0ms, {});
    EXPECT_EQ(r.terminados, std::vector<plataforma::Pid>{*pid}) << "gone and reaped: ended";
    EXPECT_EQ(procesos->esperar_alguno({}, 0ms, {}).abiertos, 0u);
}

TEST(ProcesosLinux, la_linea_stat) {
    // The program's name may hold spaces and parentheses, so fields are counted from the last
    // closing one: in "7 (a) b) (c) R 1 ..." the state is R and the start, twentieth from there,
    // is 99. A line that stops before that field, has a negative start or lacks the parentheses
    // gives nothing.
    struct Caso {
        const char* linea;
        std::optional<std::uint64_t> inicio;
        bool del_nucleo = false;
    } casos[] = {
        {"42 (sleep) S 1 42 42 0 -1 4194304 97 0 0 0 0 0 0 0 20 0 1 0 123456 5500000 200 18446744073709551615", 123456},
        {"2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 0 0 0 20 0 1 0 3 0 0 18446744073709551615", 3, true},
        {"9 (raro) S 1 9 9 0 -1 -5 0 0 0 0 0 0 0 0 20 0 1 0 77", 77},
        {"7 (a) b) (c) R 1 7 7 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 99 0 0", 99},
        {"7 (x y) Z 0 7 7 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5", 5},
        {"7 (x) S 1 7 7 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0", std::nullopt},
        {"7 (x) S 1 7 7 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 -5", std::nullopt},
        {"7 x S 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linea);
        auto s = plataforma::linux_stat::leer_stat(c.linea);
        ASSERT_EQ(s.has_value(), c.inicio.has_value());
        if (!s) continue;
        EXPECT_EQ(s->inicio, *c.inicio);
        EXPECT_EQ((s->banderas & plataforma::linux_stat::kHiloDelNucleo) != 0, c.del_nucleo);
    }
}

}  // namespace
