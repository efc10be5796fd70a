#pragma once
// What the game catalogue needs of other areas. The application object hands each one over in
// catalogo::conectar; an area that is not built yet answers through its stand-in. Whether a
// benchmark runs is the save engine's capability (savevyr::PruebaEnCurso): the same answer holds
// back its own work.
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "tiendas/steam_cuenta.hpp"

namespace biblioteca {
struct Juego;
}
namespace nucleo {
class Hilo;
}

namespace catalogo {

struct Servidor;

// The user's contribution switch.
class Consentimiento {
public:
    virtual ~Consentimiento() = default;
    virtual bool envio_activado() = 0;
};

// The path-sharing switch of the metrics the user shares.
class RutasCompartidas {
public:
    virtual ~RutasCompartidas() = default;
    virtual bool rutas() = 0;
};

// The contribution service's endpoint; a failure when there is none.
class ServidorContribuciones {
public:
    virtual ~ServidorContribuciones() = default;
    virtual nucleo::Resultado<Servidor> leer_servidor() = 0;
};

// The community records of the library's emulated games.
class Emulados {
public:
    virtual ~Emulados() = default;
    virtual std::vector<Json> registros_emulados(const std::vector<biblioteca::Juego>& juegos) = 0;
};

// The application's thread registry: a thread handed over is stopped and joined at shutdown.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual void adoptar(nucleo::Hilo hilo) = 0;
};

// The hardware refresh of "Actualizar" (it may throw: the rest of that work is then skipped).
class Equipo {
public:
    virtual ~Equipo() = default;
    virtual void actualizar_hw() = 0;
};

// The contribution pass of "Actualizar": the status text the page hears as "novedades_envio";
// nothing when no pass ran.
class Contribuciones {
public:
    virtual ~Contribuciones() = default;
    virtual std::optional<std::string> enviar_contribuciones(const std::vector<biblioteca::Juego>& juegos) = 0;
};

}  // namespace catalogo

namespace biblioteca {

struct Dialogo;

// The stores' scanners: every installed game they find.
class Tiendas {
public:
    virtual ~Tiendas() = default;
    virtual std::vector<Juego> escanear_tiendas() = 0;
    // The ids of the owned games that come through Game Pass as the last scan found them;
    // nothing when they cannot be read.
    virtual std::optional<std::vector<std::string>> lista_game_pass() = 0;
    // The library's Steam games the account may not own (tiendas::steam::juegos_dudosos).
    virtual tiendas::steam::Dudosos juegos_dudosos(Biblioteca& biblioteca, const std::optional<std::filesystem::path>& carpeta_datos,
                                                   const tiendas::steam::FuentesDudosos& fuentes) = 0;
};

// The emulated games of the emulator area.
class Emulados {
public:
    virtual ~Emulados() = default;
    virtual std::vector<Juego> juegos_emulados() = 0;
};

// The emulator area's start of an emulated game: a new session recorded and watched, or the
// emulator of a session still open brought to the front.
class LanzarEmulado {
public:
    virtual ~LanzarEmulado() = default;
    [[nodiscard]] virtual nucleo::Resultado<void> lanzar_emulado(const Juego& j) = 0;
};

// The graphics profiles: the one applied before a start (its failures stay in its own log), and
// the games whose profile is still applied while they are not running, given their own settings
// back.
class Graficos {
public:
    virtual ~Graficos() = default;
    virtual void aplicar_perfil(const Juego& j) = 0;
    virtual void devolver_graficos() = 0;
};

// Variables a program the library starts gets on top of the application's environment (the frame
// capture's preload while it is on).
class EntornoLanzamiento {
public:
    virtual ~EntornoLanzamiento() = default;
    virtual std::vector<std::pair<std::string, std::string>> entorno_lanzamiento() = 0;
};

// Whether the running games need watching now (POTATO MODE+ may say no).
class Vigilar {
public:
    virtual ~Vigilar() = default;
    virtual bool hace_falta_vigilar() = 0;
};

// The contribution service's endpoint, handed on to the Steam account's owned-games list.
using ServidorContribuciones = tiendas::steam::ServidorContribuciones;

// A listing's games as the services that follow a changed library share them, unchanged.
using Lista = std::shared_ptr<const std::vector<Juego>>;

// One contribution pass in the background with these games (`ahora`: without its waits).
class Contribuir {
public:
    virtual ~Contribuir() = default;
    virtual void contribuir(Lista juegos, bool ahora) = 0;
};

// A native file dialog: the chosen path, nothing when cancelled, or why the choice is not a path.
class Dialogos {
public:
    virtual ~Dialogos() = default;
    virtual nucleo::Resultado<std::optional<std::string>> elegir(const Dialogo& d) = 0;
};

// The system-requirements fetch of one list of games (blocking). False when the stores could not
// be reached: the worker ends and a list waiting for it is dropped.
class Requisitos {
public:
    virtual ~Requisitos() = default;
    virtual bool requisitos(const std::vector<Juego>& juegos, std::stop_token parada) = 0;
};

}  // namespace biblioteca
