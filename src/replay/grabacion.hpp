#pragma once
// Recording to a file: the writer thread that every 500 ms takes what the replay store collected,
// leaves out the paused stretches, retimes the rest so the file plays without gaps and appends it
// to the file at video key frames; and the end of a recording, with what the user is told.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/resultado.hpp"
#include "nucleo/tareas.hpp"
#include "replay/almacen.hpp"
#include "replay/audio_mezcla.hpp"
#include "replay/estado.hpp"
#include "replay/fmp4.hpp"

namespace replay {

namespace fs = std::filesystem;

inline constexpr std::int64_t kAbierto = std::numeric_limits<std::int64_t>::max();

// One recorded stretch; `desfase` is the paused time before it.
struct Tramo {
    std::int64_t inicio = 0;
    std::int64_t fin = kAbierto;
    std::int64_t desfase = 0;
};

// One file's timeline of recorded stretches and pauses, with the samples accepted and retimed
// but not yet written.
struct LineaGrabacion {
    std::vector<Tramo> tramos;
    std::vector<std::optional<std::int64_t>> audio;  // latest retimed time of each track
    std::vector<std::int64_t> audio_hasta;           // its retimed end
    std::vector<std::size_t> audio_tramo;            // and the stretch it came from
    std::int64_t fin_video = 0;                      // before retiming
    bool pausada = false;
    bool esperar_clave = true;
    std::vector<almacen::Muestra> pendientes;
    // Sound that arrived while the picture waits for its key frame: the video encoder's delay
    // lets the sound of the same moment reach the store first.
    std::vector<almacen::Muestra> audio_espera;
};

LineaGrabacion linea_nueva(std::size_t pistas);
// The pause flag as the writer saw it this pass: pausing closes the open stretch at the newest
// video; resuming waits for a key frame.
void linea_pausa(LineaGrabacion& l, bool pausa);
// Accepts (retimed, into the pending list), holds (sound that may belong to the stretch the next
// key frame opens) or drops one sample.
void linea_filtrar(LineaGrabacion& l, almacen::Muestra m);
// The pending samples that can be written now, ending just before a video key frame; the others
// stay pending.
std::vector<almacen::Muestra> partir_pendientes(LineaGrabacion& l);

// True when the path, or the same path with the extension "mkv" or "mp4", exists.
bool existe_archivo(const fs::path& ruta);
// The next file of a recording after a capture restart: "<stem> (n).<ext>", n from `numero` + 1 on.
fs::path siguiente_archivo(const fs::path& primera, std::uint32_t& numero);

// The disk check: what to send for `libre` bytes free, at most once each per recording.
struct AvisosDisco {
    bool poco = false;
    bool parar = false;
};
std::optional<OrdenGrabador> revisar_disco(std::uint64_t libre, AvisosDisco& enviados);

// The free space of a recording's volume; the system's own unless a test gives another.
class EspacioDisco {
public:
    virtual ~EspacioDisco() = default;
    virtual std::uint64_t libre(const fs::path& ruta) = 0;
};
std::shared_ptr<EspacioDisco> espacio_del_sistema();

struct PedidoGrabacion {
    fs::path ruta;
    std::vector<std::string> pistas;
    std::shared_ptr<almacen::AlmacenCompartido> almacen;
    std::shared_ptr<audio::InfoCodecs> tipos_audio;
    std::shared_ptr<std::atomic<bool>> parar;
    std::shared_ptr<std::atomic<bool>> pausa;
    std::shared_ptr<nucleo::Cerrojo<ProgresoGrabacion>> progreso;
    // The video encoder's next frame is made a key frame when this is set.
    std::shared_ptr<std::atomic<bool>> pedir_clave = std::make_shared<std::atomic<bool>>(false);
    // Where the last frame given to the encoder ends (CeldasVideo::entregado_hasta); none: the
    // stop keeps what the store holds at that moment.
    std::shared_ptr<const std::atomic<std::int64_t>> entregado_hasta;
    bool mkv = true;
    std::shared_ptr<EspacioDisco> disco = espacio_del_sistema();
};

// The writer's body: the seconds recorded, or the sentence the user sees.
nucleo::Resultado<double> hilo_grabar(Grabador& g, PedidoGrabacion p, std::stop_token parada);

struct ContadoresVideo;

// A running recording as the control thread keeps it.
struct GrabacionEnMarcha {
    fs::path ruta;
    std::string nombre;
    // The capture's frame counters and their values when the recording began: what it lost is
    // said when it is saved. No counters, nothing said.
    std::shared_ptr<const ContadoresVideo> contadores;
    std::uint64_t total_antes = 0, perdidos_antes = 0;
    std::uint32_t fps = 0;
    std::shared_ptr<std::atomic<bool>> parar;
    std::shared_ptr<std::atomic<bool>> pausa;
    std::shared_ptr<nucleo::Cerrojo<ProgresoGrabacion>> progreso;
    std::shared_ptr<nucleo::Cerrojo<std::optional<nucleo::Resultado<double>>>> resultado;
    nucleo::Hilo hilo;
};

// Starts the writer over the store; the recording, or why it cannot start.
nucleo::Resultado<GrabacionEnMarcha> empezar_grabacion(Grabador& g, PedidoGrabacion p, std::string nombre);

struct CapturaEnMarcha;

// Stops the writer, waits for it and tells the user how the recording went. A capture that ends
// with the recording (`con_ella`) is stopped between the two, so the frames its encoder still
// holds reach the store, and the file, before the writer ends.
void grabacion_terminada(Grabador& g, GrabacionEnMarcha r, CapturaEnMarcha* con_ella = nullptr);

}  // namespace replay
