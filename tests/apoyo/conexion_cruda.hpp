#pragma once
// A raw TCP client for the local servers' tests: a connection from a chosen loopback address,
// whole answers read within a bound, and whether the server closed it without a word.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tvvyr/web/red_local.hpp"

namespace apoyo {

using namespace std::chrono_literals;

// A free block of ports for this test, so parallel runs do not meet on 8770.
inline std::uint16_t puertos_libres(int n) {
    for (std::uint16_t base = 20000 + static_cast<std::uint16_t>(::getpid() % 2000) * 10; base < 60000; base += 17) {
        bool libres = true;
        for (int i = 0; i < n && libres; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(base + i));
            libres = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
        }
        if (libres) return base;
    }
    return 0;
}

class Conexion {
public:
    Conexion(std::uint16_t puerto, const char* desde = "127.0.0.1", const char* hacia = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in o{};
        o.sin_family = AF_INET;
        ::inet_pton(AF_INET, desde, &o.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&o), sizeof o);
        sockaddr_in d{};
        d.sin_family = AF_INET;
        d.sin_port = htons(puerto);
        ::inet_pton(AF_INET, hacia, &d.sin_addr);
        conectada_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&d), sizeof d) == 0;
    }
    ~Conexion() { ::close(fd_); }
    bool conectada() const { return conectada_; }
    void enviar(std::string_view s) {
        while (!s.empty()) {
            ssize_t n = ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            s.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // One whole answer (head and Content-Length bytes), or nothing when the server closed first.
    std::optional<std::string> respuesta(std::chrono::milliseconds limite = 5s) {
        auto fin = std::chrono::steady_clock::now() + limite;
        while (true) {
            auto p = buf_.find("\r\n\r\n");
            if (p != std::string::npos) {
                auto cl = tvvyr::web::cabecera(buf_.substr(0, p + 2), "content-length");
                std::size_t n = cl ? std::stoul(*cl) : 0;
                if (buf_.size() >= p + 4 + n) {
                    std::string r = buf_.substr(0, p + 4 + n);
                    buf_.erase(0, p + 4 + n);
                    return r;
                }
            }
            if (!leer(fin)) return std::nullopt;
        }
    }
    // An answer's head alone (a HEAD request's answer has no body whatever its length says).
    std::optional<std::string> cabeza_sola(std::chrono::milliseconds limite = 5s) {
        auto fin = std::chrono::steady_clock::now() + limite;
        while (true) {
            if (auto p = buf_.find("\r\n\r\n"); p != std::string::npos) {
                std::string r = buf_.substr(0, p + 4);
                buf_.erase(0, p + 4);
                return r;
            }
            if (!leer(fin)) return std::nullopt;
        }
    }
    // True when the server closed the connection without sending anything more.
    bool cerrada(std::chrono::milliseconds limite = 5s) {
        auto fin = std::chrono::steady_clock::now() + limite;
        while (leer(fin)) {
        }
        return cerrada_ && buf_.empty();
    }

private:
    bool leer(std::chrono::steady_clock::time_point fin) {
        auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
        if (queda <= 0ms) return false;
        pollfd pf{fd_, POLLIN, 0};
        if (::poll(&pf, 1, static_cast<int>(queda.count())) <= 0) return false;
        char b[4096];
        ssize_t n = ::recv(fd_, b, sizeof b, 0);
        if (n <= 0) {
            cerrada_ = true;
            return false;
        }
        buf_.append(b, static_cast<std::size_t>(n));
        return true;
    }
    int fd_ = -1;
    bool conectada_ = false;
    bool cerrada_ = false;
    std::string buf_;
};

}  // namespace apoyo
