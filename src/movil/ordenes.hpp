#pragma once
// What a paired phone asks the PC to do, and the PC's state it polls: the orders with their
// guards, the live stream and recorder as the phone sees them, and what the other areas give
// for both.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "movil/ajustes.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"

namespace movil {

struct Estado;

// ---- the live stream as the phone sees it --------------------------------------------------------

// One running or ended live output.
struct SalidaDirecto {
    std::string id;
    std::string nombre;  // the platform ("twitch", "kick", ...)
    bool activo = false;
    std::string fase;
    std::uint64_t desde = 0;  // Unix ms on air; 0 without
    std::uint32_t kbps = 0;
    std::string salud;
    std::optional<std::uint32_t> espectadores;
    std::uint64_t perdidas = 0;
    std::uint64_t enviadas = 0;
};

// The live stream at one moment, copied source by source.
struct EstadoDirecto {
    bool activo = false;
    std::uint64_t desde = 0;  // the earliest on-air start of the active outputs; 0 when none
    std::string escena;
    bool probando = false;
    std::vector<SalidaDirecto> destinos;
};
// Read from the live-stream status record of the streaming page; what is missing stays empty.
EstadoDirecto directo_de(const Json& estado);
// A live Twitch output runs: the chat can be written to.
bool hay_twitch(const std::vector<SalidaDirecto>& destinos);

// One destination of the live setup.
struct PlataformaMovil {
    std::string id;
    std::string nombre;
    bool clave = false;
    std::optional<double> mbps;
    std::optional<double> max;
    std::string resolucion;
    std::uint32_t fps = 60;
    std::string formato;
    std::vector<std::string> formatos;
};
struct EscenaMovil {
    std::string id;
    std::string nombre;
};
// The live setup: destinations, chosen platforms and scenes.
struct PreparadoMovil {
    std::vector<PlataformaMovil> plataformas;
    std::vector<std::string> elegidas;
    std::vector<EscenaMovil> escenas;
    std::vector<std::string> orden_escenas;  // the saved display order of the scene ids
    std::string pausa;
};

struct GrabacionMovil {
    double segundos = 0;
    bool pausada = false;
};
struct GrabadorMovil {
    bool clips = false;  // the instant-replay capture runs
    std::optional<GrabacionMovil> grabacion;
    bool micro_mudo = false;
};

// The HUD's reading; every value absent when not read.
struct LecturaPc {
    std::optional<double> fps, cpu_uso, cpu_temp, cpu_w, gpu_uso, gpu_temp, gpu_w, ram, ram_total, vram, vram_total;
    std::optional<std::uint32_t> cpu_mhz, gpu_mhz;
};

struct AlertaMovil {
    std::string nivel;
    std::string texto;
};

// What plays on the PC, and its sound.
struct Medios {
    std::string titulo;
    std::string artista;
    double posicion = 0;
    double duracion = 0;
    std::uint32_t volumen = 0;
    bool hay = false;
    bool reproduciendo = false;
    bool mudo = false;
};

enum class OrdenGrabador { clip, grabar, pausa, marca };

// What the recorder, the live stream, the sensors, the library, the shell and the power seam
// give the phone. Each call is the other area's own; a sentence is already in the user's words.
struct VentanaMovil {
    std::string programa;
    std::string titulo;
};

// What plays in a window, by its program and title: video players and browsers (YouTube apart).
enum class ClaseVentana { ninguna, vlc, reproductor, youtube };
ClaseVentana clase_de_ventana(std::string_view programa, std::string_view titulo);

class Acciones {
public:
    virtual ~Acciones() = default;
    virtual EstadoDirecto directo() = 0;
    virtual PreparadoMovil preparado() = 0;
    virtual GrabadorMovil grabador() = 0;
    // Blocks while the sensors are read.
    virtual LecturaPc sensores() = 0;
    virtual std::optional<AlertaMovil> alerta_conector() = 0;
    // Blocks while the media session and the sound output are read.
    virtual Medios medios() = 0;

