#pragma once
// Two network namespaces joined by a veth pair, made and removed by a test: the PC at
// 192.168.77.1/24 and a TV at 192.168.77.2/24, with multicast routed over the link. Nothing a
// test does inside them reaches the host's own network.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>

namespace apoyo {

inline bool orden_ip(const std::string& argumentos) { return std::system(("ip " + argumentos + " >/dev/null 2>&1").c_str()) == 0; }

// Moves the calling thread into the namespace; threads it starts afterwards are born there.
inline bool entrar_en_espacio(const std::string& nombre) {
    int fd = ::open(("/run/netns/" + nombre).c_str(), O_RDONLY | O_CLOEXEC);
    bool dentro = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) ::close(fd);
    return dentro;
}

// Runs `f` on a thread of its own inside the namespace (sockets it makes live there).
template <class F>
auto en_espacio(const std::string& nombre, F f) {
    return std::async(std::launch::async, [nombre, f = std::move(f)]() mutable {
        if (!entrar_en_espacio(nombre)) throw std::runtime_error("setns");
        return f();
    });
}

class CasaConTv {
public:
    // `etiqueta` keeps the names of two tests apart; the pid keeps two runs apart.
    explicit CasaConTv(const std::string& etiqueta)
        : pc(fmt::format("k{}p{}", etiqueta, ::getpid())), tv(fmt::format("k{}t{}", etiqueta, ::getpid())) {
        if (::geteuid() != 0 || !orden_ip("netns add " + pc)) return;
        hecha_ = true;
        if (!orden_ip("netns add " + tv)) return;
        const std::string vp = fmt::format("{}p{}", etiqueta, ::getpid() % 100000), vt = fmt::format("{}t{}", etiqueta, ::getpid() % 100000);
        lista_ = orden_ip(fmt::format("link add {} netns {} type veth peer name {} netns {}", vp, pc, vt, tv)) &&
                 orden_ip(fmt::format("-n {} addr add 192.168.77.1/24 dev {} nodad", pc, vp)) &&
                 orden_ip(fmt::format("-n {} addr add 192.168.77.2/24 dev {} nodad", tv, vt)) &&
                 orden_ip(fmt::format("-n {} link set {} up", pc, vp)) && orden_ip(fmt::format("-n {} link set {} up", tv, vt)) &&
                 orden_ip(fmt::format("-n {} link set lo up", tv)) &&
                 orden_ip(fmt::format("-n {} route add 224.0.0.0/4 dev {}", pc, vp)) &&
                 orden_ip(fmt::format("-n {} route add 224.0.0.0/4 dev {}", tv, vt));
        interfaz_tv = vt;
    }
    ~CasaConTv() {
        if (!hecha_) return;
        orden_ip("netns del " + tv);
        orden_ip("netns del " + pc);
    }
    CasaConTv(const CasaConTv&) = delete;
    CasaConTv& operator=(const CasaConTv&) = delete;

    // False where namespaces cannot be made (not root, no `ip netns`): the test skips.
    bool posible() const { return hecha_; }
    bool lista() const { return lista_; }

    const std::string pc, tv;
    std::string interfaz_tv;

private:
    bool hecha_ = false, lista_ = false;
};

}  // namespace apoyo
