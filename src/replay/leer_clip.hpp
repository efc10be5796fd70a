#pragma once
// Reading a saved clip back: the index of our Matroska and fragmented MP4 files turned into the
// list of samples it holds, each pointing into the file. Nothing but box and element headers is
// read while opening; a sample's bytes are read later through almacen::leer_trozo, from one
// read-only handle that stays open while any sample refers to it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/almacen.hpp"
#include "replay/config_video.hpp"

namespace replay::editor {

struct ClipAbierto {
    std::vector<std::uint8_t> privado;       // the video's configuration record
    std::vector<std::string> nombres_audio;  // audio track n is entry n - 1
    std::vector<almacen::Muestra> muestras;  // every video and audio sample, in file order
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    bool mkv = false;
    mkv::CodecVideo codec = mkv::CodecVideo::H264;
};

// An ".mkv" or ".mp4" clip (extension in any case), or why not. A damaged index ends the reading
// where the damage starts: what came before it is kept.
nucleo::Resultado<ClipAbierto> abrir_clip(const std::filesystem::path& ruta);

// The smallest time of the video samples (0 without any): second 0 of the clip.
std::int64_t tiempo_base(std::span<const almacen::Muestra> muestras);

}  // namespace replay::editor

namespace replay::mkv {

nucleo::Resultado<editor::ClipAbierto> leer(const std::filesystem::path& ruta);

}  // namespace replay::mkv

namespace replay::fmp4 {

nucleo::Resultado<editor::ClipAbierto> leer(const std::filesystem::path& ruta);

}  // namespace replay::fmp4
