#pragma once
// nginx serving a folder, the peer the TV server's routes are set beside: one worker, no log of
// requests, sendfile on, started as a child and stopped with it. In a network namespace of the
// benchmark's (`espacio`) it listens on `direccion` instead of loopback.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "apoyo/conexion_cruda.hpp"
#include "apoyo/espacios_red.hpp"
#include "apoyo/temporal.hpp"

namespace perf {

struct Nginx {
    pid_t pid = -1;
    std::uint16_t puerto = 0;
    Nginx(const apoyo::CarpetaTemporal& tmp, const std::string& raiz, std::uint16_t p, const std::string& espacio = {},
          const std::string& direccion = {})
        : puerto(p) {
        const std::string donde = direccion.empty() ? "127.0.0.1" : direccion;
        std::ofstream(tmp / "nginx.conf") << fmt::format(
            "{2}worker_processes 1; daemon off; pid {0}/nginx.pid; error_log {0}/error.log;\n"
            "events {{ worker_connections 64; }}\n"
            "http {{ access_log off; sendfile on; types {{ application/vnd.apple.mpegurl m3u8; video/mp4 mp4 m4s; }}\n"
            "  server {{ listen {4}:{1}; root {3}; }} }}\n",
            tmp.ruta().string(), puerto, ::geteuid() == 0 ? "user root; " : "", raiz, donde);
        pid = ::fork();
        if (pid == 0) {
            if (!espacio.empty() && !apoyo::entrar_en_espacio(espacio)) ::_exit(126);
            ::execlp("nginx", "nginx", "-p", tmp.ruta().c_str(), "-c", (tmp / "nginx.conf").c_str(), nullptr);
            ::_exit(127);
        }
        auto escucha = [this, donde] { return apoyo::Conexion(puerto, donde.c_str(), donde.c_str()).conectada(); };
        for (int i = 0; i < 500; ++i) {
            if (espacio.empty() ? escucha() : apoyo::en_espacio(espacio, escucha).get()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        parar();
    }
    void parar() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~Nginx() { parar(); }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;
};

}  // namespace perf
