/*
 * Turns a HID report descriptor into its value fields, with their bit positions, plus its
 * top-level collections, report ids and report lengths; valor_uso() then reads one such field out
 * of a report. leer_descriptor() cuts the bytes into items and feeds them in order to Lector.
 * Global items stay in force until changed, local ones last until the next main item, and main
 * items use both to produce fields. Order matters, since a field's position is the sum of the bits
 * before it in the same kind and report id. A malformed item ends the reading with a failure,
 * without a partial result.
 */
#include "plataforma/descriptor_hid.hpp"

#include <algorithm>

namespace plataforma::hid {

namespace {

using nucleo::fallo;

// Bounds that no real device comes near; a descriptor beyond them is not one.
constexpr std::size_t kMaximoPila = 16;
constexpr std::size_t kMaximoProfundidad = 32;
constexpr std::size_t kMaximoUsos = 1024;
// 524288 bits, or 65536 bytes. Being far below 2^32, it also keeps the 32-bit offsets from
// overflowing.
constexpr std::uint32_t kMaximoBitsInforme = 8u * 65536u;

// Copied whole by the push and pop items, so a new global field is saved and restored with the
// rest.
struct Globales {
    std::uint16_t pagina = 0;
    std::int64_t minimo = 0;
    std::int64_t maximo = 0;
    bool minimo_negativo = false;
    std::uint32_t bits = 0;
    std::uint32_t cuenta = 0;
    // 0 stands for "no report id"; the id item refuses that value.
    std::uint8_t informe = 0;
};

struct Uso {
    std::uint16_t pagina;
    std::uint16_t uso;
};

struct Locales {
    std::vector<Uso> usos;
    std::optional<std::uint32_t> desde, hasta;  // a usage range, each with its page in the high half
    void limpiar() {
        usos.clear();
        desde.reset();
        hasta.reset();
    }
};

// Little-endian: 34 12 gives 0x1234. Item data has at most four bytes, and no data reads as 0.
std::uint32_t sin_signo(std::span<const std::uint8_t> d) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < d.size(); ++i) v |= static_cast<std::uint32_t>(d[i]) << (8 * i);
    return v;
}

std::int32_t con_signo(std::span<const std::uint8_t> d) {
    std::uint32_t v = sin_signo(d);
    if (d.empty()) return 0;
    const unsigned bits = static_cast<unsigned>(d.size() * 8);
    // Extends the sign: the single byte 0x81 has bit 7 set, so it becomes 0xFFFFFF81, that is
    // -127. Four bytes need no extension, and shifting by 32 would be undefined.
    if (bits < 32 && (v & (1u << (bits - 1)))) v |= ~((1u << bits) - 1);
    return static_cast<std::int32_t>(v);
}

// Four bytes carry their own page in the high half: 0x00010030 is usage 0x30 of page 1. Shorter
// data takes the page given.
Uso uso_de(std::uint32_t valor, std::size_t largo, std::uint16_t pagina) {
    if (largo == 4) return {static_cast<std::uint16_t>(valor >> 16), static_cast<std::uint16_t>(valor & 0xFFFF)};
    return {pagina, static_cast<std::uint16_t>(valor & 0xFFFF)};
}

struct Lector {
    Descriptor d;
    Globales g;
    std::vector<Globales> pila;
    Locales l;
    std::vector<std::uint16_t> abiertas;  // indices of the collections open now
    // Index for the next collection, in order of opening. Closing one doesn't free its index.
    std::uint16_t colecciones = 0;
    // Bits used so far in each (kind, report id).
    std::vector<std::pair<std::pair<Tipo, std::uint8_t>, std::uint32_t>> usados;

    // The reference points into `usados` and holds until a call adds another entry. The first
    // sight of an input or feature id also lists it in the descriptor.
    std::uint32_t& bits_de(Tipo t, std::uint8_t id) {
        for (auto& [clave, n] : usados)
            if (clave.first == t && clave.second == id) return n;
        usados.push_back({{t, id}, 0});
        auto& ids = t == Tipo::entrada ? d.informes_entrada : d.informes_caracteristica;
        if (t != Tipo::salida) ids.push_back(id);
        return usados.back().second;
    }

    // The usage of each field of a main item, in field order.
    std::vector<Uso> usos_de_campos(std::uint32_t cuenta) const {
        std::vector<Uso> r;
        // The range goes before the single usages, whatever their order in the descriptor, and
        // stops at `cuenta`: 0x30 to 0x32 with two fields gives 0x30 and 0x31. `u` is 32 bits wide
        // so that a range ending at 0xFFFF still ends.
        if (l.desde && l.hasta) {
            const Uso a = uso_de(*l.desde, 4, 0), b = uso_de(*l.hasta, 4, 0);
            for (std::uint32_t u = a.uso; u <= b.uso && r.size() < cuenta; ++u) r.push_back({a.pagina, static_cast<std::uint16_t>(u)});
        }
        for (const auto& u : l.usos)
            if (r.size() < cuenta) r.push_back(u);
        // Fields beyond the usages take the last one, as the class definition says.
        if (!r.empty())
            while (r.size() < cuenta) r.push_back(r.back());
        // Empty when no usage was declared; principal() then records no value but still counts the
        // bits.
        return r;
    }

