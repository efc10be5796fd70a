/*
 * Finds the Chromecasts on the local network with a multicast DNS question and turns the answers
 * into device records. `buscar` drives it: it opens sockets for the local addresses, sends the
 * packet from `consulta` up to three times and hands what arrives to `leer_paquete`, which reads
 * names through `leer_nombre`. Packets are parsed independently, so a device is described only
 * from records that travelled together in one packet. Results are merged by id as they arrive and
 * sorted once, by `ordenar_equipos`, at the end. Nothing is kept between searches.
 */
#include "tvvyr/cast/descubrir.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>

#include "idioma/idioma.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "tvvyr/red.hpp"

namespace tvvyr::cast {

namespace {

constexpr std::uint16_t kPuertoMdns = 5353;
constexpr std::uint32_t kGrupoMdns = (224u << 24) | 251u;  // 224.0.0.251
constexpr std::size_t kMaxEtiquetas = 63;                  // labels and pointers of one name
// `recvfrom` cuts a longer datagram to this size; the bounds checks in `leer_paquete` then stop at
// the record that was cut.
constexpr std::size_t kBuffer = 9000;
constexpr std::uint16_t kTipoA = 1, kTipoPtr = 12, kTipoTxt = 16, kTipoSrv = 33;

// Big-endian and unchecked: the caller must already know that `i + 1` lies inside the packet.
std::uint16_t be16(std::span<const std::uint8_t> p, std::size_t i) {
    return static_cast<std::uint16_t>((p[i] << 8) | p[i + 1]);
}

std::string texto_de(std::span<const std::uint8_t> p, std::size_t desde, std::size_t largo) {
    return nucleo::utf8::con_sustitucion(
        std::string_view(reinterpret_cast<const char*>(p.data() + desde), largo));
}

// The leading dot keeps the bare service name from matching, since that names no device. The
// comparison is exact, so `clave` must already be lower-case.
bool termina_en_servicio(std::string_view clave) {
    static constexpr std::string_view kSufijo = "._googlecast._tcp.local";
    return clave.size() >= kSufijo.size() && clave.substr(clave.size() - kSufijo.size()) == kSufijo;
}

bool ya_esta(const std::vector<std::string>& lista, std::string_view nombre) {
    return std::any_of(lista.begin(), lista.end(),
                       [&](const std::string& n) { return nucleo::texto::iguales_sin_mayusculas_ascii(n, nombre); });
}

// Stops at the first character that is not white space, so an empty or blank string gives false.
bool tiene_algo(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size())
        if (!nucleo::utf8::es_espacio(nucleo::utf8::siguiente(s, i))) return true;
    return false;
}

struct Servicio {
    std::uint16_t puerto = 0;
    std::string destino;
};

}  // namespace

// The size is exact for `kServicio`: 12 header bytes, labels of 1+11, 1+4 and 1+5, the closing
// zero, then 2 bytes of type and 2 of class make 40. A longer service name would write past the
// array unless its size changed too.
std::array<std::uint8_t, 40> consulta() {
    std::array<std::uint8_t, 40> q{};
    q[5] = 1;  // one question
    std::size_t i = 12;
    std::string_view resto = kServicio;
    while (!resto.empty()) {
        auto punto = resto.find('.');
        auto etiqueta = resto.substr(0, punto);
        resto = punto == std::string_view::npos ? std::string_view{} : resto.substr(punto + 1);
        if (etiqueta.empty()) continue;
        q[i++] = static_cast<std::uint8_t>(etiqueta.size());
        for (char c : etiqueta) q[i++] = static_cast<std::uint8_t>(c);
    }
    q[i++] = 0;
    q[i++] = 0x00;
    q[i++] = 0x0C;  // PTR
    q[i++] = 0x80;  // IN, unicast answer wanted
    q[i++] = 0x01;
    return q;
}

