// The program's TCP sockets are never inherited by the processes it starts.
#include <fcntl.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "plataforma/red.hpp"

namespace {

using asio::ip::tcp;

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
    EXPECT_EQ(plataforma::red::aceptar(aceptor, aceptado), asio::error::would_block) << "nobody waiting";

    tcp::socket cliente(io);
    ASSERT_FALSE(plataforma::red::abrir(cliente, tcp::v4()));
    EXPECT_TRUE(cerrado_al_ejecutar(cliente.native_handle()));
    cliente.connect(punto);
    pollfd f{aceptor.native_handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&f, 1, 10'000), 1);
    const std::error_code ec = plataforma::red::aceptar(aceptor, aceptado);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_TRUE(cerrado_al_ejecutar(aceptado.native_handle()));
    EXPECT_EQ(aceptado.remote_endpoint(), cliente.local_endpoint());

    tcp::socket v6(io);
    if (!plataforma::red::abrir(v6, tcp::v6())) EXPECT_TRUE(cerrado_al_ejecutar(v6.native_handle()));
}

}  // namespace
