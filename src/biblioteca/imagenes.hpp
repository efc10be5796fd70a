#pragma once
// Image helpers for pictures the library keeps: the type by content, and a smaller copy within a
// size box. Decoding refuses images above a pixel budget, so a hostile header cannot make us
// allocate gigabytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace imagenes {

// Larger images are not decoded (about 8K × 5K).
inline constexpr std::uint64_t kPixelesMaximos = 40'000'000;

// "image/jpeg", "image/png", "image/webp", "image/gif" or "image/avif" from the first bytes;
// nothing for fewer than 64 bytes or anything else.
std::optional<std::string> tipo_imagen(std::string_view bytes);

// A copy scaled down to fit: a landscape image wider than `ancho_max` to that width, any other
// image higher than `alto_max` to that height, aspect kept. Encoded as PNG when the image has
// alpha (only when shorter than the input), else as JPEG of quality 80. The input unchanged when
// it cannot be decoded, needs no scaling or the PNG would not be shorter.
std::string reducir_imagen(std::string_view bytes, std::uint32_t ancho_max, std::uint32_t alto_max);

}  // namespace imagenes

namespace imagenes {

// "data:<tipo>;base64,<standard padded Base64 of the bytes>".
std::string url_datos(std::string_view tipo, std::string_view bytes);

}  // namespace imagenes
