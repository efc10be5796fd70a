#pragma once
// The fixes board's game keys: the same game bought on two stores, or listed under an edition
// title or with a roman numeral, is filed under one key computed from its name.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fixvyr {

inline constexpr std::size_t kMaxClave = 120;

// The name lower-cased, cut at every character that is neither a letter nor a digit; empty
// words and "and" dropped.
std::vector<std::string> palabras(std::string_view nombre);
// The words joined with nothing between them, "ii" to "ix" as the digits 2 to 9.
std::string unir_palabras(const std::vector<std::string>& palabras);
// The name's key, trailing edition words taken off (at most 120 characters; empty when the name
// has no letter or digit).
std::string clave_juego(std::string_view nombre);
// The key, then the key of every word of the name when that one differs and is not empty.
std::vector<std::string> claves_juego(std::string_view nombre);

// White space removed at both ends, then at most the first `n` characters.
std::string recortar(std::string_view texto, std::size_t n);

}  // namespace fixvyr
