#pragma once
// Image helpers for pictures the library keeps: the type by content, and a smaller copy within a
// size box. Decoding refuses images above a pixel budget, so a hostile header cannot make us
// allocate gigabytes.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace imagenes {

// Larger images are not decoded (about 8K × 5K).
inline constexpr std::uint64_t kPixelesMaximos = 40'000'000;
// A progressive JPEG needs about ten scans; each one more is another pass over the whole image.
inline constexpr int kEscaneosMaximos = 100;
// The longest one decode may take before it is given up.
inline constexpr std::chrono::seconds kTiempoMaximoDecodificar{10};

// "image/jpeg", "image/png", "image/webp", "image/gif" or "image/avif" from the first bytes;
// nothing for fewer than 64 bytes or anything else.
std::optional<std::string> tipo_imagen(std::string_view bytes);

// A copy scaled down to fit: a landscape image wider than `ancho_max` to that width, any other
// image higher than `alto_max` to that height, aspect kept. Encoded as PNG when the image has
// alpha (only when shorter than the input), else as JPEG of quality 80. The input unchanged when
// it cannot be decoded, needs no scaling or the PNG would not be shorter.
std::string reducir_imagen(std::string_view bytes, std::uint32_t ancho_max, std::uint32_t alto_max);

// Whether the bytes may be handed to a web view at all, from their headers alone: a known type
// whose stated size is within kPixelesMaximos and, for a JPEG, with at most kEscaneosMaximos
// scans. A web view decodes what it is given, whatever size it claims.
bool imagen_admisible(std::string_view bytes);

// reducir_imagen for an image from outside: nothing when it is not admissible or when its type is
// one the codec reads (PNG, JPEG, WebP) and it does not decode within the limits.
std::optional<std::string> reducir_imagen_ajena(std::string_view bytes, std::uint32_t ancho_max,
                                                std::uint32_t alto_max);

struct Tamano {
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
};

// The size a PNG, JPEG or WebP states in its header, without decoding it; nothing for any other
// bytes or a header that cannot be read.
std::optional<Tamano> tamano_declarado(std::string_view bytes);

// The size of a PNG, JPEG or WebP that decodes whole within kPixelesMaximos; nothing otherwise.
std::optional<Tamano> tamano_decodificado(std::string_view bytes);

// Straight (not premultiplied) RGBA, 8 bits per channel, rows without padding.
struct Pixeles {
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    bool alfa = false;
    std::vector<std::uint8_t> rgba;
};

// A PNG, JPEG or WebP decoded whole within kPixelesMaximos; nothing for anything else.
std::optional<Pixeles> decodificar(std::string_view bytes);

}  // namespace imagenes

namespace imagenes {

// "data:<tipo>;base64,<standard padded Base64 of the bytes>".
std::string url_datos(std::string_view tipo, std::string_view bytes);

}  // namespace imagenes
