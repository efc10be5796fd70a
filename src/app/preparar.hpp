#pragma once
// The set-up routine: run once on the event-loop thread when the shell is built, before the loop
// runs. It restores what the previous process left, loads play time, picks the language and the
// start mode, creates window "main" and the tray icon, starts every long-lived activity in a
// fixed order and decides whether the window is shown.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hilos_fondo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "potato/reinicio.hpp"

namespace app {
class Aplicacion;
}

namespace app::preparar {

namespace fs = std::filesystem;
using hilos::ModoInicio;

// ---- start mode -------------------------------------------------------------------------------

// "--potato-plus" wins; then "--normal" and "--potato"; then the settings.
ModoInicio elegir_modo_inicio(const std::vector<std::string>& args, bool potato_al_iniciar, bool potato_plus);

// ---- restart marker ---------------------------------------------------------------------------

using potato::kArchivoReinicio;
using potato::kVidaReinicio;
using potato::Reinicio;
using potato::tomar_reinicio;

// ---- leftovers of interrupted safe writes ---------------------------------------------------------

// "<name>.<pid>.<counter>.tmp": both numbers decimal digits, something before them.
bool es_temporal_de_guardado(std::string_view nombre);
// The process id in such a name (the largest number when it does not fit); nothing for another name.
std::optional<std::uint64_t> escritor_de_temporal(std::string_view nombre);
// Deletes those files in the folder and two levels below it (links are never followed) whose
// writer is no longer running, and those at least an hour old whose id now belongs to another
// running process; this process's own are never touched. Answers how many were deleted.
std::size_t borrar_temporales(const fs::path& carpeta);

// Deletes the data folder's "actualizando"; true only when it existed and is gone.
bool quitar_marca_actualizando();

// When the set-up routine of an application started (monotonic; Aplicacion::apertura).
struct Apertura {
    std::mutex m;
    std::optional<nucleo::reloj::Mono::time_point> hora;
};
// Nothing before.
std::optional<nucleo::reloj::Mono::time_point> hora_de_apertura(Apertura& a);

// ---- the routine ----------------------------------------------------------------------------------

// What other areas add to the set-up, each in its place (through the application's Vecindario).

// Step 5: the phone remote (movil/).
class Movil {
public:
    virtual ~Movil() = default;
    virtual void iniciar_movil(Aplicacion& app) = 0;
};

// Step 6: a TV sound output left muted (tvvyr/).
class SonidoTv {
public:
    virtual ~SonidoTv() = default;
    virtual void silencio_tv(Aplicacion& app, const fs::path& datos) = 0;
};

// Steps 10, 12 and 21: potato mode (potato/).
class Potato {
public:
    virtual ~Potato() = default;
    // A rejection means potato mode cannot open: the normal window opens instead.
    virtual nucleo::Resultado<void> iniciar_potato(Aplicacion& app, ModoInicio modo,
                                                   const std::vector<std::string>& extras) = 0;
    // A fresh restart marker (merge `inicios`, the POTATO MODE+ game, the temporary mode).
    virtual void aplicar_reinicio(Aplicacion& app, const Reinicio& r) = 0;
    // Whether a POTATO MODE+ game is pending.
    virtual bool hay_plus_hasta_cerrar() = 0;
    // Whether the game-session watcher is needed.
    virtual bool hace_falta_vigilar() = 0;
};

// Steps 11 and 20: the chat windows' minimum size on "main"; whether the chats open at start.
class Chats {
public:
    virtual ~Chats() = default;
    virtual void colocar_chats() = 0;
    virtual bool abrir_chats_al_iniciar() = 0;
};

// Step 15: the updater's background checks.
class Actualizaciones {
public:
    virtual ~Actualizaciones() = default;
    virtual void comprobar_actualizaciones(bool potato, bool minimizado) = 0;
};

// Step 15: recording (replay/).
class Replay {
public:
    virtual ~Replay() = default;
    virtual void iniciar_replay(Aplicacion& app) = 0;
};

struct Pasos {
    std::shared_ptr<Movil> movil;
    std::shared_ptr<SonidoTv> tv;
    std::shared_ptr<Potato> potato;
    std::shared_ptr<Chats> chats;
    std::shared_ptr<Actualizaciones> actualizaciones;
    std::shared_ptr<Replay> replay;
};

// The routine. An error ends the start of the application.
nucleo::Resultado<void> preparar_aplicacion(Aplicacion& app, const std::vector<std::string>& args);

}  // namespace app::preparar
