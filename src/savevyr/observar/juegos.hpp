#pragma once
// The running-game watcher: every 5 s it looks at the running processes outside the library,
// follows the ones that may be games as sessions, watches the folders they write (while no
// library game runs) and, when a session ends, learns its save folders and adds the game to the
// library or keeps it for the user's answer, with an event and perhaps a notification. One pass
// is one call, so tests drive it on a fake clock and a fake process table.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"
#include "savevyr/observar/identificar.hpp"

namespace biblioteca {
class Biblioteca;
struct Estado;
struct Juego;
}
namespace plataforma {
class Notificaciones;
}

namespace savevyr::observar {

namespace fs = std::filesystem;
class Aprendizaje;

// Browsers, launchers, players, tools: never a game.
bool es_exe_ignorado(std::string_view nombre_minusculas);

// The game's root folder: the nearest folder above the executable named `hasta` (ASCII case
// ignored) when given; otherwise the executable's folder, climbed over build folders ("bin",
// "win64", "binaries" ...) while it still has a grandparent.
fs::path carpeta_raiz_juego(const fs::path& exe, const std::optional<std::string>& hasta);
// The record of a game without a launcher that the session learning works with.
biblioteca::Juego juego_para_vigilar(const fs::path& exe, std::string nombre, const fs::path& raiz);

struct VecinosJuegos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<biblioteca::Estado> estado;
    std::shared_ptr<Aprendizaje> aprendizaje;
    std::shared_ptr<plataforma::Procesos> procesos;  // empty: the platform's
    // The session watcher's process list when it is less than 15 s old; empty or nothing: our own.
    std::function<std::optional<std::vector<plataforma::Proceso>>()> procesos_recientes;
    // The foreground process when its window covers its whole monitor; empty: never known.
    std::function<std::optional<plataforma::Pid>()> pantalla_completa;
    std::function<bool(const std::string& id)> clasificado;  // the user classified it; empty: none
    std::function<bool()> hay_juego_abierto;                 // a library game runs; empty: none
    std::function<bool()> principal_visible;                 // shown and not minimised; empty: not
    std::shared_ptr<plataforma::Notificaciones> notificaciones;  // empty: the platform's
    std::function<void(const std::string&, const Json&)> emitir;  // empty: every window
    std::optional<fs::path> carpeta_datos;
    std::function<std::optional<fs::path>()> carpeta_steam;  // empty: none
    std::optional<fs::path> carpeta_propia;                  // empty: this program's folder
};

struct SesionDescubierta {
    std::string exe;
    std::optional<Identificacion> identificacion;
    nucleo::reloj::Mono::time_point inicio;
    std::uint64_t segundos_delante = 0;
    bool vigilando = false;
};

class VigilanteJuegos {
public:
    explicit VigilanteJuegos(VecinosJuegos v);
    // One pass: everything but the 5 s wait.
    void pasada();

    const std::map<plataforma::Pid, SesionDescubierta>& sesiones() const { return sesiones_; }

private:
    void terminar(const SesionDescubierta& s);

    VecinosJuegos v_;
    std::shared_ptr<plataforma::Procesos> procesos_;
    std::string propia_;  // normalised, with a final "/"
    std::set<plataforma::Pid> descartados_;
    std::set<plataforma::Pid> revisados_;
    std::map<plataforma::Pid, SesionDescubierta> sesiones_;
};

}  // namespace savevyr::observar
