#pragma once
// The small live picture of a scene that the streaming page and the phone show: asked for again
// and again, made by the video thread while the requests keep coming, kept as a JPEG data URL.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/resultado.hpp"

namespace replay {
struct Grabador;
}

namespace replay::video {

// A request: remembers the scene (when given) and the time, and answers the newest picture when
// it is less than 3 s old.
std::optional<std::string> pedir_previa(Grabador& g, const std::optional<std::string>& escena);
// The scene to preview and its orientation: the requested one when the set in use has it, else
// the scene on the air.
std::pair<std::string, bool> escena_previa(Grabador& g);
// The video thread makes a picture now: the last request is less than 2 s old and the last
// picture at least 66 ms before `ahora_ms`.
bool previa_a_tiempo(Grabador& g, std::int64_t ultima_ms, std::int64_t ahora_ms);

}  // namespace replay::video

namespace replay::escena {

constexpr std::uint32_t kAnchoPrevia = 640, kAltoPrevia = 360;

struct RectanguloPrevia {
    float x = 0, y = 0, ancho = 0, alto = 0;
};
// Where a w×h picture lands in the preview, kept whole and centred.
RectanguloPrevia rectangulo_previa(std::uint32_t w, std::uint32_t h);

// The picture letterboxed into 640×360 as packed RGB (691,200 bytes). `bgra` holds h rows of
// `paso` bytes; alpha is ignored.
std::vector<std::uint8_t> rgb_previa(const std::uint8_t* bgra, int paso, std::uint32_t w, std::uint32_t h);
// A baseline JPEG of packed RGB rows.
nucleo::Resultado<std::string> jpeg_rgb(const std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t h,
                                        int calidad);
// The preview's JPEG (quality 72) of a composed picture.
nucleo::Resultado<std::string> captura_previa(const std::uint8_t* bgra, int paso, std::uint32_t w, std::uint32_t h);
// Keeps the picture as a data URL with the current time.
void guardar_previa(Grabador& g, const std::string& jpeg);

}  // namespace replay::escena
