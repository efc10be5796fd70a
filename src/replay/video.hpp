#pragma once
// A running capture: the video thread that copies one monitor, draws the pointer, scales to
// NV12 on the recorder clock's deadlines and feeds the recording encoder into the replay store;
// the handle that owns it and stops it when dropped.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/resultado.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/monitores.hpp"
#include "replay/almacen.hpp"
#include "replay/audio_mezcla.hpp"
#include "replay/captura.hpp"
#include "replay/codificador.hpp"

namespace replay {

struct Grabador;

struct PeticionCaptura {
    std::uint64_t tipo_codificador = 0;  // 0 automatic, 1 a given GPU, 2 the CPU
    std::uint64_t adaptador = 0;
    bool qp_constante = false;
    std::uint32_t qp = 23;
    std::uint32_t ancho = 0, alto = 0;
    std::uint32_t fps = 60;
    std::uint32_t bitrate = 0;
    bool grabador = false;
    bool tv = false;
    codificador::Codec codec = codificador::Codec::H264;
};

// The encoder's output description lives in the cells' `salida`, written with its first sample.
struct EstadoVideo {
    std::string codificador;
    std::optional<std::string> ultimo_error;
    std::optional<codificador::Codec> codec;
};

// A monitor as one word, so the cells that name one can be atomics: its rectangle packed.
std::uint64_t clave_monitor(const plataforma::Rectangulo& r);
plataforma::Rectangulo monitor_de_clave(std::uint64_t k);

struct ArranqueCaptura {
    PeticionCaptura peticion;
    std::vector<std::uint8_t> fuentes;
    std::optional<std::filesystem::path> carpeta_temporal;
    std::uint32_t segundos = 0;
    bool mezclar = false;
    bool escritorio = false;
    bool micro_limpio = false;
};

// The cells the video thread shares with the capture's owner.
// What became of the recording's frames, and where the capture thread spent its time: read
// while the capture runs, and logged at the end of each run.
struct ContadoresVideo {
    std::atomic<std::uint64_t> debidos{0};     // deadlines of the recording's own rate
    std::atomic<std::uint64_t> codificados{0}; // frames the recording encoder took
    std::atomic<std::uint64_t> saltados{0};    // deadlines passed while the loop was late
    std::atomic<std::uint64_t> rechazados{0};  // frames the encoder's full queue turned away
    std::atomic<std::uint64_t> ocupados{0};    // due frames given up while the encoder was still on the one before
    std::atomic<std::int64_t> us_copia{0};       // the screen copied and the pointer drawn
    std::atomic<std::int64_t> us_conversion{0};  // scaled and converted for the encoder
    std::atomic<std::int64_t> us_codificador{0}; // handed to the encoder, its output drained
};

// The frames due at the capture's own rate so far, and of those the ones it could not keep.
struct CuentaCuadros {
    std::uint64_t total = 0, perdidos = 0;
};
CuentaCuadros contar_cuadros(const ContadoresVideo& k);

struct CeldasVideo {
    std::atomic<bool> parar{false};
    std::atomic<std::uint64_t> monitor{0};  // the target monitor; the owner may change it
    std::shared_ptr<almacen::AlmacenCompartido> almacen;
    nucleo::Cerrojo<EstadoVideo> estado;
    codificador::CeldaCompartida salida;
    nucleo::Cerrojo<std::optional<nucleo::Fallo>> error_final;  // with its template: said where shown
    std::int64_t inicio = 0;  // the recorder clock at the capture's start
    // Whether this machine can decode what the recorder's capture records, probed at its set-up:
    // the stream's instant replay switches the recording to H.264 when it cannot.
    std::atomic<bool> codec_reproducible{false};
    // Set by a recording that starts or resumes: the recorder's encoder makes its next frame a key
    // frame, so the file does not wait for the next one of its interval.
    std::shared_ptr<std::atomic<bool>> pedir_clave = std::make_shared<std::atomic<bool>>(false);
    ContadoresVideo contadores;
    // Where the last frame handed to the recording's encoder ends, on the store's clock (-1 none
    // yet): a recording that stops waits for the frames the encoder still holds up to there.
    std::shared_ptr<std::atomic<std::int64_t>> entregado_hasta = std::make_shared<std::atomic<std::int64_t>>(-1);
};

// A TV capture's request in the hand-over slot: the recorder's capture of the same monitor runs
// one more encoder for it, into the TV capture's own store and cells.
struct RelevoCaptura {
    PeticionCaptura peticion;
    std::shared_ptr<CeldasVideo> celdas;
    std::uint64_t monitor = 0;
    std::int64_t base = 0;  // added to a recorder clock reading: a time of the TV capture
    std::atomic<bool> fallido{false};
};

struct CapturaEnMarcha {
    CapturaEnMarcha() = default;
    ~CapturaEnMarcha();
    CapturaEnMarcha(const CapturaEnMarcha&) = delete;
    CapturaEnMarcha& operator=(const CapturaEnMarcha&) = delete;

