#pragma once
// Unicode text as UTF-8, the way the files and peers of this system must have it: well formed,
// with no overlong forms, no surrogates and nothing past U+10FFFF. Whatever is not is replaced
// by U+FFFD, one byte at a time.
#include <cstddef>
#include <string>
#include <string_view>

namespace nucleo::utf8 {

inline constexpr char32_t kSustituto = 0xFFFD;
inline constexpr std::string_view kSustitutoUtf8 = "\xEF\xBF\xBD";

// Length of the well-formed sequence that starts at `i` (1 to 4), or 0 when the bytes there are not one.
std::size_t largo_valido(std::string_view s, std::size_t i);

bool es_valido(std::string_view s);

// Each byte that starts no well-formed sequence becomes U+FFFD; valid text comes back unchanged.
std::string con_sustitucion(std::string_view s);

// Decodes the code point at `i` and moves past it; invalid bytes give U+FFFD and move one byte.
char32_t siguiente(std::string_view s, std::size_t& i);

// Appends one code point; a surrogate or a value past U+10FFFF is appended as U+FFFD.
void agregar(std::string& out, char32_t c);

// A whole text as code points and back, with the replacements above.
std::u32string a_u32(std::string_view s);
std::string a_utf8(std::u32string_view t);

// The number of code points, each byte that starts no well-formed sequence counting as one.
std::size_t caracteres(std::string_view s);
// The first `n` code points, with the replacements above.
std::string primeros(std::string_view s, std::size_t n);
// UTF-16 little-endian bytes as UTF-8: a trailing odd byte is ignored, an unpaired surrogate
// becomes U+FFFD.
std::string de_utf16le(std::string_view bytes);
// UTF-8 as UTF-16 little-endian bytes, no mark and no terminator; invalid bytes are encoded as
// U+FFFD.
std::string a_utf16le(std::string_view utf8);

// The Unicode White_Space code points.
bool es_espacio(char32_t c);
// The control characters (C0, DEL, C1), the format characters (general category Cf: the bidi
// overrides and isolates, zero-width marks, the byte-order mark, tags) and the line and paragraph
// separators: code points that change how a name reads or breaks its line without being seen.
bool es_control_o_formato(char32_t c);

// Single code points by the Unicode tables of the C library's C.UTF-8 locale, whatever locale
// the process runs in. The case mapping is the simple one-to-one mapping.
char32_t minuscula(char32_t c);
char32_t mayuscula(char32_t c);
bool es_letra(char32_t c);
// The Unicode lower-case and upper-case properties.
bool es_minuscula(char32_t c);
bool es_mayuscula(char32_t c);
bool es_alfanumerico(char32_t c);

}  // namespace nucleo::utf8
