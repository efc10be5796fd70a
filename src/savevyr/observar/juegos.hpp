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
#include "savevyr/capacidades.hpp"
#include "savevyr/observar/capacidades.hpp"
#include "savevyr/observar/descubiertos.hpp"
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

// The record of a game without a launcher that the session learning works with.
biblioteca::Juego juego_para_vigilar(const fs::path& exe, std::string nombre, const fs::path& raiz);

// Every entry but the folders is required (std::logic_error in VigilanteJuegos' constructor).
struct VecinosJuegos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<biblioteca::Estado> estado;  // also the user's classifications
    // The pending discoveries and the refused executables, as the application holds them.
    std::shared_ptr<RegistroDescubiertos> descubiertos = std::make_shared<RegistroDescubiertos>();
    std::shared_ptr<Aprendizaje> aprendizaje;
    std::shared_ptr<plataforma::Procesos> procesos;
    std::shared_ptr<ProcesosRecientes> recientes;
    std::shared_ptr<PantallaCompleta> pantalla;
    std::shared_ptr<JuegoAbierto> juego;
    std::shared_ptr<PrincipalVisible> principal;
    std::shared_ptr<plataforma::Notificaciones> notificaciones;
    std::shared_ptr<CarpetaSteam> steam;
    std::shared_ptr<tiendas::Estado> tiendas;  // Steam's app cache, where an executable is looked up
    std::optional<fs::path> carpeta_datos;
    std::optional<fs::path> carpeta_propia;  // none: this program's folder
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
    // The user already said whether this entry is a game.
    bool clasificado(const std::string& id);

    VecinosJuegos v_;
    std::shared_ptr<plataforma::Procesos> procesos_;
    std::string propia_;  // normalised, with a final "/"
    std::set<plataforma::Pid> descartados_;
    std::set<plataforma::Pid> revisados_;
    std::map<plataforma::Pid, SesionDescubierta> sesiones_;
};

}  // namespace savevyr::observar
