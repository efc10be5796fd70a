#pragma once
// The engine writers: each takes the decoded text of a game's settings file and a change set
// (catalogue key → value text, keys in ascending order) and edits the text. Pseudo-keys starting
// with "@" are expanded into the real keys they stand for; a key the text does not hold is never
// added. Only the JSON writer rewrites the whole document, and only it can fail.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace graficos_editar {

using Cambios = std::map<std::string, std::string>;

void escribir_unreal(std::string& texto, const Cambios& cambios);
void escribir_unreal3(std::string& texto, const Cambios& cambios);
void escribir_redengine3(std::string& texto, const Cambios& cambios);
void escribir_source(std::string& texto, const Cambios& cambios);
void escribir_rage(std::string& texto, const Cambios& cambios, bool enhanced);
void escribir_dunia(std::string& texto, const Cambios& cambios);
// Rewritten whole with four-space indentation, members in their order, numbers shortest; a text
// that is not JSON fails with the reader's own description.
[[nodiscard]] nucleo::Resultado<void> escribir_redengine(std::string& texto, const Cambios& cambios);

// A resolution value split at its first "x", both sides as they are; nothing without one.
struct PartesResolucion {
    std::string_view ancho, alto;
};
std::optional<PartesResolucion> partir_resolucion(std::string_view v);
// A float that reads and is finite: "inf" or "nan" written into a game's file would break it.
std::optional<double> flotante_finito(std::string_view v);

// Whether the origin (full Unicode lower-casing) names the Enhanced edition.
bool es_enhanced(std::string_view origen);

// The game keeps "<file>.bak" beside its settings; when it exists it gets the file's new bytes.
// Nothing is created, and failures are ignored: the game's own file is what matters.
void refrescar_bak(const std::filesystem::path& archivo);

}  // namespace graficos_editar
