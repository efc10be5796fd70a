/*
 * Lists the network adapters with their IPv4 addresses and tells which of them reach a gateway.
 * Each listing joins two kernel sources: getifaddrs gives names, flags and addresses, while a
 * netlink route dump gives the indexes of interfaces with a gateway. The two are matched by
 * turning each name into its index. Nothing is kept between listings, so each one is a fresh
 * snapshot. Callers reach the implementation through a holder that can be handed another one.
 */
#include "plataforma/adaptadores.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <set>

#include "nucleo/descriptor.hpp"
#include "plataforma/instancia.hpp"

// The kernel's netlink walking macros compare its unsigned lengths with int counts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"

namespace plataforma {
namespace {

// The interfaces (by index) that the main routing table reaches a gateway through, from one
// rtnetlink route dump. A dump that fails or stalls gives none: no adapter then counts as
// having a gateway, which only changes the order of the addresses.
std::set<int> interfaces_con_puerta() {
    std::set<int> con_puerta;
    nucleo::Descriptor fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!fd.valido()) return con_puerta;
    // Header and body go out as one block. The length set below is 16 + 12 = 28 bytes, the size of
    // this struct, because the header already ends on netlink's 4-byte boundary.
    struct {
        nlmsghdr cabeza;
        rtmsg ruta;
    } pedido{};
    pedido.cabeza.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    pedido.cabeza.nlmsg_type = RTM_GETROUTE;
    pedido.cabeza.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    pedido.cabeza.nlmsg_seq = 1;
    pedido.ruta.rtm_family = AF_INET;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &pedido, pedido.cabeza.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return con_puerta;
    alignas(nlmsghdr) char bufer[16384];
    // A route table is a few messages; the bound keeps a kernel that never ends the dump from
    // holding the caller.
    for (int lecturas = 0; lecturas < 256; ++lecturas) {
        pollfd pf{fd.get(), POLLIN, 0};
        if (::poll(&pf, 1, 1000) <= 0) return con_puerta;
        ssize_t n = ::recv(fd.get(), bufer, sizeof bufer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return con_puerta;
        int queda = static_cast<int>(n);
        for (auto* m = reinterpret_cast<nlmsghdr*>(bufer); NLMSG_OK(m, queda); m = NLMSG_NEXT(m, queda)) {
            if (m->nlmsg_type == NLMSG_DONE || m->nlmsg_type == NLMSG_ERROR) return con_puerta;
            // The length is checked before the body is read, so a message too short to hold an
            // rtmsg is passed over.
            if (m->nlmsg_type != RTM_NEWROUTE || m->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) continue;
            auto* r = static_cast<rtmsg*>(NLMSG_DATA(m));
            if (r->rtm_family != AF_INET || r->rtm_table != RT_TABLE_MAIN) continue;
            bool puerta = false;
            int salida = 0;
            int largo = static_cast<int>(RTM_PAYLOAD(m));
            for (auto* a = RTM_RTA(r); RTA_OK(a, largo); a = RTA_NEXT(a, largo)) {
                if (a->rta_type == RTA_GATEWAY) puerta = true;
                if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) >= sizeof(int)) std::memcpy(&salida, RTA_DATA(a), sizeof(int));
                if (a->rta_type == RTA_MULTIPATH) {
                    // Each hop of a multipath route names its own interface and gateway.
                    int resto = static_cast<int>(RTA_PAYLOAD(a));
                    // RTNH_NEXT does not take the hop's length off the bytes left, as RTA_NEXT
                    // does, so the loop subtracts it, and does so before `s` moves on to another
                    // hop.
                    for (auto* s = static_cast<rtnexthop*>(RTA_DATA(a)); RTNH_OK(s, resto);
                         resto -= NLMSG_ALIGN(s->rtnh_len), s = RTNH_NEXT(s)) {
                        // What follows the hop's 8-byte header is its attributes: a hop of 16
                        // bytes leaves 8, room for one IPv4 gateway (4 of header, 4 of address).
                        int dentro = static_cast<int>(s->rtnh_len) - static_cast<int>(sizeof(rtnexthop));
                        for (auto* b = RTNH_DATA(s); RTA_OK(b, dentro); b = RTA_NEXT(b, dentro))
                            if (b->rta_type == RTA_GATEWAY) con_puerta.insert(s->rtnh_ifindex);
                    }
                }
            }
            // Decided after all the attributes, since gateway and interface may come in either
            // order. A directly connected route names an interface but no gateway and adds
            // nothing.
            if (puerta && salida > 0) con_puerta.insert(salida);
        }
    }
    return con_puerta;
}

class AdaptadoresSistema final : public Adaptadores {
public:
    std::vector<Adaptador> listar() override {
        std::vector<Adaptador> lista;
        ifaddrs* todas = nullptr;
        if (::getifaddrs(&todas) != 0) return lista;
        const auto con_puerta = interfaces_con_puerta();
        // getifaddrs gives one node per address, so an adapter can come up several times; this
        // finds its entry by name or makes it from the first node seen. The reference holds only
        // until another adapter is added, as the vector may then move.
        auto adaptador = [&](const ifaddrs* i) -> Adaptador& {
            for (auto& a : lista)
                if (a.nombre == i->ifa_name) return a;
            Adaptador& a = lista.emplace_back();
            a.nombre = i->ifa_name;
            a.activo = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
            a.bucle = (i->ifa_flags & IFF_LOOPBACK) != 0;
            const unsigned indice = ::if_nametoindex(i->ifa_name);
            // Index 0 means that the name no longer has an interface, for instance one removed
            // since getifaddrs ran.
            a.con_puerta = indice != 0 && con_puerta.count(static_cast<int>(indice)) > 0;
            return a;
        };
        for (const ifaddrs* i = todas; i; i = i->ifa_next) {
            if (!i->ifa_name) continue;
            // Done before the address is looked at, so an adapter without IPv4 is still listed,
            // with no addresses.
            Adaptador& a = adaptador(i);
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
            DireccionIpv4 d;
            d.ip = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
            if (i->ifa_netmask && i->ifa_netmask->sa_family == AF_INET)
                d.prefijo = static_cast<std::uint8_t>(
                    std::popcount(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr));
            a.direcciones.push_back(d);
        }
        ::freeifaddrs(todas);
        return lista;
    }
};

constinit Instancia<Adaptadores> instancia_adaptadores([]() -> std::shared_ptr<Adaptadores> {
    return std::make_shared<AdaptadoresSistema>();
});

}  // namespace

std::shared_ptr<Adaptadores> adaptadores() { return instancia_adaptadores.obtener(); }
void fijar_adaptadores(std::shared_ptr<Adaptadores> a) { instancia_adaptadores.fijar(std::move(a)); }

}  // namespace plataforma

#pragma GCC diagnostic pop
