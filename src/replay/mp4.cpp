/*
 * Walks an AV1 buffer OBU by OBU, skipping each payload by its size, until it can copy out the
 * first of type 1, the sequence header.
 */
#include "replay/mp4.hpp"

namespace replay::mp4 {

std::optional<std::vector<std::uint8_t>> recorrer_obus(std::span<const std::uint8_t> datos) {
    std::size_t i = 0;
    while (i < datos.size()) {
        const std::size_t inicio = i;
        const std::uint8_t h = datos[i++];
        const int tipo = (h >> 3) & 0x0F;
        if (h & 0x04) {
            if (i >= datos.size()) return std::nullopt;
            ++i;
        }
        // Without a size field the OBU runs to the end of the buffer.
        std::size_t fin = datos.size();
        if (h & 0x02) {
            std::uint64_t tamano = 0;
            bool acabado = false;
            // LEB128, seven bits a byte, lowest first: 0x85 0x01 gives 5 + 128 = 133.
            for (int b = 0; b < 8; ++b) {
                if (i >= datos.size()) return std::nullopt;
                const std::uint8_t byte = datos[i++];
                tamano |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * b);
                if (!(byte & 0x80)) {
                    acabado = true;
                    break;
                }
            }
            // Compared with what is left, since adding an oversized value to i first could wrap.
            if (!acabado || tamano > datos.size() - i) return std::nullopt;
            fin = i + static_cast<std::size_t>(tamano);
        }
        if (tipo == 1) return std::vector<std::uint8_t>(datos.begin() + static_cast<std::ptrdiff_t>(inicio),
                                                       datos.begin() + static_cast<std::ptrdiff_t>(fin));
        i = fin;
    }
    return std::nullopt;
}

}  // namespace replay::mp4
