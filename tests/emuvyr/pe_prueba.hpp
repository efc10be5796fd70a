/*
 * Builds the bytes of a 64-bit Windows executable that has headers and one resource section but no
 * program code. The exe function lays out the resource section first, since its size goes into the
 * headers, then writes the headers and joins the two. A Version becomes the version resource
 * through nested nodo calls, innermost strings first, because the length of a node covers its
 * children. Numbers are stored little-endian: appended with u16 and u32, or written over reserved
 * zeros with poner32.
 */
#pragma once
// Small Windows executables made in memory: the headers, one resource section and, when asked,
// a version resource with its string tables, translations and fixed file information.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/utf8.hpp"

namespace pe_prueba {

struct Version {
    // With the language in the low half, 0x04B00409 is stored as the bytes 09 04 B0 04, language
    // first.
    std::vector<std::uint32_t> traducciones;  // language | code page << 16
    // One string table per key ("040904B0"), each with its name and value pairs.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> tablas;
    std::optional<std::array<std::uint16_t, 4>> fija;  // file version a.b.c.d
};

inline void u16(std::string& b, std::uint32_t v) {
    b.push_back(char(v & 0xFF));
    b.push_back(char((v >> 8) & 0xFF));
}
inline void u32(std::string& b, std::uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}
// Overwrites four bytes that must already exist; the string does not grow.
inline void poner32(std::string& b, std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[pos + i] = char((v >> (8 * i)) & 0xFF);
}
// Pads by the string's own length, so a node stays aligned in its parent only because it is
// appended at a multiple of 4.
inline void alinear(std::string& b) {
    while (b.size() % 4) b.push_back('\0');
}

// One version node: length, value length (in words for text), type, key, value, children.
inline std::string nodo(const std::string& clave, const std::string& valor, bool texto, const std::vector<std::string>& hijos) {
    // Six bytes are kept for the header and filled last, once the total is known. With the key
    // "Translation" and a 4-byte value: 6 + 22 + 2 = 30, padded to 32, plus 4 gives length 36.
    std::string b(6, '\0');
    b += nucleo::utf8::a_utf16le(clave);
    u16(b, 0);
    alinear(b);
    b += valor;
    alinear(b);
    for (const auto& h : hijos) {
        b += h;
        alinear(b);
    }
    // The terminator counts: "abc" is 8 bytes with it, so its value length is 4 words.
    const std::uint32_t largo_valor = texto ? std::uint32_t(valor.size() / 2) : std::uint32_t(valor.size());
    b[0] = char(b.size() & 0xFF);
    b[1] = char(b.size() >> 8);
    b[2] = char(largo_valor & 0xFF);
    b[3] = char(largo_valor >> 8);
    b[4] = texto ? 1 : 0;
    return b;
}

inline std::string bloque_version(const Version& v) {
    std::string fija;
    if (v.fija) {
        u32(fija, 0xFEEF04BD);
        u32(fija, 0x00010000);
        u32(fija, (std::uint32_t((*v.fija)[0]) << 16) | (*v.fija)[1]);
        u32(fija, (std::uint32_t((*v.fija)[2]) << 16) | (*v.fija)[3]);
        fija.resize(52, '\0');
    }
    std::vector<std::string> tablas;
    for (const auto& [clave, cadenas] : v.tablas) {
        std::vector<std::string> hijos;
        for (const auto& [n, t] : cadenas) {
            std::string valor = nucleo::utf8::a_utf16le(t);
            u16(valor, 0);
            hijos.push_back(nodo(n, valor, true, {}));
        }
        tablas.push_back(nodo(clave, "", true, hijos));
    }
    std::vector<std::string> hijos{nodo("StringFileInfo", "", true, tablas)};
    if (!v.traducciones.empty()) {
        std::string pares;
        for (auto t : v.traducciones) u32(pares, t);
        hijos.push_back(nodo("VarFileInfo", "", true, {nodo("Translation", pares, false, {})}));
    }
    return nodo("VS_VERSION_INFO", fija, false, hijos);
}

constexpr std::uint32_t kRvaRecursos = 0x1000;
constexpr std::uint32_t kPosRecursos = 0x200;

// The executable's bytes; without a version, a resource section with no version entry.
inline std::string exe(const std::optional<Version>& v) {
    std::string r;
    // A directory is a 16-byte header and one 8-byte entry, so the three start at 0, 24 and 48,
    // the data entry at 72 and the data at 88. The high bit of a target says that it is another
    // directory.
    auto directorio = [&](std::uint32_t id, std::uint32_t destino) {
        r.append(12, '\0');
        u16(r, 0);
        u16(r, 1);
        u32(r, id);
        u32(r, destino);
    };
    // Resource type 16 is a version and 3 an icon, so without a version the tree is still well
    // formed but has no type 16.
    directorio(v ? 16 : 3, 0x80000000u | 24);
    directorio(1, 0x80000000u | 48);
    directorio(0x409, 72);
    const std::string bloque = v ? bloque_version(*v) : std::string(8, '\0');
    // The data entry wants an address in the loaded image, not an offset in the section, hence the
    // added base.
    u32(r, kRvaRecursos + 88);
    u32(r, std::uint32_t(bloque.size()));
    u32(r, 0);
    u32(r, 0);
    r += bloque;
    alinear(r);

    std::string b(0x40, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    poner32(b, 0x3C, 0x40);
    // The explicit length keeps the two zero bytes, where the plain constructor would stop at the
    // first.
    b += std::string("PE\0\0", 4);
    u16(b, 0x8664);
    u16(b, 1);
    b.append(12, '\0');
    u16(b, 240);
    u16(b, 0x22);
    const std::size_t opt = b.size();
    b.append(240, '\0');
    b[opt] = 0x0b;
    b[opt + 1] = 0x02;
    poner32(b, opt + 108, 16);
    // Data directories start at 112 and take 8 bytes each; the resource one has index 2, so its
    // address is at +16 and its size at +20.
    poner32(b, opt + 112 + 16, kRvaRecursos);
    poner32(b, opt + 112 + 20, std::uint32_t(r.size()));
    std::string seccion(".rsrc\0\0\0", 8);
    u32(seccion, std::uint32_t(r.size()));
    u32(seccion, kRvaRecursos);
    u32(seccion, std::uint32_t(r.size()));
    u32(seccion, kPosRecursos);
    seccion.append(16, '\0');
    b += seccion;
    // The headers end at 0x170; zeros carry them to 0x200, where the section header says the
    // resource bytes begin.
    b.resize(kPosRecursos, '\0');
    return b + r;
}

// The usual English table with these texts and version.
inline std::string con_textos(std::vector<std::pair<std::string, std::string>> textos,
                              std::optional<std::array<std::uint16_t, 4>> fija = std::nullopt) {
    Version v;
    v.traducciones = {0x04B00409};
    v.tablas = {{"040904B0", std::move(textos)}};
    v.fija = fija;
    return exe(v);
}

}  // namespace pe_prueba
