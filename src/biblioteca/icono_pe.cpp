#include "biblioteca/icono_pe.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace biblioteca::icono_pe {

namespace {

constexpr std::uint32_t kTipoIcono = 3;        // RT_ICON
constexpr std::uint32_t kTipoGrupoIcono = 14;  // RT_GROUP_ICON
constexpr std::uint32_t kAlto = 0x80000000u;   // high bit of a resource entry's name or offset
constexpr std::size_t kMaxEntradas = 4096;     // entries of one resource directory looked at

// Little-endian numbers out of a buffer; nothing past its end.
struct Vista {
    std::string_view d;

    std::optional<std::uint64_t> num(std::uint64_t pos, int bytes) const {
        if (pos > d.size() || d.size() - pos < static_cast<std::uint64_t>(bytes)) return std::nullopt;
        std::uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[pos + i]);
        return v;
    }
    std::optional<std::uint16_t> u16(std::uint64_t pos) const {
        auto v = num(pos, 2);
        return v ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*v)) : std::nullopt;
    }
    std::optional<std::uint32_t> u32(std::uint64_t pos) const {
        auto v = num(pos, 4);
        return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
    }
    std::optional<std::int32_t> i32(std::uint64_t pos) const {
        auto v = u32(pos);
        return v ? std::optional<std::int32_t>(static_cast<std::int32_t>(*v)) : std::nullopt;
    }
};

struct Seccion {
    std::uint32_t va = 0;
    std::uint32_t tam_virtual = 0;
    std::uint32_t tam_crudo = 0;
    std::uint32_t desde_crudo = 0;

    // The span of RVAs this section has bytes for in the file (the rest of it is zeros in memory).
    std::uint64_t largo() const { return tam_virtual == 0 ? tam_crudo : std::min(tam_virtual, tam_crudo); }
    bool contiene(std::uint64_t rva) const { return rva >= va && rva - va < largo(); }
};

struct Pe {
    std::vector<Seccion> secciones;
    std::uint32_t rva_recursos = 0;
    std::uint32_t tam_recursos = 0;
};

std::optional<Pe> leer_cabeceras(const LeerTrozo& leer) {
    auto dos = leer(0, 64);
    if (!dos || dos->compare(0, 2, "MZ") != 0) return std::nullopt;
    auto e_lfanew = Vista{*dos}.u32(0x3C);
    if (!e_lfanew || *e_lfanew > (16u << 20)) return std::nullopt;
    // Signature, file header, and the largest optional header the format defines (PE32+ with
    // 16 data directories: 240 bytes).
    auto cab = leer(*e_lfanew, 4 + 20);
    if (!cab || cab->compare(0, 4, std::string_view("PE\0\0", 4)) != 0) return std::nullopt;
    Vista c{*cab};
    auto n_secciones = c.u16(6);
    auto tam_opcional = c.u16(20);
    if (!n_secciones || !tam_opcional || *n_secciones == 0 || *n_secciones > 96) return std::nullopt;
    const std::uint64_t inicio_opcional = std::uint64_t{*e_lfanew} + 24;
    auto opc = leer(inicio_opcional, *tam_opcional);
    if (!opc) return std::nullopt;
    Vista o{*opc};
    auto magia = o.u16(0);
    if (!magia) return std::nullopt;
    std::uint64_t pos_numero, pos_directorios;
    if (*magia == 0x10b) {
        pos_numero = 92;
        pos_directorios = 96;
    } else if (*magia == 0x20b) {
        pos_numero = 108;
        pos_directorios = 112;
    } else {
        return std::nullopt;
    }
    auto n_directorios = o.u32(pos_numero);
    if (!n_directorios || *n_directorios < 3) return std::nullopt;
    Pe pe;
    auto rva = o.u32(pos_directorios + 2 * 8);
    auto tam = o.u32(pos_directorios + 2 * 8 + 4);
    if (!rva || !tam || *rva == 0 || *tam == 0) return std::nullopt;
    pe.rva_recursos = *rva;
    pe.tam_recursos = *tam;

    auto tabla = leer(inicio_opcional + *tam_opcional, std::size_t{*n_secciones} * 40);
    if (!tabla) return std::nullopt;
    Vista t{*tabla};
    for (std::uint16_t i = 0; i < *n_secciones; ++i) {
        const std::uint64_t p = std::uint64_t{i} * 40;
        Seccion s;
        s.tam_virtual = *t.u32(p + 8);
        s.va = *t.u32(p + 12);
        s.tam_crudo = *t.u32(p + 16);
        s.desde_crudo = *t.u32(p + 20);
        pe.secciones.push_back(s);
    }
    return pe;
}

