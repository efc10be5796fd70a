#pragma once
// The stream's own recording: the packets of the best quality asked for, written half a second at
// a time into Matroska files beside the user's recordings, a new file whenever the stream's
// format changes, stopped before the disk fills up.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "replay/directo_registro.hpp"

namespace replay {
struct Grabador;
}

namespace replay::directo {

struct EntradaGrabacion {
    std::shared_ptr<CanalDirecto> canal;
    std::filesystem::path carpeta;  // the recordings folder / "Directos" / "Grabaciones"
    std::string base;               // "Directo " and the local start time
    std::uint64_t numero = 0;
};

// Runs until the channel ends (the stream or its recording stops), the disk runs low or a write
// fails; the user is told how it went.
void hilo_grabacion(Grabador& g, EntradaGrabacion e);

// Sets the recording's progress, or with none clears it while it still belongs to that recording.
void poner_grabacion(Grabador& g, std::uint64_t numero, const std::optional<ProgresoGrabacionDirecto>& p);
// Empties the recording slot when it still feeds that recording.
void soltar_grabacion(Grabador& g, std::uint64_t numero);
// The file's size in megabytes (10^6 bytes), 0 when it cannot be read.
double tamano_mb(const std::filesystem::path& ruta);
// "M:SS" below an hour, "H:MM:SS" from one up, to the nearest second.
std::string texto_duracion(double segundos);

// Starts the recording on the best quality asked for; false when nothing could start.
bool empezar_grabacion(Grabador& g);

}  // namespace replay::directo
