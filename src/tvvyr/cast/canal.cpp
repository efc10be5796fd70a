/*
 * Opens a TLS connection to a Chromecast and exchanges framed JSON messages over it. abrir
 * connects, completes the handshake and compares the certificate's fingerprint with the saved one
 * before it hands out a channel. The owner then calls turno repeatedly: it reads what has arrived,
 * answers pings and, after empezar_latido, sends its own and notices silence. A failed result from
 * sending or reading means the connection is lost and a new channel is needed.
 */
#include "tvvyr/cast/canal.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>

#include "idioma/idioma.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/hex.hpp"
#include "nucleo/texto.hpp"
#include "tvvyr/cast/descubrir.hpp"
#include "tvvyr/sin_sigpipe.hpp"

namespace tvvyr::cast {

namespace {

using namespace std::chrono_literals;

constexpr int kEsperaConexionMs = 6000;
// Limits each socket read or write while opening, not the handshake as a whole.
constexpr timeval kEsperaApertura{6, 0};
// 0.4 seconds: short enough for turno to return and look after the heartbeat when the device is
// quiet.
constexpr timeval kEsperaLectura{0, 400'000};
constexpr std::size_t kLectura = 16384;

std::string no_conecta() { return idioma::traducir("No se puede conectar con el Chromecast. ¿Está encendido y en la misma red?"); }
std::string perdida() { return idioma::traducir("Se ha perdido la conexión con el Chromecast."); }

// Reports the oldest queued error, or plain "TLS" if there is none, then empties the queue, since
// leftovers would mislead a later SSL_get_error on this thread.
std::string error_tls() {
    char texto[256] = "TLS";
    if (unsigned long e = ERR_get_error()) ERR_error_string_n(e, texto, sizeof texto);
    ERR_clear_error();
    return texto;
}

bool poner_espera(int fd, const timeval& t) {
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) == 0;
}

// Non-blocking connect bounded by poll, then back to blocking for the TLS stream.
bool conectar_tcp(int fd, const sockaddr_in& destino) {
    const int banderas = ::fcntl(fd, F_GETFL);
    if (banderas < 0 || ::fcntl(fd, F_SETFL, banderas | O_NONBLOCK) != 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&destino), sizeof destino) != 0) {
        // A non-blocking connect normally reports EINPROGRESS; any other error is final.
        if (errno != EINPROGRESS) return false;
        pollfd p{fd, POLLOUT, 0};
        int r;
        do r = ::poll(&p, 1, kEsperaConexionMs);
        while (r < 0 && errno == EINTR);
        if (r != 1) return false;
        // The socket also becomes writable when the connection fails, so SO_ERROR has to tell the
        // outcome.
        int error = 0;
        socklen_t largo = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &largo) != 0 || error != 0) return false;
    }
    return ::fcntl(fd, F_SETFL, banderas) == 0;
}

}  // namespace

struct Canal::Tls {
    nucleo::Descriptor fd;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx{nullptr, SSL_CTX_free};
    // Freed first (members go in reverse order). SSL_free sends no close notification: the
    // channel just drops the stream, then the socket.
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl{nullptr, SSL_free};
};

Canal::Canal(std::unique_ptr<Tls> tls, std::string huella) : tls_(std::move(tls)), huella_(std::move(huella)) {}
// Defined here because destroying the unique_ptr needs the complete Tls type.
Canal::~Canal() = default;

// Each early return destroys `tls`, which releases whatever had been opened by then.
nucleo::Resultado<std::unique_ptr<Canal>> Canal::abrir(const Equipo& equipo) {
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    // Port 0, the default of Equipo, selects the standard Cast port.
    destino.sin_port = htons(equipo.puerto == 0 ? kPuertoCast : equipo.puerto);
    // Accepts only a numeric IPv4 address; no name is looked up.
    if (::inet_pton(AF_INET, equipo.ip.c_str(), &destino.sin_addr) != 1) return nucleo::fallo(no_conecta());

    auto tls = std::make_unique<Tls>();
    tls->fd = nucleo::Descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!tls->fd.valido()) return nucleo::fallo(std::strerror(errno));
    const int fd = tls->fd.get();
    if (!conectar_tcp(fd, destino)) return nucleo::fallo(no_conecta());
    // The receive limit is shortened after the handshake, but the send limit of 6 seconds stays
    // for the life of the channel.
    if (!poner_espera(fd, kEsperaApertura) ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kEsperaApertura, sizeof kEsperaApertura) != 0)
        return nucleo::fallo(std::strerror(errno));
    // Small messages leave at once instead of waiting to be joined with others. The result is
    // ignored because the channel works without it.
    int si = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &si, sizeof si);

    tls->ctx.reset(SSL_CTX_new(TLS_client_method()));
    if (!tls->ctx || SSL_CTX_set_min_proto_version(tls->ctx.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(tls->ctx.get(), TLS1_3_VERSION) != 1)
        return nucleo::fallo(error_tls());
    // Receivers present certificates of their own making: no chain or name can be checked. The
    // handshake's signatures are still verified, and the certificate is pinned below.
    SSL_CTX_set_verify(tls->ctx.get(), SSL_VERIFY_NONE, nullptr);
    tls->ssl.reset(SSL_new(tls->ctx.get()));
    if (!tls->ssl || SSL_set_fd(tls->ssl.get(), fd) != 1) return nucleo::fallo(error_tls());
    // The server name is an IP literal, which TLS does not carry: no SNI is set.
    int hecho;
    {
        // Writing to a socket the other side has closed raises SIGPIPE, which by default ends the
        // process.
        SinSigpipe s;
        hecho = SSL_connect(tls->ssl.get());
    }
    if (hecho != 1) {
        ERR_clear_error();
        return nucleo::fallo(no_conecta());
    }
    if (!poner_espera(fd, kEsperaLectura)) return nucleo::fallo(std::strerror(errno));

    // Stays empty if no certificate can be read, which then fails the comparison with a saved
    // fingerprint. SHA-256 gives 32 bytes, so 64 hex digits.
    std::string huella;
    if (X509* cert = SSL_get1_peer_certificate(tls->ssl.get())) {
        unsigned char suma[EVP_MAX_MD_SIZE];
        unsigned int largo = 0;
        if (X509_digest(cert, EVP_sha256(), suma, &largo) == 1)
            huella = nucleo::a_hex(std::string_view(reinterpret_cast<const char*>(suma), largo));
        // SSL_get1_peer_certificate adds a reference that has to be released here.
        X509_free(cert);
    }
    // The LOAD carries the TV server's address with its access code: a device that no longer
    // shows the certificate it showed before may be another machine that took its address.
    if (!equipo.huella.empty() && !nucleo::texto::iguales_sin_mayusculas_ascii(equipo.huella, huella))
        return nucleo::fallo(idioma::traducir(
            "«{n}» no se identifica como la última vez, así que no se le envía nada: podría ser otro aparato en su lugar. "
            "Si lo has restablecido o cambiado, vuelve a elegirlo en la lista.",
            {{"n", equipo.nombre}}));
    return std::unique_ptr<Canal>(new Canal(std::move(tls), std::move(huella)));
}

