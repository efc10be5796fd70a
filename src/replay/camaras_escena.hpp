#pragma once
// Webcams shown by scenes: opened on demand by the video thread's requests, read on a thread of
// their own, their newest frame kept as BGRA for the scene drawing, and each camera's failure in
// words the stream's status shows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/camaras.hpp"

namespace replay::escena {

// One published frame; never changed once published.
struct FotoCamara {
    std::vector<std::uint8_t> pixeles;  // ancho·alto·4, BGRA top row first, alpha 255
    std::uint64_t numero = 0;
    std::uint32_t ancho = 0, alto = 0;
};

// The longest side of a frame this reader converts.
inline constexpr std::uint32_t kLadoMaximoCuadro = 8192;

// The capture format's score: the aim is 1280×720 at 24 to 31 fps, no MJPG, nothing above 1080p.
int puntuar_formato(const plataforma::FormatoCamara& f);
// The first format with the best score among those this reader can convert (YUYV or MJPG, no
// side past kLadoMaximoCuadro); nothing when none.
std::optional<std::size_t> elegir_formato(const std::vector<plataforma::FormatoCamara>& lista);

// A YUYV or MJPG frame into `bgra` (ancho·alto·4). False, leaving `bgra` as it was, for another
// layout, a frame shorter than its rows at its pitch, or a JPEG that does not decode to that size.
bool convertir_cuadro(const plataforma::CuadroCamara& c, std::vector<std::uint8_t>& bgra);

// The words the user reads for a device's failure (translated).
std::string mensaje_error_camara(const plataforma::FalloCamara& f);

// The recorder's cameras: their entries, the threads that read them, and their retry counter.
struct ListaCamaras;
std::shared_ptr<ListaCamaras> crear_lista_camaras();

// Asked by the video thread for every camera element it draws, once per frame: keeps the camera
// running and gives its newest frame, if any.
std::shared_ptr<const FotoCamara> pedir_camara(ListaCamaras& l, const std::string& nombre);

// The user's "try again": cameras waiting to retry try at once.
void reprobar_camaras(ListaCamaras& l);

// The cameras requested less than 1.5 s ago that have a failure to show: (id, text), the text said
// in the language of this call.
std::vector<std::pair<std::string, std::string>> errores_camaras(ListaCamaras& l);

// What the camera list holds now, (id, entry number) oldest first, wanted or not: an entry stays
// until a request finds it 6 s old or more.
std::vector<std::pair<std::string, std::uint64_t>> camaras_en_lista(ListaCamaras& l);

}  // namespace replay::escena
