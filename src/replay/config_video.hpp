#pragma once
// The containers want the video's codec configuration once per track (avcC, hvcC or av1C) and
// samples without start codes or temporal delimiters; the encoders give start-code streams with
// the parameter sets in band, and OBU streams with delimiters. Pure functions over bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "nucleo/resultado.hpp"

namespace replay::almacen {
struct Muestra;
}

namespace replay::mkv {

enum class CodecVideo : std::uint8_t { H264 = 0, Hevc = 1, Av1 = 2 };

// The video track as the writers describe it.
struct PistaVideo {
    std::vector<std::uint8_t> privado;  // the configuration record
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    CodecVideo codec = CodecVideo::H264;
};

// The NAL units of a start-code stream, as spans into it, without their start codes.
std::vector<std::span<const std::uint8_t>> partir_nal(std::span<const std::uint8_t> flujo);
// 4-byte big-endian length-prefixed units, without parameter sets and access unit delimiters.
std::vector<std::uint8_t> a_longitudes(std::span<const std::uint8_t> flujo, bool hevc);
// The OBU stream without its temporal delimiters; malformed input comes back unchanged.
std::vector<std::uint8_t> quitar_delimitadores(std::span<const std::uint8_t> obus);

std::optional<std::vector<std::uint8_t>> config_avc(std::span<const std::uint8_t> flujo);
std::optional<std::vector<std::uint8_t>> config_hevc(std::span<const std::uint8_t> flujo);
// From one sequence header OBU.
std::optional<std::vector<std::uint8_t>> config_av1(std::span<const std::uint8_t> cabecera);

// The configuration record from the encoder's global header (its extradata), else from a key
// frame's in-band parameter sets.
std::optional<std::vector<std::uint8_t>> configuracion(CodecVideo codec, std::span<const std::uint8_t> cabecera,
                                                      std::span<const std::uint8_t> clave);
// The track from the encoder's output description (replay::codificador's serialised codec
// parameters) and, as the fallback source of the parameter sets, the first key frame's bytes.
nucleo::Resultado<PistaVideo> pista_desde_descripcion(std::span<const std::uint8_t> descripcion,
                                                      const almacen::Muestra* primera_clave);

// A stored video sample's bytes as the containers hold them.
std::vector<std::uint8_t> convertir_muestra(CodecVideo codec, std::span<const std::uint8_t> datos);
// The same, appended to a buffer the caller keeps between samples, so a clip's thousands of
// samples reuse one allocation.
void convertir_muestra_en(CodecVideo codec, std::span<const std::uint8_t> datos, std::vector<std::uint8_t>& destino);

}  // namespace replay::mkv
