#pragma once
// Text rules the store scanners and the library share: full Unicode lower-casing, white-space
// trimming and strict decimal numbers. UTF-8 itself (checks, decoding, replacement, white
// space) is nucleo/utf8.hpp's.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace nucleo::texto {

// Full Unicode lower-casing (U+0130 becomes "i" + U+0307, a word-final capital sigma "ς").
// Bytes that are not valid UTF-8 are kept as they are.
std::string minusculas(std::string_view s);

// ASCII letters only; every other byte unchanged.
std::string minusculas_ascii(std::string_view s);
// Lengths first and in place: catalogues ask it of every entry of files of hundreds, which nearly
// all differ in length from the key looked for.
inline bool iguales_sin_mayusculas_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Byte for byte, lengths first and in place: the catalogues ask it of every key and value of
// files of hundreds, where the library's comparison was a call each time.
inline bool iguales(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}
inline bool empieza_por(std::string_view s, std::string_view prefijo) {
    return s.size() >= prefijo.size() && (prefijo.empty() || std::memcmp(s.data(), prefijo.data(), prefijo.size()) == 0);
}
inline bool termina_en(std::string_view s, std::string_view sufijo) {
    return s.size() >= sufijo.size() &&
           (sufijo.empty() || std::memcmp(s.data() + s.size() - sufijo.size(), sufijo.data(), sufijo.size()) == 0);
}

// Trims Unicode white space at both ends.
std::string_view recortar(std::string_view s);

// Decimal numbers as the launchers write them: one optional leading "+", then only the digits
// 0 to 9 (at least one), no overflow.
std::optional<std::uint32_t> leer_u32(std::string_view s);
std::optional<std::uint64_t> leer_u64(std::string_view s);

// Every occurrence of `de`, left to right and not overlapping, replaced by `a`; what a
// replacement puts in is not searched again. An empty `de` changes nothing.
std::string reemplazar_todo(std::string_view texto, std::string_view de, std::string_view a);

// The five characters markup gives a meaning to, as entities: for text or an attribute value of
// XML or HTML.
std::string escapar_xml(std::string_view t);

// A name from outside made safe to log or show: invalid UTF-8 replaced, and every control
// character (C0, DEL, C1) written as "\xNN" (C1 as its code point, "\u0085"), so a newline in a
// name can never start a forged log line or notice.
std::string sin_controles(std::string_view t);

// Fills {name} placeholders in one pass: each name given is replaced by its value (a value that
// itself holds "{x}" is left as it is); placeholders without a value stay.
using Valor = std::pair<std::string_view, std::string_view>;
std::string rellenar(std::string_view texto, std::span<const Valor> valores);

}  // namespace nucleo::texto
