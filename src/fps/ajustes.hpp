#pragma once
// The feature's switch (fps_ajustes.json) and the capture tool's place, fetch and check.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "nucleo/descriptor.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace fps {

namespace fs = std::filesystem;

struct Ajustes {
    bool activado = false;
    bool permiso_pedido = false;  // the permission was granted once on the user's request
    bool operator==(const Ajustes&) const = default;
};
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);

// Defaults on any trouble; a damaged file is set aside by the common reader.
Ajustes leer_ajustes();
[[nodiscard]] nucleo::Resultado<void> guardar_ajustes(const Ajustes& a);
// Read, change and write under the file's one lock, so two changes never lose each other.
[[nodiscard]] nucleo::Resultado<Ajustes> cambiar_ajustes(const std::function<void(Ajustes&)>& cambio);

// Where the capture tool comes from: a configured address (file://, http:// or https://) and the
// SHA-256 of the one build the application accepts, 64 lower-case hexadecimal digits.
struct OrigenHerramienta {
    std::string direccion;
    std::string huella;
};

inline constexpr std::uint64_t kTamanoMaximoHerramienta = 20u << 20;

// The tool's place in the data folder (herramientas/<the platform's file name>).
nucleo::Resultado<fs::path> ruta_presentmon();
bool presentmon_descargado();
// Makes sure the tool file is present and this build's: a missing tool or one whose digest
// differs (an older build after an update) is fetched and replaced atomically; a body whose
// digest differs is never written.
[[nodiscard]] nucleo::Resultado<void> descargar_presentmon(const OrigenHerramienta& origen);
// The tool opened for running: made this build's if it is not, then its digest checked on the
// open file, which is the one that runs (a file renamed over the path later does not).
nucleo::Resultado<nucleo::Descriptor> abrir_presentmon(const OrigenHerramienta& origen);
// The file at the tool's place is the accepted build, byte for byte: checked before every start,
// since a file that changed on disk would run with the user's rights.
bool presentmon_verificado(const OrigenHerramienta& origen);

}  // namespace fps
