#pragma once
// The microphone's clean-up: mono, 10 ms frames, a speech noise suppressor, and a voice gate that
// looks 30 ms ahead so it opens before speech and lowers the microphone to a tenth in between.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace replay::audio {

inline constexpr std::size_t kTramo = 480;  // 10 ms at 48 kHz

// The speech noise suppressor: a frame of 480 mono samples at 16-bit scale, cleaned in place; its
// output trails its input by one frame. Answers the probability (0..1) that the frame is a voice.
class Supresor {
public:
    virtual ~Supresor() = default;
    virtual float procesar(std::span<float, kTramo> tramo) = 0;
};

// libspeexdsp's preprocessor with its denoiser on.
std::unique_ptr<Supresor> supresor_speex();

struct Tramo {
    std::vector<float> muestras;  // 480, 16-bit scale
    std::int64_t tiempo = 0;      // 100 ns since the capture start
    bool voz = false;
};

// A cleaned stretch for the microphone's line: 480 stereo frames, both channels equal.
struct Pieza {
    std::int64_t tiempo = 0;
    std::vector<float> muestras;  // 960, -1..1
};

struct EstadoLimpieza {
    std::unique_ptr<Supresor> supresor;
    std::vector<float> pendiente;  // mono, 16-bit scale
    std::int64_t inicio = 0;       // time of the first pending sample
    std::deque<float> niveles;     // levels above 0.5, at most 300
    std::deque<Tramo> retardo;
    std::uint32_t mantener = 0;
    float ganancia = 1;
};

// nullptr: speexdsp's.
EstadoLimpieza crear_limpieza(std::unique_ptr<Supresor> supresor = nullptr);
// Takes one captured block (stereo, -1..1) and appends the pieces it completes.
void limpiar_micro(EstadoLimpieza& e, std::int64_t tiempo, std::span<const float> bloque, std::vector<Pieza>& salida);
// Cleans the first 480 pending samples; may append one piece.
void limpiar_tramo(EstadoLimpieza& e, std::vector<Pieza>& salida);

}  // namespace replay::audio
