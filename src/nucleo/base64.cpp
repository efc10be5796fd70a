/*
 * Converts between bytes and base64 text in two alphabets, the standard one with padding and the
 * URL one without. Decoding finds each symbol's value in a table built at compile time and checks
 * length and padding before it writes any byte. It accepts just the form that the encoder
 * produces, so no two accepted texts of one alphabet give the same bytes.
 */
#include "nucleo/base64.hpp"

#include <array>
#include <cstdint>

#include <fmt/core.h>

namespace nucleo {

namespace {

// Marks a byte outside the alphabet; real values stop at 63.
constexpr std::uint8_t kNo = 0xff;

constexpr std::string_view kEstandar = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// All 256 byte values have a slot, so any input byte can be an index without a range check.
constexpr std::array<std::uint8_t, 256> tabla(std::string_view alfabeto) {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kNo;
    for (std::size_t i = 0; i < alfabeto.size(); ++i) t[static_cast<unsigned char>(alfabeto[i])] = static_cast<std::uint8_t>(i);
    return t;
}
constexpr auto kValoresEstandar = tabla(kEstandar);
constexpr auto kValoresUrl = tabla(kUrl);

std::string simbolo_invalido(unsigned char b, std::size_t posicion) {
    return fmt::format("Invalid symbol {}, offset {}.", b, posicion);
}

std::string ultimo_invalido(unsigned char b, std::size_t posicion) {
    return fmt::format("Invalid last symbol {}, offset {}.", b, posicion);
}

}  // namespace

Resultado<std::string> decodificar_base64(std::string_view texto, Alfabeto64 alfabeto) {
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    const std::size_t n = texto.size();
    const bool con_relleno = alfabeto == Alfabeto64::estandar;
    const auto& valores = con_relleno ? kValoresEstandar : kValoresUrl;
    // The symbols run up to the first "="; only "=" may follow them, and only with padding.
    std::size_t simbolos = 0;
    while (simbolos < n && valores[p[simbolos]] != kNo) ++simbolos;
    if (simbolos < n && (!con_relleno || p[simbolos] != '=')) return fallo(simbolo_invalido(p[simbolos], simbolos));
    for (std::size_t i = simbolos; i < n; ++i)
        if (p[i] != '=') return fallo(simbolo_invalido(p[i], i));

    // A remainder of 2 symbols needs two "=", 3 needs one and 0 needs none. Empty text passes with
    // 0 and decodes to nothing.
    const std::size_t resto = simbolos % 4;
    // One symbol alone carries 6 bits: not even a byte.
    if (resto == 1) return fallo(fmt::format("Invalid input length: {}", simbolos));
    if (con_relleno && n - simbolos != (4 - resto) % 4) return fallo(std::string("Invalid padding"));

    std::string r;
    // Whole groups give 3 bytes, and a tail of 2 or 3 symbols gives 1 or 2 more: 7 symbols make 3
    // + 2 = 5 bytes.
    r.resize(simbolos / 4 * 3 + (resto == 0 ? 0 : resto - 1));
    auto* s = reinterpret_cast<unsigned char*>(r.data());
    std::size_t i = 0;
    for (; i + 4 <= simbolos; i += 4) {
        // Four 6-bit values form 24 bits: "TWFu" is 19, 22, 5, 46, which gives 0x4d616e, "Man".
        const std::uint32_t v = (std::uint32_t{valores[p[i]]} << 18) | (std::uint32_t{valores[p[i + 1]]} << 12) |
                                (std::uint32_t{valores[p[i + 2]]} << 6) | valores[p[i + 3]];
        *s++ = static_cast<unsigned char>(v >> 16);
        *s++ = static_cast<unsigned char>(v >> 8);
        *s++ = static_cast<unsigned char>(v);
    }
    if (resto != 0) {
        std::uint32_t v = 0;
        // The tail is aligned to the top of the 24 bits like a whole group, so the same shifts
        // take its bytes out.
        for (std::size_t k = 0; k < resto; ++k) v |= std::uint32_t{valores[p[i + k]]} << (18 - 6 * k);
        // The bits past the last whole byte must be zero, or two texts would give the same bytes.
        const std::uint32_t sobra = resto == 2 ? 0xffffu : 0xffu;
        // "TQ==" gives 0x4d0000 and passes as "M"; "TR==" gives 0x4d1000 and is refused, naming
        // its last symbol.
        if (v & sobra) return fallo(ultimo_invalido(p[simbolos - 1], simbolos - 1));
        *s++ = static_cast<unsigned char>(v >> 16);
        if (resto == 3) *s++ = static_cast<unsigned char>(v >> 8);
    }
    return r;
}

std::string codificar_base64(std::string_view bytes, Alfabeto64 alfabeto) {
    const std::string_view a = alfabeto == Alfabeto64::estandar ? kEstandar : kUrl;
    const bool con_relleno = alfabeto == Alfabeto64::estandar;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::string t;
    // Room for the padded length; the URL form may use up to two characters less.
    t.reserve((n + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
        t += a[(v >> 18) & 63];
        t += a[(v >> 12) & 63];
        t += a[(v >> 6) & 63];
        t += a[v & 63];
    }
    // One byte left gives two symbols and two give three, with zero bits filling the last: "M"
    // becomes "TQ==" and "Ma" becomes "TWE=", or "TQ" and "TWE" in the URL alphabet.
    if (const std::size_t resto = n - i; resto != 0) {
        std::uint32_t v = std::uint32_t{p[i]} << 16;
        if (resto == 2) v |= std::uint32_t{p[i + 1]} << 8;
        t += a[(v >> 18) & 63];
        t += a[(v >> 12) & 63];
        if (resto == 2) t += a[(v >> 6) & 63];
        if (con_relleno) t.append(resto == 1 ? 2 : 1, '=');
    }
    return t;
}

}  // namespace nucleo
