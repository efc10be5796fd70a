#pragma once
// Small readers the launcher scanners share: a launcher's file read whole, a file's last-write
// stamp, white-space words, and a value made safe for a link.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tiendas {

// The whole file, or nothing when it cannot be opened or read (a folder included). Files bigger
// than `maximo` are not read: a launcher file of that size is not one the scanners know.
std::optional<std::string> leer_archivo_lanzador(const std::filesystem::path& ruta,
                                                 std::uintmax_t maximo = std::uintmax_t{256} << 20);

// The file's last-write time as a number; nothing when it cannot be read.
std::optional<std::int64_t> sello_archivo(const std::filesystem::path& ruta);

// The pieces between runs of Unicode white space, empty pieces dropped.
std::vector<std::string> palabras(std::string_view texto);
// The same pieces joined with single spaces.
std::string unir_palabras(std::string_view texto);

// A launcher's id as one piece of a link: percent-encoded, so it cannot add a path, a query or
// another argument to the link.
std::string pieza_enlace(std::string_view id);

// Whether an id may stand in a request path: not empty, and without "/", "?", "#", "&", "\\" or
// "..", which would change what the request asks for even once encoded by a lenient server.
bool id_para_peticion(std::string_view id);

}  // namespace tiendas
