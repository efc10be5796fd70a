/*
 * Empties the live stream store and reads the few MP4 fields needed from its pieces. One box
 * reader serves every level: it lists the boxes in a byte range, and the payload range of one box
 * is passed back in to list its children. Malformed input shortens the list or gives no value,
 * with no error raised. Emptying takes the store's lock itself, whereas the search for a key piece
 * takes none and leaves that to its caller.
 */
#include "tvvyr/web/emision.hpp"

#include <algorithm>
#include <chrono>

namespace tvvyr::web {

namespace {

// Big-endian, as MP4 stores its numbers. There is no bounds check: the caller makes sure that four
// bytes exist from `i`.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t i) {
    return std::uint32_t(b[i]) << 24 | std::uint32_t(b[i + 1]) << 16 | std::uint32_t(b[i + 2]) << 8 | b[i + 3];
}

}  // namespace

void vaciar_almacen(EstadoDirecto& e) {
    std::lock_guard l(e.cerrojo);
    e.inicio.reset();
    e.inicio_imagen.reset();
    for (auto& cola : e.colas) {
        cola.trozos.clear();
        cola.secuencia = 0;
    }
    e.claves = 0;
    e.pcm = false;
}

std::vector<Caja> leer_cajas(std::span<const std::uint8_t> b, std::size_t desde, std::size_t hasta) {
    std::vector<Caja> r;
    hasta = std::min(hasta, b.size());
    std::size_t i = desde;
    // The first test keeps the unsigned subtraction from wrapping when `desde` lies past the end.
    while (i <= hasta && hasta - i >= 8) {
        const std::uint32_t tam = u32(b, i);
        // A size under 8 could not cover its own header, and 0 would never advance the loop. The
        // special MP4 sizes 0 (to the end) and 1 (64-bit size) stop the list here as well.
        if (tam < 8 || tam > hasta - i) break;
        // A box at 100 with size 24 has its payload at 108 and its end at 124, where the next one
        // starts.
        r.push_back({std::string(reinterpret_cast<const char*>(b.data() + i + 4), 4), i + 8, i + tam});
        i += tam;
    }
    return r;
}

std::optional<std::uint64_t> tiempo_base(std::span<const std::uint8_t> f) {
    for (const auto& moof : leer_cajas(f, 0, f.size())) {
        if (moof.tipo != "moof") continue;
        for (const auto& traf : leer_cajas(f, moof.datos, moof.fin)) {
            if (traf.tipo != "traf") continue;
            const auto hijos = leer_cajas(f, traf.datos, traf.fin);
            const bool pista_1 = std::any_of(hijos.begin(), hijos.end(), [&](const Caja& h) {
                // The track number follows four bytes of version and flags, hence the offset of 4
                // and the minimum of 8.
                return h.tipo == "tfhd" && h.fin - h.datos >= 8 && u32(f, h.datos + 4) == 1;
            });
            if (!pista_1) continue;
            for (const auto& h : hijos) {
                if (h.tipo != "tfdt") continue;
                const std::size_t largo = h.fin - h.datos;
                // Version 1 holds a 64-bit time, 12 bytes with version and flags; otherwise it is
                // 32-bit and takes 8. A shorter box gives no value.
                if (largo >= 1 && f[h.datos] == 1) {
                    if (largo < 12) return std::nullopt;
                    return std::uint64_t(u32(f, h.datos + 4)) << 32 | u32(f, h.datos + 8);
                }
                if (largo < 8) return std::nullopt;
                return u32(f, h.datos + 4);
            }
            return std::nullopt;
        }
        // Only the first moof is searched; later ones are not tried when it lacks track 1.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ConMargen> clave_con_margen(const ColaDirecto& cola) {
    const auto ahora = nucleo::reloj::monotono();
    for (auto it = cola.trozos.rbegin(); it != cola.trozos.rend(); ++it) {
        // The cast drops the fraction: a piece 1.9 s old counts as 1 and is passed over, one of
        // 2.0 s is accepted. Going from newest to oldest, the first match is the newest.
        const auto edad = std::chrono::duration_cast<std::chrono::seconds>(ahora - it->publicado).count();
        if (it->bandera && edad >= 2) return ConMargen{it->bytes, it->secuencia, edad};
    }
    return std::nullopt;
}

}  // namespace tvvyr::web
