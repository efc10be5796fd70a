#pragma once
// Saving a clip: the last seconds of the replay store written into a new file of the game's
// folder on a thread of its own, so the control thread never waits for the disk.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/almacen.hpp"
#include "replay/audio_mezcla.hpp"

namespace replay {

struct Grabador;

struct PedidoClip {
    std::filesystem::path carpeta;
    std::string nombre;  // the game's name as a safe file name
    std::vector<std::string> pistas;
    std::shared_ptr<almacen::AlmacenCompartido> almacen;
    std::shared_ptr<audio::InfoCodecs> tipos_audio;
    std::string juego;  // its display name
    std::uint32_t segundos = 0;
    bool mkv = false;
    // The moment is also replayed to the stream's viewers.
    bool repetir = false;
};

// "999 MB" below 1 GB, else "1,5 GB".
std::string texto_tamano(std::uint64_t bytes);

// The space a clip of `bytes` of samples needs, margin included; and whether `libre` is enough
// (with 200 MB left over).
std::uint64_t espacio_necesario(std::uint64_t bytes);
bool cabe_clip(std::uint64_t necesita, std::uint64_t libre);

// Creates the clip's file exclusively under the first free name: "<base>.<ext>", then
// "<base> (2).<ext>", "<base> (3).<ext>"…, a name also counting as taken when the same name
// with the other container's extension exists.
nucleo::Resultado<std::filesystem::path> reservar_nombre(const std::filesystem::path& carpeta, const std::string& base,
                                                         bool mkv);

// Seconds of a clip from its first video start to its last video end, to the nearest second.
std::uint32_t segundos_redondeados(std::int64_t desde, std::int64_t hasta);

struct ClipGuardado {
    std::filesystem::path ruta;
    std::uint32_t segundos = 0;
};
// Writes the clip; where and how long, or the sentence the user sees. Nothing is left on disk
// after a failure.
nucleo::Resultado<ClipGuardado> guardar_clip_de(const PedidoClip& p);

// Leaves out each sound sample that does not come after the one before it on its track: around an
// encoder's restart two runs of one source can overlap, and a container whose track goes back in
// time is refused by players.
void quitar_sonido_atrasado(std::vector<almacen::Muestra>& muestras);
// The same for the video: a run starts with a key frame and reorders no frames, so when a key
// frame goes back in time the older run's frames from that time on are left out (nothing after
// them needs them, while the new run needs its key frame); any other frame that goes back is.
void quitar_video_atrasado(std::vector<almacen::Muestra>& muestras);

// The body of "replayvyr-clip": saves and tells the user, the status and the page.
void hilo_clip(Grabador& g, PedidoClip p);

}  // namespace replay
