#pragma once
// What a live output sends, made from the encoders' packets: one continuous timeline across
// encoder restarts, video dropped to the next key frame when the queue grows, audio and video in
// time order, FLV tag bodies with their sequence headers and metadata, and the once-a-second
// measure of bit rate, backlog and health.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "replay/directo_registro.hpp"

namespace replay::directo {

// One RTMP message to send on the output's stream.
struct Etiqueta {
    std::uint32_t id_chunk = 0;
    std::uint8_t tipo = 0;
    std::uint32_t tiempo = 0;
    std::vector<std::uint8_t> datos;
    bool fotograma = false;  // a video frame (counts as sent)
};

struct EntradaCola {
    std::int64_t tiempo = 0;  // ms on the output's timeline
    MensajeDirecto paquete;
    bool video = false;
    bool clave = false;
};

class Empaquetado {
public:
    explicit Empaquetado(std::uint32_t bitrate) : bitrate_(bitrate) {}

    // A new connection: sequence headers and metadata again, from the next key frame.
    void nueva_conexion();
    // One packet taken from the channel, `pendientes` left behind it, at monotonic `ahora_ms`.
    // True when a video frame was dropped.
    bool tomar(const MensajeDirecto& m, std::size_t pendientes, std::int64_t ahora_ms);
    // While no connection takes packets: headers are kept, the rest dropped. True for a dropped
    // video frame.
    bool tomar_sin_conexion(const MensajeDirecto& m);
    // The next queued entry due to go out, in time order, if any.
    std::optional<EntradaCola> siguiente(std::int64_t ahora_ms);
    // The messages that send it: metadata and sequence headers first when due.
    std::vector<Etiqueta> preparar(const EntradaCola& e);

    const std::optional<Cabecera>& configuracion() const { return config_; }
    std::int64_t ultimo_video() const { return ultimo_video_; }
    std::size_t en_cola() const { return cola_.size(); }
    // Frames missing on the stream's grid between the video frames prepared so far.
    std::uint64_t huecos() const { return huecos_; }

private:
    std::vector<std::uint8_t> metadatos() const;
    // A frame's time on the stream's frame grid, after the last frame queued.
    std::int64_t en_rejilla(std::int64_t ms);
    bool mejorado() const;

    std::uint32_t bitrate_;
    std::optional<Cabecera> config_;
    bool cabecera_debida_ = true;
    std::int64_t desfase_ = 0;
    bool base_pendiente_ = true;
    bool esperando_clave_ = true;
    std::int64_t ultimo_video_ = 0;
    std::optional<std::int64_t> ultimo_encolado_;
    std::optional<std::int64_t> ultimo_enviado_;
    std::uint64_t huecos_ = 0;
    std::optional<std::int64_t> ultimo_audio_;
    bool metadatos_enviados_ = false;
    bool audio_debido_ = true;
    std::deque<EntradaCola> cola_;
    std::optional<std::int64_t> video_max_;
    std::optional<std::int64_t> audio_max_;
    std::int64_t llegada_audio_ = 0;
};

// What holds a stream back. Frames that never reached the send queue were lost before it (the
// capture or the encoder could not keep up); a queue that fills is the upload.
enum class Causa : std::uint8_t { Subida, Equipo };

// Nivel 0 "bien", 1 "justa", 2 "mal".
struct Medida {
    std::uint32_t kbps = 0;
    double cola = 0;  // seconds
    int nivel = 0;
    Causa causa = Causa::Subida;  // of a level above 0
};

class Salud {
public:
    // `fps`: of the kept configuration, none without one.
    Medida muestra(std::uint64_t bytes, double segundos, std::size_t pendientes, std::optional<std::uint32_t> fps,
                   std::uint64_t enviadas, std::uint64_t perdidas);

private:
    std::deque<std::pair<std::uint64_t, std::uint64_t>> ventana_;
    std::deque<double> segundos_;
    std::deque<double> colas_;
    double cola_previa_ = 0;
    Causa causa_ = Causa::Subida;
    int crecimiento_ = 0;
    int nivel_ = 0;
    int bajadas_ = 0;
};

const char* texto_salud(int nivel);
// The warning shown for a level, naming what would help against its cause: none for 0.
std::optional<nucleo::Fallo> texto_aviso_subida(int nivel, Causa causa = Causa::Subida);

}  // namespace replay::directo
