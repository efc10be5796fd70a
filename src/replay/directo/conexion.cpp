/*
 * Opens a TCP connection to a server by name, with TLS on top when asked, and moves bytes through
 * it with blocking reads and writes. `abrir_conexion` resolves, connects and prepares the session,
 * but the TLS handshake only runs inside the first `leer` or `escribir`. A refused certificate
 * therefore appears as a read or write error, not as a failure to open. Reads tell a time-out,
 * after which they may be repeated, from a final error; writes either send everything or return a
 * text.
 */
#include "replay/directo/conexion.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "plataforma/confianza.hpp"
#include "plataforma/red.hpp"

namespace replay::chat {

namespace {

// The certificate check's refusal in the user's words where it is theirs to mend. Given in the
// source language: whoever shows it says it through the tables then, in the language of that
// moment, as a failure that may sit in a state for a long while.
std::string texto_verificacion(long v) {
    // This case gets its own text; the other codes keep OpenSSL's English wording.
    if (v == X509_V_ERR_HOSTNAME_MISMATCH) return "la dirección no coincide con el nombre del certificado del servidor";
    return X509_verify_cert_error_string(v);
}

}  // namespace

namespace {

// Bounds the TCP connection alone; the handshake falls under the read and write limits.
constexpr auto espera_conexion = std::chrono::seconds(10);
// Used twice: as the socket's write time-out, and as the limit `escribir` sets on a write that
// keeps waiting for the peer's handshake.
constexpr auto espera_escritura = std::chrono::seconds(10);

std::string texto_errno(int e) { return std::strerror(e); }

// The first queued OpenSSL error, else the system's.
std::string texto_ssl(int e_sistema) {
    // Takes the oldest queued error and drops the rest, so leftovers can't be blamed on a later
    // call of this thread.
    if (const unsigned long e = ERR_get_error(); e != 0) {
        char texto[256];
        ERR_error_string_n(e, texto, sizeof texto);
        ERR_clear_error();
        return texto;
    }
    return e_sistema != 0 ? texto_errno(e_sistema) : "TLS error";
}

using Contexto = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
using Sesion = std::unique_ptr<SSL, decltype(&SSL_free)>;

// Builds a client context that accepts TLS 1.2 or newer and trusts only the application's own root
// list.
nucleo::Resultado<Contexto> contexto_cliente() {
    Contexto ctx(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    if (!ctx) return nucleo::fallo(texto_ssl(0));
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    // Makes a failed certificate check end the handshake. In a client without it the handshake
    // would go on whatever the check said.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    // Only the stored roots: the system's store is never loaded.
    X509_STORE* almacen = SSL_CTX_get_cert_store(ctx.get());
    // Must outlive the BIO, which reads this memory in place without copying it.
    const auto pem = plataforma::confianza::autoridades()->pem();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio) return nucleo::fallo(texto_ssl(0));
    int cargadas = 0;
    while (X509* c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        // The store takes a reference of its own, so ours is released in either case.
        if (X509_STORE_add_cert(almacen, c) == 1) ++cargadas;
        X509_free(c);
    }
    ERR_clear_error();  // the end of the PEM text reads as an error
    // With an empty store every server would be refused later with a less telling message, so it
    // stops here.
    if (cargadas == 0) return nucleo::fallo("no trusted root certificates");
    return ctx;
}

}  // namespace

// A null `ssl` means plain TCP, and `leer` and `escribir` choose their path by it. Members go in
// reverse order: session, context, then socket.
struct Conexion::Estado {
    // Declared first so it closes last, after the TLS session that uses it.
    nucleo::Descriptor fd;
    Contexto ctx{nullptr, &SSL_CTX_free};
    Sesion ssl{nullptr, &SSL_free};
};

Conexion::Conexion(std::unique_ptr<Estado> e) : e_(std::move(e)) {}
// Defined here because destroying the unique pointer needs the complete `Estado`.
Conexion::~Conexion() = default;

// Zero bytes without an error means the peer has closed, or that `destino` was empty. An error
// with `espera` set means nothing arrived in time or a signal broke in, and the caller may read
// again.
Leido Conexion::leer(std::span<std::uint8_t> destino) {
    Leido r;
    if (destino.empty()) return r;
    // SSL_read takes an int, so a larger buffer is capped at 1 GiB; a short read is normal anyway.
    const int tope = static_cast<int>(std::min<std::size_t>(destino.size(), 1 << 30));
    if (!e_->ssl) {
        const long n = plataforma::red::recibir(e_->fd.get(), destino.data(), static_cast<std::size_t>(tope));
        if (n >= 0) {
            r.bytes = static_cast<std::size_t>(n);
            return r;
        }
        const int e = errno;
        r.error = ErrorRed{texto_errno(e), e == EAGAIN || e == EWOULDBLOCK || e == ETIMEDOUT || e == EINTR};
        return r;
    }
    // SSL_get_error also looks at this thread's error queue, so an old entry would make this
    // result look like a failure. `errno` is reset for the same reason and saved right after the
    // call, before anything can overwrite it.
    ERR_clear_error();
    errno = 0;
    const int n = SSL_read(e_->ssl.get(), destino.data(), tope);
    if (n > 0) {
        r.bytes = static_cast<std::size_t>(n);
        return r;
    }
    const int e_sistema = errno;
    switch (SSL_get_error(e_->ssl.get(), n)) {
    // The peer ended the TLS session in order: zero bytes and no error.
    case SSL_ERROR_ZERO_RETURN:
        return r;
    case SSL_ERROR_WANT_READ:
    // The socket's time-out ran out before a whole record or handshake step arrived. The session
    // keeps what it has, so the next call carries on from there.
    case SSL_ERROR_WANT_WRITE:
        r.error = ErrorRed{texto_errno(EAGAIN), true};
        return r;
    case SSL_ERROR_SYSCALL:
        if (e_sistema == EAGAIN || e_sistema == EWOULDBLOCK || e_sistema == ETIMEDOUT || e_sistema == EINTR) {
            r.error = ErrorRed{texto_errno(e_sistema), true};
            return r;
        }
        if (e_sistema == 0 && ERR_peek_error() == 0) return r;  // closed without a TLS close
        r.error = ErrorRed{texto_ssl(e_sistema), false};
        return r;
    default:
        // The first read may be running the handshake, and then the certificate's verdict explains
        // the failure better than the general OpenSSL error.
        if (const long v = SSL_get_verify_result(e_->ssl.get()); v != X509_V_OK) {
            ERR_clear_error();
            r.error = ErrorRed{texto_verificacion(v), false};
            return r;
        }
        r.error = ErrorRed{texto_ssl(e_sistema), false};
        return r;
    }
}

// Returns nothing once all of `datos` is sent, otherwise the error's text. After an error part of
// the data may already be out, so sending the same block again could repeat bytes.
std::optional<std::string> Conexion::escribir(std::span<const std::uint8_t> datos) {
    // A TLS write may first have to read the handshake under the short read time-out; a peer that
    // never answers it fails like a write that makes no progress. Socket time, as the kernel's.
    const auto limite = std::chrono::steady_clock::now() + espera_escritura;
    while (!datos.empty()) {
        const int tope = static_cast<int>(std::min<std::size_t>(datos.size(), 1 << 30));
        if (!e_->ssl) {
            const long n = plataforma::red::enviar(e_->fd.get(), datos.data(), static_cast<std::size_t>(tope));
            if (n < 0) {
                if (errno == EINTR) continue;
                return texto_errno(errno);
            }
            // The kernel may take less than offered: of 1000 bytes with 600 sent, the next turn
            // offers the last 400.
            datos = datos.subspan(static_cast<std::size_t>(n));
            continue;
        }
        ERR_clear_error();
        errno = 0;
        const int n = SSL_write(e_->ssl.get(), datos.data(), tope);
        if (n > 0) {
            datos = datos.subspan(static_cast<std::size_t>(n));
            continue;
        }
        const int e_sistema = errno;
        const int tipo = SSL_get_error(e_->ssl.get(), n);
        // The socket's own write time-out has already passed here, so it fails at once.
        if (tipo == SSL_ERROR_WANT_WRITE) return texto_errno(ETIMEDOUT);
        if (tipo == SSL_ERROR_WANT_READ) {
            if (std::chrono::steady_clock::now() > limite) return texto_errno(ETIMEDOUT);
            // Repeats with the same data and length, as OpenSSL requires of a write it has not
            // finished.
            continue;
        }
        if (const long v = SSL_get_verify_result(e_->ssl.get()); v != X509_V_OK) {
            ERR_clear_error();
            return texto_verificacion(v);
        }
        return texto_ssl(e_sistema);
    }
    return std::nullopt;
}

std::optional<std::string> Conexion::fijar_espera_lectura(std::chrono::milliseconds espera) {
    if (const auto ec = plataforma::red::fijar_espera_lectura(e_->fd.get(), espera)) return ec.message();
    return std::nullopt;
}

// Only the descriptor's number is passed: the socket still belongs to `Estado`, which closes it on
// destruction.
void Conexion::apagar() { plataforma::red::apagar(e_->fd.get()); }

// Accepts ASCII labels of 1 to 63 letters, digits or inner hyphens, 253 characters in all, with
// one final dot allowed. Empty labels fail, so "a..b" is refused, and the colons of an IPv6
// address fail as well.
bool nombre_dns_valido(const std::string& host) {
    std::string_view h = host;
    if (h.ends_with('.')) h.remove_suffix(1);  // a fully qualified name
    if (h.empty() || h.size() > 253) return false;
    std::string_view ultima;
    while (true) {
        const auto fin = std::min(h.find('.'), h.size());
        const auto etiqueta = h.substr(0, fin);
        if (etiqueta.empty() || etiqueta.size() > 63 || etiqueta.front() == '-' || etiqueta.back() == '-') return false;
        for (const char c : etiqueta)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
        ultima = etiqueta;
        // For "a.b" the first turn checks "a" and drops two characters; the second finds no dot,
        // checks "b" and ends here with it as the last label.
        if (fin == h.size()) break;
        h.remove_prefix(fin + 1);
    }
    // An address written out (its last label all digits) is no name.
    return !std::all_of(ultima.begin(), ultima.end(), [](char c) { return c >= '0' && c <= '9'; });
}

nucleo::Resultado<std::unique_ptr<Conexion>> abrir_conexion(const std::string& host, std::uint16_t puerto,
                                                             const OpcionesConexion& opciones) {
    const auto resolucion = plataforma::red::nombres()->buscar(host, puerto);
    if (!resolucion.error.empty()) return nucleo::fallo(resolucion.error);
    if (resolucion.direcciones.empty()) return nucleo::fallo_traducible("no se encuentra el servidor", {});
    // The list is known not to be empty here; the connection uses this address alone.
    const auto& punto = resolucion.direcciones.front();

    // Owns the socket and session from now on, so each early return below closes what was opened.
    auto e = std::make_unique<Conexion::Estado>();
    plataforma::red::OpcionesTcp tcp;
    tcp.conexion = espera_conexion;
    tcp.lectura = opciones.lectura;
    tcp.escritura = espera_escritura;
    tcp.sin_retraso = opciones.sin_retraso;
    if (const auto ec = plataforma::red::conectar(e->fd, punto, tcp)) return nucleo::fallo(ec.message());
    if (opciones.tls) {
        auto ctx = contexto_cliente();
        if (!ctx) return ctx.error();
        e->ctx = std::move(*ctx);
        // A certificate names its server: an address given by number can never match it.
        if (!nombre_dns_valido(host))
            return nucleo::fallo_traducible("con rtmps:// la dirección tiene que llevar el nombre del servidor, el de su certificado, no una IP", {});
        e->ssl.reset(SSL_new(e->ctx.get()));
        if (!e->ssl) return nucleo::fallo(texto_ssl(0));
        // The first call names the server in the handshake, for hosts that serve several
        // certificates. The second ties the check to that name; without it a valid certificate of
        // any other server would pass.
        if (SSL_set_tlsext_host_name(e->ssl.get(), host.c_str()) != 1 || SSL_set1_host(e->ssl.get(), host.c_str()) != 1 ||
            SSL_set_fd(e->ssl.get(), e->fd.get()) != 1)
            return nucleo::fallo(texto_ssl(0));
        // Only sets the client role, which the first read or write needs to start the handshake by
        // itself.
        SSL_set_connect_state(e->ssl.get());
    }
    return std::make_unique<Conexion>(std::move(e));
}

// Whether TLS is used comes from the default values of `OpcionesConexion`, so changing those
// changes this call.
nucleo::Resultado<std::unique_ptr<Conexion>> conectar_tls(const std::string& host, std::uint16_t puerto) {
    return abrir_conexion(host, puerto, OpcionesConexion{});
}

bool es_espera(const ErrorRed& e) { return e.espera; }

}  // namespace replay::chat
