#pragma once
// What the sources of the settings copy share among themselves; not for other modules.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace configuracion {

// A processor count as a copy compares it: 0 counts as 1, anything above 64 as 64.
std::uint32_t procesadores_acotados(std::uint32_t n);

// A file read and parsed as it is, without the common load rules (nothing logged or set aside):
// nothing when it is missing, unreadable, larger than a copy may be, or not JSON.
std::optional<Json> leer_json_crudo(const std::filesystem::path& ruta);

// Keys of a carried file that hold a secret: never taken into a copy, never applied from one.
const std::vector<std::string>& claves_secretas(std::string_view nombre);
void quitar_secretos(std::string_view nombre, Json& valor);

// contribuir.json and perfiles_juego.json travel reduced to a few keys.
bool archivo_reducido(std::string_view nombre);
Json reducir(std::string_view nombre, const Json& valor);

// Field access on values that arrive from elsewhere: a missing field (or a non-object) is null,
// the unsigned value is the field when it is a non-negative integer and 0 otherwise, the text
// value is the field when it is a string and empty otherwise.
const Json& campo(const Json& j, const char* clave);
bool es_sin_signo(const Json& v);
std::uint64_t sin_signo(const Json& v);
std::string texto_de(const Json& v);

}  // namespace configuracion
