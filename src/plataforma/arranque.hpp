#pragma once
// Starting the application when the user signs in. Two mechanisms, as the installation decides:
// a packaged installation owns a start-up task whose state the system reports (and the user or a
// policy may switch off); any other installation has a start-with-system entry that launches the
// executable with "--minimizado".
#include <filesystem>
#include <memory>
#include <optional>

#include "nucleo/resultado.hpp"

namespace plataforma {

namespace fs = std::filesystem;

// The start-up task's states, numbered as the system reports them.
enum class EstadoTarea : int {
    desactivada = 0,
    desactivada_por_usuario = 1,
    activada = 2,
    desactivada_por_politica = 3,
    activada_por_politica = 4,
};

class Arranque {
public:
    virtual ~Arranque() = default;

    // True when the process runs as an installed package (it then has a start-up task).
    virtual bool empaquetada() const = 0;

    // The start-with-system entry. Each operation fails with a text.
    virtual nucleo::Resultado<bool> entrada_activa() = 0;
    virtual nucleo::Resultado<void> activar_entrada() = 0;
    virtual nucleo::Resultado<void> desactivar_entrada() = 0;

    // The package's start-up task. A request to enable answers the state it left.
    virtual nucleo::Resultado<EstadoTarea> estado_tarea() = 0;
    virtual nucleo::Resultado<EstadoTarea> pedir_activar_tarea() = 0;
    virtual nucleo::Resultado<void> desactivar_tarea() = 0;
};

// The process-wide instance; tests install a double.
std::shared_ptr<Arranque> arranque();
void fijar_arranque(std::shared_ptr<Arranque> a);  // nullptr: back to the host's

// The host's entry: an XDG autostart file "com.vornelle.kestrun.desktop" in `carpeta` (by default
// the "autostart" folder of the configuration folder, resolved at each call) that runs
// `ejecutable` (by default this process's executable) with "--minimizado".
std::shared_ptr<Arranque> arranque_xdg(std::optional<fs::path> carpeta = std::nullopt,
                                       std::optional<fs::path> ejecutable = std::nullopt);

// The Exec line of a desktop entry for `ejecutable` with "--minimizado": the path quoted and
// escaped so no character of it can add an argument, a field code or a line. Fails for a path
// that holds a line break or another control character.
nucleo::Resultado<std::string> linea_exec(const fs::path& ejecutable);

}  // namespace plataforma
