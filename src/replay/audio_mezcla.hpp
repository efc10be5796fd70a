#pragma once
// The capture's audio thread: every tick it takes the next stretch of the 48 kHz timeline, mixes
// each track's sources with their volumes, raises their peak levels, and encodes each track as AAC
// into the replay store. A low-latency capture also keeps track 0's PCM for the TV.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/resultado.hpp"
#include "replay/audio_fuentes.hpp"

namespace replay {
struct Grabador;
namespace almacen {
class AlmacenCompartido;
}
}  // namespace replay

namespace replay::audio {

struct BloquePcm {
    std::int64_t inicio = 0;            // frame position of its first frame
    std::vector<std::int16_t> muestras;  // interleaved stereo
};
inline constexpr std::size_t kMaxBloquesPcm = 400;
using ColaPcm = nucleo::Cerrojo<std::deque<BloquePcm>>;

struct FuenteDePista {
    FuenteAudio tipo = FuenteAudio::Juego;
    std::shared_ptr<BufferFuente> buffer;
};
using Pista = std::vector<FuenteDePista>;

// One track's encoder.
class PistaAac {
public:
    virtual ~PistaAac() = default;
    // A block of stereo 16-bit samples that follows the previous one without a gap.
    [[nodiscard]] virtual nucleo::Resultado<void> codificar(std::span<const std::int16_t> pcm, std::int64_t tiempo,
                                                            almacen::AlmacenCompartido& almacen, std::uint8_t pista) = 0;
    // The stream's mix: every packet goes to the live outputs instead of the store.
    [[nodiscard]] virtual nucleo::Resultado<void> codificar_directo(std::span<const std::int16_t> pcm, std::int64_t tiempo,
                                                                    Grabador& g) = 0;
    // The output format for the clip writers; nothing when it cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> descripcion() = 0;
};
class FabricaAac {
public:
    virtual ~FabricaAac() = default;
    virtual nucleo::Resultado<std::unique_ptr<PistaAac>> crear() = 0;
};
// libavcodec's AAC at 160 kbit/s.
std::shared_ptr<FabricaAac> fabrica_aac();

using InfoCodecs = nucleo::Cerrojo<std::vector<std::optional<std::vector<std::uint8_t>>>>;

struct ArranqueAudio {
    std::vector<Pista> pistas;  // track n is the store's track n + 1
    std::shared_ptr<std::atomic<bool>> parar;
    std::shared_ptr<almacen::AlmacenCompartido> almacen;
    std::shared_ptr<InfoCodecs> info_codecs;
    std::shared_ptr<nucleo::Cerrojo<std::optional<std::string>>> error_audio;
    std::shared_ptr<ColaPcm> cola;  // present for a low-latency capture
    std::int64_t retraso = 2'500'000;  // 100 ns: 250 ms, or 100 ms for low latency
    std::int64_t inicio = 0;           // the capture's start on tiempo_mf's clock
    Grabador* grabador = nullptr;      // volumes and levels
    std::shared_ptr<FabricaAac> aac;   // nullptr: libavcodec's
};

// The earliest end among the buffer's lines that end after `desde` (emptied ones included), or
// `minimo` when it is smaller.
std::int64_t fin_de_vivas(std::int64_t minimo, BufferFuente& buffer, std::int64_t desde);
// The earliest end among the buffer's lines that hold sound, or `minimo` when it is smaller.
std::int64_t fin_comun(std::int64_t minimo, BufferFuente& buffer);

// One run's mixing state; `tic` is one pass of the tick loop at `ahora` (100 ns since the
// capture start). The mix begins at `desde` (same clock), else `retraso` before `ahora`.
class Mezclador {
public:
    Mezclador(const ArranqueAudio& a, std::vector<std::unique_ptr<PistaAac>> codificadores, std::int64_t ahora,
              std::optional<std::int64_t> desde = std::nullopt);
    [[nodiscard]] nucleo::Resultado<void> tic(std::int64_t ahora);
    std::int64_t escrito() const { return v_; }

private:
    void mezclar_directo(std::size_t n, std::int64_t tiempo);

    const ArranqueAudio& a_;
    std::vector<std::unique_ptr<PistaAac>> cod_;
    std::shared_ptr<FabricaAac> fabrica_;
    std::int64_t v_ = 0;
    std::array<float, 4> ganancias_{};
    std::vector<float> mezcla_, bloque_;
    std::vector<std::int16_t> pcm_;
    // The stream's mix: its encoder exists while a live stream runs.
    std::unique_ptr<PistaAac> directo_;
    float ganancia_directo_ = 1;
    std::vector<float> mezcla_directo_;
    std::vector<std::int16_t> pcm_directo_;
};

// The thread body ("replayvyr-audio"): runs until the stop flag is set, or after five runs in a
// row that failed within 10 s of their start.
void hilo_audio(const ArranqueAudio& a);

}  // namespace replay::audio
