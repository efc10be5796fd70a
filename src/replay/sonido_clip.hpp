#pragma once
// The audio tracks of a saved clip as the clip player hears them: each track a WAV file (16-bit
// stereo PCM at 48 kHz) decoded on the fly from the clip's AAC packets, a window at a time, so a
// request into the middle of a long clip decodes only what it asks for.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/almacen.hpp"

namespace puente {
class FuenteTramo;
}
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace replay::editor {

struct ClipAbierto;

inline constexpr std::uint64_t kCabeceraWav = 44;

// The audio side of an opened clip, shared read-only.
struct PistasSonido {
    std::vector<std::vector<almacen::Muestra>> pistas;  // entry n - 1: track n, stably sorted by time
    std::int64_t base = 0;                              // the clip's second 0, 100 ns units
};

// Tracks 1 to `n` of the clip, each stably sorted by time.
std::vector<std::vector<almacen::Muestra>> pistas_de_sonido(const ClipAbierto& c, std::size_t n);
// Every audio track of the clip with its time origin.
PistasSonido sonido_de(const ClipAbierto& c);

// Frames (at 48 kHz) of track `indice` (from 0): from second 0 to the end of its last packet; 0
// for a track that does not exist or has no packets.
std::uint64_t cuadros_pista(const PistasSonido& p, std::size_t indice);

// Frames `a` .. a + c - 1 of track `indice` (from 0) as 2c interleaved values; silence where the
// track has nothing. Each call decodes on its own, starting two packets early so the decoder has
// settled when the window starts.
nucleo::Resultado<std::vector<std::int16_t>> leer_sonido(const PistasSonido& p, std::size_t indice, std::uint64_t a,
                                                         std::uint64_t c);

// An AAC decoder for the recorder's tracks (AAC-LC, 48 kHz, stereo); packets go in through `ctx`.
struct DecodificadorAac {
    AVCodecContext* ctx = nullptr;
    AVPacket* paquete = nullptr;
    AVFrame* cuadro = nullptr;
    DecodificadorAac() = default;
    DecodificadorAac(const DecodificadorAac&) = delete;
    DecodificadorAac& operator=(const DecodificadorAac&) = delete;
    ~DecodificadorAac();
};
nucleo::Resultado<void> abrir_decodificador_aac(DecodificadorAac& d);
// Appends every decoded chunk that is ready as (its time, interleaved stereo 16-bit values); a
// chunk without a time takes `tiempo`. A damaged packet gives no chunk.
nucleo::Resultado<void> sacar_pcm(DecodificadorAac& d, std::int64_t tiempo,
                                  std::vector<std::pair<std::int64_t, std::vector<std::int16_t>>>& pcm);

// The WAV header of `cuadros` frames.
std::array<std::uint8_t, kCabeceraWav> cabecera_wav(std::uint64_t cuadros);

// The audio of the last clip opened, so the player's parallel requests for its tracks open it
// once. One clip at most, known by its path, size and last write, so a clip saved again under
// the same name is never heard with the old one's sound.
class UltimoClip {
public:
    std::shared_ptr<const PistasSonido> buscar(const std::string& clave);
    void guardar(std::string clave, std::shared_ptr<const PistasSonido> pistas);

private:
    std::mutex m_;
    std::string clave_;
    std::shared_ptr<const PistasSonido> pistas_;
};

// What the cache knows a clip by: its path with its size, last write and file number; nothing
// when the file cannot be looked at.
std::optional<std::string> clave_de_clip(const std::filesystem::path& ruta);

// The WAV of audio track `pista` (from 1) of the clip at `ruta` (resolved and confined by the
// caller): its length and its bytes made on demand. `estado` 404 for a track the clip does not
// have, 500 when the clip cannot be read; 0 otherwise. A decoding failure shows when the bytes
// are read.
struct WavDePista {
    int estado = 0;
    std::uint64_t largo = 0;
    std::shared_ptr<puente::FuenteTramo> fuente;
};
WavDePista wav_de_pista(UltimoClip& cache, const std::filesystem::path& ruta, std::uint64_t pista);

}  // namespace replay::editor
