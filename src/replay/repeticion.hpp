#pragma once
// The instant replay inside the stream: after a clip is saved during a stream, the last stretch the
// viewers saw is decoded again on "replayvyr-repeticion" and published, picture by picture at the
// samples' own pace, in a slot that the scene's "repeticion" element draws.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/reloj.hpp"
#include "replay/estado.hpp"

namespace replay::almacen {
class AlmacenCompartido;
}
namespace replay::editor {
struct ImagenNv12;
}

namespace replay::repeticion {

// How far back a replay reaches, the screen's lead-in that is never shown again, and the least
// worth showing (100 ns units).
inline constexpr std::int64_t kLapso = 300'000'000;
inline constexpr std::int64_t kMargenPantalla = 5'000'000;
inline constexpr std::int64_t kMinimo = 10'000'000;

// The first time a replay shows: the last 30 s before the newest video at `ultimo`, but nothing
// from before half a second after the stream began showing the screen at `pantalla_desde`.
std::int64_t corte(std::int64_t ultimo, std::int64_t pantalla_desde);

// Pacing of the decoded pictures against the samples' times.
struct Ritmo {
    std::int64_t corte = 0;
    std::int64_t duracion = 166'666;  // the last sample duration seen
    std::optional<std::int64_t> primera;  // time of the first picture shown
    nucleo::reloj::Mono::time_point desde{};  // when it was shown
};
enum class Turno {
    Antes,    // before the cut: decoded only to reach it
    Tarde,    // more than two frames late: dropped
    Mostrar,  // its time has come
    Parada,   // the replay was stopped while waiting
};
// Waits (in steps of at most 20 ms, while `seguir` holds) until the picture timed `tiempo` is due.
Turno esperar_turno(Ritmo& r, std::int64_t tiempo, const std::function<bool()>& seguir);

// The decoded picture as BGRA (BT.709, limited range) into `pixeles`: halved in both directions
// when it is taller than 1200 rows. False, leaving everything as it was, when the planes are
// shorter than its size needs.
bool a_bgra(const editor::ImagenNv12& im, std::vector<std::uint8_t>& pixeles, std::uint32_t& ancho,
            std::uint32_t& alto);

// Puts the next picture in the slot. The pixels of the picture it replaces come back in `libre`
// when nobody holds that picture any more, so a steady replay allocates no new buffers.
void publicar(Grabador& g, std::vector<std::uint8_t> pixeles, std::uint32_t ancho, std::uint32_t alto,
              std::vector<std::uint8_t>& libre);

// The picture shown now, or nothing while no replay runs.
std::shared_ptr<const ImagenRepeticion> imagen_actual(Grabador& g);

// Starts replaying the store's last stretch, run by clip saving when its clip goes to the stream.
// Nothing on success (also when a replay already runs), else the sentence for the user.
std::optional<std::string> empezar(Grabador& g, almacen::AlmacenCompartido& a);

}  // namespace replay::repeticion