    nucleo::Resultado<void> principal(Tipo t, std::uint32_t datos) {
        if (g.bits == 0 && g.cuenta != 0) return fallo("campo HID sin tamaño");
        const std::uint64_t total = static_cast<std::uint64_t>(g.bits) * g.cuenta;
        std::uint32_t& usados_aqui = bits_de(t, g.informe);
        // Comes before the usages are expanded: `cuenta` is read from the device, and this limit
        // also bounds the list built from it. The sum is done in 64 bits, so it can't wrap.
        if (usados_aqui + total > kMaximoBitsInforme) return fallo("informe HID demasiado largo");
        const bool constante = datos & 0x01;
        const bool variable = datos & 0x02;
        // One-bit variable fields are buttons; arrays are selectors; neither is a value.
        if (!constante && variable && g.bits > 1 && g.bits <= 32 && g.cuenta > 0) {
            auto usos = usos_de_campos(g.cuenta);
            std::size_t i = 0;
            // Neighbouring fields with the same usage become one entry. With usages X and Y, four
            // fields of 8 bits and 16 bits already used, X starts at 16 with a count of 1, and Y
            // at 24 with a count of 3.
            while (i < usos.size()) {
                std::size_t j = i + 1;
                while (j < usos.size() && usos[j].pagina == usos[i].pagina && usos[j].uso == usos[i].uso) ++j;
                CapacidadValor c;
                c.tipo = t;
                c.informe = g.informe;
                c.pagina = usos[i].pagina;
                c.uso = usos[i].uso;
                c.minimo = static_cast<std::int32_t>(g.minimo);
                c.maximo = static_cast<std::int32_t>(g.maximo);
                c.bits = static_cast<std::uint16_t>(g.bits);
                c.cuenta = static_cast<std::uint16_t>(std::min<std::size_t>(j - i, 0xFFFF));
                // Counted from after the id byte; valor_uso() adds those 8 bits.
                c.desde = usados_aqui + static_cast<std::uint32_t>(i) * g.bits;
                c.coleccion = abiertas.empty() ? 0 : abiertas.back();
                d.valores.push_back(c);
                i = j;
            }
        }
        // Padding, buttons and arrays advance the position too, or the values after them would be
        // read from the wrong place.
        usados_aqui += static_cast<std::uint32_t>(total);
        return nucleo::hecho();
    }

    nucleo::Resultado<void> item(std::uint8_t tipo, std::uint8_t etiqueta, std::span<const std::uint8_t> dato) {
        const std::uint32_t u = sin_signo(dato);
        switch (tipo) {
            case 0:  // main
                switch (etiqueta) {
                    case 0x8: {
                        auto r = principal(Tipo::entrada, u);
                        if (!r) return r;
                        break;
                    }
                    case 0x9: {
                        auto r = principal(Tipo::salida, u);
                        if (!r) return r;
                        break;
                    }
                    case 0xB: {
                        auto r = principal(Tipo::caracteristica, u);
                        if (!r) return r;
                        break;
                    }
                    case 0xA: {
                        if (abiertas.size() >= kMaximoProfundidad) return fallo("colecciones HID demasiado anidadas");
                        // Just the outermost collections describe what the device is; inner ones
                        // are only numbered. Without a usage, the current page is kept with usage
                        // 0.
                        if (abiertas.empty()) {
                            auto usos = usos_de_campos(1);
                            Uso a = usos.empty() ? Uso{g.pagina, 0} : usos.front();
                            d.superiores.push_back({a.pagina, a.uso});
                        }
                        abiertas.push_back(colecciones);
                        // Stops at 0xFFFF instead of wrapping to 0, which would mix late
                        // collections with the first.
                        if (colecciones < 0xFFFF) ++colecciones;
                        break;
                    }
                    case 0xC:
                        if (abiertas.empty()) return fallo("fin de colección HID sin abrir");
                        abiertas.pop_back();
                        break;
                    default: break;
                }
                // Main items of unknown tag clear the local state as well, so usages meant for one
                // item don't leak into the next.
                l.limpiar();
                return nucleo::hecho();
            case 1:  // global
                switch (etiqueta) {
                    case 0x0: g.pagina = static_cast<std::uint16_t>(u); break;
                    case 0x1:
                        g.minimo = con_signo(dato);
                        g.minimo_negativo = g.minimo < 0;
                        break;
                    case 0x2:
                        // A maximum that reads negative over a non-negative minimum is meant unsigned.
                        g.maximo = g.minimo_negativo ? con_signo(dato) : static_cast<std::int64_t>(u);
                        // A single byte 0xFF over a minimum of 0 stays 255. Four such bytes give
                        // 4294967295, cut here so that the cast to 32 bits in principal() doesn't
                        // turn it negative.
                        if (g.maximo > INT32_MAX) g.maximo = INT32_MAX;
                        break;
                    case 0x7: g.bits = u; break;
                    case 0x8:
                        if (u == 0 || u > 0xFF) return fallo("id de informe HID no válido");
                        g.informe = static_cast<std::uint8_t>(u);
                        break;
                    case 0x9: g.cuenta = u; break;
                    case 0xA:
                        if (pila.size() >= kMaximoPila) return fallo("pila HID llena");
                        pila.push_back(g);
                        break;
                    case 0xB:
                        if (pila.empty()) return fallo("pila HID vacía");
                        g = pila.back();
                        pila.pop_back();
                        break;
                    default: break;
                }
                return nucleo::hecho();
            case 2:  // local
                switch (etiqueta) {
                    case 0x0:
                        if (l.usos.size() >= kMaximoUsos) return fallo("demasiados usos HID");
                        // The page is fixed now; a later page item doesn't change usages already
                        // read.
                        l.usos.push_back(uso_de(u, dato.size(), g.pagina));
                        break;
                    case 0x1: l.desde = dato.size() == 4 ? u : (static_cast<std::uint32_t>(g.pagina) << 16 | (u & 0xFFFF)); break;
                    case 0x2: l.hasta = dato.size() == 4 ? u : (static_cast<std::uint32_t>(g.pagina) << 16 | (u & 0xFFFF)); break;
                    default: break;
                }
                return nucleo::hecho();
            default: return nucleo::hecho();
        }
    }
};

}  // namespace