// `vuelta` is set at the first pointer only: the record goes on right after those two bytes,
// however many jumps follow. Without a pointer, the name ends just after its zero byte.
std::optional<Nombre> leer_nombre(std::span<const std::uint8_t> p, std::size_t i) {
    std::string texto;
    std::optional<std::size_t> vuelta;
    std::size_t pasos = 0, etiquetas = 0;
    while (true) {
        if (i >= p.size()) return std::nullopt;
        const std::uint8_t b = p[i];
        if (b == 0) return Nombre{std::move(texto), vuelta.value_or(i + 1)};
        if (++pasos > kMaxEtiquetas) return std::nullopt;
        // The low 6 bits and the next byte form an offset from the start of the packet: C0 0C
        // jumps to 12, C1 05 to 261. This is why callers pass the whole packet and not a slice of
        // it.
        if (b >= 0xC0) {
            if (i + 1 >= p.size()) return std::nullopt;
            if (!vuelta) vuelta = i + 2;
            i = static_cast<std::size_t>(b & 0x3F) * 256 + p[i + 1];
            continue;
        }
        if (i + 1 + b > p.size()) return std::nullopt;
        if (etiquetas++ > 0) texto += '.';
        texto += texto_de(p, i + 1, b);
        i += 1 + b;
    }
}

std::vector<Equipo> leer_paquete(std::span<const std::uint8_t> p, std::uint32_t origen) {
    if (p.size() < 12) return {};
    const std::size_t preguntas = be16(p, 4);
    // Answer, authority and additional records share one format and are read as one run, because
    // the address or port of a device may come in any of the sections.
    const std::size_t registros = std::size_t{be16(p, 6)} + be16(p, 8) + be16(p, 10);

    std::size_t i = 12;
    for (std::size_t q = 0; q < preguntas; ++q) {
        auto n = leer_nombre(p, i);
        if (!n) return {};
        // Skips the question's type and class. If this lands past the end, the next `leer_nombre`
        // returns nothing.
        i = n->siguiente + 4;
    }

    std::map<std::string, std::uint32_t> direcciones;
    std::map<std::string, Servicio> servicios;
    std::map<std::string, std::map<std::string, std::string>> textos;
    std::map<std::string, std::string> grafias;
    std::vector<std::string> instancias;

    for (std::size_t r = 0; r < registros; ++r) {
        auto dueno = leer_nombre(p, i);
        if (!dueno) break;
        const std::size_t k = dueno->siguiente;
        // Ten fixed bytes follow the owner name: type, class, TTL and data length. A record cut
        // short ends the loop, but what was read before it is still used.
        if (k + 10 > p.size()) break;
        const std::uint16_t tipo = be16(p, k);
        const std::size_t largo = be16(p, k + 8);
        const std::size_t datos = k + 10;
        if (datos + largo > p.size()) break;
        // Moves on by the declared length before the data is looked at, so a record that is
        // skipped or malformed inside doesn't shift the ones after it.
        i = datos + largo;

        std::string clave = nucleo::texto::minusculas(dueno->texto);
        // The maps are keyed by lower-cased names because DNS names ignore case; the first
        // spelling seen is kept here, for the label shown to the user.
        grafias.try_emplace(clave, dueno->texto);
        switch (tipo) {
        case kTipoA:
            if (largo == 4)
                direcciones[clave] = (std::uint32_t{p[datos]} << 24) | (std::uint32_t{p[datos + 1]} << 16) |
                                     (std::uint32_t{p[datos + 2]} << 8) | p[datos + 3];
            break;
        case kTipoPtr:
            if (clave == kServicio) {
                if (auto n = leer_nombre(p, datos); n && !ya_esta(instancias, n->texto)) instancias.push_back(n->texto);
            }
            break;
        case kTipoTxt: {
            // Creates the entry even when the record holds no pairs, so that `completar` can still
            // find the device by its TXT record.
            auto& mapa = textos[clave];
            std::size_t j = datos;
            const std::size_t fin = datos + largo;
            while (j < fin) {
                const std::size_t l = p[j];
                if (j + 1 + l > fin) break;  // a string running past the record is empty and ends it
                std::string s = texto_de(p, j + 1, l);
                j += 1 + l;
                auto igual = s.find('=');
                // A string without "=" has no value to keep. With "fn=Sala", the key is "fn" and
                // the value "Sala"; a repeated key keeps its last value.
                if (igual == std::string::npos) continue;
                mapa[nucleo::texto::minusculas(std::string_view(s).substr(0, igual))] = s.substr(igual + 1);
            }
            break;
        }
        case kTipoSrv:
            // Priority and weight take 4 bytes and the port 2, so the target name starts at offset
            // 6 and needs at least one byte. The target is lower-cased to match the keys of
            // `direcciones`.
            if (largo >= 7) {
                if (auto n = leer_nombre(p, datos + 6)) servicios[clave] = {be16(p, datos + 4), nucleo::texto::minusculas(n->texto)};
            }
            break;
        default:
            break;
        }
    }

    // Adds devices whose SRV or TXT record came without a PTR. `grafias` has an entry for every
    // key here, since it is filled before the switch.
    auto completar = [&](const auto& mapa) {
        for (const auto& [clave, _] : mapa)
            if (termina_en_servicio(clave) && !ya_esta(instancias, grafias[clave])) instancias.push_back(grafias[clave]);
    };
    completar(servicios);
    completar(textos);

    std::vector<Equipo> equipos;
    for (const auto& instancia : instancias) {
        const std::string clave = nucleo::texto::minusculas(instancia);
        const std::string etiqueta = instancia.substr(0, instancia.find('.'));
        // Without an SRV record the target stays empty, the port is the usual one and the address
        // normally falls back to the packet's sender.
        Servicio s{kPuertoCast, {}};
        if (auto it = servicios.find(clave); it != servicios.end()) s = it->second;
        std::uint32_t ip = origen;
        if (auto it = direcciones.find(s.destino); it != direcciones.end()) ip = it->second;
        static const std::map<std::string, std::string> kSinTextos;
        auto t = textos.find(clave);
        const auto& txt = t == textos.end() ? kSinTextos : t->second;
        // Null means the key was absent, which is different from present but empty.
        auto valor = [&](const char* k) -> const std::string* {
            auto it = txt.find(k);
            return it == txt.end() ? nullptr : &it->second;
        };
        Equipo e;
        e.id = valor("id") ? *valor("id") : etiqueta;
        e.nombre = valor("fn") && tiene_algo(*valor("fn")) ? *valor("fn") : etiqueta;
        e.modelo = valor("md") ? *valor("md") : std::string{};
        e.ip = texto_ipv4(ip);
        e.puerto = s.puerto == 0 ? kPuertoCast : s.puerto;
        equipos.push_back(std::move(e));
    }
    return equipos;
}

