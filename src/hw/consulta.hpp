#pragma once
// How the system query pass reads rows of the Windows management service: property values to
// text and numbers, zero-padded code arrays to text, physical-disk rows to drive objects, and the
// Windows name from its build number. Pure functions over rows held as JSON objects.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace hw {

// A text property trimmed; a number written in decimal; anything else empty.
std::string texto_wmi(const Json& fila, std::string_view propiedad);
// A number as a double; a text trimmed and read as a decimal number (0 when it is not one);
// anything else 0.
double numero_wmi(const Json& fila, std::string_view propiedad);
// An array of code points as text, skipping zeros, non-integers and invalid code points.
std::string texto_de_codigos(const Json& fila, std::string_view propiedad);

// The next usable physical-disk row from `posicion` on, as a drive object (`medio`, `bus`, `gb`,
// `modelo`); `posicion` moves past it. Nothing once the rows run out.
std::optional<Json> disco_de_fila(const std::vector<Json>& filas, const std::set<std::string>& indices_nvme,
                                  std::size_t& posicion);

// "Windows", "Windows 10" or "Windows 11" from the build number, with the release version after
// it when there is one.
std::string nombre_sistema(std::string_view build, std::optional<std::string> version);

}  // namespace hw
