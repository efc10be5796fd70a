#pragma once
// Matroska clip files from stored samples: everything before the first cluster at opening, each
// batch as whole clusters, and at the end the cue index with the sizes, duration and seek index
// patched in three remembered places, so finishing costs the same for any length.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/almacen.hpp"
#include "replay/config_video.hpp"
#include "replay/salida_buffer.hpp"

namespace replay::mkv {

struct EscritorMkv {
    std::optional<std::int64_t> base;
    SalidaBuffer salida;
    std::vector<std::uint8_t> indice;  // the CuePoints so far
    std::uint64_t pistas_audio = 0;
    std::uint64_t inicio_segmento = 0;
    std::uint64_t pos_info = 0;
    std::uint64_t pos_pistas = 0;
    std::uint64_t pos_duracion = 0;
    std::int64_t fin_mayor = 0;
    CodecVideo codec = CodecVideo::H264;
    // Kept between batches so each sample is copied once into its cluster and nothing is
    // allocated per sample.
    std::vector<std::uint8_t> bloques;
    std::vector<std::uint8_t> cuerpo;
};

nucleo::Resultado<EscritorMkv> abrir(const std::filesystem::path& ruta, const PistaVideo& video,
                                     const std::vector<std::string>& audio);
[[nodiscard]] nucleo::Resultado<void> escribir_muestra(EscritorMkv& e, std::span<const almacen::Muestra> lote);
[[nodiscard]] nucleo::Resultado<void> terminar(EscritorMkv e);

// EBML pieces, for the writer and its checks.
std::vector<std::uint8_t> tamano_ebml(std::uint64_t n);
std::vector<std::uint8_t> vacio_ebml(std::uint64_t n);

}  // namespace replay::mkv
