#pragma once
// The recorder's shared state: the status record the page polls, the orders the control thread
// takes one at a time through one unbounded channel, and the flags other areas set without an
// order. Each application owns one and hands it to the code that needs it.
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/tareas.hpp"
#include "replay/alertas.hpp"
#include "replay/conexiones_vivo.hpp"
#include "replay/directo_registro.hpp"
#include "replay/imagen_escena.hpp"
#include "replay/sesiones_directo.hpp"

namespace replay {

class CapaChat;
struct RelevoCaptura;
namespace teclas {
class Cola;
}
namespace escena {
struct ListaCamaras;
}

// Frames a capture could not keep at its rate: over its last five seconds while it runs, over
// the whole of a recording when it is saved. The user is told, with what would help.
struct PerdidaCuadros {
    std::uint32_t fps = 0;  // the rate asked for
    std::uint64_t perdidos = 0;
    std::uint64_t total = 0;
    std::string grafica;    // a card of this PC that encodes, when the processor was told to
};

// More than one frame in twenty is a loss the eye sees as stutter.
inline bool perdida_visible(std::uint64_t perdidos, std::uint64_t total) { return total > 0 && perdidos * 20 > total; }
// The sentence for the user in the current language: what is being lost (`terminada`: what a
// saved recording lost) and what would help.
std::string frase_perdida(const PerdidaCuadros& p, bool terminada);

struct EstadoCaptura {
    std::string juego;        // library id of the target; empty for the desktop
    std::string nombre;       // its display name
    std::vector<std::string> pistas;
    std::string codificador;
    std::string formato;
    std::uint64_t desde = 0;  // UTC seconds
    double mb = 0;            // filled by the copy
    std::uint32_t segundos = 0;
};

struct EstadoGrabacion {
    std::string nombre;
    std::string ruta;
    double segundos = 0;  // filled by the copy
    double mb = 0;        // filled by the copy
    bool pausada = false; // filled by the copy
};

struct EstadoGrabador {
    std::vector<std::string> teclas_escena_ocupadas;
    std::optional<EstadoCaptura> grabando;
    std::optional<EstadoGrabacion> grabacion;
    // The recorder's capture (a buffer's, a recording's or both): set by its video thread after
    // each stretch that lost frames, cleared when the capture ends.
    std::optional<PerdidaCuadros> perdida;
    // With its template, said in the language of each reading.
    std::optional<nucleo::Fallo> error;
    std::optional<std::string> ultimo_clip;
    bool tecla_ocupada = false;
    bool tecla_grabar_ocupada = false;
    bool tecla_pausa_ocupada = false;
    bool tecla_escena_ocupada = false;
    bool tecla_micro_ocupada = false;
    bool tecla_marca_ocupada = false;
    bool probando = false;
    // Only in copies: the process-wide flag at the moment of the copy.
    bool micro_silenciado = false;
};

// What the status copy needs of a running replay store: the bytes its samples hold.
class MedidaAlmacen {
public:
    virtual ~MedidaAlmacen() = default;
    // Nothing when the store's lock is poisoned.
    virtual std::optional<std::uint64_t> bytes_muestras() = 0;
};

// The running recording's progress, written by the recording writer.
struct ProgresoGrabacion {
    double segundos = 0;
    std::uint64_t bytes = 0;
    double capturados = 0;
    bool pausada = false;
    bool sin_disco = false;
    // A write found the disk full: the file holds what came before and the rest is lost.
    bool disco_lleno = false;
};

// ---- orders ---------------------------------------------------------------------------------

// A one-shot reply channel for `Salir`.
struct Respuesta {
    std::mutex m;
    std::condition_variable cv;
    bool respondida = false;
};

namespace orden {
struct Juegos { std::vector<std::string> juegos; };
struct AjustesCambiados {};
struct ClipYa {};
struct Probar { bool activo = false; };
struct Grabar {};
struct Pausar {};
struct Marcar {};
struct Parar {};
struct PocoDisco {};
struct Revisar {};
struct Salir { std::shared_ptr<Respuesta> respuesta; };
}  // namespace orden

using OrdenGrabador = std::variant<orden::Juegos, orden::AjustesCambiados, orden::ClipYa, orden::Probar, orden::Grabar,
                                   orden::Pausar, orden::Marcar, orden::Parar, orden::PocoDisco, orden::Revisar,
                                   orden::Salir>;

// What a bounded wait for an order gave: an order, nothing in time, or a channel whose senders
// are all gone.
struct Recibida {
    std::optional<OrdenGrabador> orden;
    bool cerrado = false;
};

// An unbounded multi-producer channel. Senders never block; once the receiver is dropped every
// send is dropped.
class Canal {
public:
    Recibida recibir_durante(std::chrono::milliseconds limite);
    void enviar(OrdenGrabador o);
    // Waits for the next order; nothing once the senders are gone and the queue is empty.
    std::optional<OrdenGrabador> recibir();
    // The next order if one is waiting.
    std::optional<OrdenGrabador> intentar_recibir();
    void cerrar_emisores();
    void cerrar_receptor();

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<OrdenGrabador> cola_;
    bool sin_emisores_ = false;
    bool sin_receptor_ = false;
};

// The sending end: dropping the last copy closes the channel's sending side.
class Emisor {
public:
    explicit Emisor(std::shared_ptr<Canal> c);
    void enviar(OrdenGrabador o) const { c_->enviar(std::move(o)); }
    bool mismo_canal(const Canal& c) const { return c_.get() == &c; }

private:
    // Made in place and never copied: a temporary copy closing the channel on its way out would
    // tell the receiver every sender is gone while one still lives.
    struct Cierre {
        explicit Cierre(std::shared_ptr<Canal> canal) : c(std::move(canal)) {}
        Cierre(const Cierre&) = delete;
        Cierre& operator=(const Cierre&) = delete;
        ~Cierre() { c->cerrar_emisores(); }
        std::shared_ptr<Canal> c;
    };
    std::shared_ptr<Canal> c_;
    std::shared_ptr<Cierre> cierre_;
};

// The receiving end, for the control thread; dropping it makes later sends vanish.
class Receptor {
public:
    explicit Receptor(std::shared_ptr<Canal> c) : c_(std::move(c)) {}
    Receptor(Receptor&&) = default;
    Receptor& operator=(Receptor&&) = default;
    ~Receptor() {
        if (c_) c_->cerrar_receptor();
    }
    std::optional<OrdenGrabador> recibir() { return c_->recibir(); }
    std::optional<OrdenGrabador> intentar_recibir() { return c_->intentar_recibir(); }
    Recibida recibir_durante(std::chrono::milliseconds limite) { return c_->recibir_durante(limite); }

private:
    std::shared_ptr<Canal> c_;
};

// The recorder's notice: the HUD shows the text while it is less than 5 s old.
struct AvisoGrabador {
    std::optional<std::string> texto;
    std::chrono::steady_clock::time_point momento{};
};

// The picture the stream's instant replay shows now: BGRA rows without gaps, alpha 255. `numero`
// grows by one with every picture published, so a reader tells a new one from the one it has.
struct ImagenRepeticion {
    std::vector<std::uint8_t> pixeles;
    std::uint64_t numero = 0;
    std::uint32_t ancho = 0, alto = 0;
};

// ---- the shared state -------------------------------------------------------------------------

// A thread the recorder's state keeps, started and replaced under its lock; when the state ends
// it is stopped and joined outside that lock.
struct HiloGuardado {
    std::mutex m;
    nucleo::Hilo hilo;
    ~HiloGuardado() {
        nucleo::Hilo fin;
        {
            std::lock_guard g(m);
            fin = std::move(hilo);
        }
    }
};

struct Grabador {
    nucleo::Cerrojo<std::optional<EstadoGrabador>> estado;
    nucleo::Cerrojo<std::shared_ptr<MedidaAlmacen>> almacen_actual;
    nucleo::Cerrojo<std::shared_ptr<nucleo::Cerrojo<ProgresoGrabacion>>> grabacion_actual;
    nucleo::Cerrojo<std::optional<Emisor>> emisor;
    // The receiving end the start-up made, until the control thread takes it.
    nucleo::Cerrojo<std::optional<Receptor>> receptor;

