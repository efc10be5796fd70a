#pragma once
// Whether this user may capture frames now, and the grant on the user's request. On Windows the
// capture needs the Performance Log Users group, asked for through an elevated PowerShell; the
// texts of that exchange are pure functions here. On this host the capture needs our Vulkan layer
// announced in the user's own implicit-layer folder: no elevation.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace fps {

inline constexpr const char* kGrupoRendimiento = "S-1-5-32-559";
inline constexpr const char* kNivelElevado = "S-1-16-12288";

// whoami /groups: the group, or failing that an elevated process.
bool grupos_dan_permiso(std::string_view salida);
// whoami /user: the first token of 9 bytes or more made of "S-1-5-" then only "S", "-" and digits.
std::optional<std::string> cuenta_de_whoami(std::string_view salida);
// The script that adds the account to the group, and succeeds when it was there already.
std::string guion_interior(std::string_view cuenta);
// UTF-16LE, then standard Base64 with padding: what -EncodedCommand takes.
std::string codificar_guion(std::string_view guion);
// The script that runs the encoded one elevated, waits for it and passes its exit code on.
std::string guion_exterior(std::string_view codificado);

// The Vulkan layer that reports each present to the capture program.
struct Capa {
    std::filesystem::path biblioteca;  // the layer's shared library, installed with the application
};
inline constexpr const char* kNombreCapa = "VK_LAYER_VORNELLE_fotogramas";
inline constexpr const char* kManifiestoCapa = "vornelle_fotogramas.json";
// The manifest the Vulkan loader reads for the layer.
std::string manifiesto_capa(const Capa& capa);

// The layer's manifest is in place, naming this library.
bool tiene_permiso(const Capa& capa);
// A manifest of our layer is in place but names another library, and the user never gave the
// grant in this home: the user is asked (the manifest makes every Vulkan program load that
// library, so without a grant it is not rewritten on the user's behalf).
bool permiso_caducado(const Capa& capa);
// A manifest of our layer written by another build for this library is rewritten; one naming
// another copy's library is made to name this one's when the grant was given in this home.
void actualizar_manifiesto(const Capa& capa);
// Writes the manifest and remembers the grant in fps_ajustes.json.
[[nodiscard]] nucleo::Resultado<void> pedir_permiso(const Capa& capa);

}  // namespace fps