// For example, 0 becomes 2, 4 stays 4 and 60 becomes 15.
std::uint64_t limitar_segundos(std::uint64_t segundos) { return std::clamp<std::uint64_t>(segundos, 2, 15); }

void ordenar_equipos(std::vector<Equipo>& equipos) {
    std::set<std::string> vistos;
    std::vector<Equipo> unicos;
    for (auto& e : equipos)
        if (vistos.insert(nucleo::texto::minusculas(e.id)).second) unicos.push_back(std::move(e));
    std::vector<std::pair<std::string, Equipo>> claves;
    claves.reserve(unicos.size());
    // The lower-cased name is built once per device instead of in every comparison. Devices with
    // equal names keep their earlier order.
    for (auto& e : unicos) claves.emplace_back(nucleo::texto::minusculas(e.nombre), std::move(e));
    std::stable_sort(claves.begin(), claves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    equipos.clear();
    for (auto& [_, e] : claves) equipos.push_back(std::move(e));
}

nucleo::Resultado<std::vector<Equipo>> buscar(std::uint64_t segundos, const std::optional<std::string>& buscado) {
    const auto ips = ips_locales();
    if (ips.empty()) return nucleo::fallo(idioma::traducir("El PC no está conectado a la red de casa (ni por cable ni por wifi)."));

    // A read waits at most 100 ms, so the loop below gets back to the clock, the resends and the
    // other sockets when a socket is quiet.
    timeval espera{0, 100'000};
    std::vector<nucleo::Descriptor> enchufes;
    for (std::uint32_t ip : ips) {
        nucleo::Descriptor s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (!s.valido()) return nucleo::fallo(std::strerror(errno));
        // Sends the question out through this address's interface; otherwise the routing table
        // would choose one for all the sockets.
        in_addr interfaz{htonl(ip)};
        ::setsockopt(s.get(), IPPROTO_IP, IP_MULTICAST_IF, &interfaz, sizeof interfaz);
        int ttl = 255;
        ::setsockopt(s.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
        // The port stays 0, so the system picks a free one, and unicast answers come back to it.
        sockaddr_in propia{};
        propia.sin_family = AF_INET;
        propia.sin_addr.s_addr = htonl(ip);
        // An address that can't be bound is skipped, and the search goes on with the others.
        if (::bind(s.get(), reinterpret_cast<sockaddr*>(&propia), sizeof propia) != 0) continue;
        ::setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
        enchufes.push_back(std::move(s));
    }
    // An extra listener for answers sent to the whole group instead of to the asking port. It is
    // optional: if the mDNS port can't be bound, the sockets above still serve.
    if (nucleo::Descriptor l(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)); l.valido()) {
        int si = 1;
        ::setsockopt(l.get(), SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
        sockaddr_in todas{};
        todas.sin_family = AF_INET;
        todas.sin_port = htons(kPuertoMdns);
        if (::bind(l.get(), reinterpret_cast<sockaddr*>(&todas), sizeof todas) == 0) {
            for (std::uint32_t ip : ips) {
                ip_mreq m{};
                m.imr_multiaddr.s_addr = htonl(kGrupoMdns);
                m.imr_interface.s_addr = htonl(ip);
                ::setsockopt(l.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
            }
            ::setsockopt(l.get(), SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
            enchufes.push_back(std::move(l));
        }
    }
    if (enchufes.empty()) return nucleo::fallo(idioma::traducir("No se puede buscar en la red de casa."));

    const auto q = consulta();
    sockaddr_in grupo{};
    grupo.sin_family = AF_INET;
    grupo.sin_port = htons(kPuertoMdns);
    grupo.sin_addr.s_addr = htonl(kGrupoMdns);

    const auto limite = std::chrono::seconds(limitar_segundos(segundos));
    const auto inicio = nucleo::reloj::monotono();
    int envios = 0;
    std::vector<Equipo> equipos;
    std::set<std::string> ids;
    std::vector<std::uint8_t> buffer(kBuffer);
    while (true) {
        const auto pasado = nucleo::reloj::monotono() - inicio;
        if (std::chrono::duration_cast<std::chrono::seconds>(pasado) >= limite) break;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(pasado).count();
        // The question is repeated after 1 s and 2.5 s because UDP may lose it. A 2 s search ends
        // before the third sending.
        if (envios == 0 || (envios == 1 && ms > 1000) || (envios == 2 && ms > 2500)) {
            for (const auto& s : enchufes)
                ::sendto(s.get(), q.data(), q.size(), 0, reinterpret_cast<const sockaddr*>(&grupo), sizeof grupo);
            ++envios;
        }
        for (const auto& s : enchufes) {
            while (true) {
                sockaddr_storage de{};
                socklen_t largo_de = sizeof de;
                const auto n = ::recvfrom(s.get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&de), &largo_de);
                // Usually the 100 ms timeout: this socket has nothing more for now, so the next
                // one gets its turn.
                if (n < 0) break;
                if (de.ss_family != AF_INET) continue;
                const auto* v4 = reinterpret_cast<const sockaddr_in*>(&de);
                // The sender's address is converted to host order, as `leer_paquete` expects. The
                // question itself, if it loops back to the listener, has no records and gives no
                // device.
                for (auto& e : leer_paquete(std::span(buffer.data(), static_cast<std::size_t>(n)), ntohl(v4->sin_addr.s_addr))) {
                    // The first answer of each device is the one kept: later ones only cost memory.
                    if (equipos.size() >= kMaxEquipos || !ids.insert(nucleo::texto::minusculas(e.id)).second) continue;
                    equipos.push_back(std::move(e));
                }
            }
        }
        if (buscado && std::any_of(equipos.begin(), equipos.end(), [&](const Equipo& e) {
                return nucleo::texto::iguales_sin_mayusculas_ascii(e.id, *buscado);
            }))
            break;
    }
    ordenar_equipos(equipos);
    return equipos;
}

}  // namespace tvvyr::cast
