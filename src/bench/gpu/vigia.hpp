#pragma once
// The frame watchdog: a thread that waits for each submitted frame in order, notes when it
// completed and what its timestamps say, and counts it. The main thread draws without ever waiting
// on the card itself; it only looks at the counts to keep at most two frames in flight.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "nucleo/reloj.hpp"

namespace bench_gpu {

// What the watchdog waits for: the submission (a value of the scene's timeline), whether the frame
// wrote timestamps, and the slot whose read-back buffer holds them.
struct EnvioFotograma {
    std::uint64_t envio = 0;
    bool con_marcas = false;
    std::uint32_t hueco = 0;
};

// One completed frame: its two timestamps in ticks (when read) and when the watchdog saw it done,
// in seconds from the run's start.
struct RegistroFotograma {
    bool con_gpu = false;
    std::uint64_t inicio_gpu = 0;
    std::uint64_t fin_gpu = 0;
    double t = 0.0;
};

// The watchdog judges progress, not speed: a card is hung when a frame takes far longer than its
// frames have taken, so a slow card (a software renderer) gives a slow score rather than none.
// Later frames may take this many times the slowest frame so far, and at least kLimiteFotograma.
inline constexpr std::chrono::seconds kLimiteFotograma{10};
inline constexpr int kVecesMasLento = 4;
// The first frame, before anything shows how fast the card is.
inline constexpr std::chrono::seconds kLimitePrimerFotograma{120};

// How long the watchdog waits for the next frame, after `completados` frames whose slowest took
// `mas_lento`.
std::chrono::nanoseconds limite_de_espera(std::uint64_t completados, std::chrono::nanoseconds mas_lento);
// Frames the main thread lets run ahead of the completed ones.
inline constexpr std::uint64_t kEnVuelo = 2;

// What the watchdog needs of the card.
class DispositivoVigilado {
public:
    virtual ~DispositivoVigilado() = default;
    // True when the submission completed within the limit; false on a time-out or a lost device.
    virtual bool esperar(std::uint64_t envio, std::chrono::nanoseconds limite) = 0;
    // The slot's begin and end timestamps; nothing when the slot cannot be read.
    virtual std::optional<std::array<std::uint64_t, 2>> leer_marcas(std::uint32_t hueco) = 0;
};

class Vigia {
public:
    // Starts the thread; records are kept only when `registros` is set (the benchmark variant).
    Vigia(std::shared_ptr<DispositivoVigilado> dispositivo, nucleo::reloj::Mono::time_point inicio, bool registros);
    Vigia(const Vigia&) = delete;
    Vigia& operator=(const Vigia&) = delete;
    // Closes the channel and waits for the frames already queued.
    ~Vigia();

    // Queues a frame without waiting; false once the channel is closed.
    bool enviar(const EnvioFotograma& envio);
    std::uint64_t enviados() const { return enviados_; }
    std::uint64_t completados() const { return completados_.load(std::memory_order_acquire); }
    bool colgada() const { return colgada_.load(std::memory_order_acquire); }
    // Closes the channel, waits for the frames still queued and hands back the records.
    std::vector<RegistroFotograma> terminar();

private:
    void vigilar();

    std::shared_ptr<DispositivoVigilado> dispositivo_;
    nucleo::reloj::Mono::time_point inicio_;
    bool registros_;
    std::mutex cerrojo_;
    std::condition_variable hay_;
    std::deque<EnvioFotograma> cola_;
    bool cerrado_ = false;
    std::uint64_t enviados_ = 0;
    std::atomic<std::uint64_t> completados_{0};
    std::atomic<bool> colgada_{false};
    std::vector<RegistroFotograma> guardados_;
    std::thread hilo_;
};

// Holds the main thread while more than kEnVuelo frames are uncompleted, yielding the processor
// between looks and calling `latido` each second it waits (a slow card's frames outlast the
// parent's patience with a silent child). False when the watchdog reports the card hung.
bool limitar_en_vuelo(const Vigia& vigia, const std::function<void()>& latido = {});

}  // namespace bench_gpu
