#pragma once
// Clip export: a cut of a saved clip, taken on key frames, with its audio tracks copied or mixed
// again, optionally made vertical, written beside the game's other clips through a partial file.
// The source clip is never touched, and a failed export leaves no file behind.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/archivos.hpp"
#include "replay/almacen.hpp"
#include "replay/config_video.hpp"

namespace replay::editor {

struct ClipAbierto;
struct PistasSonido;
class CodificadorAac;

struct PistaElegida {
    bool activa = false;
    float volumen = 1.0f;
};

struct Exportar {
    std::string ruta;
    double desde = 0;
    double hasta = 0;
    std::vector<PistaElegida> pistas;  // entry j: audio track j + 1
    bool juntar = false;
    std::optional<double> vertical;    // the 9:16 window's place, 0 left … 1 right; none: plain
};
// Every field but `vertical` must be given; unknown keys are ignored.
void from_json(const Json& j, PistaElegida& p);
void from_json(const Json& j, Exportar& e);
// The command's argument, with the bridge's sentence when it does not fit.
nucleo::Resultado<Exportar> leer_exportar(const Json& j);

// The cut on the clip's own time line (100 ns units): the start key frame, the end, and the
// video samples it takes, as positions of the clip's samples in file order.
struct Corte {
    std::int64_t base = 0;
    std::int64_t inicio = 0;
    std::int64_t fin = 0;
    std::vector<std::size_t> video;
};
// `desde` and `hasta` in seconds from the clip's first video frame.
nucleo::Resultado<Corte> elegir_corte(std::span<const almacen::Muestra> muestras, double desde, double hasta);

// ---- audio -------------------------------------------------------------------------------------

struct Elegida {
    std::size_t indice = 0;  // from 0, in the clip's track names
    float ganancia = 1.0f;   // 0..2
};
std::vector<Elegida> pistas_elegidas(std::span<const PistaElegida> pistas, std::size_t en_clip);
// Whether the chosen tracks go out as they are: nothing mixed, every gain within 0.005 of 1.
bool se_copia(std::span<const Elegida> elegidas, bool juntar);
// The output names: the chosen ones, or when mixing one name joining them with " + ".
std::vector<std::string> nombres_de_salida(std::span<const Elegida> elegidas, bool juntar,
                                           const std::vector<std::string>& nombres);

struct SonidoExportado {
    std::vector<almacen::Muestra> muestras;
    std::vector<std::string> nombres;
};
// The audio of the cut [inicio, fin): packets copied, or the tracks decoded, balanced, mixed where
// asked and encoded again in blocks of a second.
nucleo::Resultado<SonidoExportado> sonido_exportado(const ClipAbierto& c, std::span<const PistaElegida> pistas,
                                                    bool juntar, bool vertical, std::int64_t inicio, std::int64_t fin);

// The mixing step on its own, for any source of PCM: frames [F, F + L) of each chosen track
// (read through `leer`), then 2,400 frames of silence so the encoders hand out the packets that
// cover the cut's last frames.
using LeerPcm = std::function<nucleo::Resultado<std::vector<std::int16_t>>(std::size_t indice, std::uint64_t a,
                                                                           std::uint64_t c)>;
// One block handed to the encoder of output `salida` (from 0): values and start time.
using ComprimirPcm = std::function<nucleo::Resultado<void>(std::size_t salida, std::span<const std::int16_t> valores,
                                                           std::int64_t tiempo)>;
nucleo::Resultado<void> mezclar_bloques(std::span<const Elegida> elegidas, bool juntar, std::uint64_t primero,
                                        std::uint64_t largo, std::int64_t inicio, const LeerPcm& leer,
                                        const ComprimirPcm& comprimir);

// Interleaved stereo 16-bit values into AAC packets of track `pista` in the store; the blocks of
// one encoder follow each other without gaps.
[[nodiscard]] nucleo::Resultado<void> comprimir_bloque(CodificadorAac& c, std::span<const std::int16_t> valores,
                                                       std::int64_t tiempo, almacen::AlmacenCompartido& tienda,
                                                       std::uint8_t pista);

// ---- the job -----------------------------------------------------------------------------------

using Renombrar = std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)>;

// `e.ruta` has passed the clip check. The new clip's path, or the one sentence of what failed.
nucleo::Resultado<std::string> exportar(const Exportar& e, const Renombrar& renombrar = plataforma::archivos::mover_sin_reemplazar);

}  // namespace replay::editor

namespace replay::fmp4 {

// A copy export: the source clip's container, codec and codec private bytes, every sample as
// they are. The error's text when a write fails; a partial file stays for the caller.
[[nodiscard]] nucleo::Resultado<void> guardar_muestras(const std::filesystem::path& ruta, const editor::ClipAbierto& c,
                                                       const std::vector<std::string>& audio,
                                                       std::span<const almacen::Muestra> muestras);
[[nodiscard]] nucleo::Resultado<void> guardar_mp4(const std::filesystem::path& ruta, const mkv::PistaVideo& video,
                                                  const std::vector<std::string>& audio,
                                                  std::span<const almacen::Muestra> muestras);

}  // namespace replay::fmp4
