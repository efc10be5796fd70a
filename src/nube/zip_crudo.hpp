#pragma once
// An archive whose last entry alone changes, written without passing the rest through the zip
// library: the bytes before that entry are copied by the kernel (as `cp` does), then the new
// entry and a central directory that keeps every other record as it was. A restored cloud copy
// of several hundred MiB only needs its small index rewritten, and the library's way (every entry
// read and written again in small pieces) took several times as long as the download itself.
//
// Only the plain layout qualifies: one disk, no zip64, the entry's data last in the file and no
// other entry's data reaching into it. Anything else answers "not applicable" and the caller
// writes the archive the usual way.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace nube::zip_crudo {

struct Registro {
    std::string nombre;
    std::uint64_t local = 0;     // where its local header starts
    std::uint64_t comprimido = 0;
    std::uint16_t banderas = 0;
    std::string crudo;           // the central record's own bytes
};

struct Directorio {
    std::vector<Registro> registros;
    std::uint64_t inicio = 0;  // where the central directory starts
    std::string comentario;
};

// Reads `n` bytes at `desde` into the text; false when the source cannot give them all.
using Leer = std::function<bool(std::uint64_t desde, std::size_t n, std::string& salida)>;

// The central directory of an archive of `tamano` bytes, when it has the plain layout (one disk,
// no zip64, the end record ending the file, the records filling the directory exactly).
std::optional<Directorio> leer_directorio(const Leer& leer, std::uint64_t tamano);

// The new entry as a one-entry archive holds it: its local header and data, and its central
// record (whose local offset is rewritten).
struct Entrada {
    std::string local;
    std::string central;
};
// The one entry of a one-entry archive given whole, as `Entrada`; none when it is not one.
std::optional<Entrada> entrada_unica(std::string_view archivo);

// Writes `destino` as `origen` with its entry `nombre` replaced by `nueva`. False, with nothing
// left at `destino`, when the archive does not have the plain layout with `nombre` last.
nucleo::Resultado<bool> reemplazar_ultima(const std::filesystem::path& origen, const std::filesystem::path& destino,
                                          std::string_view nombre, const Entrada& nueva);

}  // namespace nube::zip_crudo
