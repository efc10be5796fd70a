#pragma once
// UTF-8 as the files and peers of this system must be: well formed, with no overlong forms, no
// surrogates and nothing past U+10FFFF. Whatever is not is replaced by U+FFFD, byte by byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace nucleo::utf8 {

// Length of the well-formed sequence that starts at `i` (1 to 4), or 0 when the bytes there are not one.
std::size_t largo_valido(std::string_view s, std::size_t i);

bool es_valido(std::string_view s);

// Each byte that starts no well-formed sequence becomes U+FFFD; valid text comes back unchanged.
std::string con_sustitucion(std::string_view s);

inline constexpr std::string_view kSustituto = "\xEF\xBF\xBD";

}  // namespace nucleo::utf8
