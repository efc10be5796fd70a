#pragma once
// Standard Base64 (the RFC 4648 alphabet) with its padding required and canonical: anything else
// is refused with a sentence that says what and where.
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace nucleo {

// The bytes; the error is one of "Invalid symbol {byte}, offset {position}.", "Invalid input
// length: {length}", "Invalid last symbol {byte}, offset {position}." or "Invalid padding".
Resultado<std::string> decodificar_base64(std::string_view texto);

}  // namespace nucleo
