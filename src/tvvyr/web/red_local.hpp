#pragma once
// Who may talk to the two local servers, and how their request heads are read.
#include <optional>
#include <string>
#include <string_view>

struct sockaddr;

namespace tvvyr::web {

// A peer on the home network: the private IPv4 ranges, link-local, loopback, ::1 and the
// IPv4-mapped forms of those. Every other IPv6 address is refused (a phone or TV reaches the PC
// over IPv4 at home; unique-local and link-local IPv6 would let any host of a larger segment in).
bool es_red_local(std::string_view direccion);
bool es_red_local(const sockaddr* direccion);

// The value of the first header line named `nombre` (ASCII case-insensitive), trimmed; the
// request line is never taken as a header.
std::optional<std::string> cabecera(std::string_view cabeza, std::string_view nombre);

// A Host that names the PC by an IP literal, with an optional port. A name is refused: it is how
// a page of another site would reach the server through DNS rebinding.
bool host_sin_puerto(const std::optional<std::string>& host);

// 1 to 5 ASCII digits worth at most 65535.
bool es_puerto(std::string_view texto);

}  // namespace tvvyr::web
