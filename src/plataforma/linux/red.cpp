#include "plataforma/red.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nucleo/descriptor.hpp"
#include "nucleo/direcciones.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma::red {

namespace {

std::error_code error_sistema() { return {errno, std::system_category()}; }

bool fijar_plazo(int fd, int opcion, std::chrono::milliseconds d) {
    timeval t{static_cast<time_t>(d.count() / 1000), static_cast<suseconds_t>(d.count() % 1000 * 1000)};
    return ::setsockopt(fd, SOL_SOCKET, opcion, &t, sizeof t) == 0;
}

// A non-blocking connection to `punto` made within `limite` into `fd`.
std::error_code conectar_sin_bloqueo(nucleo::Descriptor& fd, const asio::ip::tcp::endpoint& punto, std::chrono::milliseconds limite) {
    fd = nucleo::Descriptor(::socket(punto.data()->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valido()) return error_sistema();
    if (::connect(fd.get(), punto.data(), static_cast<socklen_t>(punto.size())) == 0) return {};
    if (errno != EINPROGRESS) return error_sistema();
    pollfd p{fd.get(), POLLOUT, 0};
    int n;
    do {
        n = ::poll(&p, 1, static_cast<int>(limite.count()));
    } while (n < 0 && errno == EINTR);
    if (n == 0) return std::make_error_code(std::errc::timed_out);
    if (n < 0) return error_sistema();
    int error = 0;
    socklen_t largo = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &largo) != 0) return error_sistema();
    return {error, std::system_category()};
}

class DestinosSistema final : public Destinos {
public:
    bool permitido(std::string_view, const asio::ip::tcp::endpoint& punto) override {
        const auto a = punto.address();
        if (a.is_v4()) {
            const auto b = a.to_v4().to_bytes();
            return !nucleo::direcciones::interna(std::span<const unsigned char>(b.data(), b.size()));
        }
        const auto b = a.to_v6().to_bytes();
        return !nucleo::direcciones::interna(std::span<const unsigned char>(b.data(), b.size()));
    }
};

constinit Instancia<Destinos> instancia_destinos([]() -> std::shared_ptr<Destinos> {
    return std::make_shared<DestinosSistema>();
});

class NombresSistema final : public Nombres {
public:
    Resolucion buscar(const std::string& host, std::uint16_t puerto) override {
        addrinfo pista{};
        pista.ai_socktype = SOCK_STREAM;
        pista.ai_family = AF_UNSPEC;
        addrinfo* lista = nullptr;
        Resolucion r;
        if (const int e = ::getaddrinfo(host.c_str(), std::to_string(puerto).c_str(), &pista, &lista); e != 0) {
            // A name the resolver does not know is an empty answer, not a failure of the resolver.
            if (e != EAI_NONAME && e != EAI_NODATA) r.error = e == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(e);
            return r;
        }
        for (addrinfo* a = lista; a; a = a->ai_next) {
            asio::ip::tcp::endpoint punto;
            if (a->ai_addrlen > punto.capacity()) continue;
            std::memcpy(punto.data(), a->ai_addr, a->ai_addrlen);
            punto.resize(a->ai_addrlen);
            r.direcciones.push_back(punto);
        }
        ::freeaddrinfo(lista);
        return r;
    }
};

constinit Instancia<Nombres> instancia_nombres([]() -> std::shared_ptr<Nombres> {
    return std::make_shared<NombresSistema>();
});

}  // namespace

std::shared_ptr<Nombres> nombres() { return instancia_nombres.obtener(); }
void fijar_nombres(std::shared_ptr<Nombres> n) { instancia_nombres.fijar(std::move(n)); }

std::shared_ptr<Destinos> destinos() { return instancia_destinos.obtener(); }
void fijar_destinos(std::shared_ptr<Destinos> d) { instancia_destinos.fijar(std::move(d)); }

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

std::vector<asio::ip::tcp::endpoint> resolver(const std::string& host, std::uint16_t puerto, bool solo_numerica) {
    addrinfo pista{};
    pista.ai_socktype = SOCK_STREAM;
    pista.ai_family = AF_UNSPEC;
    if (solo_numerica) pista.ai_flags = AI_NUMERICHOST;
    addrinfo* lista = nullptr;
    std::vector<asio::ip::tcp::endpoint> r;
    if (host.empty() || ::getaddrinfo(host.c_str(), std::to_string(puerto).c_str(), &pista, &lista) != 0) return r;
    for (addrinfo* a = lista; a; a = a->ai_next) {
        asio::ip::tcp::endpoint punto;
        if (a->ai_addrlen > punto.capacity()) continue;
        std::memcpy(punto.data(), a->ai_addr, a->ai_addrlen);
        punto.resize(a->ai_addrlen);
        r.push_back(punto);
    }
    ::freeaddrinfo(lista);
    return r;
}

std::error_code enviar_con_plazo(asio::ip::tcp::socket& socket, std::string_view datos, std::chrono::milliseconds plazo) {
    std::error_code ec;
    if (socket.non_blocking(false, ec); ec) return ec;
    if (!fijar_plazo(socket.native_handle(), SO_SNDTIMEO, plazo)) return error_sistema();
    if (!nucleo::enviar_todo(socket.native_handle(), datos)) return error_sistema();
    return {};
}

void esperar_lectura(const std::vector<int>& descriptores, std::chrono::milliseconds limite) {
    std::vector<pollfd> fds;
    fds.reserve(descriptores.size());
    for (int d : descriptores) fds.push_back({d, POLLIN, 0});
    (void)::poll(fds.data(), fds.size(), static_cast<int>(limite.count()));  // the caller looks again either way
}

bool probar_conexion(const asio::ip::tcp::endpoint& punto, std::chrono::milliseconds limite) {
    nucleo::Descriptor fd;
    return !conectar_sin_bloqueo(fd, punto, limite);
}

std::error_code conectar(nucleo::Descriptor& destino, const asio::ip::tcp::endpoint& punto, const OpcionesTcp& opciones) {
    nucleo::Descriptor fd;
    if (auto ec = conectar_sin_bloqueo(fd, punto, opciones.conexion)) return ec;
    const int banderas = ::fcntl(fd.get(), F_GETFL);
    if (banderas < 0 || ::fcntl(fd.get(), F_SETFL, banderas & ~O_NONBLOCK) != 0) return error_sistema();
    if (!fijar_plazo(fd.get(), SO_RCVTIMEO, opciones.lectura) || !fijar_plazo(fd.get(), SO_SNDTIMEO, opciones.escritura))
        return error_sistema();
    if (opciones.sin_retraso) {
        const int uno = 1;
        if (::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno) != 0) return error_sistema();
    }
    destino = std::move(fd);
    return {};
}

long recibir(int fd, void* destino, std::size_t n) { return ::recv(fd, destino, n, 0); }

long enviar(int fd, const void* datos, std::size_t n) { return ::send(fd, datos, n, MSG_NOSIGNAL); }

std::error_code fijar_espera_lectura(int fd, std::chrono::milliseconds espera) {
    if (!fijar_plazo(fd, SO_RCVTIMEO, espera)) return error_sistema();
    return {};
}

void apagar(int fd) { ::shutdown(fd, SHUT_RDWR); }

}  // namespace plataforma::red
