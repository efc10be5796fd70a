#pragma once
// Saving a stream's scene set: the file, the scene pictures folder kept in step with what the set
// uses, the scene set in use, and the keys' thread told to register the scene keys again. Also the
// pictures a user or an import brings into that folder, and the layer keys that show or hide one
// element of a scene.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/directo_preparado.hpp"
#include "replay/imagen_escena.hpp"

namespace replay {
struct Grabador;
class DialogoCarpeta;
}

namespace replay::escena {

namespace fs = std::filesystem;
using nucleo::Resultado;

inline constexpr const char* kCarpetaEscenas = "replayvyr_escenas";
// A picture no scene uses is kept this long after it was written, for a scene not saved yet.
inline constexpr std::int64_t kSegundosSinUso = 600;

// The scene pictures folder in the data folder; nothing without a data folder. Not created here.
std::optional<fs::path> carpeta_escenas();

// Copies the picture unchanged into the scene pictures folder as "{ms}-{n}.{ext}" and gives the
// copy's full path: "sin carpeta de datos", or the system's text when the folder cannot be made
// or the copy fails.
Resultado<std::string> copiar_imagen(const fs::path& origen, std::uint32_t n);

// Why a picture cannot be used.
enum class FalloImagen : std::uint8_t { grande, no_imagen };
struct ImagenComprobada {
    std::optional<FalloImagen> fallo;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
};
// A picture is at most kBytesImagen bytes (an unreadable size counts as too big) and is one the
// scenes can draw (imagen_de_bytes); its size is the one its header states.
ImagenComprobada comprobar_imagen(const fs::path& ruta);

// The pictures a set uses: per own scene and then per copy, its background picture and the
// picture of each "imagen" element, empty ones left out and repeats kept.
std::vector<std::string> imagenes_en_uso(const ajustes::Escenas& e);

// Removes from `carpeta` every picture this program named ("{digits}-{digits}.png/jpg/jpeg")
// that `e` does not use (letter case aside) and that was written more than kSegundosSinUso ago.
// Only plain files: a link is left alone. Errors are ignored.
void limpiar_imagenes(const fs::path& carpeta, const ajustes::Escenas& e);

// Stores the set (normalised) as the file's scene set under the file's lock; then cleans the
// pictures folder, applies the set and tells the keys' thread. The write's sentence on failure,
// and then nothing else happens.
Resultado<DirectoPreparado> guardar_escenas(Grabador& g, const ajustes::Escenas& e);
// The same save for a change of the set as it is in the file (normalised first), made under the
// file's lock so that no other change is lost in between.
Resultado<DirectoPreparado> cambiar_escenas(Grabador& g, const std::function<void(ajustes::Escenas&)>& cambiar);

// The user's picture for a scene: the shell's open dialog, then the checks, then the copy. Nothing
// when the user cancels.
Resultado<std::optional<std::string>> elegir_imagen(DialogoCarpeta& dialogo);

// The picture decoded for the set in use under that path, as the set writes it; nothing when the
// registry does not hold it.
std::shared_ptr<const ImagenEscena> fuente_registrada(Grabador& g, std::string_view ruta);

}  // namespace replay::escena

namespace replay::chat {

// Puts a normalised scene set in use for the running stream: first the pictures it uses are decoded
// into the registry (only those inside the scene pictures folder, each once; those it no longer
// uses leave), then the set replaces the one in use when it differs, counting one more generation.
void aplicar_escenas(Grabador& g, const ajustes::Escenas& e);

}  // namespace replay::chat

namespace replay {

// A layer key: while a capture serves the stream or a remote viewer, flips the `on` of element
// `indice` of the own scene `escena` in the file (read, changed and written under the file's
// lock), applies the set and counts one scene change. Nothing is written for an unknown scene or
// an index past its elements; a failed save changes nothing else.
void alternar_elemento(Grabador& g, const std::string& escena, std::size_t indice);

}  // namespace replay
