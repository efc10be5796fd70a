#include "plataforma/red.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace plataforma::red {

namespace {

std::error_code error_sistema() { return {errno, std::system_category()}; }

}  // namespace

std::error_code escuchar_local(asio::ip::tcp::acceptor& aceptor) {
    const asio::ip::tcp::endpoint punto(asio::ip::make_address_v4("127.0.0.1"), 0);
    std::error_code ec;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return error_sistema();
    if (aceptor.assign(punto.protocol(), fd, ec); ec) {
        ::close(fd);
        return ec;
    }
    if (aceptor.bind(punto, ec); ec) return ec;
    aceptor.listen(asio::socket_base::max_listen_connections, ec);
    return ec;
}

std::error_code escuchar_en(asio::ip::tcp::acceptor& aceptor, const asio::ip::tcp::endpoint& punto) {
    std::error_code ec;
    const int fd = ::socket(punto.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return error_sistema();
    if (aceptor.assign(punto.protocol(), fd, ec); ec) {
        ::close(fd);
        return ec;
    }
    if (punto.address().is_v6()) {
        if (aceptor.set_option(asio::ip::v6_only(true), ec); ec) return ec;
    }
    if (aceptor.set_option(asio::socket_base::reuse_address(true), ec); ec) return ec;
    if (aceptor.bind(punto, ec); ec) return ec;
    aceptor.listen(asio::socket_base::max_listen_connections, ec);
    return ec;
}

std::error_code aceptar(asio::ip::tcp::acceptor& aceptor, asio::ip::tcp::socket& destino) {
    std::error_code ec;
    if (destino.is_open()) destino.close(ec);
    const int fd = ::accept4(aceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
            return asio::error::would_block;
        return error_sistema();
    }
    if (destino.assign(aceptor.local_endpoint(ec).protocol(), fd, ec); ec) ::close(fd);
    return ec;
}

std::error_code abrir(asio::ip::tcp::socket& socket, const asio::ip::tcp& protocolo) {
    std::error_code ec;
    const int fd = ::socket(protocolo.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return error_sistema();
    if (socket.assign(protocolo, fd, ec); ec) ::close(fd);
    return ec;
}

}  // namespace plataforma::red
