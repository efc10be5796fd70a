#pragma once
// The TV server's live state: the newest pieces of the live picture its request handlers serve,
// in three queues, and the counter its readers wait on for the next piece.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"

namespace tvvyr::web {

// One published piece; its bytes are shared with every reader and never change.
struct Trozo {
    nucleo::reloj::Mono::time_point publicado;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::uint64_t secuencia = 0;
    std::uint8_t bandera = 0;
};

struct ColaDirecto {
    std::deque<Trozo> trozos;
    std::uint64_t secuencia = 0;  // pieces ever published here: the next piece's number
};

// Queue kinds: fragments with sound, video-only fragments (one per frame), raw sound packets.
inline constexpr int kFragmentos = 0;
inline constexpr int kSoloVideo = 1;
inline constexpr int kSonido = 2;

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct EstadoDirecto {
    std::mutex cerrojo;
    // Guarded by `cerrojo`.
    std::optional<nucleo::reloj::Mono::time_point> ultimo_uso;  // the last playlist request
    std::array<ColaDirecto, 3> colas;
    std::uint64_t claves = 0;  // kind-0 pieces that began with a key frame
    std::string codecs;         // of the stream with sound, as a player's type parameter wants them
    std::string codecs_imagen;  // of the video-only stream
    std::string codificador;    // the encoder's name for the user
    // With its template: the TV's and the PC's pages say it in the language of each reading.
    std::optional<nucleo::Fallo> error;
    Bytes inicio;         // ftyp + moov of the stream with sound
    Bytes inicio_imagen;  // ftyp + moov of the video-only stream
    double dur = 0;       // one video frame, seconds
    double extra = 0;     // three video frames, seconds
    std::uint32_t alto = 0;
    bool acabada = false;  // the capture has ended for good
    bool pcm = false;      // the stream carries sound
    // Outside the lock: bumped after each publication; readers wait on it.
    std::atomic<std::uint32_t> despertar{0};
    // Readers with a deadline wait here, on `cerrojo`; `avisar` wakes them with `despertar`.
    std::condition_variable aviso;
};

// Wakes every reader after a change made under `cerrojo`, once it has been let go: a reader that
// looked before the change is then already waiting, or looks again after it.
inline void despertar_lectores(EstadoDirecto& e) {
    e.despertar.fetch_add(1);
    e.despertar.notify_all();
    e.aviso.notify_all();
}

// Wakes every reader of the store: a new piece, an error, the end of the stream or a stop. The
// empty turn of the lock orders a change made outside it (a stop flag) before the wake-up.
inline void avisar(EstadoDirecto& e) {
    { std::lock_guard l(e.cerrojo); }
    despertar_lectores(e);
}

}  // namespace tvvyr::web