// The resource tree, read whole from its section.
struct Recursos {
    std::string datos;        // from the start of the resource directory to the end of its section
    std::uint64_t rva = 0;    // RVA of datos[0]
    const Pe* pe = nullptr;
    const LeerTrozo* leer = nullptr;

    struct Entrada {
        std::uint32_t nombre = 0;
        std::uint32_t destino = 0;
    };

    std::vector<Entrada> entradas(std::uint32_t dir, std::size_t limite = kMaxEntradas) const {
        Vista v{datos};
        auto nombrados = v.u16(std::uint64_t{dir} + 12);
        auto ids = v.u16(std::uint64_t{dir} + 14);
        std::vector<Entrada> r;
        if (!nombrados || !ids) return r;
        const std::size_t n = std::min<std::size_t>(std::size_t{*nombrados} + *ids, limite);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t p = std::uint64_t{dir} + 16 + i * 8;
            auto nombre = v.u32(p), destino = v.u32(p + 4);
            if (!nombre || !destino) break;
            r.push_back({*nombre, *destino});
        }
        return r;
    }

    // The first leaf under a directory, going down at most `niveles` levels through first entries.
    std::optional<std::uint32_t> primera_hoja(std::uint32_t dir, int niveles) const {
        for (int i = 0; i < niveles; ++i) {
            auto e = entradas(dir, 1);  // only the first is followed
            if (e.empty()) return std::nullopt;
            if (!(e.front().destino & kAlto)) return e.front().destino;
            dir = e.front().destino & ~kAlto;
        }
        return std::nullopt;
    }

    std::optional<std::uint32_t> subdirectorio(std::uint32_t dir, std::uint32_t id) const {
        for (const auto& e : entradas(dir))
            if (!(e.nombre & kAlto) && e.nombre == id && (e.destino & kAlto)) return e.destino & ~kAlto;
        return std::nullopt;
    }

    // Every subdirectory of a directory by its id (the first of each id, as `subdirectorio`
    // finds it): an icon group may name thousands of icons, and a search of the directory for
    // each one would take the square of their number.
    std::unordered_map<std::uint32_t, std::uint32_t> subdirectorios(std::uint32_t dir) const {
        std::unordered_map<std::uint32_t, std::uint32_t> r;
        for (const auto& e : entradas(dir))
            if (!(e.nombre & kAlto) && (e.destino & kAlto)) r.emplace(e.nombre, e.destino & ~kAlto);
        return r;
    }

    // The bytes a leaf (IMAGE_RESOURCE_DATA_ENTRY) points at.
    std::optional<std::string> datos_hoja(std::uint32_t hoja) const {
        Vista v{datos};
        auto rva = v.u32(hoja), tam = v.u32(std::uint64_t{hoja} + 4);
        if (!rva || !tam || *tam == 0 || *tam > kMaxImagenIcono) return std::nullopt;
        if (*rva >= this->rva && *rva - this->rva <= datos.size() && datos.size() - (*rva - this->rva) >= *tam)
            return datos.substr(*rva - this->rva, *tam);
        // Elsewhere in the file: through its own section.
        for (const auto& s : pe->secciones) {
            if (!s.contiene(*rva) || s.largo() - (*rva - s.va) < *tam) continue;
            return (*leer)(std::uint64_t{s.desde_crudo} + (*rva - s.va), *tam);
        }
        return std::nullopt;
    }
};

