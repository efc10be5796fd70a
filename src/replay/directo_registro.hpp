#pragma once
// What the capture threads see of a live stream: the running outputs with the quality each asks
// for and where its packets go, the live scene set with the stream's chosen scene, and the scene
// the stream shows now (the pause scene while the privacy cover is due).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/directo_ajustes.hpp"

namespace replay {
struct Grabador;
// The current time as Unix milliseconds (0 before 1970).
std::int64_t ahora_ms();
}

namespace replay::directo {

// One live video quality asked for by a running output; compared field by field.
struct CalidadPedida {
    std::string escena;
    std::string formato;      // the codec text
    std::string resolucion;   // "720", "1080", "1440" or another text such as "nativa"
    std::string conjunto;
    std::string dispositivo;  // the encoder setting text
    std::uint32_t bitrate = 0;
    std::uint32_t fps = 0;    // 0: the capture's
    bool vertical = false;
    bool operator==(const CalidadPedida&) const = default;
};

// The codec header a live output needs before any frame: the configuration record (avcC, hvcC
// or av1C) and its sample entry's tag ("avc1", "hvc1" or "av01").
struct Cabecera {
    std::vector<std::uint8_t> privado;
    std::string etiqueta;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::uint32_t fps = 0;
    bool operator==(const Cabecera&) const = default;
};
// One encoded frame in container form (length-prefixed units, or OBUs without delimiters).
struct Video {
    std::shared_ptr<const std::vector<std::uint8_t>> datos;
    std::int64_t tiempo = 0;  // 100 ns units
    bool clave = false;
};
// One AAC packet of the stream's mix.
struct Sonido {
    std::shared_ptr<const std::vector<std::uint8_t>> datos;
    std::int64_t tiempo = 0;
};
using MensajeDirecto = std::variant<Cabecera, Video, Sonido>;

// A bounded queue between the encoders and one consumer (a connection, the stream's recording).
// Sending never waits: a full or closed channel refuses the message.
class CanalDirecto {
public:
    explicit CanalDirecto(std::size_t capacidad = 512) : capacidad_(capacidad) {}
    bool intentar_enviar(MensajeDirecto m);
    // The next message, waiting at most `espera`; nothing on time-out or once closed and empty.
    std::optional<MensajeDirecto> recibir(std::chrono::milliseconds espera);
    void cerrar();
    // Messages waiting to be taken.
    std::size_t pendientes();
    // Closed and emptied: nothing more will come.
    bool agotado();

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<MensajeDirecto> cola_;
    std::size_t capacidad_;
    bool cerrado_ = false;
};

// What the publisher counts, shared with the stream's status.
struct EstadisticasSalida {
    std::atomic<std::uint64_t> enviadas{0};
    std::atomic<std::uint64_t> perdidas{0};
    std::atomic<std::int64_t> atasco{0};  // Unix ms a write began, 0 when not writing
};

struct ContadoresSalida {
    std::uint64_t perdidos = 0;  // video frames this output did not get
};

// The registry's entry of a running output. Its delivery state changes under the registry's lock.
struct SalidaDirecto {
    std::string plataforma;
    std::uint64_t id = 0;
    CalidadPedida calidad;
    bool retrasada = false;
    std::shared_ptr<std::atomic<bool>> soltar_y_parar = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> terminada = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<CanalDirecto> canal;
    std::uint64_t entregados = 0;
    bool esperando_clave = false;  // missed a frame: nothing more until a key frame
    ContadoresSalida contadores;
    std::shared_ptr<EstadisticasSalida> estadisticas = std::make_shared<EstadisticasSalida>();
};

// One started destination in the stream's status list, matched by platform and output id.
struct EstadoDestino {
    std::string plataforma;
    std::uint64_t salida = 0;  // the output's id
    std::string nombre;
    bool activo = true;
    std::string fase = "conectando";
    std::int64_t empieza = 0;  // Unix ms a delayed destination starts sending, 0 unset
    std::int64_t acaba = 0;    // Unix ms a stopped delayed destination ends, 0 unset
    std::string formato;
    std::int64_t desde = 0;
    // What stopped it, with its template, said in the language of each reading; empty while none.
    nucleo::Fallo error;
    std::uint32_t kbps = 0;
    double mbps = 0;
    double cola = 0;
    std::string salud;
    std::optional<nucleo::Fallo> aviso;
    std::optional<std::uint32_t> espectadores;
    std::optional<std::uint32_t> pico;
    std::uint32_t cortes = 0;
    std::uint64_t enviadas = 0;
    std::uint64_t perdidas = 0;
    std::int64_t activo_desde_ms = 0;  // start of the active period, 0 unset
    std::int64_t activo_ms = 0;        // active time of the periods already closed
};

// One destination of an ended stream that sent something.
struct DestinoResumen {
    std::string id;
    std::string nombre;
    std::uint64_t segundos = 0;
    std::uint64_t enviadas = 0;
    std::uint64_t perdidas = 0;
    std::uint32_t cortes = 0;
    std::optional<std::uint32_t> pico;
    std::optional<nucleo::Fallo> error;
};
struct ResumenDirecto {
    std::uint64_t fin = 0;  // Unix ms
    std::uint64_t segundos = 0;
    std::vector<DestinoResumen> destinos;
};

// How far the stream's recording has got, while one runs.
struct ProgresoGrabacionDirecto {
    std::uint64_t numero = 0;  // the recording's sequence number
    double segundos = 0;
    double mb = 0;
    std::string ruta;
};

// The stream's own recording: its channel while one runs.
struct GrabacionDirecto {
    std::shared_ptr<CanalDirecto> canal;
    std::optional<CalidadPedida> calidad;
    std::uint64_t numero = 0;  // the recording's sequence number
    bool resincronizar = false;  // missed a frame: only key frames until one gets through
};

// Hands a message to the stream's recording and to every running output of the quality (every
// output without one), never waiting on any of them.
void repartir(Grabador& g, const std::optional<CalidadPedida>& filtro, const MensajeDirecto& m);
// The header the live encoder of that quality published last, for an output that joins later.
std::optional<Cabecera> ultima_cabecera(Grabador& g, const CalidadPedida& c);
// Adds a running output; when its quality's encoder already runs, the output gets its last
// header first and waits for the next key frame.
void anadir_salida(Grabador& g, std::shared_ptr<SalidaDirecto> s);
// The distinct qualities of the running outputs (ended ones skipped), in output order.
std::vector<CalidadPedida> calidades_pedidas(Grabador& g);
// The running outputs of one quality, as (platform, output id).
std::vector<std::pair<std::string, std::uint64_t>> salidas_de(Grabador& g, const CalidadPedida& c);
// Removes that output and closes its destination's status (with the error, when one is given).
// With outputs left, the recording follows the best quality still asked for; after the last one
// the live state ends once: the summary is written, the recording and the encoders stop.
void quitar_salida(Grabador& g, const std::string& plataforma, std::uint64_t id,
                   const std::optional<nucleo::Fallo>& error = std::nullopt);
// The named scene goes on the air, or without a name the next in display order (after the last,
// the first); "sin escenas" without a scene set, "escena desconocida" for a name not in it.
nucleo::Resultado<void> cambiar_escena(Grabador& g, const std::optional<std::string>& nombre);
// Moves the stream's recording to the highest quality asked for when its own is no longer asked
// for; ends it when none is.
void ajustar_calidad(Grabador& g);

// ---- scenes ---------------------------------------------------------------------------------

struct CapaEscena {
    std::string tipo;  // "pantalla", "camara", "imagen", ...
    bool on = false;
    bool operator==(const CapaEscena&) const = default;
};
struct Escena {
    std::string nombre;  // the scene's id
    bool vertical = false;
    std::vector<CapaEscena> capas;
    ajustes::EscenaPropia definicion;  // the whole record, for the scene drawing
    bool operator==(const Escena&) const = default;
};
// The scene set in force for the stream.
struct Escenas {
    std::vector<Escena> propias;
    std::vector<Escena> copias;
    std::string pausa;
    std::vector<std::string> orden;  // the own scenes' ids in display order
    bool silencio = false;    // mute the stream's sound while the pause scene shows
    bool privacidad = false;  // show the pause scene while another window covers the game
    // The alert settings that came with the set: what the intake lets through while it is live.
    bool alertas_seguidores = true;
    bool alertas_suscripciones = true;
    std::uint32_t alertas_segundos = 6;
    // The chat settings that came with the set: the channels read and whether the chat window shows.
    std::string chat_twitch;
    std::string chat_kick;
    bool chat_en_pantalla = false;
    // The whole chat box record: its filter and labels for the chat layer, and what the page shows.
    ajustes::Chat chat;
    bool operator==(const Escenas&) const = default;
};

// Since when the scene on the air shows, for the pause card's countdown.
struct CambioEscena {
    std::string escena;
    std::int64_t desde_ms = 0;  // Unix ms; 0 not set
};

}  // namespace replay::directo

