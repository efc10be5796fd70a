#pragma once
// Base64 (RFC 4648), strict both ways: the standard alphabet with its padding required and
// canonical, or the URL- and file-name-safe alphabet without padding. Anything else is refused
// with a sentence that says what and where.
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace nucleo {

enum class Alfabeto64 {
    estandar,        // A-Z a-z 0-9 + /, "=" padding to a multiple of four
    url_sin_relleno, // A-Z a-z 0-9 - _, no padding: "=" is a symbol outside the alphabet
};

// The bytes; the error is one of "Invalid symbol {byte}, offset {position}.", "Invalid input
// length: {length}", "Invalid last symbol {byte}, offset {position}." or (standard only)
// "Invalid padding".
Resultado<std::string> decodificar_base64(std::string_view texto, Alfabeto64 alfabeto = Alfabeto64::estandar);

// The canonical text of `bytes` in that alphabet.
std::string codificar_base64(std::string_view bytes, Alfabeto64 alfabeto = Alfabeto64::estandar);

}  // namespace nucleo