    std::vector<nucleo::Hilo> hilos;  // in start order: video, audio (with sources), watchdog
    std::vector<std::uint8_t> fuentes;
    std::vector<std::string> pistas;
    std::shared_ptr<CeldasVideo> celdas;
    // One entry per audio track, filled by the audio thread with the track's output description.
    std::shared_ptr<audio::InfoCodecs> tipos_audio;
    std::shared_ptr<nucleo::Cerrojo<std::optional<std::string>>> error_audio;
    // A TV capture with sources: the first track's PCM for the TV server.
    std::shared_ptr<audio::ColaPcm> audio_tv;
};

class ObjetivoCaptura;

// Starts the capture of the target's monitor: the video thread, the audio thread when there are
// sources, and the watchdog that feeds the sources and follows the target. Dropping the handle
// stops them all.
nucleo::Resultado<std::unique_ptr<CapturaEnMarcha>> arrancar_grabador(Grabador& g, const ArranqueCaptura& a,
                                                                     std::shared_ptr<ObjetivoCaptura> objetivo);
// Sets the stop flag and joins the threads in start order; a second call does nothing.
void parar_captura(CapturaEnMarcha& c);

}  // namespace replay

namespace replay::video {

// ---- live encoders -------------------------------------------------------------------------

// One live encoder of the recorder's capture and the quality it serves.
struct CodificadorDirecto {
    codificador::EstadoCodificador enc;
    directo::CalidadPedida calidad;
    std::uint32_t ancho = 0, alto = 0, fps = 0;
    codificador::Codec codec = codificador::Codec::H264;
};

// The highest quality: horizontal before vertical, then 720 < 1080 < 1440 < any other
// resolution, then bit rate, then frame rate; of equal ones the last. Nothing for an empty list.
std::optional<directo::CalidadPedida> calidad_mayor(const std::vector<directo::CalidadPedida>& lista);
// The requested qualities no live encoder serves yet, in request order.
std::vector<directo::CalidadPedida> calidades_nuevas(const std::vector<directo::CalidadPedida>& pedidas,
                                                     const std::vector<CodificadorDirecto>& lista);
// Closes and drops the encoders whose quality nobody asks for any more, keeping the others' order.
void quitar_salidas_sobrantes(std::vector<CodificadorDirecto>& lista, const std::vector<directo::CalidadPedida>& pedidas);
// Every running output of that quality is stopped with the reason.
void avisar_video_parado(Grabador& g, const directo::CalidadPedida& calidad, const nucleo::Fallo& motivo);
// A live encoder for `c` from a capture of `fuente_ancho`×`fuente_alto` whose own request is
// `p`: the codecs tried from the quality's, each failure but H.264's logged. The last error when
// none starts.
nucleo::Resultado<CodificadorDirecto> crear_directo(Grabador& g, const directo::CalidadPedida& c, const PeticionCaptura& p,
                                                    std::uint32_t fuente_ancho, std::uint32_t fuente_alto);

// Which encoder feeds the replay store while the stream runs: the recording encoder, or the live
// encoder of the highest usable quality, or none while the store's source is paused.
struct FuenteAlmacen {
    std::optional<directo::CalidadPedida> mayor;  // nothing: the recording encoder
    bool pausada = false;
};
struct CambioFuente {
    bool vaciar = false;     // the store is emptied
    bool reemplazo = false;  // another encoder feeds it now: its mark, status and epoch follow
};
// One pass. `usables`: the qualities of the live encoders that may feed the store, in list
// order. Paused while live encoders exist, clips of the stream are off and no full recording is
// collected. A full recording keeps its source for as long as that source's encoder exists.
CambioFuente decidir_fuente(FuenteAlmacen& f, bool hay_directos, bool clips_en_directo, bool grabacion_completa,
                            const std::vector<directo::CalidadPedida>& usables, bool fuente_con_codificador);
// The stream can show an instant replay: `repeticion_en_escena` is on and some scene of the set
// holds a switched-on "repeticion" layer.
bool repeticion_en_directo(Grabador& g);
// The recording encoder's codec for the stream's instant replay, when this machine cannot decode
// the configured one: H.264 while the stream can show a replay and the recording encoder feeds the
// store, back to the configured codec once it cannot. Nothing changes while a live encoder feeds
// the store or a full recording is collected.
enum class CodecRepeticion { Igual, H264, Configurado };
CodecRepeticion decidir_codec_repeticion(bool reproducible, bool directo_en_almacen, bool grabacion_completa,
                                         bool hay_directos, bool pausada, bool con_repeticion, bool en_h264);
// The recording encoder is fed only while it is the store's source.
inline bool alimentar_grabacion(const FuenteAlmacen& f) { return !f.mayor && !f.pausada; }

// A new mean bit rate for a running encoder; an engine that cannot change it ignores it.
void poner_bitrate(codificador::EstadoCodificador& e, std::uint32_t bitrate);
// The TV server's bit-rate request (0: none) followed by an encoder that runs at `actual`: a new
// value is applied once and becomes `actual`.
void seguir_bitrate_tv(codificador::EstadoCodificador& e, std::uint32_t& actual, std::uint32_t pedido);

// One log line: frames recorded of those due, the dropped ones and the time of each stage.
std::string resumen_contadores(const ContadoresVideo& k);

// The thread body: runs captures until stopped, restarting after failures.
void hilo_video(Grabador& g, PeticionCaptura peticion, std::shared_ptr<CeldasVideo> celdas);

}  // namespace replay::video
