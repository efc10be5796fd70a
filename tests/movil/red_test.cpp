// The home-network filter at accept, over a real link between two network namespaces the test
// makes: a peer at 192.168.77.2 is served, the same peer from 100.64.0.2 (shared address space,
// not a home network) is closed at once.
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "apoyo/conexion_cruda.hpp"
#include "maquina.hpp"
#include "movil/servidor.hpp"

using namespace prueba_movil;

namespace {

bool ip(const std::string& argumentos) {
    std::string orden = "ip " + argumentos + " >/dev/null 2>&1";
    return std::system(orden.c_str()) == 0;
}

// Runs `f` on a thread of its own that has entered the namespace `nombre` (sockets it makes live there).
template <class F>
auto en_espacio(const std::string& nombre, F f) {
    return std::async(std::launch::async, [nombre, f = std::move(f)]() mutable {
        int fd = ::open(("/run/netns/" + nombre).c_str(), O_RDONLY | O_CLOEXEC);
        bool dentro = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0) ::close(fd);
        if (!dentro) throw std::runtime_error("setns");
        return f();
    });
}

class RedDeCasa : public Maquina {
protected:
    std::string servidor = fmt::format("krm1s{}", ::getpid());
    std::string cliente = fmt::format("krm1c{}", ::getpid());
    bool hecha = false;

    void SetUp() override {
        Maquina::SetUp();
        if (::geteuid() != 0 || !ip("netns add " + servidor)) GTEST_SKIP() << "no network namespaces here";
        hecha = true;
        ASSERT_TRUE(ip("netns add " + cliente));
        std::string vs = fmt::format("vs{}", ::getpid()), vc = fmt::format("vc{}", ::getpid());
        ASSERT_TRUE(ip(fmt::format("link add {} netns {} type veth peer name {} netns {}", vs, servidor, vc, cliente)));
        for (auto [ns, dev, dir] : {std::tuple{servidor, vs, "192.168.77.1/24"}, {servidor, vs, "100.64.0.1/24"},
                                    {cliente, vc, "192.168.77.2/24"}, {cliente, vc, "100.64.0.2/24"}})
            ASSERT_TRUE(ip(fmt::format("-n {} addr add {} dev {} nodad", ns, dir, dev)));
        ASSERT_TRUE(ip(fmt::format("-n {} link set {} up", servidor, vs)));
        ASSERT_TRUE(ip(fmt::format("-n {} link set {} up", cliente, vc)));
    }
    void TearDown() override {
        if (hecha) {
            ip("netns del " + cliente);
            ip("netns del " + servidor);
        }
        Maquina::TearDown();
    }
};

}  // namespace

TEST_F(RedDeCasa, solo_sirve_a_la_red_de_casa) {
    movil::Estado e;
    e.opciones.primer_puerto = 8770;  // the namespace is the server's own: the real ports are free
    auto arranque = en_espacio(servidor, [&] { return movil::arrancar_web(e); }).get();
    ASSERT_TRUE(arranque) << arranque.mensaje();
    ASSERT_EQ(movil::puerto(e), 8770);

    auto casa = en_espacio(cliente, [] {
        apoyo::Conexion c(8770, "192.168.77.2", "192.168.77.1");
        if (!c.conectada()) return std::string("sin conexión");
        c.enviar("GET /api/hora HTTP/1.1\r\nHost: 192.168.77.1:8770\r\n\r\n");
        auto r = c.respuesta();
        return r ? r->substr(0, r->find("\r\n")) : std::string("sin respuesta");
    });
    EXPECT_EQ(casa.get(), "HTTP/1.1 200 OK");

    auto fuera = en_espacio(cliente, [] {
        apoyo::Conexion c(8770, "100.64.0.2", "100.64.0.1");
        if (!c.conectada()) return false;
        c.enviar("GET /api/hora HTTP/1.1\r\nHost: 100.64.0.1:8770\r\n\r\n");
        return c.cerrada();
    });
    EXPECT_TRUE(fuera.get());
    movil::parar_servidor(e);
}
