#pragma once
// Text rules the store scanners and the library share: lossy decoding, full Unicode
// lower-casing, white-space trimming and strict decimal numbers. UTF-8 checks and
// replacement are nucleo/utf8.hpp's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tiendas::texto {

// Full Unicode lower-casing (U+0130 becomes "i" + U+0307, a word-final capital sigma "ς").
// Bytes that are not valid UTF-8 are kept as they are.
std::string minusculas(std::string_view s);

// ASCII letters only; every other byte unchanged.
std::string minusculas_ascii(std::string_view s);
bool iguales_sin_mayusculas_ascii(std::string_view a, std::string_view b);

// True for the Unicode White_Space code points.
bool es_espacio(char32_t c);

// Trims Unicode white space at both ends.
std::string_view recortar(std::string_view s);

// Decimal numbers as the launchers write them: one optional leading "+", then only the digits
// 0 to 9 (at least one), no overflow.
std::optional<std::uint32_t> leer_u32(std::string_view s);
std::optional<std::uint64_t> leer_u64(std::string_view s);

// Decodes one code point at `i` and moves past it; invalid bytes give U+FFFD and move one byte.
char32_t siguiente_punto(std::string_view s, std::size_t& i);

}  // namespace tiendas::texto
