#include "apoyo/servidor_velocidad.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/temporal.hpp"

namespace apoyo {

namespace {

// Owns both objects. The OpenSSL free functions accept null, so a certificate that failed halfway
// is released as well.
struct Certificado {
    EVP_PKEY* clave = nullptr;
    X509* cert = nullptr;
    ~Certificado() {
        X509_free(cert);
        EVP_PKEY_free(clave);
    }
};

// Adds one extension, written as in an OpenSSL configuration file. The certificate is passed as
// both issuer and subject because it signs itself. X509_add_ext stores a copy, so the extension is
// freed here.
void extension(X509* x, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (!e) throw std::runtime_error("extensión de certificado");
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
}

// A certificate for 127.0.0.1 that signs itself, so the one file is both the server's and the
// authority a client trusts.
void crear_certificado(Certificado& c) {
    c.clave = EVP_EC_gen("P-256");
    c.cert = X509_new();
    if (!c.clave || !c.cert) throw std::runtime_error("certificado");
    // The field counts from zero: 2 means X.509 version 3, the one that has extensions.
    X509_set_version(c.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.cert), 1);
    // Valid from one hour ago until one day from now, in seconds.
    X509_gmtime_adj(X509_getm_notBefore(c.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.cert), 86400);
    X509_set_pubkey(c.cert, c.clave);
    X509_NAME* nombre = X509_get_subject_name(c.cert);
    X509_NAME_add_entry_by_txt(nombre, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The same name as issuer and subject, together with signing by its own key, makes it
    // self-signed.
    X509_set_issuer_name(c.cert, nombre);
    extension(c.cert, NID_basic_constraints, "critical,CA:TRUE");
    extension(c.cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    extension(c.cert, NID_subject_key_identifier, "hash");
    // Must follow the subject key identifier, which it takes its value from, and that one needs
    // the public key already set.
    extension(c.cert, NID_authority_key_identifier, "keyid:always");
    // Clients compare the host they connect to with these names; connecting by address needs the
    // IP entry.
    extension(c.cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // Last, because the signature covers all the fields above. X509_sign returns the signature's
    // size, 0 on failure.
    if (X509_sign(c.cert, c.clave, EVP_sha256()) <= 0) throw std::runtime_error("firma del certificado");
}

}  // namespace

// The threads hold a plain pointer to this state, so they must all be joined before it is
// destroyed; ~ServidorVelocidad does that.
struct ServidorVelocidad::Estado {
    CarpetaTemporal carpeta;
    fs::path ca;
    Certificado certificado;
    SSL_CTX* ctx = nullptr;
    int escucha = -1;
    std::uint16_t puerto = 0;
    std::atomic<bool> parar{false};
    std::atomic<bool> fallar{false};
    std::atomic<bool> estancar{false};
    std::atomic<std::uint64_t> bajados{0};
    std::atomic<std::uint64_t> subidos{0};
    std::atomic<std::uint64_t> peticiones{0};
    std::mutex m;
    // Sockets that have a thread serving them. Each is removed before it is closed.
    std::set<int> conexiones;
    std::vector<std::thread> hilos;
    std::thread aceptar;

    ~Estado() { SSL_CTX_free(ctx); }

    // SSL_write takes an int, so large blocks go in pieces of at most 1 MiB. False means the
    // connection can no longer be written to.
    bool escribir_todo(SSL* ssl, const char* datos, std::size_t n) {
        while (n > 0) {
            const int k = SSL_write(ssl, datos, static_cast<int>(std::min<std::size_t>(n, 1 << 20)));
            if (k <= 0) return false;
            datos += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }

    void atender(int fd) {
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        // A client that rejects the certificate fails here and is cleaned up without having
        // counted as a request.
        if (SSL_accept(ssl) == 1) servir(ssl);
        SSL_shutdown(ssl);
        SSL_free(ssl);
        {
            std::lock_guard g(m);
            // Before close(): once closed, the system may give the same number to another socket,
            // and the destructor would then shut down the wrong one.
            conexiones.erase(fd);
        }
        ::close(fd);
    }

    void servir(SSL* ssl) {
        // Carries bytes over between rounds: what follows the headers may be body or already the
        // next request.
        std::string entrada;
        std::vector<char> bufer(1 << 16);
        const std::vector<char> ceros(1 << 16, 0);
        while (!parar) {
            std::size_t fin;
            while ((fin = entrada.find("\r\n\r\n")) == std::string::npos) {
                const int k = SSL_read(ssl, bufer.data(), static_cast<int>(bufer.size()));
                if (k <= 0) return;
                entrada.append(bufer.data(), static_cast<std::size_t>(k));
                // A client that sends this much without ending its headers is dropped.
                if (entrada.size() > 65536) return;
            }
            const std::string cabeza = entrada.substr(0, fin);
            entrada.erase(0, fin + 4);
            // Counted once the headers are complete, so a request answered with 503 or 404 counts
            // too.
            ++peticiones;
            std::uint64_t largo = 0;
            for (const char* nombre : {"Content-Length:", "content-length:"}) {
                // stoull skips the space after the colon and stops at the line end:
                // "Content-Length: 42" gives 42. Without the header the length stays 0.
                auto p = cabeza.find(nombre);
                if (p != std::string::npos) largo = std::stoull(cabeza.substr(p + std::strlen(nombre)));
            }
            const bool get = cabeza.starts_with("GET ");
            const bool post = cabeza.starts_with("POST ");
            const auto espacio = cabeza.find(' ');
            // For "GET /__down?bytes=500 HTTP/1.1" the spaces are at 3 and 21, which leaves the 17
            // characters between them.
            const std::string objetivo = cabeza.substr(espacio + 1, cabeza.find(' ', espacio + 1) - espacio - 1);
            // The request's body, read whole and counted.
            std::uint64_t leidos = std::min<std::uint64_t>(largo, entrada.size());
            entrada.erase(0, static_cast<std::size_t>(leidos));
            if (post) subidos += leidos;
            while (leidos < largo) {
                // Never asks for more than the body still lacks, so the next request's bytes stay
                // unread. Uploads are added piece by piece, so a test can watch the count grow.
                const int k = SSL_read(ssl, bufer.data(),
                                       static_cast<int>(std::min<std::uint64_t>(bufer.size(), largo - leidos)));
                if (k <= 0) return;
                leidos += static_cast<std::uint64_t>(k);
                if (post) subidos += static_cast<std::uint64_t>(k);
            }
            // Checked after reading the body: otherwise its bytes would be taken for the next
            // request on this connection.
            if (fallar) {
                const char* r = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";
                if (!escribir_todo(ssl, r, std::strlen(r))) return;
                continue;
            }
            if (get && objetivo.starts_with("/__down?bytes=")) {
                // 14 is the length of "/__down?bytes=".
                const std::uint64_t n = std::stoull(objetivo.substr(14));
                const std::string r = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                      std::to_string(n) + "\r\n\r\n";
                if (!escribir_todo(ssl, r.data(), r.size())) return;
                std::uint64_t quedan = n;
                while (quedan > 0 && !parar) {
                    // The headers have gone out by now, so a stalled client knows the size and
                    // waits for the bytes. The loop keeps looking at `parar`, so the server can
                    // still stop.
                    if (estancar) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        continue;
                    }
                    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(quedan, ceros.size()));
                    if (!escribir_todo(ssl, ceros.data(), k)) return;
                    bajados += k;
                    quedan -= k;
                }
            } else if (post && objetivo == "/__up") {
                const char* r = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
                if (!escribir_todo(ssl, r, std::strlen(r))) return;
            } else {
                const char* r = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
                if (!escribir_todo(ssl, r, std::strlen(r))) return;
            }
        }
    }
};

ServidorVelocidad::ServidorVelocidad() : e_(std::make_shared<Estado>()) {
    // OpenSSL writes to the socket with write(): a client that hung up must not end the program.
    ::signal(SIGPIPE, SIG_IGN);
    crear_certificado(e_->certificado);
    // Written before the constructor returns, so a client can load it at once.
    e_->ca = e_->carpeta / "ca.pem";
    {
        FILE* f = std::fopen(e_->ca.c_str(), "w");
        if (!f) throw std::runtime_error("ca.pem");
        PEM_write_X509(f, e_->certificado.cert);
        std::fclose(f);
    }
    e_->ctx = SSL_CTX_new(TLS_server_method());
    if (!e_->ctx || SSL_CTX_use_certificate(e_->ctx, e_->certificado.cert) != 1 ||
        SSL_CTX_use_PrivateKey(e_->ctx, e_->certificado.clave) != 1)
        throw std::runtime_error("contexto TLS");

    e_->escucha = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int si = 1;
    ::setsockopt(e_->escucha, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
    sockaddr_in a{};
    // The port stays 0 from the initialisation, so the system picks a free one and getsockname()
    // reports it.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(e_->escucha, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(e_->escucha, 64) != 0)
        throw std::runtime_error("escucha");
    socklen_t largo = sizeof a;
    ::getsockname(e_->escucha, reinterpret_cast<sockaddr*>(&a), &largo);
    e_->puerto = ntohs(a.sin_port);

    // Started last, when the context, socket and port it relies on are ready.
    e_->aceptar = std::thread([e = e_.get()] {
        while (!e->parar) {
            pollfd p{e->escucha, POLLIN, 0};
            // Waits at most 50 ms at a time, so the loop notices `parar` even when nobody
            // connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(e->escucha, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Sends small answers at once instead of holding them back to join them with later
            // data.
            int uno = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
            // Held over both insertions: the new thread needs the same mutex to remove its socket,
            // so it cannot do so before the socket is listed.
            std::lock_guard g(e->m);
            if (e->parar) {
                ::close(fd);
                break;
            }
            e->conexiones.insert(fd);
            e->hilos.emplace_back([e, fd] { e->atender(fd); });
        }
    });
}

ServidorVelocidad::~ServidorVelocidad() {
    // Order matters. With the accepting thread joined, no connection can be added; shutdown() then
    // wakes threads blocked reading or writing. The threads are joined outside the lock because
    // each takes it in atender() to remove its socket, and joining under it would never end.
    e_->parar = true;
    if (e_->aceptar.joinable()) e_->aceptar.join();
    std::vector<std::thread> hilos;
    {
        std::lock_guard g(e_->m);
        for (int fd : e_->conexiones) ::shutdown(fd, SHUT_RDWR);
        hilos = std::move(e_->hilos);
    }
    for (auto& h : hilos) h.join();
    ::close(e_->escucha);
}

std::uint16_t ServidorVelocidad::puerto() const { return e_->puerto; }
const std::filesystem::path& ServidorVelocidad::ca() const { return e_->ca; }
// Body bytes handed to the TLS layer, headers not included; the client may not have read them all
// yet.
std::uint64_t ServidorVelocidad::bajados() const { return e_->bajados.load(); }
std::uint64_t ServidorVelocidad::subidos() const { return e_->subidos.load(); }
std::uint64_t ServidorVelocidad::peticiones() const { return e_->peticiones.load(); }
// Applies to requests whose body finishes arriving after the change; a download under way goes on.
void ServidorVelocidad::fallar(bool si) { e_->fallar = si; }
// Stalls downloads under way as well as later ones, for the rest of the server's life.
void ServidorVelocidad::estancar_bajadas() { e_->estancar = true; }

}  // namespace apoyo