    virtual void orden_grabador(OrdenGrabador o) = 0;
    virtual void micro() = 0;
    virtual nucleo::Resultado<void> cambiar_escena(const std::string& id) = 0;
    virtual void probar(bool si) = 0;
    virtual nucleo::Resultado<void> empezar(const std::vector<std::string>& plataformas) = 0;
    virtual void parar() = 0;
    virtual nucleo::Resultado<void> guardar_elegidas(const std::vector<std::string>& plataformas) = 0;
    virtual nucleo::Resultado<void> guardar_destino(const std::string& id, double mbps, const std::string& resolucion,
                                                    const std::string& formato, std::uint32_t fps) = 0;
    virtual nucleo::Resultado<void> escribir_chat(const std::string& texto) = 0;
    // A game of the player's is running (mouse and keyboard stay off then).
    virtual bool juego_abierto() = 0;
    // The window in front: its program's name (lower case, no extension) and its title; nothing
    // when it cannot be read.
    virtual std::optional<VentanaMovil> ventana_delante() { return std::nullopt; }
    // Hands `tarea` to the shell's main thread; the refusal's sentence when it cannot.
    virtual nucleo::Resultado<void> en_hilo_principal(std::function<void()> tarea) = 0;
    // On the main thread: the library's game by id, started.
    virtual nucleo::Resultado<void> lanzar_juego_por_id(const std::string& id) = 0;
    // Shuts down, suspends or restarts; blocks until the system answered.
    virtual nucleo::Resultado<void> energia(const std::string& accion) = 0;
};

// For a server run on its own: an empty PC that refuses every action with the not-built sentence.
std::shared_ptr<Acciones> sin_acciones();

// The video that plays on the PC, for the phone and the TV's remote: through the desktop's media
// players when one takes the request, else the keys of the player in front (the media key for a
// pause). A jump is 10 s; with no player in front it answers "Pon el vídeo delante…".
nucleo::Resultado<void> pausar_medios();
nucleo::Resultado<void> control_medios(Acciones& a, bool adelante);

// ---- orders ---------------------------------------------------------------------------------------

struct Orden {
    std::string orden;
    std::string id;
    double valor = 0;
    std::string texto;
    std::vector<Boton> botones;
    std::string resolucion;
    std::string formato;
    double x = 0;
    double y = 0;
    std::uint32_t fps = 0;
};
// An order body; a body that is not one (not JSON, a repeated or mistyped member, no name) gives
// the empty order, which no name matches.
Orden leer_orden(std::string_view cuerpo);

// `texto` without control characters, at most `maximo` characters (code points) kept, appended.
void limpiar_texto(std::string& destino, std::string_view texto, std::size_t maximo);
// Only replayable orders, 24 at most, each member cleaned.
std::vector<Boton> limpiar_botones(std::vector<Boton> botones);

// Mouse, keyboard and power only from the Android app.
nucleo::Resultado<void> solo_app(bool app);
// Mouse and keyboard: from the app, switched on, and no game in front.
nucleo::Resultado<void> permitir_raton(Estado& e, bool app);

// Runs one order on the request's thread; nothing or the sentence the phone shows.
nucleo::Resultado<void> ejecutar_orden(Estado& e, Orden o, bool app);
// An order's failure as the phone shows it: in the PC's language, and what the sender put in it
// (a game's id, a scene's name) without control characters.
std::string razon_para_el_movil(const nucleo::Fallo& f);

// The preview the phone switched on goes off again 15 s after its last request, and with the server.
void vigilar_previa(Estado& e);
void soltar_previa(Estado& e);

// Starts the game on the main thread and waits 20 s at most for its answer.
nucleo::Resultado<void> lanzar_juego(Estado& e, const std::string& id);

// ---- the status document ------------------------------------------------------------------------

// The status document's caches: one sensor reading shared for 1.5 s with the heat counters it
// moves, and one media reading shared for 1 s with the flag of its refresh thread. Shared with
// that thread, which may outlive a request.
struct CachePc {
    std::mutex cerrojo_sensores;
    std::optional<std::pair<nucleo::reloj::Mono::time_point, LecturaPc>> sensores;
    std::atomic<std::uint32_t> calor_cpu{0};
    std::atomic<std::uint32_t> calor_gpu{0};
    std::mutex cerrojo_medios;
    std::optional<std::pair<nucleo::reloj::Mono::time_point, Medios>> medios;
    std::atomic<bool> refrescando{false};
};
std::unique_lock<std::mutex> bloquear_medios(CachePc& c);

// Everything the phone page shows, built for one status request.
Json estado_del_pc(Estado& e, bool app);

// One media refresh: reads the media and sound, stores them in the cache and clears the flag.
Medios vigilar_medios(CachePc& c, Acciones& a);

}  // namespace movil
