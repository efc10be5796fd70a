#pragma once
// The capture run: the tool's command line, the games' folders as the capture compares them, and
// the one capture for the whole machine that follows the running games.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gpu_extra {
struct TablaFps;
}

namespace fps {

inline constexpr const char* kSesionCaptura = "VornelleKestrun";

// The tool's arguments. `propio`: this application's executable file name, left out of the
// capture like the other windows that present but are no game; `modo_prueba_overlay`: the DWM
// value that, at 5, makes the tool track no display.
std::vector<std::string> argumentos_captura(std::string_view propio, std::optional<std::uint32_t> modo_prueba_overlay);
// The arguments of the run that ends a trace session left behind.
std::vector<std::string> argumentos_terminar();

// A game folder as the capture compares executables with it: "/" separators, lower case, one
// trailing "/"; nothing for a result of 3 characters or fewer.
std::optional<std::string> carpeta_normalizada(std::string_view carpeta);

// ---- one capture for the whole machine, following the running games ----------------------------

struct TablaContadores;

// A running capture as the session builder receives it.
class Medicion {
public:
    virtual ~Medicion() = default;
    // The counters the capture fills while it runs, for the live reading; none when it keeps none.
    virtual TablaContadores* contadores_en_vivo() { return nullptr; }
};

// What a capture run asks of the application.
class Anfitrion {
public:
    virtual ~Anfitrion() = default;
    // The feature is on, the capture tool is present and is the accepted build, the permission
    // holds and no reduced mode forbids it: a capture may start.
    virtual bool puede_medir() = 0;
    // Starts the tool, its reader and its sampler; nothing when the tool does not start.
    virtual std::shared_ptr<Medicion> iniciar() = 0;
    // Announces that a capture measures now.
    virtual void midiendo() = 0;
    // Hands games that left to the session builder while the capture goes on.
    virtual void juegos_terminados(std::vector<std::string> ids, std::shared_ptr<Medicion> m) = 0;
    // Stops the capture and makes the sessions of `medidos`, the games it still measured.
    virtual void terminar(std::shared_ptr<Medicion> m, std::vector<std::string> medidos) = 0;
};

class Capturas {
public:
    explicit Capturas(std::shared_ptr<Anfitrion> a) : anfitrion_(std::move(a)) {}
    // Called with the ids of the library games running now: the first call with games starts the
    // capture, later ones add new games and close departed ones, the call with none ends it.
    void medir(const std::vector<std::string>& ids);
    bool en_marcha();
    // The running capture, for the live overlay's reading of its counters; null when none runs.
    std::shared_ptr<Medicion> actual();
    std::vector<std::string> medidos();
    // Empties the slot as the application leaves: the capture and the games it measured.
    std::pair<std::shared_ptr<Medicion>, std::vector<std::string>> sacar();

private:
    std::shared_ptr<Anfitrion> anfitrion_;
    std::mutex inicio_;  // serialises starting and stopping
    std::mutex m_;       // the slot and the measured games
    std::shared_ptr<Medicion> ranura_;
    std::vector<std::string> medidos_;
};

// The last second of every process the running capture counts, as the live sensor reading picks
// the game's frame rate from; none while no capture runs.
std::optional<gpu_extra::TablaFps> tabla_en_vivo(Capturas& capturas);

}  // namespace fps
