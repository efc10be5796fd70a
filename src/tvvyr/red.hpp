#pragma once
// The PC's address on the home network, which the TV and the phone are shown as a link and a QR
// code: the private IPv4 addresses of the adapters that are up, best first.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tvvyr {

struct Candidato {
    bool con_puerta = false;  // the adapter reaches a gateway
    bool virtual_ = false;    // the adapter looks like a virtual machine's, a container's or a VPN's
    std::uint32_t ip = 0;     // host byte order
    std::uint8_t prefijo = 0;
    std::optional<std::string> adaptador;  // none when the system's name is not valid text
};

// In order of preference: adapters with a gateway first, then real before virtual, otherwise
// in the system's order; each address once.
std::vector<Candidato> adaptadores_red();
std::vector<std::pair<std::uint32_t, std::uint8_t>> ip_local();
std::vector<std::uint32_t> ips_locales();

// 10/8, 172.16/12 and 192.168/16.
bool es_privada(std::uint32_t ip);
// Dotted decimal.
std::string texto_ipv4(std::uint32_t ip);

}  // namespace tvvyr
