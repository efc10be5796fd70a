#pragma once
// Opening a clip in the editor: what its timeline draws (length, key frames, tracks, markers,
// share link), with the player's audio cache filled so its first requests open nothing again.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace replay::editor {

class UltimoClip;

struct ClipEnEditor {
    std::string ruta;
    double duracion = 0;         // seconds from the first video frame to the last sample's end
    std::vector<double> claves;  // key frames, seconds, ascending
    std::vector<std::string> pistas;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::string codec;           // "H.264", "HEVC" or "AV1"
    std::vector<double> marcas;
    std::optional<std::string> enlace;
};
void to_json(Json& j, const ClipEnEditor& c);

// `ruta` has passed the clip check (resolved, as the cache knows it).
nucleo::Resultado<ClipEnEditor> abrir_en_editor(const std::filesystem::path& ruta, UltimoClip& cache);

// The markers beside a clip: a JSON array of numbers and nothing after it, else none; negative and
// non-finite times left out; ascending.
std::vector<double> marcas_de_editor(std::string_view texto);
std::vector<double> leer_marcas(const std::filesystem::path& clip);

// Removes the leftover "editor" folder of "VornelleReplayvyr" in this user's temporary folder.
// Nothing is followed: a link there, or a folder that is not this user's, stays as it is.
void quitar_carpeta_editor(const std::filesystem::path& temporal);

}  // namespace replay::editor
