#pragma once
// The icon of a Windows executable, read portably: the PE headers, the resource tree, the first
// icon group and its image closest to the size asked for, decoded (DIB or PNG) into RGBA pixels.
//
// Everything here reads outside input: every offset and size is checked against what was read,
// every image dimension is capped, and a malformed file gives nothing, never a fault.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace biblioteca::icono_pe {

// Pixels, 8 bits per channel, RGBA, rows top to bottom.
struct Imagen {
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::vector<std::uint8_t> rgba;
};

inline constexpr std::uint32_t kLadoMaximo = 1024;                 // an icon image larger than this is refused
inline constexpr std::size_t kMaxSeccionRecursos = 64u << 20;      // the resource section read at most
inline constexpr std::size_t kMaxImagenIcono = 8u << 20;           // one icon image at most

// Bytes of the file at an offset: exactly `largo` of them, or nothing past its end.
using LeerTrozo = std::function<std::optional<std::string>(std::uint64_t desde, std::size_t largo)>;
LeerTrozo leer_de_memoria(std::string_view datos);

// The raw image (a DIB without file header, or a PNG) of the first icon group's entry closest to
// `lado` pixels: the smallest at least that large, else the largest; more colours break a tie.
std::optional<std::string> recurso_icono(const LeerTrozo& leer, std::uint32_t lado = 128);

// An icon image in RGBA. A DIB gives its colour pixels only (the transparency mask is not used):
// the alpha channel of a 32-bit image, 0 for fewer bits.
std::optional<Imagen> decodificar_icono(std::string_view datos);
std::optional<Imagen> leer_png(std::string_view datos);

// The image resampled to lado × lado (area average when shrinking).
Imagen escalar(const Imagen& img, std::uint32_t lado);
// An image with no pixel of non-zero alpha would be invisible: it is made fully opaque.
void regla_alfa(Imagen& img);
// 8-bit RGBA PNG, not interlaced; nothing for an empty image.
std::optional<std::string> codificar_png(const Imagen& img);

// The whole way: the icon of an executable at lado × lado, after the alpha rule.
std::optional<Imagen> icono_de_ejecutable(const LeerTrozo& leer, std::uint32_t lado = 128);

}  // namespace biblioteca::icono_pe
