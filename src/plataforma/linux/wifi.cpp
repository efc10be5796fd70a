#include "plataforma/wifi.hpp"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string_view>

#include "nucleo/descriptor.hpp"

namespace plataforma {

namespace {

constexpr std::size_t kRespuesta = 32768;
constexpr int kEsperaMs = 500;
// A dump of a machine's interfaces is a handful of messages: a kernel that kept sending would
// not hold the capture up for longer than this many reads.
constexpr int kLecturasMaximas = 64;

std::uint16_t u16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
std::uint32_t u32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Each netlink message of `bytes` whose type is `tipo`, with the attributes after its generic
// header; `fin` for NLMSG_DONE or an error message.
template <typename F>
void por_mensaje(std::span<const std::uint8_t> bytes, std::uint16_t tipo, bool& fin, F&& f) {
    std::size_t i = 0;
    while (bytes.size() - i >= sizeof(nlmsghdr)) {
        nlmsghdr h;
        std::memcpy(&h, bytes.data() + i, sizeof h);
        if (h.nlmsg_len < sizeof h || h.nlmsg_len > bytes.size() - i) return;
        if (h.nlmsg_type == NLMSG_DONE || h.nlmsg_type == NLMSG_ERROR) fin = true;
        const std::size_t cuerpo = i + NLMSG_HDRLEN + GENL_HDRLEN;
        if (h.nlmsg_type == tipo && cuerpo <= i + h.nlmsg_len) f(bytes.subspan(cuerpo, i + h.nlmsg_len - cuerpo));
        const std::size_t salto = NLMSG_ALIGN(h.nlmsg_len);
        if (salto > bytes.size() - i) return;
        i += salto;
    }
}

template <typename F>
void por_atributo(std::span<const std::uint8_t> b, F&& f) {
    std::size_t i = 0;
    while (b.size() - i >= NLA_HDRLEN) {
        const std::uint16_t largo = u16(b.data() + i), tipo = u16(b.data() + i + 2) & NLA_TYPE_MASK;
        if (largo < NLA_HDRLEN || largo > b.size() - i) return;
        f(tipo, b.subspan(i + NLA_HDRLEN, largo - NLA_HDRLEN));
        const std::size_t salto = NLA_ALIGN(largo);
        if (salto > b.size() - i) return;
        i += salto;
    }
}

struct Pregunta {
    nlmsghdr h;
    genlmsghdr g;
    std::array<std::uint8_t, 32> atributos;
};

bool enviar(int fd, std::uint16_t tipo, std::uint8_t orden, std::uint16_t banderas, std::string_view nombre) {
    Pregunta p{};
    std::size_t largo = NLMSG_HDRLEN + GENL_HDRLEN;
    if (!nombre.empty()) {
        const std::uint16_t la = static_cast<std::uint16_t>(NLA_HDRLEN + nombre.size() + 1);
        const std::uint16_t t = CTRL_ATTR_FAMILY_NAME;
        std::memcpy(p.atributos.data(), &la, 2);
        std::memcpy(p.atributos.data() + 2, &t, 2);
        std::memcpy(p.atributos.data() + NLA_HDRLEN, nombre.data(), nombre.size());
        largo += NLA_ALIGN(la);
    }
    p.h.nlmsg_len = static_cast<std::uint32_t>(largo);
    p.h.nlmsg_type = tipo;
    p.h.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | banderas);
    p.h.nlmsg_seq = 1;
    p.g.cmd = orden;
    p.g.version = 1;
    return ::send(fd, &p, largo, 0) == static_cast<ssize_t>(largo);
}

// One answer of the kernel, within the wait.
std::span<const std::uint8_t> recibir(int fd, std::array<std::uint8_t, kRespuesta>& buf) {
    pollfd pf{fd, POLLIN, 0};
    if (::poll(&pf, 1, kEsperaMs) <= 0) return {};
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) return {};
    return {buf.data(), static_cast<std::size_t>(n)};
}

}  // namespace

std::optional<std::uint16_t> familia_de_respuesta(std::span<const std::uint8_t> bytes) {
    std::optional<std::uint16_t> r;
    bool fin = false;
    por_mensaje(bytes, GENL_ID_CTRL, fin, [&](std::span<const std::uint8_t> a) {
        por_atributo(a, [&](std::uint16_t tipo, std::span<const std::uint8_t> v) {
            if (tipo == CTRL_ATTR_FAMILY_ID && v.size() >= 2) r = u16(v.data());
        });
    });
    return r;
}

std::vector<std::uint32_t> frecuencias_de_respuesta(std::span<const std::uint8_t> bytes, std::uint16_t familia, bool& fin) {
    std::vector<std::uint32_t> r;
    por_mensaje(bytes, familia, fin, [&](std::span<const std::uint8_t> a) {
        por_atributo(a, [&](std::uint16_t tipo, std::span<const std::uint8_t> v) {
            // Only a connected interface reports the frequency it works on.
            if (tipo == NL80211_ATTR_WIPHY_FREQ && v.size() >= 4) r.push_back(u32(v.data()));
        });
    });
    return r;
}

std::vector<std::uint32_t> frecuencias_wifi() {
    nucleo::Descriptor fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_GENERIC));
    if (fd.get() < 0) return {};
    std::array<std::uint8_t, kRespuesta> buf;
    if (!enviar(fd.get(), GENL_ID_CTRL, CTRL_CMD_GETFAMILY, 0, NL80211_GENL_NAME)) return {};
    const auto familia = familia_de_respuesta(recibir(fd.get(), buf));
    if (!familia) return {};
    if (!enviar(fd.get(), *familia, NL80211_CMD_GET_INTERFACE, NLM_F_DUMP, {})) return {};
    std::vector<std::uint32_t> r;
    bool fin = false;
    for (int i = 0; i < kLecturasMaximas && !fin; ++i) {
        const auto b = recibir(fd.get(), buf);
        if (b.empty()) break;
        for (auto f : frecuencias_de_respuesta(b, *familia, fin)) r.push_back(f);
    }
    return r;
}

}  // namespace plataforma