    std::atomic<bool> directo_activo{false};
    // The stream preview test is on: the chat layer's connections run as if live.
    std::atomic<bool> probando_directo{false};
    // Run after a scene set is put in use or a live output ends: starts the chat and alert
    // connections that became wanted. Set by the live area at start-up.
    nucleo::Cerrojo<std::function<void()>> sincronizar_conexiones;
    // A game runs (the control thread's list of running games is not empty): the chat shown on
    // the user's screen is wanted over it, never over the program's own window.
    std::atomic<bool> juego_abierto{false};
    std::atomic<bool> captura_pedida{false};
    // The running capture copies the desktop, not a game: its sound has no "rest of the PC" of
    // its own (the size estimate counts its tracks from this).
    std::atomic<bool> captura_escritorio{false};
    std::atomic<std::int64_t> captura_pedida_ms{0};
    std::atomic<bool> repeticion_activa{false};
    std::atomic<bool> parar_repeticion{false};
    // Set by the stream's start before the viewers thread is created, cleared by the thread as it
    // ends.
    std::atomic<bool> espectadores_en_marcha{false};
    // The replay's picture slot (empty while no replay runs) and its picture counter.
    nucleo::Cerrojo<std::shared_ptr<ImagenRepeticion>> imagen_repeticion;
    std::atomic<std::uint64_t> numero_repeticion{0};
    // Capture time (100 ns) since which a streamed scene has shown the screen without a break:
    // moved to now by every video pass in which none does; the largest value until the first.
    std::atomic<std::int64_t> pantalla_desde{std::numeric_limits<std::int64_t>::max()};
    std::atomic<bool> micro_silenciado{false};
    // The stream options that act on a running stream at once.
    std::atomic<bool> aviso_subida{true};
    // Scene changes made outside the page (layer keys), which the stream status reports.
    std::atomic<std::uint64_t> cambios_escena{0};
    std::array<std::atomic<std::uint32_t>, 4> volumenes_audio{100, 100, 100, 100};
    std::array<std::atomic<std::uint32_t>, 4> niveles_audio{0, 0, 0, 0};
    std::atomic<bool> hud_fuera_de_captura{false};
    std::atomic<std::uint64_t> cambios_hud_fuera{0};
    std::atomic<bool> clips_en_directo{false};
    // The monitor the recorder's capture copies (replay::clave_monitor; 0 none), which a TV
    // capture compares with; the TV server's bit-rate request (0 none) and key-frame request.
    std::atomic<std::uint64_t> monitor_reclamado{0};
    std::atomic<std::uint32_t> bitrate_tv{0};
    std::atomic<bool> pedir_clave_tv{false};
    // A TV capture's request to be served by the recorder's capture of the same monitor.
    nucleo::Cerrojo<std::shared_ptr<RelevoCaptura>> relevo;
    std::atomic<bool> repeticion_en_escena{false};
    nucleo::Cerrojo<AvisoGrabador> aviso;
    // The live stream as the capture threads see it: its running outputs, the scene set in force
    // (none until the streaming settings are applied), the chosen scene's name, and whether
    // another window has covered the game during the stream.
    nucleo::Cerrojo<std::vector<std::shared_ptr<directo::SalidaDirecto>>> salidas_directo;
    // The stream's recording, and each live encoder's last header by quality.
    nucleo::Cerrojo<directo::GrabacionDirecto> grabacion_directo;
    // The stream session's destinations as its status shows them, one per started output.
    nucleo::Cerrojo<std::vector<std::shared_ptr<nucleo::Cerrojo<directo::EstadoDestino>>>> destinos_directo;
    nucleo::Cerrojo<std::optional<directo::ProgresoGrabacionDirecto>> grabacion_estado;
    // The last ended stream's summary, until the next stream starts.
    nucleo::Cerrojo<std::optional<directo::ResumenDirecto>> resumen_directo;
    // Unix ms the session's first destination went live (0 before), shared with the publishers.
    std::shared_ptr<std::atomic<std::int64_t>> directo_desde = std::make_shared<std::atomic<std::int64_t>>(0);
    nucleo::Cerrojo<std::vector<std::pair<directo::CalidadPedida, directo::Cabecera>>> cabeceras_directo;
    // The scene set in use: the normalised set last applied (aplicar_escenas), each scene with its
    // whole record, with the chat box and alert settings the connections follow. Empty until the
    // first set is applied, never emptied afterwards.
    nucleo::Cerrojo<std::optional<directo::Escenas>> escenas_directo;
    // Grows by one each time the scene set in use is replaced: the video thread takes its pictures
    // again when it moves.
    std::atomic<std::uint64_t> cambios_escenas{0};
    // The pictures the scene set in use shows, decoded once, by path as the set writes it; shared
    // with the video thread, which keeps them while it draws.
    nucleo::Cerrojo<escena::ImagenesEscena> imagenes_escena;
    nucleo::Cerrojo<std::string> escena_directo;
    std::atomic<bool> juego_tapado{false};
    // The scenes whose drawing failed lately (ids, sorted), for the stream's status; and since
    // when the scene on the air shows, which a scene switch sets back to 0.
    nucleo::Cerrojo<std::vector<std::string>> escenas_fallidas;
    nucleo::Cerrojo<directo::CambioEscena> cambio_escena;
    // Moved by the user's "try again": scenes that failed to draw are tried again.
    std::atomic<std::uint64_t> reintentos_escena{0};
    // The live chat's and the alert connections' state, and a counter the user's "try again" moves:
    // the connections waiting to reconnect stop waiting when it changes.
    chat::PiezasChat chat_vivo;
    alertas::PiezasAlertas alertas_vivo;
    std::atomic<std::uint64_t> reintentos_conexion{0};
    // The stream alerts waiting for the screen and the one on it.
    nucleo::Cerrojo<alertas::ColaAlertas> cola_alertas;
    // The live chat's lines for the scenes' chat boxes; none leaves those boxes empty.
    nucleo::Cerrojo<std::shared_ptr<CapaChat>> capa_chat;
    // The scene preview: the scene last asked for and when (ms since 1970), and the newest
    // picture as a data URL with its time.
    nucleo::Cerrojo<std::string> escena_previa;
    std::atomic<std::int64_t> previa_pedida_ms{0};
    nucleo::Cerrojo<std::pair<std::int64_t, std::optional<std::string>>> previa;
    // Where the marker of a PC muted for the TV lives; set by the application's set-up.
    nucleo::Cerrojo<std::optional<std::filesystem::path>> salida_guardada;
    // The keys' thread's queue while that thread runs.
    nucleo::Cerrojo<std::shared_ptr<teclas::Cola>> cola_teclas;
    // The cameras the scenes show, with the threads that read them.
    std::shared_ptr<escena::ListaCamaras> camaras;
    // The Kick and Twitch sign-ins; before the stream's threads, whose viewer counts use them.
    kick::Sesion sesion_kick;
    twitch::Sesion sesion_twitch;
    // The live outputs' and the stream recording's threads, and the stream replay's; last, so
    // they end before the rest (the replay's first).
    nucleo::Cerrojo<std::vector<nucleo::Hilo>> hilos_directo;
    HiloGuardado hilo_repeticion;

