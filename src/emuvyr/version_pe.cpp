// The version resource of a Windows executable, read from its bytes on any host. Every offset,
// length and count is checked against the resource section; anything out of place gives nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emuvyr/conocidos.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace emuvyr {

namespace {

std::optional<std::uint32_t> leer_n(std::string_view b, std::size_t pos, std::size_t n) {
    if (pos > b.size() || b.size() - pos < n) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t(static_cast<unsigned char>(b[pos + i])) << (8 * i);
    return v;
}
std::optional<std::uint32_t> u16(std::string_view b, std::size_t pos) { return leer_n(b, pos, 2); }
std::optional<std::uint32_t> u32(std::string_view b, std::size_t pos) { return leer_n(b, pos, 4); }

constexpr std::uint32_t kTipoVersion = 16;
constexpr std::uint32_t kFirmaFija = 0xFEEF04BD;
constexpr int kNivelesMaximos = 8;

// The section that holds the resources: its bytes, and the address they are loaded at.
struct Recursos {
    std::string_view datos;
    std::uint32_t rva = 0;
};

std::optional<Recursos> seccion_recursos(std::string_view b) {
    if (b.size() < 0x40 || b.substr(0, 2) != "MZ") return std::nullopt;
    const auto pe = u32(b, 0x3C);
    if (!pe || b.size() < 4 || *pe > b.size() - 4 || b.substr(*pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
    const std::size_t coff = *pe + 4;
    const auto secciones = u16(b, coff + 2);
    const auto opcional = u16(b, coff + 16);
    if (!secciones || !opcional) return std::nullopt;
    const std::size_t opt = coff + 20;
    const auto magia = u16(b, opt);
    if (!magia) return std::nullopt;
    std::size_t directorios;
    if (*magia == 0x10b) directorios = opt + 96;
    else if (*magia == 0x20b) directorios = opt + 112;
    else return std::nullopt;
    // Directory 2 is the resources; it must lie inside the optional header.
    if (directorios + 3 * 8 > opt + *opcional) return std::nullopt;
    const auto rva = u32(b, directorios + 2 * 8);
    if (!rva || *rva == 0) return std::nullopt;
    const std::size_t tabla = opt + *opcional;
    for (std::uint32_t i = 0; i < *secciones; ++i) {
        const std::size_t s = tabla + std::size_t(i) * 40;
        const auto virtual_tam = u32(b, s + 8), virtual_dir = u32(b, s + 12), crudo_tam = u32(b, s + 16), crudo_pos = u32(b, s + 20);
        if (!virtual_tam || !virtual_dir || !crudo_tam || !crudo_pos) return std::nullopt;
        const std::uint64_t inicio = *virtual_dir, tam = std::max(*virtual_tam, *crudo_tam);
        if (*rva < inicio || *rva >= inicio + tam) continue;
        if (*crudo_pos > b.size()) return std::nullopt;
        const std::size_t largo = std::min<std::size_t>(*crudo_tam, b.size() - *crudo_pos);
        return Recursos{b.substr(*crudo_pos, largo), *virtual_dir};
    }
    return std::nullopt;
}

// The first entry of a resource directory with this id (or any, for `id` nothing): the offset
// it points to within the section, and whether that is another directory.
std::optional<std::pair<std::uint32_t, bool>> entrada(std::string_view r, std::size_t dir, std::optional<std::uint32_t> id) {
    const auto con_nombre = u16(r, dir + 12), con_id = u16(r, dir + 14);
    if (!con_nombre || !con_id) return std::nullopt;
    const std::size_t total = std::size_t(*con_nombre) + *con_id;
    for (std::size_t i = 0; i < total; ++i) {
        const auto nombre = u32(r, dir + 16 + i * 8), destino = u32(r, dir + 20 + i * 8);
        if (!nombre || !destino) return std::nullopt;
        if (id && ((*nombre & 0x80000000u) || *nombre != *id)) continue;
        return std::pair{*destino & 0x7FFFFFFFu, (*destino & 0x80000000u) != 0};
    }
    return std::nullopt;
}

std::optional<std::string_view> bloque_version(std::string_view b) {
    const auto rec = seccion_recursos(b);
    if (!rec) return std::nullopt;
    const std::string_view r = rec->datos;
    auto tipo = entrada(r, 0, kTipoVersion);
    if (!tipo || !tipo->second) return std::nullopt;
    auto nombre = entrada(r, tipo->first, std::nullopt);
    if (!nombre || !nombre->second) return std::nullopt;
    auto idioma = entrada(r, nombre->first, std::nullopt);
    if (!idioma || idioma->second) return std::nullopt;
    const auto rva = u32(r, idioma->first), tam = u32(r, idioma->first + 4);
    if (!rva || !tam || *rva < rec->rva) return std::nullopt;
    const std::size_t pos = *rva - rec->rva;
    if (pos > r.size() || r.size() - pos < *tam) return std::nullopt;
    return r.substr(pos, *tam);
}

// One node of the version tree: its key, its value bytes and its children.
struct Nodo {
    std::string clave;
    std::string_view valor;
    bool texto = false;
    std::vector<Nodo> hijos;
};

std::size_t alinear(std::size_t n) { return (n + 3) & ~std::size_t(3); }

std::optional<Nodo> leer_nodo(std::string_view b, int nivel) {
    if (nivel > kNivelesMaximos) return std::nullopt;
    const auto largo = u16(b, 0), largo_valor = u16(b, 2), tipo = u16(b, 4);
    if (!largo || !largo_valor || !tipo || *largo < 6 || *largo > b.size()) return std::nullopt;
    b = b.substr(0, *largo);
    Nodo n;
    n.texto = *tipo == 1;
    std::size_t pos = 6;
    std::string clave16;
    for (;;) {
        const auto c = u16(b, pos);
        if (!c) return std::nullopt;
        pos += 2;
        if (*c == 0) break;
        clave16.push_back(char(*c & 0xFF));
        clave16.push_back(char(*c >> 8));
    }
    n.clave = nucleo::utf8::de_utf16le(clave16);
    pos = alinear(pos);
    const std::size_t bytes_valor = n.texto ? std::size_t(*largo_valor) * 2 : *largo_valor;
    if (pos > b.size()) return n;
    n.valor = b.substr(pos, std::min(bytes_valor, b.size() - pos));
    pos = alinear(pos + bytes_valor);
    while (pos + 6 <= b.size()) {
        auto hijo = leer_nodo(b.substr(pos), nivel + 1);
        if (!hijo) return std::nullopt;
        const std::size_t l = *u16(b, pos);
        n.hijos.push_back(std::move(*hijo));
        pos = alinear(pos + l);
    }
    return n;
}

std::optional<Nodo> arbol(std::string_view bytes) {
    auto bloque = bloque_version(bytes);
    if (!bloque) return std::nullopt;
    auto raiz = leer_nodo(*bloque, 0);
    if (!raiz || raiz->clave != "VS_VERSION_INFO") return std::nullopt;
    return raiz;
}

const Nodo* hijo(const Nodo& n, std::string_view clave) {
    for (const auto& h : n.hijos)
        if (nucleo::texto::iguales_sin_mayusculas_ascii(h.clave, clave)) return &h;
    return nullptr;
}

std::string texto_de(std::string_view valor) {
    std::string hasta_nulo;
    for (std::size_t i = 0; i + 1 < valor.size(); i += 2) {
        if (valor[i] == 0 && valor[i + 1] == 0) break;
        hasta_nulo.append(valor.substr(i, 2));
    }
    return nucleo::utf8::de_utf16le(hasta_nulo);
}

}  // namespace

std::vector<std::string> textos_version_de(std::string_view bytes) {
    std::vector<std::string> out;
    const auto raiz = arbol(bytes);
    if (!raiz) return out;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pares;
    if (const auto* var = hijo(*raiz, "VarFileInfo"))
        if (const auto* tr = hijo(*var, "Translation"))
            for (std::size_t i = 0; i + 4 <= tr->valor.size(); i += 4) pares.emplace_back(*u16(tr->valor, i), *u16(tr->valor, i + 2));
    pares.insert(pares.end(), {{0x0409, 0x04B0}, {0x0409, 0x04E4}, {0x0000, 0x04B0}});
    const auto* cadenas = hijo(*raiz, "StringFileInfo");
    if (!cadenas) return out;
    static constexpr std::string_view kNombres[] = {"ProductName", "CompanyName", "FileDescription", "OriginalFilename", "InternalName"};
    for (const auto& [idioma, pagina] : pares) {
        char clave[9];
        std::snprintf(clave, sizeof clave, "%04X%04X", idioma & 0xFFFF, pagina & 0xFFFF);
        const auto* tabla = hijo(*cadenas, clave);
        if (!tabla) continue;
        for (auto nombre : kNombres) {
            const auto* v = hijo(*tabla, nombre);
            if (!v) continue;
            std::string t = texto_de(v->valor);
            if (nucleo::texto::recortar(t).empty() || std::find(out.begin(), out.end(), t) != out.end()) continue;
            out.push_back(std::move(t));
        }
    }
    return out;
}

std::optional<std::string> numero_version_de(std::string_view bytes) {
    const auto raiz = arbol(bytes);
    if (!raiz || raiz->valor.size() < 52 || u32(raiz->valor, 0) != kFirmaFija) return std::nullopt;
    const std::uint32_t alto = *u32(raiz->valor, 8), bajo = *u32(raiz->valor, 12);
    const std::uint32_t a = alto >> 16, b = alto & 0xFFFF, c = bajo >> 16;
    if (a == 0 && b == 0 && c == 0) return std::nullopt;
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

}  // namespace emuvyr
