/*
 * Builds, in memory, executables whose icon resources a test can choose. Multi-byte numbers go
 * through two little-endian writers that grow the string, so parts can be laid down by offset. The
 * resource section is filled first, because the header has to state its size, and the header then
 * goes in front. Image bytes come from the caller, for instance from the bitmap helper, which asks
 * a callback for each pixel.
 */
#pragma once
// Small real executables for the icon tests: a PE32+ with a resource section holding icon groups
// and their images (DIB or PNG).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace apoyo_pe {

// Low byte first: 0x8664 at 0 gives 64 86. Writing past the end grows the string with zeros and it
// never shrinks, so fields may be written in any order.
inline void u16(std::string& s, std::size_t pos, std::uint16_t v) {
    if (s.size() < pos + 2) s.resize(pos + 2);
    s[pos] = static_cast<char>(v & 0xff);
    s[pos + 1] = static_cast<char>(v >> 8);
}
inline void u32(std::string& s, std::size_t pos, std::uint32_t v) {
    u16(s, pos, static_cast<std::uint16_t>(v & 0xffff));
    u16(s, pos + 2, static_cast<std::uint16_t>(v >> 16));
}

// `ancho` fills both width and height in the group entry. Nothing checks that `imagen` agrees with
// it or with `bits`.
struct Icono {
    std::uint16_t id;
    std::uint8_t ancho;  // 0: 256
    std::uint16_t bits;
    std::string imagen;
};

// A PE32+ whose resource section holds the icons and one icon group listing them.
inline std::string pe_con_iconos(const std::vector<Icono>& iconos) {
    const std::uint32_t va = 0x1000, crudo = 0x200;
    const std::size_t n = iconos.size();
    // Resource section layout: root, the two type directories, one language directory per
    // resource, the leaves, then the data.
    const std::size_t raiz = 0, tipo_icono = 32, tipo_grupo = tipo_icono + 16 + 8 * n;
    // With two icons: group directory at 64, languages at 88, leaves at 160, data at 208.
    const std::size_t idiomas = tipo_grupo + 24;
    const std::size_t hojas = idiomas + 24 * (n + 1);
    std::size_t datos = hojas + 16 * (n + 1);
    std::string r;
    u16(r, raiz + 14, 2);
    u32(r, raiz + 16, 3);
    // The high bit marks an offset to another directory; the language entries leave it clear
    // because they lead to a leaf.
    u32(r, raiz + 20, 0x80000000u | tipo_icono);
    u32(r, raiz + 24, 14);
    u32(r, raiz + 28, 0x80000000u | tipo_grupo);
    std::string grupo;
    u16(grupo, 2, 1);
    u16(grupo, 4, static_cast<std::uint16_t>(n));
    std::vector<std::string> blobs;
    for (std::size_t i = 0; i < n; ++i) {
        u16(r, tipo_icono + 14, static_cast<std::uint16_t>(n));
        u32(r, tipo_icono + 16 + 8 * i, iconos[i].id);
        u32(r, tipo_icono + 20 + 8 * i, 0x80000000u | (idiomas + 24 * i));
        const std::size_t e = 6 + 14 * i;
        grupo.resize(e + 14);
        grupo[e] = static_cast<char>(iconos[i].ancho);
        grupo[e + 1] = static_cast<char>(iconos[i].ancho);
        u16(grupo, e + 4, 1);
        u16(grupo, e + 6, iconos[i].bits);
        u32(grupo, e + 8, static_cast<std::uint32_t>(iconos[i].imagen.size()));
        u16(grupo, e + 12, iconos[i].id);
        blobs.push_back(iconos[i].imagen);
    }
    blobs.push_back(grupo);
    u16(r, tipo_grupo + 14, 1);
    u32(r, tipo_grupo + 16, 1);
    u32(r, tipo_grupo + 20, 0x80000000u | (idiomas + 24 * n));
    for (std::size_t i = 0; i <= n; ++i) {
        u16(r, idiomas + 24 * i + 14, 1);
        u32(r, idiomas + 24 * i + 16, 0x409);
        u32(r, idiomas + 24 * i + 20, static_cast<std::uint32_t>(hojas + 16 * i));
        // A leaf holds an address relative to the image base, not a section offset: data at 208 is
        // written as 0x10D0.
        u32(r, hojas + 16 * i, static_cast<std::uint32_t>(va + datos));
        u32(r, hojas + 16 * i + 4, static_cast<std::uint32_t>(blobs[i].size()));
        // Takes effect on the first pass only, so that the data starts after all the leaves,
        // including those not yet written.
        if (r.size() < datos) r.resize(datos);
        r += blobs[i];
        datos = r.size();
    }

    std::string pe(crudo, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    u32(pe, 0x3C, 0x40);
    pe.replace(0x40, 4, std::string("PE\0\0", 4));
    u16(pe, 0x44, 0x8664);
    u16(pe, 0x46, 1);     // sections
    u16(pe, 0x54, 240);   // optional header
    const std::size_t opc = 0x58;
    u16(pe, opc, 0x20b);
    u32(pe, opc + 108, 16);
    // Directory entry 2 is the resources: 112 fixed bytes, then 8 per entry. Sixteen entries make
    // the 240 declared above.
    u32(pe, opc + 112 + 16, va);
    u32(pe, opc + 112 + 20, static_cast<std::uint32_t>(r.size()));
    const std::size_t sec = opc + 240;
    pe.replace(sec, 5, ".rsrc");
    u32(pe, sec + 8, static_cast<std::uint32_t>(r.size()));
    u32(pe, sec + 12, va);
    u32(pe, sec + 16, static_cast<std::uint32_t>(r.size()));
    u32(pe, sec + 20, crudo);
    pe.resize(crudo);
    return pe + r;
}

// A bottom-up DIB of w × w pixels with its mask; `pixel(x, y)` gives B, G, R, A for the top-down (x, y).
template <class F>
std::string dib(std::uint32_t w, std::uint16_t bits, F pixel) {
    std::string d;
    u32(d, 0, 40);
    u32(d, 4, w);
    // Twice the width, since an icon's height field counts the colour rows and the mask rows
    // together.
    u32(d, 8, w * 2);
    u16(d, 12, 1);
    u16(d, 14, bits);
    d.resize(40);
    // Rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes, stored as 12.
    const std::size_t fila = ((w * bits + 31) / 32) * 4;
    for (std::uint32_t y = 0; y < w; ++y) {
        std::string f(fila, '\0');
        for (std::uint32_t x = 0; x < w; ++x) {
            auto p = pixel(x, w - 1 - y);
            for (int c = 0; c < bits / 8; ++c) f[x * (bits / 8) + c] = static_cast<char>(p[c]);
        }
        d += f;
    }
    d += std::string(((w + 31) / 32) * 4 * w, '\0');  // AND mask
    return d;
}

// `dib` passes only x and y, so the caller's callback has to supply `w`. With w = 5, rows 0 and 1
// are red and 2 to 4 blue.
inline std::array<std::uint8_t, 4> rojo_arriba_azul_abajo(std::uint32_t, std::uint32_t y, std::uint32_t w) {
    return y < w / 2 ? std::array<std::uint8_t, 4>{0, 0, 255, 255} : std::array<std::uint8_t, 4>{255, 0, 0, 255};
}

}  // namespace apoyo_pe
