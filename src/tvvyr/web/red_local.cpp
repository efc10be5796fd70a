/*
 * Tells local peers from the rest by the raw bytes of their address, and reads headers, ports and
 * Host values out of a request head. Both forms of es_red_local end in the same two byte tests, so
 * an address given as text and one taken from a socket get the same verdict. The parsers share no
 * state and work on views of the caller's text; cabecera hands back a copy, which can outlive the
 * head.
 */
#include "tvvyr/web/red_local.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "nucleo/texto.hpp"

namespace tvvyr::web {
namespace {


bool iguales_sin_caso(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto bajar = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (bajar(a[i]) != bajar(b[i])) return false;
    }
    return true;
}

// `b` is in network order, so b[0] is the first octet on every machine. The mask covers 172.16 to
// 172.31: 31 & 0xF0 is 16 and passes, 32 & 0xF0 is 32 and does not.
bool ipv4_local(const std::uint8_t* b) {
    return b[0] == 10 || b[0] == 127 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 169 && b[1] == 254);
}

bool ipv6_local(const std::uint8_t* b) {
    static constexpr std::array<std::uint8_t, 16> kBucle{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::memcmp(b, kBucle.data(), 16) == 0) return true;
    static constexpr std::array<std::uint8_t, 12> kMapeada{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(b, kMapeada.data(), 12) == 0 && ipv4_local(b + 12);
}

bool es_ipv4(std::string_view s) {
    // inet_pton reads up to a terminator, which a view need not have.
    std::string t(s);
    in_addr a{};
    return inet_pton(AF_INET, t.c_str(), &a) == 1;
}

bool es_ipv6(std::string_view s) {
    std::string t(s);
    in6_addr a{};
    return inet_pton(AF_INET6, t.c_str(), &a) == 1;
}

}  // namespace

bool es_red_local(std::string_view direccion) {
    std::string t(direccion);
    in_addr a4{};
    if (inet_pton(AF_INET, t.c_str(), &a4) == 1) return ipv4_local(reinterpret_cast<const std::uint8_t*>(&a4));
    // A zone ("%eth0") names a link, not another address: the address before it decides.
    if (auto zona = t.find('%'); zona != std::string::npos) t.resize(zona);
    in6_addr a6{};
    if (inet_pton(AF_INET6, t.c_str(), &a6) == 1) return ipv6_local(a6.s6_addr);
    return false;
}

bool es_red_local(const sockaddr* direccion) {
    if (!direccion) return false;
    if (direccion->sa_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(direccion);
        return ipv4_local(reinterpret_cast<const std::uint8_t*>(&a->sin_addr));
    }
    if (direccion->sa_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(direccion);
        return ipv6_local(a->sin6_addr.s6_addr);
    }
    return false;
}

std::optional<std::string> cabecera(std::string_view cabeza, std::string_view nombre) {
    std::size_t pos = cabeza.find("\r\n");
    if (pos == std::string_view::npos) return std::nullopt;
    pos += 2;
    while (pos < cabeza.size()) {
        std::size_t fin = cabeza.find("\r\n", pos);
        std::string_view linea = cabeza.substr(pos, fin == std::string_view::npos ? std::string_view::npos : fin - pos);
        if (auto dos = linea.find(':'); dos != std::string_view::npos) {
            if (iguales_sin_caso(nucleo::texto::recortar(linea.substr(0, dos)), nombre))
                return std::string(nucleo::texto::recortar(linea.substr(dos + 1)));
        }
        // A last line without CRLF has been examined by now; going on would compute the next
        // position from npos.
        if (fin == std::string_view::npos) break;
        pos = fin + 2;
    }
    return std::nullopt;
}

bool es_puerto(std::string_view texto) {
    // With five digits at most, `v` stays under 100000 and cannot overflow.
    if (texto.empty() || texto.size() > 5) return false;
    std::uint32_t v = 0;
    for (char c : texto) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return v <= 65535;
}

bool host_sin_puerto(const std::optional<std::string>& host) {
    if (!host) return false;
    std::string_view v = nucleo::texto::recortar(*host);
    // "[::1]:8080" is split into the address "::1" and the rest ":8080".
    if (!v.empty() && v.front() == '[') {
        auto cierre = v.find(']');
        if (cierre == std::string_view::npos || !es_ipv6(v.substr(1, cierre - 1))) return false;
        std::string_view resto = v.substr(cierre + 1);
        return resto.empty() || (resto.front() == ':' && es_puerto(resto.substr(1)));
    }
    // An IPv6 literal without brackets fails here: "::1" is cut at its first colon and leaves an
    // empty address.
    if (auto dos = v.find(':'); dos != std::string_view::npos) return es_ipv4(v.substr(0, dos)) && es_puerto(v.substr(dos + 1));
    return es_ipv4(v);
}

}  // namespace tvvyr::web
