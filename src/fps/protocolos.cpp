#include "fps/protocolos.hpp"

#include <algorithm>

namespace bateria {

namespace {

// The receivers' checksum: what makes bytes 0..15 and byte 16 add up to 0x55.
std::uint8_t suma_receptor(std::span<const std::uint8_t> b) {
    unsigned s = 0;
    for (std::size_t i = 0; i < 16; ++i) s += b[i];
    return static_cast<std::uint8_t>(0x55u - s);
}

}  // namespace

std::optional<NivelLeido> nivel_sony(MandoSony m, std::span<const std::uint8_t> r) {
    if (r.empty()) return std::nullopt;
    std::optional<std::size_t> indice;
    if (m == MandoSony::dualsense) {
        if (r[0] == 0x01 && r.size() == 64) indice = 53;
        else if (r[0] == 0x31 && r.size() > 77) indice = 54;
    } else {
        if (r[0] == 0x01 && r.size() == 64) indice = 30;
        else if (r[0] == 0x11 && r.size() > 77) indice = 32;
    }
    if (!indice) return std::nullopt;
    const std::uint8_t byte = r[*indice];
    const unsigned paso = byte & 0x0F;
    NivelLeido n;
    if (m == MandoSony::dualsense) {
        const unsigned estado = byte >> 4;
        if (estado == 1) {
            n.cargando = true;
            n.nivel = static_cast<std::uint8_t>(paso < 10 ? paso * 10 + 5 : 100);
        } else if (estado == 2) {
            n.nivel = 100;
        } else {
            n.nivel = static_cast<std::uint8_t>(std::min(paso * 10, 95u) + 5);
        }
    } else if (byte & 0x10) {  // on the cable
        if (paso > 9) n.nivel = 100;
        else {
            n.nivel = static_cast<std::uint8_t>(paso * 10 + 5);
            n.cargando = true;
        }
    } else {
        n.nivel = static_cast<std::uint8_t>(std::min(paso * 10, 95u) + 5);
    }
    return n;
}

std::optional<NivelLeido> nivel_switch_pro(std::span<const std::uint8_t> r) {
    if (r.size() <= 2 || (r[0] != 0x21 && r[0] != 0x30 && r[0] != 0x31)) return std::nullopt;
    NivelLeido n;
    n.nivel = static_cast<std::uint8_t>((r[2] & 0x80) ? 100 : (r[2] >> 5) * 25);
    n.cargando = r[2] & 0x10;
    return n;
}

std::array<std::uint8_t, 17> pedido_receptor() {
    std::array<std::uint8_t, 17> p{};
    p[0] = 0x08;
    p[1] = 0x04;
    p[16] = suma_receptor(p);
    return p;
}

std::optional<NivelLeido> respuesta_receptor(std::span<const std::uint8_t> r) {
    if (r.size() < 17 || r[0] != 0x08 || r[1] != 0x04 || r[16] != suma_receptor(r)) return std::nullopt;
    NivelLeido n;
    n.nivel = std::min<std::uint8_t>(r[6], 100);
    n.cargando = r[7] != 0;
    return n;
}

}  // namespace bateria
