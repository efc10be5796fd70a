#pragma once
// The clips of the recordings folder as the clip library sees them: the check every clip path
// from the page passes first, the listing with each clip's cloud companions, renaming and
// deleting with those companions, still images, and VLC.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "replay/capacidades.hpp"

namespace replay {

struct Grabador;

namespace fs = std::filesystem;

// The recordings folder of the current settings, read afresh on every call so that a changed
// folder counts at once.
fs::path carpeta_de_clips();

// A path from the page names a clip only when, with every link resolved, it is an MKV or MP4
// file (extension in any case) somewhere below the resolved recordings folder. The answer is that
// resolved path; a path that does not resolve fails with the system's text, any other refusal
// with "Ese archivo no es un clip de Replayvyr".
// `ruta` with every link resolved, when it is absolute and lies below the resolved `carpeta`.
std::optional<fs::path> resuelta_dentro(const fs::path& carpeta, std::string_view ruta);
nucleo::Resultado<std::string> ruta_de_clip_en(const fs::path& carpeta, std::string_view ruta);
nucleo::Resultado<std::string> ruta_de_clip(std::string_view ruta);

struct ClipEnCarpeta {
    std::string ruta;
    std::string nombre;
    std::string juego;
    std::uint64_t fecha = 0;  // last write, UTC seconds; 0 before 1970
    std::uint64_t bytes = 0;
    bool editado = false;     // in the game's "Clips"
    bool grabacion = false;   // in the game's "Grabaciones"
    std::optional<std::string> enlace;
    std::string nombre_nube;
    bool subido = false;
};
Json escribir_clip(const ClipEnCarpeta& c);

// The share link a ".enlace" companion holds: trimmed, longer than 7 characters and beginning
// with "https://"; nothing otherwise.
std::optional<std::string> enlace_de_texto(std::string_view texto);
std::optional<std::string> leer_enlace(const fs::path& clip);

// The game folders of `carpeta` (not those whose name begins with "."), each with its clips, its
// "Clips" and its "Grabaciones", one level each; newest first, found order kept among equal
// times; the files named in `escribiendose` left out. Never fails: what cannot be read is skipped.
std::vector<ClipEnCarpeta> listar_clips(const fs::path& carpeta, NubeClips& nube,
                                        const std::vector<std::string>& escribiendose);
// The recording being written now, which the listing leaves out.
std::vector<std::string> clips_escribiendose(Grabador& g);

// Gives the clip `clip` (already checked) the name `nombre` made safe, keeping its extension;
// its markers, link and cloud name follow it. The new path, or why not.
nucleo::Resultado<std::string> renombrar_clip(const fs::path& clip, std::string_view nombre, NubeClips& nube);

// Sends the clip to the recycle bin, then its companions (whose failures are ignored). The
// cloud copy stays.
nucleo::Resultado<void> borrar_clip(const fs::path& clip);

// The most Base64 text a still image may arrive as (a 4K screenshot is a few tens of MiB).
inline constexpr std::size_t kMaxImagenBase64 = 96u * 1024 * 1024;
// Standard Base64 with its "=" padding, as a page's canvas writes it.
nucleo::Resultado<std::string> decodificar_base64(std::string_view texto);
// "12,3": the second with one decimal and a comma; negatives and not-a-number as 0.
std::string texto_segundo(double segundo);
// "<stem> <s> s.png", else "<stem> <s> s (2).png", (3)... : the first name not taken in `carpeta`.
fs::path nombre_imagen_libre(const fs::path& carpeta, std::string_view tallo, std::string_view segundo);
// Writes the PNG in `datos` (Base64) beside the clip; the image's path.
nucleo::Resultado<std::string> guardar_imagen(const fs::path& clip, double segundo, std::string_view datos);

// VLC as found on `path` (the PATH variable's text): the first "vlc" that is an executable file.
std::optional<fs::path> buscar_vlc_en(std::string_view path);
std::optional<fs::path> buscar_vlc();

// Where the store page of the AV1 video extension is, for "formato" "AV1" only.
nucleo::Resultado<std::string> enlace_extension(std::string_view formato);

// ---- the "clips" scheme -----------------------------------------------------------------------

// What a request's query asks of the recordings folder `carpeta`: "r" the percent-encoded path
// of a clip (or of a WAV file), "p" an audio track of that clip counting from 1.
struct PedidoEsquemaClip {
    int estado = 0;          // 400 or 404 when refused; 0 when `ruta` is to be served
    fs::path ruta;           // resolved, inside the folder
    std::string tipo;        // the file's content type
    std::optional<std::uint64_t> pista;  // clips only
};
PedidoEsquemaClip pedido_de_clip(std::string_view consulta, const fs::path& carpeta);
// The value of the first piece of the query at least 2 bytes long that begins with "<clave>=".
std::optional<std::string_view> pieza_de_consulta(std::string_view consulta, char clave);
// %XX becomes its byte, everything else stays as it is; invalid UTF-8 is replaced.
std::string decodificar_por_ciento(std::string_view texto);
// The origin a clip answer allows: the request's own when it is the front end's, else the front
// end's.
std::string origen_para_clip(const std::optional<std::string>& pedido, std::string_view propio);

}  // namespace replay