    Grabador();
    // Ends what is still live first, so that the stream's threads find nothing to wait for.
    ~Grabador();
};

// Sets hud_fuera_de_captura; a real change moves its change counter.
void poner_hud_fuera_de_captura(Grabador& g, bool fuera);

// A writer's access to the status: an empty slot is filled with the defaults first. Nothing when
// the lock is poisoned (the writer then skips its write).
template <class F>
void escribir_en_estado(Grabador& g, F&& f) {
    auto guardia = g.estado.bloquear();
    if (guardia.envenenado()) return;
    if (!*guardia) *guardia = EstadoGrabador{};
    f(**guardia);
}

EstadoGrabador copiar_estado(Grabador& g);
// Appends the status keys to an open JSON object, in the page's order.
void escribir_estado(Json& objeto, const EstadoGrabador& e);

// Drops the order silently when no sender is installed or nobody receives.
void enviar_orden(Grabador& g, OrdenGrabador o);

// A remote viewer's capture request; nothing happens when the flag already had that value.
void pedir_captura(Grabador& g, bool activo);

// A float for the page: null when not finite.
Json real_o_nulo(double v);

// Emits the page's "replayvyr" event.
void avisar_interfaz();
// Runs the live area's synchronisation of the chat and alert connections, when it is set.
void sincronizar_conexiones(Grabador& g);

}  // namespace replay
