/*
 * Runs the openssl command line to create a root and sign leaf certificates under it, then serves
 * TLS with them from one background thread. The two accessor functions build their root on first
 * use, and emitir returns the paths that the server constructor loads. The accept loop runs one
 * session at a time, since the handler is called on the loop's own thread. The remaining helpers
 * are what a handler uses to read a request, answer it and build WebSocket replies.
 */
#include "tls_prueba.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "apoyo/escucha.hpp"

namespace prueba_tls {

namespace {

void ejecutar(const std::string& orden) {
    if (std::system((orden + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("falla: " + orden);
}

std::string leer_archivo(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A throw from here leaves the caller's once_flag unset, so the next call to that accessor tries
// again instead of returning a root without a certificate.
void crear(Autoridad* a, const std::string& nombre) {
    const auto d = a->carpeta.string();
    ejecutar("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + d +
             "/ca.key -out " + d + "/ca.pem -days 2 -subj '/CN=" + nombre + "' -addext basicConstraints=critical,CA:TRUE"
             " -addext keyUsage=critical,keyCertSign,cRLSign");
    a->pem = leer_archivo(a->carpeta / "ca.pem");
}

}  // namespace

Autoridad::Autoridad() {
    std::string plantilla = std::string("/tmp/kestrun-autoridad-XXXXXX");
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
    // buffer and the path is taken from it afterwards.
    if (!::mkdtemp(plantilla.data())) throw std::runtime_error("carpeta de la autoridad");
    carpeta = plantilla;
}

Autoridad::~Autoridad() {
    std::error_code e;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(carpeta, e);
}

// `nombres` must not be empty, because its first entry becomes the subject. `nombre` is only the
// base of the file names, so reusing it on the same authority overwrites the earlier certificate
// and key.
std::pair<std::string, std::string> Autoridad::emitir(const std::vector<std::string>& nombres, const std::string& nombre) {
    const auto d = carpeta.string();
    std::string san = "subjectAltName=";
    // For a.test and b.test this gives subjectAltName=DNS:a.test,DNS:b.test.
    for (std::size_t i = 0; i < nombres.size(); ++i) san += (i ? ",DNS:" : "DNS:") + nombres[i];
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before openssl reads it through -extfile.
    std::ofstream(carpeta / (nombre + ".ext")) << san << "\n";
    ejecutar("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + d + "/" + nombre +
             ".key -out " + d + "/" + nombre + ".csr -subj '/CN=" + nombres.front() + "'");
    ejecutar("openssl x509 -req -in " + d + "/" + nombre + ".csr -CA " + d + "/ca.pem -CAkey " + d +
             "/ca.key -CAcreateserial -days 2 -out " + d + "/" + nombre + ".pem -extfile " + d + "/" + nombre + ".ext");
    return {(carpeta / (nombre + ".pem")).string(), (carpeta / (nombre + ".key")).string()};
}

Autoridad& autoridad() {
    static Autoridad a;
    static std::once_flag hecha;
    std::call_once(hecha, [] { crear(&a, "Autoridad de prueba"); });
    return a;
}
Autoridad& otra_autoridad() {
    static Autoridad a;
    static std::once_flag hecha;
    std::call_once(hecha, [] { crear(&a, "Otra autoridad"); });
    return a;
}

ServidorTls::ServidorTls(const std::string& certificado, const std::string& clave, Manejador m)
    : manejador_(std::move(m)) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(ctx_, certificado.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, clave.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("certificado del servidor de prueba");
    escucha_ = apoyo::escuchar_en_loopback(puerto_, "el servidor TLS de prueba");
    hilo_ = std::thread([this] {
        while (!parar_) {
            pollfd p{escucha_, POLLIN, 0};
            // The 50 ms limit lets the loop look at parar_ again when nobody connects; a blocking
            // accept would leave the destructor stuck in join.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Counted before the handshake, so a client that refuses the certificate still adds
            // one.
            ++sesiones_;
            SSL* s = SSL_new(ctx_);
            SSL_set_fd(s, fd);
            if (SSL_accept(s) == 1) {
                manejador_(s);
                SSL_shutdown(s);
            }
            SSL_free(s);
            ::close(fd);
        }
    });
}

ServidorTls::~ServidorTls() {
    // The thread uses the listening socket and the context, so both are released only after it has
    // been joined. A handler that never returns would hold the join.
    parar_ = true;
    hilo_.join();
    ::close(escucha_);
    SSL_CTX_free(ctx_);
}

std::string leer_hasta(SSL* s, const std::string& fin) {
    std::string r;
    char b[4096];
    // The whole text is searched after each read, so an ending split between two reads is still
    // found. The result may also hold bytes that came after it.
    while (r.find(fin) == std::string::npos) {
        const int n = SSL_read(s, b, sizeof b);
        if (n <= 0) break;
        r.append(b, static_cast<std::size_t>(n));
    }
    return r;
}

void escribir(SSL* s, const std::string& datos) { SSL_write(s, datos.data(), static_cast<int>(datos.size())); }

std::string abrir_websocket(const std::string& peticion, const std::string& resto) {
    std::string clave;
    for (std::size_t i = 0; i < peticion.size();) {
        const auto fin = peticion.find("\r\n", i);
        const std::string linea = peticion.substr(i, fin == std::string::npos ? std::string::npos : fin - i);
        i = fin == std::string::npos ? peticion.size() : fin + 2;
        std::string nombre = linea.substr(0, linea.find(':'));
        // Header names are compared in lower case, since HTTP does not distinguish case in them.
        for (char& c : nombre) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (nombre == "sec-websocket-key" && linea.size() > nombre.size() + 1) {
            clave = linea.substr(nombre.size() + 1);
            while (!clave.empty() && clave.front() == ' ') clave.erase(0, 1);
        }
    }
    // RFC 6455: the key and the protocol's own GUID, SHA-1, Base64.
    const std::string texto = clave + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char resumen[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), resumen);
    unsigned char b64[64] = {};
    // The 20 bytes of SHA-1 become 28 characters and a closing NUL, which lets the buffer be read
    // as a C string below.
    EVP_EncodeBlock(b64, resumen, sizeof resumen);
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           std::string(reinterpret_cast<const char*>(b64)) + "\r\n\r\n" + resto;
}

std::string trama_servidor(std::uint8_t opcode, const std::string& datos) {
    std::string r;
    // The top bit marks the final fragment: opcode 1 gives the byte 0x81.
    r.push_back(static_cast<char>(0x80 | opcode));
    if (datos.size() < 126) {
        r.push_back(static_cast<char>(datos.size()));
    } else if (datos.size() <= 0xFFFF) {
        // 126 announces a two-byte length, high byte first: 300 bytes of data give 126, 0x01,
        // 0x2C.
        r.push_back(126);
        r.push_back(static_cast<char>(datos.size() >> 8));
        r.push_back(static_cast<char>(datos.size() & 0xFF));
    } else {
        // 127 announces an eight-byte length, also high byte first.
        r.push_back(127);
        for (int i = 7; i >= 0; --i) r.push_back(static_cast<char>((static_cast<std::uint64_t>(datos.size()) >> (8 * i)) & 0xFF));
    }
    return r + datos;
}

}  // namespace prueba_tls
