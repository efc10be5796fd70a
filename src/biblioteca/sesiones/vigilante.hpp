#pragma once
// The game-session watcher: each pass lists the processes, tells which library games run, keeps
// one session per running game (en_curso.json survives a crash), credits finished sessions of a
// minute or more to play time and the report, publishes the running games and hands the changes
// to the reactions. One pass is one call, so tests drive it on a fake clock and process table.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "biblioteca/horas.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "biblioteca/sesiones/prioridad.hpp"
#include "nucleo/json_fwd.hpp"
#include "plataforma/procesos.hpp"

namespace biblioteca {
class Biblioteca;
}
namespace horas {
struct Horas;
}

namespace sesiones {

namespace fs = std::filesystem;
struct Estado;

inline constexpr const char* kEnCurso = "en_curso.json";
inline constexpr std::uint64_t kMinimo = 60;  // shorter sessions leave no trace

struct EnCurso {
    std::uint64_t latido = 0;
    std::map<std::string, std::uint64_t> juegos;
};
void to_json(Json& j, const EnCurso& e);
void from_json(const Json& j, EnCurso& e);  // both keys required

using Terminada = std::pair<std::string, std::uint64_t>;  // game id, seconds

// What a pass that started or ended a session hands the reactions.
struct Cambio {
    std::vector<std::string> antes;
    std::vector<std::string> ahora;
    std::vector<Terminada> terminadas;  // of at least a minute, in the order found
    std::optional<Terminada> ultima;
    // The last one that ended before a minute: not counted, which the player is told once.
    std::optional<Terminada> corta = std::nullopt;
};

// Where the watcher hands every change of the running games.
class AlCambiar {
public:
    virtual ~AlCambiar() = default;
    virtual void cambio(const Cambio& c) = 0;
};

// Every entry but the data folder is required (std::logic_error in Vigilante's constructor).
struct Vecinos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<horas::Horas> horas;
    std::shared_ptr<Estado> estado;
    std::shared_ptr<plataforma::Procesos> procesos;
    std::optional<fs::path> carpeta_datos;  // none: no en_curso.json, no report entries
    // This process gives way while a game runs.
    std::shared_ptr<PrioridadPropia> prioridad_propia;
    // Whether a finished session is recorded now.
    std::shared_ptr<Potato> potato;
    // The priority thread, started on the first pass with games until it started once, and the
    // reactions' threads that could not be created before.
    std::shared_ptr<Hilos> hilos;
    std::shared_ptr<AlCambiar> reacciones;
    // What the priority thread reads: its launch options.
    std::shared_ptr<LeerCpu> cpu;
};

// Records a finished session: play time (horas.json) and the report entry (informe.json).
void anotar_sesion(const Vecinos& v, const std::string& id, std::uint64_t segundos, std::uint64_t fin);

// The longest time between two passes.
inline constexpr std::chrono::seconds kEntrePasadas{5};

class Vigilante {
public:
    explicit Vigilante(Vecinos v);

    // Reads en_curso.json and hands its sessions over; runs once, before the first pass.
    void iniciar();
    // One pass: everything but the wait.
    void pasada();
    // The wait after a pass: until one of the games' first 64 processes ends, kEntrePasadas after
    // the pass began at most, on the clock; false when a stop was asked.
    bool esperar(std::stop_token parada);
    // Whether the last pass found game processes: only then does the wait watch for their ends;
    // without them it is a plain kEntrePasadas.
    bool con_juegos() const { return !de_juegos_.empty(); }

    // What a test looks at.
    const std::map<std::string, std::uint64_t>& sesiones() const { return sesiones_; }

private:
    Vecinos v_;
    std::shared_ptr<plataforma::Procesos> procesos_;
    std::optional<fs::path> ruta_en_curso_;
    std::map<std::string, std::uint64_t> sesiones_;
    std::map<std::string, std::set<std::string>> exes_;
    // The Wine prefix each running game's processes named this session (none yet: on the host),
    // and what was last kept for it.
    std::map<std::string, std::optional<fs::path>> prefijos_;
    std::map<std::string, std::optional<fs::path>> prefijos_anotados_;
    std::set<std::pair<std::string, std::string>> exes_anotados_;
    std::set<plataforma::Identidad> terminados_;
    std::optional<EnCurso> restauradas_;
    std::uint32_t pasadas_ = 0;
    std::uint64_t ultimo_guardado_ = 0;
    std::uint64_t anterior_ = 0;
    std::chrono::steady_clock::time_point siguiente_{};  // when the next pass is due at the latest
    bool prioridad_arrancada_ = false;
    std::vector<plataforma::Identidad> de_juegos_;  // this pass's game processes
    // Each process is classified once per program while the folders stay the same.
    horas::Carpetas carpetas_;
    std::vector<std::pair<std::string, std::string>> fuente_;  // (id, folder as the library has it) behind carpetas_
    // Each process's game, with the program path it was told from: a process that replaces its
    // program (a launcher's exec, Wine writing the Windows program over its loader's) is told again.
    struct Clasificado {
        fs::path ruta;
        std::optional<horas::Coincidencia> juego;
    };
    std::map<plataforma::Identidad, Clasificado> clasificados_;
    std::vector<plataforma::Identidad> listados_;  // this pass's processes, sorted
    std::vector<plataforma::Identidad> anteriores_;  // the previous pass's, sorted
    // Whether the library's folders changed since the last pass.
    bool actualizar_carpetas();
};

}  // namespace sesiones
