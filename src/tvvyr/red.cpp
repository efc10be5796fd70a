/*
 * Turns the system's adapter list into a ranked list of private IPv4 addresses. Every call reads
 * the adapters afresh and nothing is kept between calls. The two shorter lists are cut from the
 * full one, so they share its filter and its order. An adapter that looks virtual is ranked lower,
 * not dropped, because its address may be the only one there is.
 */
#include "tvvyr/red.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "nucleo/utf8.hpp"
#include "plataforma/adaptadores.hpp"

namespace tvvyr {
namespace {

std::string minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// What Windows adapters of virtual machines, VPNs and tunnels call themselves, and how Linux
// names its bridges, container links and tunnels.
bool parece_virtual(const plataforma::Adaptador& a) {
    static constexpr std::array<std::string_view, 9> kPalabras = {
        "virtual", "vethernet", "vmware", "hyper-v", "vpn", "tap-", "wsl", "tailscale", "zerotier"};
    static constexpr std::array<std::string_view, 6> kPrefijos = {"docker", "veth", "virbr", "br-", "tun", "wg"};
    const std::string descripcion = minusculas(a.descripcion);
    const std::string nombre = minusculas(a.nombre);
    for (auto p : kPalabras)
        if (descripcion.find(p) != std::string::npos || nombre.find(p) != std::string::npos) return true;
    // Tried only at the start of the name, since something as short as "tun" or "wg" can turn up
    // inside an ordinary one.
    for (auto p : kPrefijos)
        if (nombre.starts_with(p)) return true;
    return false;
}

}  // namespace

bool es_privada(std::uint32_t ip) {
    return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u) || (ip >> 16) == ((192u << 8) | 168u);
}

std::string texto_ipv4(std::uint32_t ip) {
    return fmt::format("{}.{}.{}.{}", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
}

std::vector<Candidato> adaptadores_red() {
    std::vector<Candidato> lista;
    for (const auto& a : plataforma::adaptadores()->listar()) {
        if (!a.activo || a.bucle) continue;
        const bool virtual_ = parece_virtual(a);
        std::optional<std::string> nombre;
        if (nucleo::utf8::es_valido(a.nombre)) nombre = a.nombre;
        for (const auto& d : a.direcciones) {
            if (!es_privada(d.ip)) continue;
            // Runs before the sort, so an address seen twice keeps the flags and name of the
            // adapter the system listed first.
            if (std::any_of(lista.begin(), lista.end(), [&](const Candidato& c) { return c.ip == d.ip; })) continue;
            lista.push_back(Candidato{a.con_puerta, virtual_, d.ip, d.prefijo, nombre});
        }
    }
    // The gateway outranks the virtual flag: a virtual adapter with a gateway comes before a real
    // one without. The sort has to be stable to keep the system's order between equals.
    std::stable_sort(lista.begin(), lista.end(), [](const Candidato& x, const Candidato& y) {
        if (x.con_puerta != y.con_puerta) return x.con_puerta;
        return !x.virtual_ && y.virtual_;
    });
    return lista;
}

std::vector<std::pair<std::uint32_t, std::uint8_t>> ip_local() {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> r;
    for (const auto& c : adaptadores_red()) r.emplace_back(c.ip, c.prefijo);
    return r;
}

std::vector<std::uint32_t> ips_locales() {
    std::vector<std::uint32_t> r;
    for (const auto& c : adaptadores_red()) r.push_back(c.ip);
    return r;
}

}  // namespace tvvyr
