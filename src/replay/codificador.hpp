#pragma once
// The capture encoders over libavcodec: video frames in NV12 become H.264, HEVC or AV1 samples
// in the replay store, and the audio thread's PCM blocks become AAC packets there.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/resultado.hpp"
#include "replay/almacen.hpp"
#include "replay/directo_registro.hpp"

struct AVCodecContext;
struct AVAudioFifo;
struct AVFrame;
struct AVPacket;

namespace replay {
struct Grabador;
}

namespace replay::codificador {

enum class Codec { H264 = 0, Hevc = 1, Av1 = 2 };

// Where an encoder may run: any graphics device's hardware encoders, one device's (its PCI
// number), or the CPU's software encoders.
struct Dispositivo {
    enum class Tipo : std::uint8_t { Automatico, Adaptador, Cpu } tipo = Tipo::Automatico;
    std::uint64_t adaptador = 0;
    bool operator==(const Dispositivo&) const = default;
};

struct AjustesCodificador {
    Dispositivo dispositivo;
    bool qp_constante = false;
    std::uint32_t qp = 23;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::uint32_t fps = 60;
    std::uint32_t bitrate = 20'000'000;  // bits per second
    bool baja_latencia = false;
    bool calidad_directo = false;         // serves a live quality: longer GOP, no B-frames
    Codec codec = Codec::H264;
    // The device the capture draws on: with the automatic choice its encoders come first.
    std::optional<std::uint64_t> preferida;
};

// What the clip writers learn of the video track: the encoder's codec parameters, serialised,
// recorded with the first sample stored after the encoder opened or changed format.
struct CeldaVideo {
    std::optional<std::vector<std::uint8_t>> descripcion;
};
using CeldaCompartida = nucleo::Cerrojo<CeldaVideo>;

// One NV12 frame of the encoder's size; planes as the caller holds them.
struct CuadroNv12 {
    std::int64_t tiempo = 0;    // 100 ns units
    std::int64_t duracion = 0;
    const std::uint8_t* y = nullptr;
    int paso_y = 0;
    const std::uint8_t* uv = nullptr;
    int paso_uv = 0;
    bool forzar_clave = false;
};

// The steps between libavcodec and the encoder's owner. A real encoder is synchronous; the
// credit rules still hold for any engine that answers EAGAIN while its queue is full.
class Motor {
public:
    virtual ~Motor() = default;
    // 0, AVERROR(EAGAIN) when it takes no more input now, or another error.
    virtual int enviar(const CuadroNv12& cuadro) = 0;
    // 0 with a packet, AVERROR(EAGAIN) when none is ready, or another error.
    virtual int recibir(AVPacket* paquete) = 0;
    virtual std::vector<std::uint8_t> descripcion() = 0;
    // End of stream: what the engine still holds comes out through `recibir`.
    virtual int fin_de_flujo() { return 0; }
    // End of stream: what the engine still holds is dropped.
    virtual void terminar() {}
    // A new mean bit rate (and a peak of half as much again) for the frames still to come. An
    // engine that cannot change it while running keeps its own.
    virtual void poner_bitrate(std::uint32_t) {}
};

struct EstadoCodificador {
    std::string nombre;
    std::unique_ptr<Motor> motor;
    std::int32_t entradas = 1;  // input credits
    std::uint32_t en_vuelo = 0; // frames given whose output has not come back
    std::uint64_t rechazados = 0;  // frames turned away by a full queue
    bool sin_almacen = false;
    std::int64_t duracion_cuadro = 0;  // 100 ns units
    // A live encoder: its output goes to the running outputs of this quality, and into the store
    // too while it feeds it.
    std::optional<directo::CalidadPedida> directo;
    Grabador* grabador = nullptr;  // whose live outputs; set with `directo`
    bool tambien_almacen = false;
    // The live outputs got the header of the current output description.
    bool cabecera_enviada = false;
    std::uint32_t ancho = 0, alto = 0, fps = 0;
    Codec codec = Codec::H264;
    // The output description last seen; a new one is a stream change.
    std::vector<std::uint8_t> descripcion;
};

// The first candidate of the device choice that opens (each failure logged); the error of the
// last one tried, or "no hay codificador" when there was none.
nucleo::Resultado<EstadoCodificador> crear_codificador(const AjustesCodificador& a);
// The recorder's encoder: the device choice, then the CPU's encoder when no device encodes.
nucleo::Resultado<EstadoCodificador> crear(const AjustesCodificador& a);
// Wraps an already made engine (a scripted one in tests).
EstadoCodificador con_motor(std::string nombre, std::unique_ptr<Motor> motor, std::int64_t duracion_cuadro);

// Takes whatever output is ready without waiting; every output returns an input credit.
[[nodiscard]] nucleo::Resultado<void> atender_eventos(EstadoCodificador& e, almacen::AlmacenCompartido& almacen,
                                                     CeldaCompartida& celda);
}  // namespace replay::codificador

