// The program's TCP sockets are never inherited by the processes it starts.
#include <fcntl.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>

#include <cerrno>
#include <string>

#include "plataforma/red.hpp"

namespace {

using asio::ip::tcp;

// Runs the socket helpers over real loopback connections and probes the close-on-exec flag of the
// descriptors they hand back. The first test follows the asio path of listen, accept, open and
// connect; the second holds a plain descriptor whose reads block for a bounded time; the last has
// its connection refused. Every test makes its own listener and reads the port back from
// local_endpoint(), so none relies on a fixed port or on another test.
bool cerrado_al_ejecutar(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(Red, escuchar_aceptar_y_abrir_dan_sockets_que_no_se_heredan) {
    asio::io_context io;
    tcp::acceptor aceptor(io);
    ASSERT_FALSE(plataforma::red::escuchar_local(aceptor));
    const auto punto = aceptor.local_endpoint();
    EXPECT_EQ(punto.address(), asio::ip::make_address("127.0.0.1"));
    EXPECT_NE(punto.port(), 0);
    EXPECT_TRUE(cerrado_al_ejecutar(aceptor.native_handle()));

    tcp::socket aceptado(io);
    // The accept has to return at once when the queue is empty; one that blocked would hang the
    // test here.
    EXPECT_EQ(plataforma::red::aceptar(aceptor, aceptado), asio::error::would_block) << "nobody waiting";

    tcp::socket cliente(io);
    ASSERT_FALSE(plataforma::red::abrir(cliente, tcp::v4()));
    EXPECT_TRUE(cerrado_al_ejecutar(cliente.native_handle()));
    cliente.connect(punto);
    // aceptar does not wait, so poll gives the connection up to 10 s to reach the listener's
    // queue.
    pollfd f{aceptor.native_handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&f, 1, 10'000), 1);
    const std::error_code ec = plataforma::red::aceptar(aceptor, aceptado);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_TRUE(cerrado_al_ejecutar(aceptado.native_handle()));
    EXPECT_EQ(aceptado.remote_endpoint(), cliente.local_endpoint());

    tcp::socket v6(io);
    // A host without IPv6 may fail to open this socket; the check is then skipped.
    if (!plataforma::red::abrir(v6, tcp::v6())) EXPECT_TRUE(cerrado_al_ejecutar(v6.native_handle()));
}

// A connection driven by its own code: made blocking, not inherited, its reads wait no longer than
// asked, and a write after the peer went away is an error, not the end of the process.
TEST(Red, una_conexion_propia_respeta_sus_esperas_y_sobrevive_al_par_que_se_va) {
    asio::io_context io;
    tcp::acceptor aceptor(io);
    ASSERT_FALSE(plataforma::red::escuchar_local(aceptor));
    const auto punto = aceptor.local_endpoint();

    plataforma::red::OpcionesTcp o;
    o.lectura = std::chrono::milliseconds(50);
    o.sin_retraso = true;
    nucleo::Descriptor fd;
    ASSERT_FALSE(plataforma::red::conectar(fd, punto, o));
    ASSERT_TRUE(fd.valido());
    EXPECT_TRUE(cerrado_al_ejecutar(fd.get()));
    // With O_NONBLOCK clear, the EAGAIN below can only come from the 50 ms read limit.
    EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);

    tcp::socket aceptado(io);
    pollfd f{aceptor.native_handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&f, 1, 10'000), 1);
    ASSERT_FALSE(plataforma::red::aceptar(aceptor, aceptado));

    char b[8];
    errno = 0;
    EXPECT_EQ(plataforma::red::recibir(fd.get(), b, sizeof b), -1) << "nothing sent: the read's wait ends";
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
    EXPECT_EQ(plataforma::red::enviar(fd.get(), "hola", 4), 4);
    asio::read(aceptado, asio::buffer(b, 4));
    EXPECT_EQ(std::string(b, 4), "hola");

    aceptado.close();
    EXPECT_EQ(plataforma::red::recibir(fd.get(), b, sizeof b), 0) << "the peer's end";
    long n = 0;
    // The first write can still succeed, because the kernel accepts the byte before the peer's
    // reset comes back. The loop stops at the first negative result, so errno still belongs to
    // that call.
    for (int i = 0; i < 100 && n >= 0; ++i) n = plataforma::red::enviar(fd.get(), "x", 1);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(errno, EPIPE);
}

TEST(Red, una_conexion_rechazada_no_deja_descriptor) {
    asio::io_context io;
    tcp::endpoint libre;
    {
        // The acceptor closes at the end of this block, which leaves libre naming a port with no
        // listener.
        tcp::acceptor aceptor(io);
        ASSERT_FALSE(plataforma::red::escuchar_local(aceptor));
        libre = aceptor.local_endpoint();
    }
    nucleo::Descriptor fd;
    const auto ec = plataforma::red::conectar(fd, libre, {});
    EXPECT_EQ(ec, std::errc::connection_refused) << ec.message();
    EXPECT_FALSE(fd.valido());
}

}  // namespace
