#pragma once
// The capture's sound sources: one thread per source pulls 48 kHz stereo from the platform's
// sound (the default microphone, or what one process tree plays) and places it, time-stamped on
// the capture's timeline, on one line per process of the source's shared buffer. The audio
// thread drains those lines.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/resultado.hpp"

namespace plataforma {
class Sonido;
}

namespace replay::audio {

enum class FuenteAudio : std::uint8_t { Juego = 0, Discord = 1, Micro = 2, Resto = 3 };
std::string_view nombre_fuente(FuenteAudio f);

inline constexpr std::int64_t kFrecuencia = 48'000;
inline constexpr std::int64_t kTicksSegundo = 10'000'000;  // 100 ns units
inline constexpr std::size_t kMaxFlotantesLinea = 960'000;   // 10 s of stereo

// The capture clock in 100 ns units (nucleo::reloj's monotonic clock).
std::int64_t tiempo_mf();
// A time since the capture start as a frame position, truncated toward zero.
inline std::int64_t a_cuadros(std::int64_t tiempo) { return tiempo * kFrecuencia / kTicksSegundo; }

struct LineaSonido {
    std::uint32_t pid = 0;  // 0 for the microphone
    std::deque<float> muestras;  // interleaved left/right, -1..1
    std::int64_t inicio = 0;     // frame position of the first queued frame
    std::int64_t fin() const { return inicio + static_cast<std::int64_t>(muestras.size() / 2); }
};

using BufferFuente = nucleo::Cerrojo<std::vector<LineaSonido>>;

// Places a block that starts at `tiempo` (100 ns since the capture start) on the line: a gap
// above 10 ms is filled with silence, an overlap above 20 ms is cut from the block, a block more
// than 10 s after the end restarts the line, and the line keeps at most its last 10 s.
void anadir_a_linea(LineaSonido& l, std::int64_t tiempo, std::span<const float> bloque);
// The same on the line of `pid`, made at the end of the list on its first block. The caller
// holds the buffer's lock.
void anadir_muestras(std::vector<LineaSonido>& lineas, std::uint32_t pid, std::int64_t tiempo,
                     std::span<const float> bloque);

// Where each block of one stream starts on the capture's timeline. The server's timing (the moment
// the block's first frame was captured, or else the moment it was read) jitters with the size of
// the bursts the server delivers; a stream is continuous, so a block within that jitter of where
// the previous one ended is placed right there. A stream whose timing stays on one side of that
// for half a second has really moved (the first reads' latency was wrong, or the player lost
// time), and the stream moves with it: kept on its first reads' estimate, a whole stream's sound
// would stay as far off its picture as that estimate was, from start to end.
class RelojBloques {
public:
    // `leido`: when the block was read, on tiempo_mf's clock; `retraso`: the server's 100 ns from
    // the block's first frame to that read, if it gave one.
    std::int64_t tiempo(std::uint32_t cuadros, std::optional<std::int64_t> retraso, std::int64_t leido, std::int64_t inicio);

private:
    static constexpr std::int64_t kSalto = 10'000'000;     // 1 s: beyond it, the stream starts again there
    static constexpr std::int64_t kTolerancia = 200'000;  // 20 ms of the server's jitter
    static constexpr std::int64_t kFirme = 5'000'000;     // 500 ms on one side moves the stream
    std::optional<std::int64_t> siguiente_;
    int lado_ = 0;                // the side the measures have kept to, 0 within the jitter
    std::int64_t lado_desde_ = 0;  // the read since which they have
    std::int64_t mas_cerca_ = 0;   // the measure of that side closest to the stream
};

// The microphone's mute gain: while the mute flag is set it fades to 0 over 480 frames (10 ms),
// and back to 1 when it clears; at rest at 1 the block is untouched.
struct FundidoMicro {
    float ganancia = 1;
    void aplicar(std::span<float> bloque, bool silenciado);
};

// One message from a source thread to its watchdog: "the start failed". Sending twice, or after
// the watchdog gave up waiting, is harmless.
class AvisoFallo {
public:
    void enviar();
    bool esperar(std::chrono::milliseconds limite);

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool enviado_ = false;
};

struct PeticionFuente {
    bool micro = false;
    // The microphone: its clean-up is on. A process: only its tree (true) or everything but it.
    bool opcion = false;
    std::uint32_t pid = 0;
    FuenteAudio tipo = FuenteAudio::Juego;
    std::shared_ptr<BufferFuente> buffer;
    std::shared_ptr<std::atomic<bool>> parar;
    std::int64_t inicio = 0;  // the capture's start on tiempo_mf's clock
    // The user's microphone mute; only read.
    std::shared_ptr<const std::atomic<bool>> micro_silenciado;
    // nullptr: the platform's.
    std::shared_ptr<plataforma::Sonido> sonido;
};

// Runs until the stop flag is set (success) or the first failure.
nucleo::Resultado<void> capturar_fuente(const PeticionFuente& p);
// A source thread's body: a failure is written to the log and told to the watchdog.
void hilo_fuente(const PeticionFuente& p, std::shared_ptr<AvisoFallo> aviso);
// One process's own capture within a source: its errors are dropped.
void hilo_sesion(PeticionFuente p);

// The processes of `pid`'s tree (itself and every descendant) out of a parent map.
std::unordered_set<std::uint32_t> arbol_de(std::uint32_t pid, const std::unordered_map<std::uint32_t, std::uint32_t>& padres);

void anadir_pids(std::vector<std::uint32_t> pids, std::unordered_set<std::uint32_t>& conjunto);

// Walks the processes that own a sound session and yields the next one outside every root's
// tree, with its ancestors.
class ProcesosDeSesiones {
public:
    struct Siguiente {
        std::uint32_t pid = 0;
        std::vector<std::uint32_t> ancestros;
    };
    ProcesosDeSesiones(std::vector<std::uint32_t> sesiones, std::vector<std::uint32_t> raices,
                       std::unordered_set<std::uint32_t> ancestros_de_raices,
                       std::unordered_map<std::uint32_t, std::uint32_t> padres);
    std::optional<Siguiente> siguiente();

private:
    std::vector<std::uint32_t> sesiones_;
    std::size_t cursor_ = 0;
    std::vector<std::uint32_t> raices_;
    std::unordered_set<std::uint32_t> ancestros_raices_;
    std::unordered_map<std::uint32_t, std::uint32_t> padres_;
};

}  // namespace replay::audio