// Succeeds only when the whole frame has been handed to TLS. A send that times out is treated as a
// lost connection too, as the stream may have stopped in mid-frame.
nucleo::Resultado<void> Canal::enviar_mensaje(std::string_view destino, std::string_view espacio, const Json& carga) {
    const auto t = trama(destino, espacio, carga);
    std::size_t escrito = 0;
    SinSigpipe s;
    if (SSL_write_ex(tls_->ssl.get(), t.data(), t.size(), &escrito) != 1 || escrito != t.size()) {
        ERR_clear_error();
        return nucleo::fallo(perdida());
    }
    return nucleo::hecho();
}

// Does one read of at most 16384 bytes. An empty list is a normal result: nothing came in time, or
// only part of a frame, which `tramas_` keeps for the next call.
nucleo::Resultado<std::vector<Mensaje>> Canal::recibir() {
    std::uint8_t bytes[kLectura];
    std::size_t leido = 0;
    std::vector<Mensaje> mensajes;
    // Cleared so that an old EAGAIN cannot make a real failure look like a timeout below.
    errno = 0;
    SinSigpipe s;
    if (SSL_read_ex(tls_->ssl.get(), bytes, sizeof bytes, &leido) == 1) {
        tramas_.agregar(std::span<const std::uint8_t>(bytes, leido));
    } else {
        // A read timeout shows up as a retry request or as EAGAIN, and is no error. The queue is
        // cleared only after SSL_get_error, which consults it.
        const int e = SSL_get_error(tls_->ssl.get(), 0);
        const bool espera = e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE ||
                            (e == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
        ERR_clear_error();
        if (!espera) return nucleo::fallo(perdida());
    }
    // A length past the cap leaves the stream in mid-frame for good: nothing after it can be read.
    if (!tramas_.extraer(mensajes)) return nucleo::fallo(perdida());
    return mensajes;
}

// Both clocks start now, so time spent before this call does not count as silence and the first
// ping waits its full interval.
void Canal::empezar_latido() {
    latiendo_ = true;
    ultimo_ping_ = ultimo_mensaje_ = nucleo::reloj::monotono();
}

// Pings are answered even before empezar_latido. The caller gets all messages of the turn,
// heartbeat ones included.
nucleo::Resultado<std::vector<Mensaje>> Canal::turno() {
    auto r = recibir();
    if (!r) return r;
    const auto ahora = nucleo::reloj::monotono();
    for (const auto& m : *r) {
        // Any message proves the device alive, not just a PONG.
        ultimo_mensaje_ = ahora;
        // The object check comes first because value() throws on other JSON types; the Json
        // default lets a "type" that is not text compare as unequal.
        if (m.espacio == kEspacioLatido && m.carga.is_object() && m.carga.value("type", Json()) == "PING") {
            Json pong = Json::object();
            pong["type"] = "PONG";
            if (auto e = enviar_mensaje(m.origen, kEspacioLatido, pong); !e) return nucleo::fallo(e.mensaje());
        }
    }
    if (latiendo_) {
        // With the last ping at 10.0 s, a turn at 14.9 s sends nothing and one at 15.2 s sends the
        // next.
        if (ahora - ultimo_ping_ > 5s) {
            Json ping = Json::object();
            ping["type"] = "PING";
            if (auto e = enviar_mensaje(kReceptor, kEspacioLatido, ping); !e) return nucleo::fallo(e.mensaje());
            ultimo_ping_ = ahora;
        }
        // At one ping about every 5 seconds, several go unanswered before the connection is given
        // up.
        if (ahora - ultimo_mensaje_ > 20s) return nucleo::fallo(perdida());
    }
    return r;
}

// Stores a fingerprint only for the saved device and only while it has none, so a later connection
// cannot replace it. The lock spans the read and the save, and the record is read afresh in case
// the user picked another device meanwhile.
void guardar_huella(const Equipo& equipo, const std::string& huella) {
    std::lock_guard g(cerrojo_ajustes());
    auto a = leer_ajustes();
    if (!a.cast || !a.cast->huella.empty() || !nucleo::texto::iguales_sin_mayusculas_ascii(a.cast->id, equipo.id)) return;
    a.cast->huella = huella;
    guardar_ajustes(a);
}

}  // namespace tvvyr::cast
