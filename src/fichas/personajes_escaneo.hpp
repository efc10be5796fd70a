#pragma once
// The characters thread: every 10 s it reads the titles of the running `ankama` games' windows,
// adds the time to the characters seen, groups it into play sessions and closes a session when
// its game stops. Also what the characters commands need of other areas and their registration.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace biblioteca {
class Biblioteca;
}
namespace nucleo {
class Hilo;
}
namespace puente {
class Conexiones;
class Despachador;
}  // namespace puente

namespace personajes {

struct Almacen;

// The process list the game-session watcher published, when it is at most `edad` seconds old.
class ProcesosRecientes {
public:
    virtual ~ProcesosRecientes() = default;
    virtual std::optional<std::vector<plataforma::Proceso>> procesos_recientes(std::uint64_t edad) = 0;
};

// What a server proposal needs of the contribution side: the user's switches, the installation
// id and the sending of one envelope ("servidor no disponible" when there is no service).
class Contribucion {
public:
    virtual ~Contribucion() = default;
    virtual bool envio_activado() = 0;
    virtual bool rutas() = 0;
    virtual std::string instalacion() = 0;
    virtual nucleo::Resultado<void> enviar(const Json& sobre) = 0;
};

// The application's thread registry: a thread handed over is stopped and joined at shutdown.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual void adoptar(nucleo::Hilo hilo) = 0;
};

// The title of a character window: "<name> - <class> - <version>[ - ...]". Nothing for any
// other window.
struct Avistamiento {
    std::string juego, nombre, clase;
    auto operator<=>(const Avistamiento&) const = default;
};
std::optional<std::pair<std::string, std::string>> personaje_de_titulo(std::string_view titulo);

// A window title as the game's own API hands it: at most 255 UTF-16 units, invalid units as U+FFFD.
std::string titulo_utf8(const std::u16string& titulo);

// The window-list step: the windows of accepted processes that are visible and have a title.
struct Anotadas {
    const std::unordered_map<std::uint32_t, std::string>* aceptados = nullptr;  // pid → game id
    std::vector<std::pair<std::uint32_t, std::string>> titulos;
};
void anotar_ventana(Anotadas& a, const plataforma::VentanaSuperior& v);

struct VecinosEscaneo {
    std::shared_ptr<Almacen> almacen;  // the application's characters and sessions
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<ProcesosRecientes> procesos;
    std::shared_ptr<plataforma::ListaVentanas> ventanas;
};

inline constexpr std::chrono::seconds kPeriodoRondas{10};

class Escaneo {
public:
    // Every neighbour is required (std::logic_error otherwise). The round state starts now.
    explicit Escaneo(VecinosEscaneo v);
    // One round, run every kPeriodoRondas; the number of questions raised when sessions ended.
    std::optional<std::uint32_t> ronda();

private:
    VecinosEscaneo v_;
    std::set<Avistamiento> previos_;
    nucleo::reloj::Mono::time_point inicio_previo_;
    nucleo::reloj::Mono::time_point ultimo_guardado_;
    bool cambiado_ = false;
};

struct Vecinos {
    VecinosEscaneo escaneo;
    std::shared_ptr<Contribucion> contribucion;
    std::shared_ptr<Hilos> hilos;
    std::string version;  // the application's version text
};

// The proposal of a typed name: true when it went to a sending thread.
bool proponer_servidor(Vecinos& v, std::string_view juego, std::string_view nombre);
// One send and, on success, the key added to servidores_enviados.json.
void enviar_propuesta(Contribucion& c, const std::filesystem::path& ruta, const std::string& clave, const Json& sobre);

// Registers the commands and notes the capabilities; the scan to start by the set-up routine.
std::shared_ptr<Escaneo> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace personajes
