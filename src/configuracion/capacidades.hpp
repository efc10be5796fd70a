#pragma once
// What the general commands need of other areas. The application object hands each one over in
// configuracion::conectar; an area that is not built yet answers through its stand-in.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
}

namespace configuracion {

struct Dialogo;

// The aim trainer's run list, changed under its owner's lock so that its cached copy follows.
class PartidasAimvyr {
public:
    virtual ~PartidasAimvyr() = default;
    // `fusion` makes the new list from the current one (nothing: the list stays as it is).
    virtual void juntar_partidas(const std::function<std::optional<Json>(const Json& actual)>& fusion) = 0;
};

// The shell's own services.
class Shell {
public:
    virtual ~Shell() = default;
    // The tray menu in the current language.
    virtual void actualizar_menu_bandeja() = 0;
    // Window placements through the window-state memory.
    virtual void guardar_ventanas() = 0;
    // Ends the application with an exit code.
    virtual void terminar_aplicacion(int codigo) = 0;
    // A new process of the executable; this one ends.
    virtual nucleo::Resultado<void> reiniciar() = 0;
    // The native file dialog: nothing when cancelled, an error when the choice is not a path.
    virtual nucleo::Resultado<std::optional<std::string>> elegir_archivo(const Dialogo& d) = 0;
};

// The Discord presence watcher re-reads its settings.
class Presencia {
public:
    virtual ~Presencia() = default;
    virtual void despertar_vigilante() = 0;
};

// One forced contribution pass over these games on its own thread; returns at once.
class Contribucion {
public:
    virtual ~Contribucion() = default;
    virtual void contribuir_en_segundo_plano(std::vector<biblioteca::Juego> juegos) = 0;
};

// Save copies, or their uploads, running now.
class CopiasEnMarcha {
public:
    virtual ~CopiasEnMarcha() = default;
    virtual bool copias_en_marcha() = 0;
};

// Stops a running stress test (bounded wait).
class Estres {
public:
    virtual ~Estres() = default;
    virtual void parar_estres() = 0;
};

// Restarts the application in potato mode; answers only when that could not be done.
class EntrarPotato {
public:
    virtual ~EntrarPotato() = default;
    virtual nucleo::Resultado<void> entrar_potato() = 0;
};

// The save watcher's games waiting for the user's answer, as JSON.
class Descubiertos {
public:
    virtual ~Descubiertos() = default;
    virtual Json descubiertos_pendientes() = 0;
};

// The graphics area takes the pending entries an imported backup left.
class Graficos {
public:
    virtual ~Graficos() = default;
    virtual void sincronizar_graficos() = 0;
};

// The owners' own readers of the data files a settings copy brings. A file whose owner does not
// read what would be written is left as it is on this PC.
class LectoresDatos {
public:
    virtual ~LectoresDatos() = default;
    // Whether the owner of `archivo` (a name of the data folder) reads `valor` as its record;
    // nothing when no owner here judges that file.
    virtual std::optional<bool> lee(std::string_view archivo, const Json& valor) = 0;
};

}  // namespace configuracion
