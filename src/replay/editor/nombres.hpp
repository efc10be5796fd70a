#pragma once
// The names of exported clips: "Clip <n> - <game> - <date>.<ext>" in the game's "Clips" folder,
// n one more than the greatest number any "Clip " entry there already uses.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace replay::editor {

// The number an entry of the folder uses: the text after "Clip " up to the next space, an
// unsigned 32-bit decimal with an optional "+".
std::optional<std::uint32_t> numero_de_entrada(std::string_view nombre);
// The rightmost "0000-00-00 00-00-00" in a file name without its extension.
std::optional<std::string> fecha_en_nombre(std::string_view tallo);

struct NombreExportado {
    std::filesystem::path carpeta;  // the game's "Clips"
    std::string juego;
    std::string fecha;
    std::string extension;
    std::uint64_t numero = 1;
    std::filesystem::path ruta() const;
};
// Everything but a free number: the number starts past the greatest one in use.
NombreExportado partes_de_nombre(const std::filesystem::path& fuente);
// The path of the next clip exported from `fuente` (not created); never fails.
std::filesystem::path nombre_exportado(const std::filesystem::path& fuente);

}  // namespace replay::editor
