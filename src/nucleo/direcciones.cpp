/*
 * Every entry point reduces its input to an IPv4 number or sixteen IPv6 bytes and tests that
 * against fixed blocks. IPv6 forms that embed an IPv4 address are unpacked and judged by the IPv4
 * table, so both families follow one rule. Binary input of an unknown kind counts as internal,
 * while text that is not an address gives no answer.
 */
#include "nucleo/direcciones.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace nucleo::direcciones {

namespace {

std::uint32_t v4_en(const unsigned char* b) {
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

// Reads as many bytes of `b` as the prefix has without checking its length, so `b` must be at
// least that long.
bool empieza(std::span<const unsigned char> b, std::initializer_list<unsigned char> prefijo) {
    return std::equal(prefijo.begin(), prefijo.end(), b.begin());
}

bool interna_v6(std::span<const unsigned char> b) {
    static constexpr std::array<unsigned char, 16> cero{};
    if (std::equal(b.begin(), b.begin() + 15, cero.begin()) && (b[15] == 0 || b[15] == 1)) return true;  // :: and ::1
    if ((b[0] & 0xFE) == 0xFC) return true;                  // fc00::/7, unique local
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;  // fe80::/10, link-local
    if (b[0] == 0xFF) return true;                           // ff00::/8, multicast
    if (empieza(b, {0, 0x64, 0xFF, 0x9B, 0, 1})) return true;  // 64:ff9b:1::/48, local-use NAT64
    // Forms whose last four bytes are an IPv4 address the packet ends up at: compatible (::/96),
    // mapped (::ffff:0:0/96), translated (::ffff:0:0:0/96) and the well-known NAT64 prefix
    // (64:ff9b::/96).
    const bool cero_12 = std::equal(b.begin(), b.begin() + 12, cero.begin());
    const bool mapeada = std::equal(b.begin(), b.begin() + 10, cero.begin()) && b[10] == 0xFF && b[11] == 0xFF;
    const bool traducida = std::equal(b.begin(), b.begin() + 8, cero.begin()) && b[8] == 0xFF && b[9] == 0xFF &&
                           b[10] == 0 && b[11] == 0;
    const bool nat64 = empieza(b, {0, 0x64, 0xFF, 0x9B}) && std::equal(b.begin() + 4, b.begin() + 12, cero.begin());
    if (cero_12 || mapeada || traducida || nat64) return interna_v4(v4_en(b.data() + 12));
    // 6to4 (2002::/16) carries its IPv4 relay address in bytes 2 to 5.
    if (b[0] == 0x20 && b[1] == 0x02) return interna_v4(v4_en(b.data() + 2));
    return false;
}

}  // namespace

bool interna_v4(std::uint32_t a) {
    auto en = [&](std::uint32_t red, int bits) { return (a >> (32 - bits)) == (red >> (32 - bits)); };
    return en(0x00000000, 8)       // 0/8, "this network"
           || en(0x0A000000, 8)    // 10/8
           || en(0x64400000, 10)   // 100.64/10, carrier-grade NAT
           || en(0x7F000000, 8)    // 127/8
           || en(0xA9FE0000, 16)   // 169.254/16
           || en(0xAC100000, 12)   // 172.16/12
           || en(0xC0A80000, 16)   // 192.168/16
           || en(0xE0000000, 3);   // 224/4 multicast and 240/4 reserved, broadcast included
}

bool interna(std::span<const unsigned char> b) {
    if (b.size() == 4) return interna_v4(v4_en(b.data()));
    if (b.size() == 16) return interna_v6(b);
    return true;
}

bool interna(const sockaddr* sa) {
    if (!sa) return true;
    if (sa->sa_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(sa);
        // The socket structure holds the address in network order and the table expects host
        // order.
        return interna_v4(ntohl(a->sin_addr.s_addr));
    }
    if (sa->sa_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(sa);
        return interna_v6(std::span<const unsigned char>(a->sin6_addr.s6_addr, 16));
    }
    return true;
}

// An empty result means "not a numeric address", as for a host name, and must not be taken for
// "external". Callers have to test the optional before its value, because one holding false still
// converts to true.
std::optional<bool> interna_texto(std::string_view texto) {
    if (texto.size() >= 2 && texto.front() == '[' && texto.back() == ']') texto = texto.substr(1, texto.size() - 2);
    if (texto.empty() || texto.size() > INET6_ADDRSTRLEN) return std::nullopt;
    // inet_pton needs a terminated string, which a view does not guarantee.
    const std::string t(texto);
    unsigned char b[16];
    if (texto.find(':') != std::string_view::npos) {
        if (inet_pton(AF_INET6, t.c_str(), b) != 1) return std::nullopt;
        return interna(std::span<const unsigned char>(b, 16));
    }
    if (inet_pton(AF_INET, t.c_str(), b) != 1) return std::nullopt;
    return interna(std::span<const unsigned char>(b, 4));
}

}  // namespace nucleo::direcciones