namespace replay {

// A platform's name as the user knows it; "Otro servidor" for another server.
std::string nombre_servidor(std::string_view id);
// A live output that cannot go on: logged (in the source language), taken out of the running
// outputs with its reason, and the user told.
void avisar_directo_parado(Grabador& g, const std::string& plataforma, std::uint64_t id, const nucleo::Fallo& motivo);

}  // namespace replay

namespace replay::video {

// The pause scene's name; empty without a scene set.
std::string escena_pausa(Grabador& g);
// The chosen scene when the set holds it, else the set's first scene; empty without scenes.
std::string escena_elegida(Grabador& g);
// Another window covers the game, `privacidad` is on and the chosen scene shows the screen and
// is not the pause scene.
bool escena_con_pantalla(Grabador& g);

}  // namespace replay::video

namespace replay::audio {

// The scene the stream shows now: the pause scene while the privacy cover is due, else the
// chosen scene.
std::string escena_actual(Grabador& g);
// The stream's sound gain to aim for: 0 while `silencio` is on and the pause scene (or no scene)
// shows, else 1.
float ganancia_directo(Grabador& g);
// One AAC packet of the stream's mix to every running output.
void enviar_audio_directo(Grabador& g, std::span<const std::uint8_t> bytes, std::int64_t tiempo);

}  // namespace replay::audio
