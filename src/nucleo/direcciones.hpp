#pragma once
// Which network addresses content from outside must never reach: this machine, the local
// network and the blocks that stand for them. One rule for the HTTP client's redirects and for
// the outside pages' proxy, so a name that resolves to one of them is refused by both alike.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct sockaddr;

namespace nucleo::direcciones {

// An address in network order: 4 bytes (IPv4) or 16 (IPv6); any other length counts as internal.
// Internal: unspecified and "this network" (0/8, ::), loopback (127/8, ::1), private (10/8,
// 172.16/12, 192.168/16, fc00::/7), shared carrier space (100.64/10), link-local (169.254/16,
// fe80::/10), multicast and reserved up to the broadcast address (224/3, ff00::/8), and any IPv6
// form that carries one of those IPv4 addresses (mapped, compatible, translated, NAT64, 6to4).
// The local-use NAT64 block (64:ff9b:1::/48) is internal whatever it carries: its translator is
// on the local network.
bool interna(std::span<const unsigned char> bytes);
// The same for an IPv4 address in host order.
bool interna_v4(std::uint32_t direccion);
// A socket address (AF_INET or AF_INET6); any other family counts as internal.
bool interna(const sockaddr* direccion);
// A numeric address as text ("10.0.0.1", "::1", "[::1]"), strictly in the standard notation;
// nothing when the text is not one.
std::optional<bool> interna_texto(std::string_view texto);

}  // namespace nucleo::direcciones
