/*
 * Validates, decodes and encodes UTF-8, converts it to and from UTF-16LE and UTF-32, and
 * classifies and case-maps single code points. What counts as well formed is decided in
 * largo_valido alone: siguiente decodes on top of it, the functions that walk a text use one or
 * the other, and agregar does the encoding. Except in es_valido, which answers false, malformed
 * input does not stop a walk: one bad byte yields one U+FFFD and reading resumes at the next byte.
 * Questions of case, letters and digits are answered directly for ASCII and otherwise through one
 * shared locale object.
 */
#include "nucleo/utf8.hpp"

#include <cstdint>
#include <cstring>
#include <locale.h>
#include <wctype.h>

namespace nucleo::utf8 {

namespace {

// Built into the C library here, so it is there even where no locale is installed.
locale_t locale_unicode() {
    // Created on the first call and kept for the life of the process; initialising a local static
    // is thread-safe. newlocale returns null on failure, so callers test the result before using
    // it.
    static const locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l;
}

bool letra_ascii(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where the run of plain ASCII that starts at `i` ends. Settings files and paths are mostly
// ASCII, so eight bytes are looked at per step instead of one.
std::size_t fin_ascii(std::string_view s, std::size_t i) {
    // The top bit of each of the eight bytes. Byte order does not matter, as the mask is the same
    // for every byte.
    constexpr std::uint64_t kAltos = 0x8080808080808080ULL;
    while (i + 8 <= s.size()) {
        std::uint64_t w;
        // Copied rather than read through a cast pointer, because the position may not be aligned
        // for a 64-bit load.
        std::memcpy(&w, s.data() + i, 8);
        // Some byte of these eight is not ASCII; `i` stays at their start and the byte loop below
        // finds which one.
        if (w & kAltos) break;
        i += 8;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

}  // namespace

// Length of the well-formed sequence starting at `i`, or 0 when it is malformed or cut short.
// Needs i < s.size(), since the first byte is read unchecked.
std::size_t largo_valido(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    // Length and the valid range of the second byte (this is where overlongs and surrogates show).
    std::size_t n = 0;
    // The narrowed ranges refuse E0 80 80 (overlong), ED A0 80 (the surrogate U+D800) and F4 90 80
    // 80 (above U+10FFFF). Lead bytes C0, C1 and F5 upwards match no branch and leave n at 0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) { n = 3; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) n = 3;
    else if (c == 0xED) { n = 3; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) n = 3;
    else if (c == 0xF0) { n = 4; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) { n = 4; hi = 0x8F; }
    // Must come before the loop, which reads up to s[i + n - 1].
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
    }
    return n;
}

std::string de_utf16le(std::string_view bytes) {
    auto unidad = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    // Rounded down to whole units: an odd last byte is ignored.
    const std::size_t n = bytes.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < n; i += 2) {
        char32_t u = unidad(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < n) {
            char32_t v = unidad(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                agregar(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                // Skips the second unit, with the loop's own step skipping the first. When no low
                // surrogate follows, only the first unit is consumed and the next is read afresh.
                i += 2;
                continue;
            }
        }
        agregar(out, u);  // a lone surrogate is written as U+FFFD
    }
    return out;
}

std::string a_utf16le(std::string_view utf8) {
    std::string r;
    r.reserve(utf8.size() * 2);
    auto unidad = [&](char32_t u) {
        r.push_back(static_cast<char>(u & 0xFF));
        r.push_back(static_cast<char>((u >> 8) & 0xFF));
    };
    // a_u32 has already turned malformed bytes into U+FFFD, so no surrogate value gets here. No
    // byte order mark is added.
    for (char32_t c : a_u32(utf8)) {
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
            // give DE00.
            c -= 0x10000;
            unidad(0xD800 + (c >> 10));
            unidad(0xDC00 + (c & 0x3FF));
        } else {
            unidad(c);
        }
    }
    return r;
}

bool es_valido(std::string_view s) {
    for (std::size_t i = 0; (i = fin_ascii(s, i)) < s.size();) {
        std::size_t n = largo_valido(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string con_sustitucion(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t fin = fin_ascii(s, i);
        out.append(s.substr(i, fin - i));
        // Ends here when the text finishes in ASCII, before largo_valido would read past the end.
        if ((i = fin) == s.size()) break;
        std::size_t n = largo_valido(s, i);
        // A cut sequence such as E2 82 therefore gives two substitutes, and the result can be
        // longer than the input.
        if (n == 0) {
            out += kSustitutoUtf8;
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Decodes one code point and moves `i` past it, by at least one byte, so loops over it end. Needs
// i < s.size(). A genuine U+FFFD returns the same value as a bad byte; a caller that must tell
// them apart asks largo_valido first.
char32_t siguiente(std::string_view s, std::size_t& i) {
    std::size_t n = largo_valido(s, i);
    if (n == 0) {
        ++i;
        return kSustituto;
    }
    auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
    char32_t c;
    switch (n) {
        case 1: c = b(0); break;
        case 2: c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); break;
        case 3: c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F); break;
        default: c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
    i += n;
    return c;
}

void agregar(std::string& out, char32_t c) {
    // Done before choosing a length, so that what is appended is valid UTF-8 whatever the value
    // passed.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kSustituto;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For example U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string a_u32(std::string_view s) {
    std::u32string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) r.push_back(siguiente(s, i));
    return r;
}

std::string a_utf8(std::u32string_view t) {
    std::string r;
    r.reserve(t.size());
    for (char32_t c : t) agregar(r, c);
    return r;
}

// Counts code points, not bytes or visible characters: a combining mark counts separately, and so
// does each malformed byte.
std::size_t caracteres(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) siguiente(s, i);
    return n;
}

// Cuts between code points, never inside one. Text is re-encoded on the way, so malformed bytes
// come out as U+FFFD.
std::string primeros(std::string_view s, std::size_t n) {
    std::string r;
    for (std::size_t i = 0, k = 0; i < s.size() && k < n; ++k) agregar(r, siguiente(s, i));
    return r;
}

bool es_espacio(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool es_control_o_formato(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    // The table's lowest entry is U+00AD, so smaller values skip the scan.
    if (c < 0xAD) return false;
    // The format characters (general category Cf) and the two separators that end a line or a
    // paragraph wherever a text is shown.
    struct Tramo {
        char32_t desde, hasta;
    };
    // Both ends of a range are included. The scan is linear, so it does not rely on the order of
    // entries.
    static constexpr Tramo kTramos[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto& t : kTramos)
        if (c >= t.desde && c <= t.hasta) return true;
    return false;
}

// Maps one code point to one; lower-casing that depends on context or yields two code points is
// handled in texto::minusculas.
char32_t minuscula(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (auto l = locale_unicode()) return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), l));
    return c;
}

char32_t mayuscula(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (auto l = locale_unicode()) return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), l));
    return c;
}

// Without the locale, non-ASCII code points are reported as not letters; the tests below fall back
// to false in the same way.
bool es_letra(char32_t c) {
    if (c < 0x80) return letra_ascii(c);
    if (auto l = locale_unicode()) return ::iswalpha_l(static_cast<wint_t>(c), l) != 0;
    return false;
}

bool es_minuscula(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z';
    if (auto l = locale_unicode()) return ::iswlower_l(static_cast<wint_t>(c), l) != 0;
    return false;
}

bool es_mayuscula(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    if (auto l = locale_unicode()) return ::iswupper_l(static_cast<wint_t>(c), l) != 0;
    return false;
}

bool es_alfanumerico(char32_t c) {
    if (c < 0x80) return letra_ascii(c) || (c >= '0' && c <= '9');
    if (auto l = locale_unicode()) return ::iswalnum_l(static_cast<wint_t>(c), l) != 0;
    return false;
}

}  // namespace nucleo::utf8
