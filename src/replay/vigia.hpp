#pragma once
// The capture's watchdog: ten times a second it decides which process each sound source listens
// to and keeps one capture thread per source running (restarted with a back-off when it fails);
// every 3 s it asks the capture target where the game is, every second it tells the user when the
// screen capture stopped, and it watches the disk that keeps the replay store.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/reloj.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/ventana_activa.hpp"
#include "replay/audio_fuentes.hpp"

namespace plataforma {
class Sonido;
}

namespace replay {

struct Grabador;
struct CeldasVideo;

// Where the capture's game is: its process (when one was found) and the monitor to copy.
struct RespuestaObjetivo {
    bool encontrado = false;
    std::uint32_t pid = 0;
    plataforma::Rectangulo monitor;
};

class ObjetivoCaptura {
public:
    virtual ~ObjetivoCaptura() = default;
    virtual RespuestaObjetivo preguntar() = 0;
};

// No game: the primary monitor's desktop.
std::shared_ptr<ObjetivoCaptura> objetivo_escritorio();

// Replaces the recorder's notice (Grabador::aviso) and stamps it now.
void poner_aviso(Grabador& g, std::string texto);

// Free bytes for this user on the volume of the path's folder (of the path itself when it has
// no parent); all ones when that cannot be read, which every lower limit takes as plenty.
std::uint64_t espacio_libre(const std::filesystem::path& ruta);

// The Discord client's executable, with or without the Windows extension.
bool es_discord(std::string_view nombre);

namespace vigia {

// How a source listens: not at all, one thread for the microphone or one process tree, or one
// thread per other program that plays sound (everything but the roots' trees and their parents).
enum class Modo { Apagada, Unica, Sesiones };

struct Decision {
    Modo modo = Modo::Apagada;
    std::uint32_t objetivo = 0;  // Unica: the tree's root, 0 for the microphone
    bool opcion = false;         // Unica: the microphone's clean-up, or true for a tree
    std::vector<std::uint32_t> raices;  // Sesiones
    bool operator==(const Decision&) const = default;
};

struct Situacion {
    bool escritorio = false;
    bool juego_encontrado = false;
    std::uint32_t pid_juego = 0;
    std::optional<std::uint32_t> discord;
    bool micro_limpio = false;
    std::uint32_t pid_propio = 0;
};

Decision decidir(audio::FuenteAudio tipo, const Situacion& s);

// The Discord client's main process: a Discord process whose parent is not one; the first met.
std::optional<std::uint32_t> proceso_discord(const std::vector<plataforma::Proceso>& lista);

// The last failed start of a source.
struct FalloFuente {
    nucleo::reloj::Mono::time_point momento{};
    std::uint32_t pid = 0;
    std::uint32_t veces = 0;
};
// A start for `objetivo` may be tried: a target that failed five times in a row is given up, and
// one that failed is tried again only 10 s after its last failure.
bool puede_intentar(const std::optional<FalloFuente>& f, std::uint32_t objetivo, nucleo::reloj::Mono::time_point ahora);
FalloFuente con_fallo(const std::optional<FalloFuente>& f, std::uint32_t objetivo, nucleo::reloj::Mono::time_point ahora);

// Of the programs playing sound (in the order found), those to capture one by one: not a root,
// not a parent of a root, not inside a root's tree, and not inside another one's tree.
std::vector<std::uint32_t> procesos_a_capturar(const std::vector<std::uint32_t>& sesiones,
                                               const std::vector<std::uint32_t>& raices,
                                               const std::vector<plataforma::Proceso>& lista);

// The covering-window check of a stream: since when another program's window has been in front
// of the game, and the last window judged (for the game process it was judged against).
struct Tapado {
    std::optional<nucleo::reloj::Mono::time_point> desde;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> juzgada;
    bool es_juego = false;
};
// One tick of the check: the value `juego_tapado` must take, or nothing to leave it. Another
// program's window in front of the game on the captured monitor covers it once it has stayed
// there 300 ms; the game's own windows (its process or one it started) never do.
std::optional<bool> revisar_tapado(Tapado& t, bool escritorio, bool directo, bool encontrado, std::uint32_t pid_juego,
                                   const std::optional<plataforma::VentanaDelante>& delante,
                                   const plataforma::Rectangulo& monitor, const std::vector<plataforma::Monitor>& monitores,
                                   const std::function<const std::vector<plataforma::Proceso>&()>& procesos,
                                   nucleo::reloj::Mono::time_point ahora);

}  // namespace vigia

// What a capture hands its watchdog.
struct Vigilancia {
    std::vector<std::pair<audio::FuenteAudio, std::shared_ptr<audio::BufferFuente>>> fuentes;  // track order
    std::optional<std::filesystem::path> carpeta_temporal;
    RespuestaObjetivo primera;  // the target's first answer
    std::shared_ptr<std::atomic<bool>> parar;
    std::shared_ptr<ObjetivoCaptura> objetivo;
    std::shared_ptr<CeldasVideo> celdas;  // the monitor cell, the video status and the store
    std::int64_t inicio = 0;
    bool escritorio = false;
    bool micro_limpio = false;
    bool grabador = false;
    Grabador* estado_grabador = nullptr;  // the recorder whose status and notices it writes
    std::shared_ptr<plataforma::Sonido> sonido;  // nullptr: the host's
};

// The thread body ("replayvyr-vigia"): returns once the stop flag or `parada` is seen, its source
// threads stopped and joined.
void vigilar(Vigilancia v, std::stop_token parada);

}  // namespace replay