struct EntradaGrupo {
    std::uint32_t lado = 0;
    std::uint16_t bits = 0;
    std::uint16_t id = 0;
};

// Closest first: the smallest at least `lado`, then the larger ones below it; more bits first.
std::vector<EntradaGrupo> por_preferencia(std::vector<EntradaGrupo> e, std::uint32_t lado) {
    std::stable_sort(e.begin(), e.end(), [lado](const EntradaGrupo& a, const EntradaGrupo& b) {
        const bool a_llega = a.lado >= lado, b_llega = b.lado >= lado;
        if (a_llega != b_llega) return a_llega;
        if (a.lado != b.lado) return a_llega ? a.lado < b.lado : a.lado > b.lado;
        return a.bits > b.bits;
    });
    return e;
}

std::uint8_t canal5(std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

}  // namespace

LeerTrozo leer_de_memoria(std::string_view datos) {
    return [datos](std::uint64_t desde, std::size_t largo) -> std::optional<std::string> {
        if (desde > datos.size() || datos.size() - desde < largo) return std::nullopt;
        return std::string(datos.substr(desde, largo));
    };
}

std::optional<std::string> recurso_icono(const LeerTrozo& leer, std::uint32_t lado) {
    auto pe = leer_cabeceras(leer);
    if (!pe) return std::nullopt;
    const Seccion* seccion = nullptr;
    for (const auto& s : pe->secciones)
        if (s.contiene(pe->rva_recursos)) seccion = &s;
    if (!seccion) return std::nullopt;
    Recursos r;
    r.pe = &*pe;
    r.leer = &leer;
    r.rva = pe->rva_recursos;
    const std::uint64_t desplazamiento = pe->rva_recursos - seccion->va;
    const std::uint64_t largo = std::min<std::uint64_t>(seccion->largo() - desplazamiento, kMaxSeccionRecursos);
    // A section whose raw data runs past the end of the file is read as far as the file goes.
    std::optional<std::string> datos;
    for (std::uint64_t l = largo; !datos && l >= 16; l /= 2) datos = leer(seccion->desde_crudo + desplazamiento, l);
    if (!datos) return std::nullopt;
    r.datos = std::move(*datos);

    auto grupos = r.subdirectorio(0, kTipoGrupoIcono);
    if (!grupos) return std::nullopt;
    auto hoja = r.primera_hoja(*grupos, 2);
    if (!hoja) return std::nullopt;
    auto grupo = r.datos_hoja(*hoja);
    if (!grupo) return std::nullopt;
    Vista g{*grupo};
    auto tipo = g.u16(2), cuantos = g.u16(4);
    if (!tipo || *tipo != 1 || !cuantos) return std::nullopt;
    std::vector<EntradaGrupo> entradas;
    for (std::uint16_t i = 0; i < *cuantos; ++i) {
        const std::uint64_t p = 6 + std::uint64_t{i} * 14;
        auto ancho = g.num(p, 1);
        auto bits = g.u16(p + 6), id = g.u16(p + 12);
        if (!ancho || !bits || !id) break;
        entradas.push_back({*ancho == 0 ? 256u : static_cast<std::uint32_t>(*ancho), *bits, *id});
    }
    auto iconos = r.subdirectorio(0, kTipoIcono);
    if (!iconos) return std::nullopt;
    const auto por_id = r.subdirectorios(*iconos);
    std::unordered_set<std::uint16_t> probados;  // an id that gave nothing gives nothing again
    for (const auto& e : por_preferencia(std::move(entradas), lado)) {
        if (!probados.insert(e.id).second) continue;
        auto dir = por_id.find(e.id);
        if (dir == por_id.end()) continue;
        auto h = r.primera_hoja(dir->second, 1);
        if (!h) continue;
        if (auto img = r.datos_hoja(*h)) return img;
    }
    return std::nullopt;
}

