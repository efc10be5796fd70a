#include "nucleo/aleatorio.hpp"

#include <sodium.h>

#include <array>

#include "nucleo/hex.hpp"

namespace nucleo {

bool iniciar_sodium() {
    // sodium_init is itself safe to call again; the static keeps the answer and the order.
    static const bool listo = ::sodium_init() >= 0;
    return listo;
}

bool iguales_en_tiempo_constante(std::string_view a, std::string_view b) {
    iniciar_sodium();
    return a.size() == b.size() && ::sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hex_aleatorio(std::size_t bytes) {
    iniciar_sodium();
    std::string b(bytes, '\0');
    ::randombytes_buf(b.data(), b.size());
    return a_hex(b);
}

std::string nuevo_uuid() {
    iniciar_sodium();
    std::array<char, 16> b{};
    ::randombytes_buf(b.data(), b.size());
    b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string h = a_hex({b.data(), b.size()});
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

}  // namespace nucleo
