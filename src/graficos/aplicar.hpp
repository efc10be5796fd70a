#pragma once
// Writing changes into a game's own graphics settings, and putting back the copy of the settings
// the game had before the application first changed them. Both run under one lock so that no two
// callers interleave their read-edit-write of a settings file.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "graficos/escritores.hpp"
#include "graficos/graficos.hpp"
#include "nucleo/resultado.hpp"

namespace graficos {
class Equipo;
struct Estado;
}

namespace graficos_editar {

struct TextoAjustes;

// Held across every apply and every restore of the application whose state it is.
[[nodiscard]] std::unique_lock<std::mutex> bloquear_cambios_graficos(graficos::Estado& e);

// "<first 8 bytes of SHA-256 of the lower-cased origin, hex>.json".
std::string nombre_copia(std::string_view origen);

// The text encoded back the way it was read: FF FE and UTF-16LE, Latin-1 ("?" above U+00FF), or
// UTF-8 with its mark when it had one.
std::string codificar(const TextoAjustes& t);

// Checks the change set against the game's catalogue, keeps the first copy of the untouched
// settings in `carpeta_copias`, and writes the changes in the file's own format and encoding (or
// into the Unity registry key). The keys that are not editable settings of the game come back,
// in key order. Blocking.
nucleo::Resultado<std::vector<std::string>> aplicar_cambios(graficos::Estado& estado, const graficos::AjustesGraficos& a,
                                                            const Cambios& cambios,
                                                            const std::filesystem::path& carpeta_copias,
                                                            graficos::Equipo& equipo);

// Puts the copy back into the settings' current origin, byte for byte (or the registry values it
// holds), then deletes it. Blocking.
[[nodiscard]] nucleo::Resultado<void> restaurar_copia(graficos::Estado& estado, const graficos::AjustesGraficos& a,
                                                      const std::filesystem::path& carpeta_copias);

// The folder of the copies in the data folder.
nucleo::Resultado<std::filesystem::path> ruta_graficos_originales();

}  // namespace graficos_editar
