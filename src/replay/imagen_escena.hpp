#pragma once
// Scene pictures as the stream's drawing takes them: decoded once by the project's image codec,
// fitted within 2048 by 2048, premultiplied BGRA.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace replay::escena {

// 30 MiB: that many bytes pass, one more does not.
inline constexpr std::uint64_t kBytesImagen = 31'457'280;
// A picture larger than this on a side is refused from its header, before any decoding.
inline constexpr std::uint32_t kLadoImagen = 16384;
// A decoded scene picture is never larger than this on a side.
inline constexpr std::uint32_t kLadoEscena = 2048;

// A decoded scene picture: premultiplied BGRA, top row first, rows without padding.
struct ImagenEscena {
    std::vector<std::uint8_t> bgra;
    std::uint32_t ancho = 0, alto = 0;
};
using ImagenesEscena = std::map<std::string, std::shared_ptr<const ImagenEscena>>;

// A PNG, JPEG or WebP whose header states at most kLadoImagen on a side, decoded, scaled down with
// a triangle filter to fit within kLadoEscena keeping its shape (each side rounded, at least 1),
// and premultiplied (channel × alpha / 255, the remainder dropped). Nothing for anything else.
std::optional<ImagenEscena> imagen_de_bytes(std::string_view bytes);

// The file's picture as imagen_de_bytes gives it; nothing when it cannot be read or holds more
// than kBytesImagen bytes.
std::optional<ImagenEscena> cargar_imagen(const std::filesystem::path& ruta);

// The scene editor draws a chosen picture at most this large on a side.
inline constexpr std::uint32_t kLadoMiniatura = 640;

// The file's picture for the scene editor, as a data URL of a PNG (when it has alpha) or JPEG
// within kLadoMiniatura on a side; nothing for a file the stream would not draw either (unreadable,
// over kBytesImagen, not a PNG, JPEG or WebP, too large or damaged).
std::optional<std::string> miniatura(const std::filesystem::path& ruta);

}  // namespace replay::escena
