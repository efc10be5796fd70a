#pragma once
// A Chromecast's side of the Cast V2 channel, for tests: a TLS server on loopback with a
// self-signed certificate made by the openssl command, one connection at a time. Its thread does
// all the I/O: it keeps what the PC sent and sends what the test queues.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/reloj.hpp"
#include "tvvyr/cast/mensaje.hpp"

namespace prueba_cast {

namespace fs = std::filesystem;

// A new key and certificate in `carpeta`; its SHA-256 fingerprint as the openssl command prints
// it, in lower-case hex without colons.
inline std::string certificado(const fs::path& carpeta, const std::string& nombre) {
    const auto c = (carpeta / (nombre + ".crt")).string(), k = (carpeta / (nombre + ".key")).string();
    const std::string orden = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=" + nombre +
                              " -keyout " + k + " -out " + c + " >/dev/null 2>&1 && openssl x509 -in " + c +
                              " -noout -fingerprint -sha256 > " + c + ".huella";
    if (std::system(orden.c_str()) != 0) return {};
    std::ifstream f(c + ".huella");
    std::string linea;
    std::getline(f, linea);
    std::string hex;
    for (char ch : linea.substr(linea.find('=') + 1))
        if (ch != ':') hex += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return hex;
}

class Receptor {
public:
    // Serves with `nombre`.crt/.key from `carpeta` on 127.0.0.1:`puerto` (0: any free port), or on
    // `direccion` (host byte order) inside a namespace of the test's.
    Receptor(const fs::path& carpeta, const std::string& nombre, std::uint16_t puerto = 0, std::uint32_t direccion = INADDR_LOOPBACK) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx_, (carpeta / (nombre + ".crt")).c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx_, (carpeta / (nombre + ".key")).c_str(), SSL_FILETYPE_PEM);
        oyente_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int si = 1;
        ::setsockopt(oyente_, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(direccion);
        a.sin_port = htons(puerto);
        ::bind(oyente_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(oyente_, 4);
        socklen_t l = sizeof a;
        ::getsockname(oyente_, reinterpret_cast<sockaddr*>(&a), &l);
        puerto_ = ntohs(a.sin_port);
        timeval t{0, 50'000};
        ::setsockopt(oyente_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        hilo_ = std::thread([this] { servir(); });
    }
    ~Receptor() {
        fin_ = true;
        hilo_.join();
        ::close(oyente_);
        SSL_CTX_free(ctx_);
    }
    std::uint16_t puerto() const { return puerto_; }

    void enviar(std::string origen, std::string espacio, const Json& carga) {
        // The record as a receiver writes it: from `origen` to "sender-0".
        std::vector<std::uint8_t> m{0x08, 0x00};
        tvvyr::cast::escribir_campo(2, origen, m);
        tvvyr::cast::escribir_campo(3, "sender-0", m);
        tvvyr::cast::escribir_campo(4, espacio, m);
        m.insert(m.end(), {0x28, 0x00});
        tvvyr::cast::escribir_campo(6, carga.dump(), m);
        const auto n = static_cast<std::uint32_t>(m.size());
        std::vector<std::uint8_t> t{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                    static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
        t.insert(t.end(), m.begin(), m.end());
        enviar_crudo(std::move(t));
    }
    void enviar_crudo(std::vector<std::uint8_t> bytes) {
        std::lock_guard g(m_);
        salida_.push_back(std::move(bytes));
    }
    void cerrar_conexion() { cerrar_ = true; }

    // Waits (bounded) until `n` messages have come from the PC; a copy of them.
    std::vector<tvvyr::cast::Mensaje> esperar(std::size_t n) {
        std::unique_lock g(m_);
        cv_.wait_for(g, std::chrono::seconds(20), [&] { return recibidos_.size() >= n; });
        return recibidos_;
    }

    // Waits (bounded) until what came from the PC passes `prueba`; a copy of it.
    template <class P>
    std::vector<tvvyr::cast::Mensaje> esperar_que(P prueba) {
        std::unique_lock g(m_);
        cv_.wait_for(g, std::chrono::seconds(20), [&] { return prueba(recibidos_); });
        return recibidos_;
    }

    // What came from the PC, one message a line with its type and when it came by the program's
    // clock, in ms after the first: for a failure's message.
    std::string diario() {
        std::lock_guard g(m_);
        std::string r;
        for (std::size_t i = 0; i < recibidos_.size(); ++i) {
            const auto& c = recibidos_[i].carga;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(llegadas_[i] - llegadas_.front()).count();
            r += std::to_string(ms) + " ms " + (c.is_object() ? c.value("type", std::string("?")) : std::string("?")) + "\n";
        }
        return r;
    }

private:
    void servir() {
        while (!fin_) {
            int fd = ::accept4(oyente_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            timeval t{0, 20'000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            int r;
            do r = SSL_accept(ssl);
            while (r != 1 && !fin_ && SSL_get_error(ssl, r) == SSL_ERROR_WANT_READ);
            if (r == 1) conversar(ssl);
            SSL_free(ssl);
            ::close(fd);
            ERR_clear_error();
        }
    }
    void conversar(SSL* ssl) {
        tvvyr::cast::Tramas tramas;
        while (!fin_ && !cerrar_) {
            std::deque<std::vector<std::uint8_t>> pendiente;
            {
                std::lock_guard g(m_);
                pendiente.swap(salida_);
            }
            for (const auto& b : pendiente) SSL_write(ssl, b.data(), static_cast<int>(b.size()));
            std::uint8_t buf[4096];
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n > 0) {
                tramas.agregar(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)));
                std::vector<tvvyr::cast::Mensaje> m;
                tramas.extraer(m);
                std::lock_guard g(m_);
                const auto ahora = nucleo::reloj::monotono();
                for (auto& x : m) {
                    recibidos_.push_back(std::move(x));
                    llegadas_.push_back(ahora);
                }
                cv_.notify_all();
            } else if (SSL_get_error(ssl, n) != SSL_ERROR_WANT_READ) {
                break;
            }
            ERR_clear_error();
        }
        cerrar_ = false;
    }

    SSL_CTX* ctx_ = nullptr;
    int oyente_ = -1;
    std::uint16_t puerto_ = 0;
    std::atomic<bool> fin_{false}, cerrar_{false};
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::vector<std::uint8_t>> salida_;
    std::vector<tvvyr::cast::Mensaje> recibidos_;
    std::vector<nucleo::reloj::Mono::time_point> llegadas_;
    std::thread hilo_;
};

}  // namespace prueba_cast
