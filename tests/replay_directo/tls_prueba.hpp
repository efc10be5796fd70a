#pragma once
// A test's own TLS world: an authority and server certificates made with the openssl command,
// and a small TLS server on loopback that hands each accepted session to the test's handler.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include <filesystem>

namespace prueba_tls {

struct Autoridad {
    Autoridad();
    ~Autoridad();
    // Its own folder, outside any test's fixture machine: the authority outlives each test.
    std::filesystem::path carpeta;
    std::string pem;  // the authority's certificate
    // A server certificate and key for these DNS names, signed by this authority.
    std::pair<std::string, std::string> emitir(const std::vector<std::string>& nombres, const std::string& nombre);
};
// Made once per test program: key generation is slow under sanitizers.
Autoridad& autoridad();
Autoridad& otra_autoridad();

class ServidorTls {
public:
    using Manejador = std::function<void(SSL*)>;
    ServidorTls(const std::string& certificado, const std::string& clave, Manejador m);
    ~ServidorTls();
    std::uint16_t puerto() const { return puerto_; }
    int sesiones() const { return sesiones_.load(); }

private:
    int escucha_ = -1;
    std::uint16_t puerto_ = 0;
    SSL_CTX* ctx_ = nullptr;
    Manejador manejador_;
    std::atomic<bool> parar_{false};
    std::atomic<int> sesiones_{0};
    std::thread hilo_;
};

// Reads until `fin` is in what arrived (or the peer stops); what arrived.
std::string leer_hasta(SSL* s, const std::string& fin);
void escribir(SSL* s, const std::string& datos);
// A server's answer that opens a WebSocket for this request (its accept key made from the
// request's key), followed by `resto`.
std::string abrir_websocket(const std::string& peticion, const std::string& resto = {});
// A WebSocket frame as a server sends it: final, unmasked, with its length in the shortest form.
std::string trama_servidor(std::uint8_t opcode, const std::string& datos);

}  // namespace prueba_tls
