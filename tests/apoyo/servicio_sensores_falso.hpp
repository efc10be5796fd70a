#pragma once
// The sensor service's socket answering every connection with a reply the test sets, counting the
// connections. The client checks that the peer is the service's own process: a test makes the
// fixture machine's service manager name this process (`gestor().pid = getpid()`).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace apoyo {

class ServicioSensoresFalso {
public:
    ServicioSensoresFalso(const std::filesystem::path& ruta, std::string primera) : respuesta_(std::move(primera)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un d{};
        d.sun_family = AF_UNIX;
        std::strncpy(d.sun_path, ruta.c_str(), sizeof d.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&d), sizeof d), 0);
        EXPECT_EQ(::listen(fd_, 8), 0);
        hilo_ = std::jthread([this](std::stop_token s) {
            while (!s.stop_requested()) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                ++cuantas;
                char b[256];
                std::string pedida;
                for (ssize_t n; (n = ::read(c, b, sizeof b)) > 0;) pedida.append(b, static_cast<std::size_t>(n));
                {
                    std::lock_guard g(m_);
                    peticiones_.push_back(std::move(pedida));
                }
                const std::string r = respuesta();
                (void)!::send(c, r.data(), r.size(), MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~ServicioSensoresFalso() {
        hilo_.request_stop();
        ::shutdown(fd_, SHUT_RDWR);
        hilo_.join();
        ::close(fd_);
    }
    ServicioSensoresFalso(const ServicioSensoresFalso&) = delete;
    ServicioSensoresFalso& operator=(const ServicioSensoresFalso&) = delete;

    void responder(std::string r) {
        std::lock_guard g(m_);
        respuesta_ = std::move(r);
    }
    std::string respuesta() {
        std::lock_guard g(m_);
        return respuesta_;
    }

    // Every request received, in order, as the client wrote it.
    std::vector<std::string> peticiones() {
        std::lock_guard g(m_);
        return peticiones_;
    }

    std::atomic<int> cuantas{0};

private:
    int fd_ = -1;
    std::mutex m_;
    std::string respuesta_;
    std::vector<std::string> peticiones_;
    std::jthread hilo_;
};

}  // namespace apoyo
