#pragma once
// Line-level editing of emulators' INI files: whole sections are read and replaced, every other
// line stays as the emulator or the user wrote it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace emuvyr::ini {

// The lines under every header of the section (name trimmed, ASCII case ignored), as they stand
// without their line ends; nothing when no such header exists.
std::optional<std::vector<std::string>> lineas_seccion(std::string_view texto, std::string_view seccion);

// The text with the section's lines replaced (its first header kept, later ones dropped), appended
// at the end when absent, or removed when `nuevas` is nothing. CRLF stays CRLF, blank runs become
// one blank line, and a text with lines ends with one line end.
std::string cambiar_seccion(std::string_view texto, std::string_view seccion,
                            const std::optional<std::vector<std::string>>& nuevas);

struct ClaveValor {
    std::string clave;
    std::string valor;
};
// Split at the first "=", both sides trimmed; nothing for a line without one.
std::optional<ClaveValor> clave_valor(std::string_view linea);

// Replaces the file in one step (its folder created when missing): an emulator never finds half a
// file, whenever this process stops.
[[nodiscard]] nucleo::Resultado<void> escribir(const std::filesystem::path& ruta, std::string_view texto);

}  // namespace emuvyr::ini
