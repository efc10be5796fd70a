#pragma once
// The updater: the check for a new version on the current channel, the install gate, the
// download of the package with its progress, its signature check against the configured key, the
// hand-over to the system's installer and the restart; the title bar's combined check; and the
// background tasks that look for new versions on their own.
//
// Nothing downloaded is kept or handed over unless its minisign signature verified against the
// public key of the shell's updater settings, with the version it was signed for.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"

namespace biblioteca {
class Biblioteca;
struct Juego;
}  // namespace biblioteca
namespace puente {
class Despachador;
}
namespace app {
struct AjustesActualizador;
}
namespace configuracion {
struct Estado;
}
namespace supabase {
struct Estado;
}

namespace app::actualizar {

namespace fs = std::filesystem;
using nucleo::Resultado;

inline constexpr const char* kMarcaEstables = "solo_estables";
inline constexpr const char* kMarcaActualizando = "actualizando";
inline constexpr const char* kCarpetaPaquetes = "actualizacion";
inline constexpr std::chrono::seconds limite_conexion{30};
inline constexpr std::chrono::seconds limite_lectura{60};

// A found update, as the page sees it.
struct Actualizacion {
    std::string version;
    std::string actual;
    std::string notas;
    std::optional<std::string> descarga;  // where to get it by hand, for builds that cannot install in place
};
void to_json(Json& j, const Actualizacion& a);

// The save-rules database check of the title bar: whether a newer one was installed (nothing
// when it could not be checked) and the installed one's display name.
struct EstadoBd {
    std::optional<bool> cambiada;
    std::string nombre;
};

// ---- what other areas lend the updater ------------------------------------------------------
// Each is required; an area that is not built yet answers through its stand-in (app/sin_construir).
// A library game running and a benchmark running are the save engine's capabilities
// (savevyr::JuegoAbierto, savevyr::PruebaEnCurso): the same answers hold back its own work.

// An emulated game's session is open.
class SesionEmulador {
public:
    virtual ~SesionEmulador() = default;
    virtual bool sesion_emulador() = 0;
};
class Grabacion {
public:
    virtual ~Grabacion() = default;
    virtual bool grabando() = 0;
};
class Directo {
public:
    virtual ~Directo() = default;
    virtual bool en_directo() = 0;
};
// The screen sent to a TV, or TV clients connected.
class Pantallas {
public:
    virtual ~Pantallas() = default;
    virtual bool mandando_cast() = 0;
    virtual bool tv_con_clientes() = 0;
};
class MandosMovil {
public:
    virtual ~MandosMovil() = default;
    virtual bool mandos_movil() = 0;
};
// Runs `f` holding the save engine's copy lock (waiting for a copy being written).
class CerrojoCopias {
public:
    virtual ~CerrojoCopias() = default;
    virtual void con_cerrojo_copias(const std::function<void()>& f) = 0;
};
// Potato mode: the quiet flag, and the notice of a new version to its interface.
class ModoPotato {
public:
    virtual ~ModoPotato() = default;
    virtual bool potato_quieto() = 0;
    virtual void avisar_potato(const std::string& version) = 0;
};
// The base address the remote configuration gives for a key (https, ending in "/").
class DireccionesRemotas {
public:
    virtual ~DireccionesRemotas() = default;
    virtual std::optional<std::string> direccion_remota(std::string_view clave) = 0;
};
// The title bar's other steps: the save-rules database (forced), and the hardware refresh with
// the contribution round, on a worker of its own (it broadcasts "novedades_envio").
class BaseReglas {
public:
    virtual ~BaseReglas() = default;
    virtual Resultado<EstadoBd> actualizar_bd() = 0;
};
class Novedades {
public:
    virtual ~Novedades() = default;
    virtual void enviar_novedades(std::vector<biblioteca::Juego> juegos) = 0;
};

struct Vecinos {
    // The install gate, in its order.
    std::shared_ptr<savevyr::JuegoAbierto> juego;
    std::shared_ptr<SesionEmulador> emulador;
    std::shared_ptr<savevyr::PruebaEnCurso> prueba;
    std::shared_ptr<Grabacion> grabacion;
    std::shared_ptr<Directo> directo;
    std::shared_ptr<Pantallas> pantallas;
    std::shared_ptr<MandosMovil> movil;
    std::shared_ptr<CerrojoCopias> copias;
    std::shared_ptr<ModoPotato> potato;
    std::shared_ptr<DireccionesRemotas> remotas;
    std::shared_ptr<BaseReglas> bd;
    std::shared_ptr<Novedades> novedades;
};

// The shell's own services as the updater uses them.
class Shell {
public:
    virtual ~Shell() = default;
    // Endpoints, public key, signed-version requirement.
    virtual AjustesActualizador ajustes() = 0;
    virtual void guardar_ventanas() = 0;
    // A new process of the program takes over; this one ends.
    virtual Resultado<void> reiniciar() = 0;
    // Window "main" hidden or minimised (or unreadable).
    virtual bool principal_escondida() = 0;
    virtual void mostrar_principal() = 0;
};

// What the application lends the updater; the shell and the library are required.
struct Servicios {
    bool tienda = false;  // store build: the store updates the application
    std::string version_actual;
    std::shared_ptr<Shell> shell;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    // The settings state: whether updates install themselves and the welcome is over; required.
    std::shared_ptr<configuracion::Estado> configuracion;
};

// The base address of a key in the remote configuration ("direcciones" → key): only an https
// address with a host, with "/" added when missing.
std::optional<std::string> direccion_remota(supabase::Estado& remoto, std::string_view clave);

// The channel marker in the data folder; nothing when the folder cannot be resolved.
std::optional<fs::path> ruta_solo_estables();
bool canal_estable();

class Actualizador {
public:
    // Every neighbour is required (std::logic_error otherwise).
    Actualizador(Servicios servicios, Vecinos vecinos);
    ~Actualizador();
    Actualizador(const Actualizador&) = delete;
    Actualizador& operator=(const Actualizador&) = delete;

    // The manifest addresses of a channel, in the order they are tried.
    Resultado<std::vector<std::string>> direcciones(bool estable) const;

    // One check: nothing in the store build or when no newer version is published. A completed
    // check replaces the pending update and broadcasts "actualizacion".
    Resultado<std::optional<Actualizacion>> buscar();
    Resultado<std::optional<Actualizacion>> cambiar_canal(bool estables);
    // The pending update's record, or nothing.
    std::optional<Actualizacion> pendiente() const;
    const std::string& version_actual() const { return servicios_.version_actual; }
    bool de_tienda() const { return servicios_.tienda; }

    // Why an update may not be installed now (one translated sentence), or nothing.
    std::optional<std::string> impedimento() const;

    // Downloads, checks and hands over the pending update. In place, the application restarts
    // and the answer is null; by hand, the answer is {"ruta": where the package was left}.
    Resultado<Json> instalar();

    // The title bar's check: {version, version_error, envio, bd, bd_nombre}.
    Resultado<Json> buscar_novedades();

    // The background tasks; both return when `parada` is requested.
    void vigilar_versiones(std::stop_token parada, bool minimizado);
    void avisar_potato(std::stop_token parada);

private:
    struct Estado;
    Servicios servicios_;
    Vecinos vecinos_;
    std::unique_ptr<Estado> e_;
};

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Actualizador> actualizador);

// Notes what the updater receives, builds it and registers its commands.
std::shared_ptr<Actualizador> conectar(puente::Despachador& d, puente::Conexiones& c, Servicios servicios,
                                       Vecinos vecinos);

}  // namespace app::actualizar