nucleo::Resultado<Descriptor> leer_descriptor(std::span<const std::uint8_t> b) {
    if (b.size() > kMaximoDescriptor) return fallo("descriptor HID demasiado largo");
    Lector lector;
    std::size_t i = 0;
    while (i < b.size()) {
        const std::uint8_t prefijo = b[i++];
        if (prefijo == 0xFE) {  // long item: its size, its tag, then data nobody defines
            // Two bytes must remain, the size and the tag, before the size can be read.
            if (i + 2 > b.size()) return fallo("descriptor HID cortado");
            const std::size_t largo = b[i];
            i += 2;
            if (i + largo > b.size()) return fallo("descriptor HID cortado");
            i += largo;
            continue;
        }
        // The low two bits give the size, with 3 meaning four bytes; the next two give the type
        // and the high four the tag. 0x75 is one byte of data, type 1, tag 7: the field size in
        // bits.
        std::size_t largo = prefijo & 0x03;
        if (largo == 3) largo = 4;
        if (i + largo > b.size()) return fallo("descriptor HID cortado");
        auto r = lector.item((prefijo >> 2) & 0x03, prefijo >> 4, b.subspan(i, largo));
        if (!r) return r.error();
        i += largo;
    }
    Descriptor d = std::move(lector.d);
    for (const auto& [clave, bits] : lector.usados) {
        // Rounds up to whole bytes and adds one for the id, which is counted even when the device
        // uses none: 12 bits give 2 + 1 = 3. The longest report of a kind sets its length.
        const std::uint32_t largo = (bits + 7) / 8 + 1;
        auto& destino = clave.first == Tipo::entrada ? d.largo_entrada
                        : clave.first == Tipo::salida ? d.largo_salida
                                                      : d.largo_caracteristica;
        destino = std::max(destino, largo);
    }
    return d;
}

// The report must start with its id byte, 0 if the device has no ids. For an entry with a count
// above 1 this reads the first field. Empty when the id differs or the report is too short.
std::optional<std::int64_t> valor_uso(const CapacidadValor& c, std::span<const std::uint8_t> informe) {
    if (informe.empty() || informe[0] != c.informe || c.bits == 0 || c.bits > 32) return std::nullopt;
    const std::uint64_t fin = 8ull + c.desde + c.bits;
    if (fin > static_cast<std::uint64_t>(informe.size()) * 8) return std::nullopt;
    std::uint64_t v = 0;
    // Goes bit by bit, lowest first, because a field may start mid-byte and cross into the next.
    for (unsigned k = 0; k < c.bits; ++k) {
        const std::uint64_t bit = 8ull + c.desde + k;
        if (informe[bit / 8] & (1u << (bit % 8))) v |= 1ull << k;
    }
    // A negative minimum marks the field as signed: 8 bits holding 0xFB, over a minimum of -127,
    // give 251 - 256 = -5. The 64-bit shifts keep this right for 32-bit fields.
    if (c.minimo < 0 && (v & (1ull << (c.bits - 1)))) return static_cast<std::int64_t>(v) - (static_cast<std::int64_t>(1) << c.bits);
    return static_cast<std::int64_t>(v);
}

}  // namespace plataforma::hid
