#pragma once
// Processes: the running list, starting a program (never through a shell), bounded waits,
// ending, priority and processor affinity. On this host the list comes from /proc.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/resultado.hpp"

namespace plataforma {

namespace fs = std::filesystem;

using Pid = std::uint32_t;

struct Proceso {
    Pid pid = 0;
    Pid padre = 0;
    std::string nombre;             // the executable's file name, as Windows lists it ("game.exe")
    std::optional<fs::path> ruta;   // the executable's full path, when it can be read
    std::string linea;              // the command line, arguments quoted where they need it
    // When it started, in the host's own unit: the same pid with another start time is another
    // process that was given a recycled pid.
    std::uint64_t inicio = 0;
    // A Windows program run by Wine: the prefix its own environment names (WINEPREFIX, Proton's
    // STEAM_COMPAT_DATA_PATH, or the user's ~/.wine). Nothing for any other program.
    std::optional<fs::path> prefijo = std::nullopt;
};

// One process as the watchers keep it: its pid and its start time.
struct Identidad {
    Pid pid = 0;
    std::uint64_t inicio = 0;
    bool operator==(const Identidad&) const = default;
    auto operator<=>(const Identidad&) const = default;
};

// What a wait on several processes found.
struct EsperaVarios {
    std::size_t abiertos = 0;     // processes that could be waited on; 0: nothing was waited for
    std::vector<Pid> terminados;  // those that ended (or whose pid now names another process)
};

inline constexpr std::size_t kMaxEsperados = 64;

struct Orden {
    fs::path programa;  // a path, or a bare name looked up in PATH
    std::vector<std::string> argumentos;
    std::optional<fs::path> carpeta;  // working folder; the caller's when not given
    // Detached: the program outlives this process and is never waited for (nor left a zombie).
    bool separado = false;
    // Variables set for the program on top of this process's environment (name, value).
    std::vector<std::pair<std::string, std::string>> entorno;
};

struct Espera {
    bool termino = false;           // false: still running when the time ran out
    std::optional<int> codigo;      // exit code, known for the programs this process started
    std::optional<int> senal;       // the signal that ended it, when one did
};

// A process's transfer counters, the way Windows keeps them per process. Linux counts no
// "other" transfers apart: there `otros` is every byte the process read through system calls
// (network reads included, as with Windows sockets), `lectura` and `escritura` the bytes that
// reached storage.
struct ContadoresIo {
    std::uint64_t lectura = 0;
    std::uint64_t escritura = 0;
    std::uint64_t otros = 0;
};

// The priority names of the launch options, as the Windows priority classes.
enum class Prioridad { baja, bajo_normal, normal, sobre_normal, alta };

class Procesos {
public:
    virtual ~Procesos() = default;

    virtual std::vector<Proceso> listar() = 0;
    // The cheap listing of the watchers: pid, executable path and start time only, and only the
    // processes whose executable path can be read.
    virtual std::vector<Proceso> listar_ejecutables() = 0;
    // The new process's id; fails with a sentence when the program cannot be started.
    virtual nucleo::Resultado<Pid> iniciar(const Orden& orden) = 0;
    // Waits at most `limite` for the process to end.
    virtual Espera esperar(Pid pid, std::chrono::milliseconds limite) = 0;
    virtual bool vivo(Pid pid) = 0;
    // Waits at most `limite` for any of the first kMaxEsperados processes to end, then tells
    // which have ended. Processes that cannot be waited on are left out; when none can, it
    // answers at once with `abiertos` 0. A stop asked through `parada` may end the wait early; the
    // system's table cannot hear it, which is why its callers keep `limite` short.
    virtual EsperaVarios esperar_alguno(const std::vector<Identidad>& procesos, std::chrono::milliseconds limite,
                                        std::stop_token parada) = 0;
    // Asks the process to end, and forces it when it has not ended within `gracia`.
    virtual nucleo::Resultado<void> terminar(Pid pid, std::chrono::milliseconds gracia) = 0;
    // Both apply to every thread of the process, as the Windows calls do.
    virtual nucleo::Resultado<void> fijar_prioridad(Pid pid, Prioridad p) = 0;
    virtual nucleo::Resultado<void> fijar_afinidad(Pid pid, std::uint64_t mascara) = 0;
    virtual Pid actual() = 0;
    virtual std::optional<fs::path> ejecutable_actual() = 0;
    // The program a process runs. `terminado` when the process is gone (it may have ended
    // between the caller learning its id and this read); nothing else when it cannot be read.
    struct Ejecutable {
        std::optional<fs::path> ruta;
        bool terminado = false;
    };
    virtual Ejecutable ejecutable_de(Pid /*pid*/) { return {}; }
    // Nothing when the process is gone or its counters may not be read by this user.
    virtual std::optional<ContadoresIo> contadores_io(Pid pid) = 0;
    // The user a process runs as, in a form meant only to be compared with another's; nothing
    // when it cannot be told.
    virtual std::optional<std::string> usuario(Pid pid) = 0;
};

// The process-wide instance; tests install a fake process table.
std::shared_ptr<Procesos> procesos();

// This process's own id.
Pid pid_propio();
void fijar_procesos(std::shared_ptr<Procesos> p);  // nullptr: back to the host's

// The host's processes; `proc` is where the process list is read from.
std::shared_ptr<Procesos> procesos_del_sistema(fs::path proc = "/proc");

// Where a program named without a folder would be started from: the first executable file of that
// name along PATH; a name with a folder, made absolute. None when PATH has no such program.
std::optional<fs::path> programa_en_path(const fs::path& programa);

// A command line as Windows programs expect it: arguments joined by blanks, an argument with a
// blank, a tab or a quote (or an empty one) put in quotes with its quotes and the backslashes
// before them escaped.
std::string unir_linea(const std::vector<std::string>& argumentos);

}  // namespace plataforma
