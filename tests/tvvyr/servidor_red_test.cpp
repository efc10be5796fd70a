// The home-network filter of the TV server at accept, over a real link between two network
// namespaces the test makes: a TV at 192.168.78.2 is served, the same peer from 100.64.1.2
// (shared address space, not a home network) is closed at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <future>

#include "apoyo/conexion_cruda.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tvvyr/web/estado_web.hpp"
#include "tvvyr/web/servidor.hpp"

namespace {

bool ip(const std::string& argumentos) { return std::system(("ip " + argumentos + " >/dev/null 2>&1").c_str()) == 0; }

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

class RedDeCasaTv : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::string servidor = fmt::format("ktv1s{}", ::getpid());
    std::string cliente = fmt::format("ktv1c{}", ::getpid());
    bool hecha = false;

    void SetUp() override {
        if (::geteuid() != 0 || !ip("netns add " + servidor)) GTEST_SKIP() << "no network namespaces here";
        hecha = true;
        ASSERT_TRUE(ip("netns add " + cliente));
        std::string vs = fmt::format("ts{}", ::getpid()), vc = fmt::format("tc{}", ::getpid());
        ASSERT_TRUE(ip(fmt::format("link add {} netns {} type veth peer name {} netns {}", vs, servidor, vc, cliente)));
        for (auto [ns, dev, dir] : {std::tuple{servidor, vs, "192.168.78.1/24"}, {servidor, vs, "100.64.1.1/24"},
                                    {cliente, vc, "192.168.78.2/24"}, {cliente, vc, "100.64.1.2/24"}})
            ASSERT_TRUE(ip(fmt::format("-n {} addr add {} dev {} nodad", ns, dir, dev)));
        ASSERT_TRUE(ip(fmt::format("-n {} link set {} up", servidor, vs)));
        ASSERT_TRUE(ip(fmt::format("-n {} link set {} up", cliente, vc)));
    }
    void TearDown() override {
        if (hecha) {
            ip("netns del " + cliente);
            ip("netns del " + servidor);
        }
    }
};

}  // namespace

TEST_F(RedDeCasaTv, solo_deja_entrar_a_la_red_de_casa) {
    tvvyr::web::Estado e;
    // The namespace is the server's own: the real ports are free.
    auto arranque = en_espacio(servidor, [&] { return tvvyr::web::empezar(e, {"123456", "media", "tv", "", std::nullopt}); }).get();
    ASSERT_TRUE(arranque.ok()) << arranque.mensaje();
    ASSERT_EQ(tvvyr::web::puerto(e), 8765);

    auto casa = en_espacio(cliente, [] {
        apoyo::Conexion c(8765, "192.168.78.2", "192.168.78.1");
        if (!c.conectada()) return std::string("sin conexión");
        c.enviar("GET / HTTP/1.1\r\nHost: 192.168.78.1:8765\r\n\r\n");
        auto r = c.respuesta();
        return r ? r->substr(0, r->find("\r\n")) : std::string("sin respuesta");
    });
    EXPECT_EQ(casa.get(), "HTTP/1.1 200 OK");

    auto fuera = en_espacio(cliente, [] {
        apoyo::Conexion c(8765, "100.64.1.2", "100.64.1.1");
        if (!c.conectada()) return false;
        c.enviar("GET / HTTP/1.1\r\nHost: 100.64.1.1:8765\r\n\r\n");
        return c.cerrada();
    });
    EXPECT_TRUE(fuera.get());
    tvvyr::web::parar(e);
}
