/*
 * Converts bytes to hexadecimal text and back; in each pair of digits the first stands for the
 * high four bits.
 */
#include "nucleo/hex.hpp"

namespace nucleo {

int digito_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string a_hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string r;
    r.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        r += kHex[b >> 4];
        r += kHex[b & 0xF];
    }
    return r;
}

std::optional<std::string> de_hex(std::string_view texto) {
    if (texto.size() % 2) return std::nullopt;
    std::string r;
    r.reserve(texto.size() / 2);
    for (std::size_t i = 0; i < texto.size(); i += 2) {
        int a = digito_hex(texto[i]), b = digito_hex(texto[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        // "a1" gives a = 10 and b = 1, so the byte is 10 * 16 + 1 = 161.
        r += static_cast<char>(a * 16 + b);
    }
    return r;
}

}  // namespace nucleo