std::optional<Imagen> leer_png(std::string_view datos) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, datos.data(), datos.size())) return std::nullopt;
    if (img.width == 0 || img.height == 0 || img.width > kLadoMaximo || img.height > kLadoMaximo) {
        png_image_free(&img);
        return std::nullopt;
    }
    img.format = PNG_FORMAT_RGBA;
    Imagen r;
    r.ancho = img.width;
    r.alto = img.height;
    r.rgba.resize(std::size_t{r.ancho} * r.alto * 4);
    if (!png_image_finish_read(&img, nullptr, r.rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    return r;
}

std::optional<Imagen> decodificar_icono(std::string_view datos) {
    if (datos.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return leer_png(datos);
    Vista v{datos};
    auto tam_cab = v.u32(0);
    auto ancho = v.i32(4), alto_doble = v.i32(8);
    auto bits = v.u16(14);
    auto compresion = v.u32(16);
    auto usados = v.u32(32);
    if (!tam_cab || *tam_cab < 40 || *tam_cab > datos.size() || !ancho || !alto_doble || !bits || !compresion || !usados)
        return std::nullopt;
    if (*compresion != 0) return std::nullopt;
    if (*ancho <= 0 || *alto_doble == 0 || *alto_doble == std::numeric_limits<std::int32_t>::min()) return std::nullopt;
    const std::uint32_t w = static_cast<std::uint32_t>(*ancho);
    // The height counts the colour rows and the mask rows.
    const bool de_arriba = *alto_doble < 0;
    const std::uint32_t h = static_cast<std::uint32_t>(de_arriba ? -*alto_doble : *alto_doble) / 2;
    if (w > kLadoMaximo || h == 0 || h > kLadoMaximo) return std::nullopt;
    const std::uint16_t b = *bits;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return std::nullopt;

    std::uint64_t colores = 0;
    if (b <= 8) colores = *usados == 0 || *usados > (1u << b) ? (1u << b) : *usados;
    const std::uint64_t paleta = *tam_cab;
    const std::uint64_t pixeles = paleta + colores * 4;
    const std::uint64_t fila = ((std::uint64_t{w} * b + 31) / 32) * 4;
    if (pixeles > datos.size() || (datos.size() - pixeles) / fila < h) return std::nullopt;

    Imagen r;
    r.ancho = w;
    r.alto = h;
    r.rgba.assign(std::size_t{w} * h * 4, 0);
    auto byte = [&](std::uint64_t pos) { return static_cast<std::uint8_t>(datos[pos]); };
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint64_t origen = pixeles + std::uint64_t{de_arriba ? y : h - 1 - y} * fila;
        std::uint8_t* destino = r.rgba.data() + std::size_t{y} * w * 4;
        for (std::uint32_t x = 0; x < w; ++x, destino += 4) {
            std::uint8_t rr = 0, gg = 0, bb = 0, aa = 0;
            if (b == 32 || b == 24) {
                const std::uint64_t p = origen + std::uint64_t{x} * (b / 8);
                bb = byte(p);
                gg = byte(p + 1);
                rr = byte(p + 2);
                if (b == 32) aa = byte(p + 3);
            } else if (b == 16) {
                const std::uint32_t px = byte(origen + x * 2ull) | (std::uint32_t{byte(origen + x * 2ull + 1)} << 8);
                rr = canal5((px >> 10) & 31);
                gg = canal5((px >> 5) & 31);
                bb = canal5(px & 31);
            } else {
                const std::uint64_t bit = std::uint64_t{x} * b;
                const std::uint32_t indice = (byte(origen + bit / 8) >> (8 - b - bit % 8)) & ((1u << b) - 1);
                if (indice < colores) {
                    const std::uint64_t p = paleta + std::uint64_t{indice} * 4;
                    bb = byte(p);
                    gg = byte(p + 1);
                    rr = byte(p + 2);
                }
            }
            destino[0] = rr;
            destino[1] = gg;
            destino[2] = bb;
            destino[3] = aa;
        }
    }
    return r;
}

Imagen escalar(const Imagen& img, std::uint32_t lado) {
    Imagen r;
    r.ancho = r.alto = lado;
    r.rgba.assign(std::size_t{lado} * lado * 4, 0);
    if (img.ancho == 0 || img.alto == 0 || lado == 0) return r;
    if (img.ancho == lado && img.alto == lado) return img;
    const double fx = static_cast<double>(img.ancho) / lado, fy = static_cast<double>(img.alto) / lado;
    for (std::uint32_t y = 0; y < lado; ++y) {
        const std::uint32_t y0 = static_cast<std::uint32_t>(y * fy);
        const std::uint32_t y1 = std::max(y0 + 1, std::min(img.alto, static_cast<std::uint32_t>((y + 1) * fy)));
        for (std::uint32_t x = 0; x < lado; ++x) {
            const std::uint32_t x0 = static_cast<std::uint32_t>(x * fx);
            const std::uint32_t x1 = std::max(x0 + 1, std::min(img.ancho, static_cast<std::uint32_t>((x + 1) * fx)));
            // Colour weighted by alpha, so transparent pixels do not darken the edges.
            std::uint64_t suma[4] = {0, 0, 0, 0}, n = 0;
            for (std::uint32_t sy = y0; sy < y1; ++sy)
                for (std::uint32_t sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p = img.rgba.data() + (std::size_t{sy} * img.ancho + sx) * 4;
                    for (int c = 0; c < 3; ++c) suma[c] += std::uint64_t{p[c]} * p[3];
                    suma[3] += p[3];
                    ++n;
                }
            std::uint8_t* d = r.rgba.data() + (std::size_t{y} * lado + x) * 4;
            if (suma[3] == 0) {
                // All transparent here: plain average, so an image without alpha keeps its colours.
                std::uint64_t s[3] = {0, 0, 0};
                for (std::uint32_t sy = y0; sy < y1; ++sy)
                    for (std::uint32_t sx = x0; sx < x1; ++sx)
                        for (int c = 0; c < 3; ++c) s[c] += img.rgba[(std::size_t{sy} * img.ancho + sx) * 4 + c];
                for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(s[c] / n);
                d[3] = 0;
            } else {
                for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(suma[c] / suma[3]);
                d[3] = static_cast<std::uint8_t>(suma[3] / n);
            }
        }
    }
    return r;
}

void regla_alfa(Imagen& img) {
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] != 0) return;
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
}

std::optional<std::string> codificar_png(const Imagen& img) {
    if (img.ancho == 0 || img.alto == 0 || img.rgba.size() != std::size_t{img.ancho} * img.alto * 4) return std::nullopt;
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    p.width = img.ancho;
    p.height = img.alto;
    p.format = PNG_FORMAT_RGBA;
    png_alloc_size_t tam = 0;
    if (!png_image_write_get_memory_size(p, tam, 0, img.rgba.data(), 0, nullptr)) return std::nullopt;
    std::string r(tam, '\0');
    if (!png_image_write_to_memory(&p, r.data(), &tam, 0, img.rgba.data(), 0, nullptr)) return std::nullopt;
    r.resize(tam);
    return r;
}

std::optional<Imagen> icono_de_ejecutable(const LeerTrozo& leer, std::uint32_t lado) {
    auto datos = recurso_icono(leer, lado);
    if (!datos) return std::nullopt;
    auto img = decodificar_icono(*datos);
    if (!img) return std::nullopt;
    Imagen r = escalar(*img, lado);
    regla_alfa(r);
    return r;
}

}  // namespace biblioteca::icono_pe
