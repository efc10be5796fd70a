#pragma once
// The capture tool's CSV on its standard output: the columns learned from each header, one frame
// per row into the counters of its process, each process identified when it first shows up (its
// executable, its game's menu frame-rate limits) and, now and then, the display it is shown on.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "fps/capacidades.hpp"
#include "fps/estadisticas.hpp"

namespace plataforma {
struct VentanaSuperior;
struct Monitor;
}  // namespace plataforma

namespace fps {

namespace fs = std::filesystem;

// The longest frame time a row may give: more is no frame (a machine asleep a day, a broken row).
inline constexpr double kFrameMaximoMs = 86'400'000.0;

// The counters of every process that presented during a capture, by process id.
struct TablaContadores {
    std::mutex cerrojo;
    std::map<std::uint32_t, Estadisticas> procesos;
};

// What the reader asks of the machine, apart so the rows can be read against fixtures.
class Entorno {
public:
    virtual ~Entorno() = default;
    // Full path of a process's executable; empty when the system does not give it.
    virtual std::string ruta_ejecutable(std::uint32_t pid) = 0;
    // Menu limits as frame times (ms) of a process by its name.
    virtual std::vector<double> limites_menu(std::string_view nombre) = 0;
    // The display the process's largest visible window is on; nothing when it cannot be told.
    virtual std::optional<DatosPantalla> pantalla(std::uint32_t pid) = 0;
    // The user is streaming live now.
    virtual bool emitiendo() = 0;
};

// The machine's own: the process list, the two games' settings files, the desktop's windows and
// monitors; `emitiendo` from the recorder.
class EntornoSistema : public Entorno {
public:
    explicit EntornoSistema(std::shared_ptr<Directo> directo) : directo_(std::move(directo)) {}
    std::string ruta_ejecutable(std::uint32_t pid) override;
    std::vector<double> limites_menu(std::string_view nombre) override;
    std::optional<DatosPantalla> pantalla(std::uint32_t pid) override;
    bool emitiendo() override { return directo_->directo_activo(); }

private:
    std::shared_ptr<Directo> directo_;
};

// The rows of one capture, line by line; keeps the column map between lines.
class LectorCsv {
public:
    LectorCsv(TablaContadores& tabla, Entorno& entorno) : tabla_(tabla), entorno_(entorno) {}
    // One line as read, its end of line included or not.
    void linea(std::string_view texto);

private:
    // Where the last header put the columns the rows are read for.
    struct Columnas {
        bool leidas = false;
        std::optional<std::size_t> aplicacion, pid, ms, ms_inicio, tipo, gpu;
        std::size_t hasta = 0;  // columns a row is split into: one past the last one read
    };
    TablaContadores& tabla_;
    Entorno& entorno_;
    Columnas columnas_;
    std::vector<std::string_view> campos_;  // kept between rows so a row allocates nothing
};

// Body of the thread "presentmon": reads the tool's output until it ends or fails.
void leer_csv(int descriptor, TablaContadores& tabla, Entorno& entorno);

// Whether the display of a process is looked at after this frame: every 2000 counted frames, or
// early on while it has none, in the first 20 ms of every 3 s of its frame time past 5 s.
bool toca_pantalla(const Estadisticas& e);

// ---- the two games' menu limits ----------------------------------------------------------------

// One numeric key of a Source 2 vcfg text ("key" "value" lines); nothing when absent or not a number.
std::optional<double> valor_vcfg(std::string_view texto, std::string_view clave);
// One numeric key of an ini text; the first line with that key decides.
std::optional<double> valor_ini(std::string_view texto, std::string_view clave);
// The positive values of `claves` that differ from the main limit (0 when absent), as read by `leer`.
std::vector<double> limites_ini(std::string_view texto, const std::vector<std::string_view>& claves,
                                std::string_view principal);
// cs2's machine settings files, one per account folder under the Steam folder's userdata.
std::vector<fs::path> configs_cs2(const fs::path& steam);
// Menu limits (frame rates) read from the files: cs2 from the newest of `cs2`, Marvel Rivals from
// its GameUserSettings.ini; any other name has none.
std::vector<double> limites_de(std::string_view nombre, const std::vector<fs::path>& cs2,
                               const std::optional<fs::path>& marvel);

// ---- the display check -----------------------------------------------------------------------

// The largest visible window of the process (the first wins ties; windows without an area skipped).
std::optional<plataforma::VentanaSuperior> buscar_ventana(const std::vector<plataforma::VentanaSuperior>& ventanas,
                                                          std::uint32_t pid);
std::optional<DatosPantalla> pantalla_de(const std::vector<plataforma::VentanaSuperior>& ventanas,
                                         const std::vector<plataforma::Monitor>& monitores, std::uint32_t pid);

}  // namespace fps