namespace replay::editor {

using codificador::AjustesCodificador;
using codificador::CeldaCompartida;
using codificador::CuadroNv12;
using codificador::EstadoCodificador;

// Gives the frame to the encoder and stores what comes out. An engine that refuses input
// (EAGAIN) takes one credit away and the frame is dropped; a pumped output gives it back.
[[nodiscard]] nucleo::Resultado<void> procesar_muestra(EstadoCodificador& e, const CuadroNv12& c,
                                                      almacen::AlmacenCompartido& almacen, CeldaCompartida& celda);
// One output; false when none was ready.
nucleo::Resultado<bool> escribir_salida_codificador(EstadoCodificador& e, almacen::AlmacenCompartido& almacen,
                                                    CeldaCompartida& celda);
void guardar_salida_video(const AVPacket& p, std::int64_t duracion_cuadro, const std::vector<std::uint8_t>& descripcion,
                          almacen::AlmacenCompartido& almacen, CeldaCompartida& celda);
void cerrar_codificador(EstadoCodificador& e);

// ---- AAC -------------------------------------------------------------------------------------

inline constexpr int kFrecuencia = 48'000;
inline constexpr int kMuestrasAac = 1024;
inline constexpr std::int64_t kDuracionAac = 213'333;  // 1024 samples at 48 kHz, 100 ns units

class CodificadorAac;
// One AAC packet with its time and duration (100 ns units).
using PaqueteAac = std::function<void(std::span<const std::uint8_t>, std::int64_t, std::int64_t)>;

class CodificadorAac {
public:
    CodificadorAac() = default;
    ~CodificadorAac();
    CodificadorAac(const CodificadorAac&) = delete;
    CodificadorAac& operator=(const CodificadorAac&) = delete;

private:
    friend nucleo::Resultado<std::unique_ptr<CodificadorAac>> crear_codificador_aac();
    friend nucleo::Resultado<void> codificar_audio(CodificadorAac&, std::span<const std::int16_t>, std::int64_t,
                                                  almacen::AlmacenCompartido&, std::uint8_t);
    friend nucleo::Resultado<void> codificar_audio_con(CodificadorAac&, std::span<const std::int16_t>, std::int64_t,
                                                      const PaqueteAac&);
    friend std::vector<std::uint8_t> descripcion_aac(const CodificadorAac&);
    AVCodecContext* ctx_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* cuadro_ = nullptr;
    AVPacket* paquete_ = nullptr;
    std::optional<std::int64_t> origen_;  // 100 ns time of the first sample
    std::int64_t enviadas_ = 0;           // samples handed to the encoder
};

// 48 kHz stereo in, AAC at 160 kbit/s out.
nucleo::Resultado<std::unique_ptr<CodificadorAac>> crear_codificador_aac();
// One block of interleaved stereo 16-bit samples; the blocks of one track follow each other
// without gaps, so only the first block's time sets the clock. Every AAC frame that completes
// goes to the store under `pista`.
[[nodiscard]] nucleo::Resultado<void> codificar_audio(CodificadorAac& c, std::span<const std::int16_t> intercalado,
                                                     std::int64_t tiempo, almacen::AlmacenCompartido& almacen,
                                                     std::uint8_t pista);
// The same, every packet handed to `paquete` instead of the store.
[[nodiscard]] nucleo::Resultado<void> codificar_audio_con(CodificadorAac& c, std::span<const std::int16_t> intercalado,
                                                         std::int64_t tiempo, const PaqueteAac& paquete);
// The encoder's output format as the clip writers read it (codec id, then its extradata).
std::vector<std::uint8_t> descripcion_aac(const CodificadorAac& c);

}  // namespace replay::editor
