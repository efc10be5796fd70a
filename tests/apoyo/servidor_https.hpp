#pragma once
// A small https service on localhost for tests, its certificate signed by the test authority
// (prueba_tls::autoridad()): answers by method and path what the test put there (404 otherwise),
// reads each request's body by its Content-Length and keeps every request. One request per
// connection. Programs that use it compile tests/replay_directo/tls_prueba.cpp.
#include <csignal>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "replay_directo/tls_prueba.hpp"

namespace apoyo {

class ServidorHttps {
public:
    struct Respuesta {
        Respuesta(int e = 200, std::string c = {}, std::string h = {}, bool cortar_ = false)
            : estado(e), cuerpo(std::move(c)), cabeceras(std::move(h)), cortar(cortar_) {}
        int estado = 200;
        std::string cuerpo;
        std::string cabeceras;  // extra header lines, each ending in "\r\n"
        bool cortar = false;    // close the connection without answering
    };
    struct Peticion {
        std::string metodo;
        std::string camino;
        std::string cuerpo;
    };

    // OpenSSL writes to the socket with write(): a client that hung up (one that stops reading an
    // answer past its bound) must not end the test program.
    ServidorHttps() : servidor_(certificado().first, certificado().second, [this](SSL* s) { atender(s); }) {
        ::signal(SIGPIPE, SIG_IGN);
    }

    void poner(const std::string& metodo, const std::string& camino, Respuesta r) {
        std::lock_guard g(mu_);
        rutas_[{metodo, camino}] = std::move(r);
    }
    std::string url(const std::string& camino) const {
        return "https://localhost:" + std::to_string(servidor_.puerto()) + camino;
    }
    std::vector<Peticion> peticiones() const {
        std::lock_guard g(mu_);
        return peticiones_;
    }
    std::size_t cuantas() const {
        std::lock_guard g(mu_);
        return peticiones_.size();
    }
    void olvidar() {
        std::lock_guard g(mu_);
        peticiones_.clear();
    }
    // Bounded as the plain server's is.
    bool esperar_peticiones(std::size_t n, std::chrono::milliseconds limite = std::chrono::seconds(30)) const {
        std::unique_lock g(mu_);
        return cv_.wait_for(g, limite, [&] { return peticiones_.size() >= n; });
    }

private:
    static const std::pair<std::string, std::string>& certificado() {
        static const auto c = prueba_tls::autoridad().emitir({"localhost"}, "servicio");
        return c;
    }
    static std::size_t largo(const std::string& cabeza) {
        std::string minusculas = cabeza;
        std::transform(minusculas.begin(), minusculas.end(), minusculas.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto i = minusculas.find("\r\ncontent-length:");
        return i == std::string::npos ? 0 : std::strtoull(cabeza.c_str() + i + 17, nullptr, 10);
    }
    void atender(SSL* s) {
        std::string datos = prueba_tls::leer_hasta(s, "\r\n\r\n");
        const auto fin_cabeza = datos.find("\r\n\r\n");
        if (fin_cabeza == std::string::npos) return;
        const std::size_t n = largo(datos.substr(0, fin_cabeza));
        std::string cuerpo = datos.substr(fin_cabeza + 4);
        char b[4096];
        while (cuerpo.size() < n) {
            const int k = SSL_read(s, b, sizeof b);
            if (k <= 0) break;
            cuerpo.append(b, static_cast<std::size_t>(k));
        }
        Peticion p;
        p.metodo = datos.substr(0, datos.find(' '));
        const auto inicio = datos.find(' ') + 1;
        p.camino = datos.substr(inicio, datos.find(' ', inicio) - inicio);
        p.cuerpo = std::move(cuerpo);
        Respuesta r{404, "no", "", false};
        {
            std::lock_guard g(mu_);
            if (auto it = rutas_.find({p.metodo, p.camino}); it != rutas_.end()) r = it->second;
            peticiones_.push_back(std::move(p));
        }
        cv_.notify_all();
        if (r.cortar) return;
        prueba_tls::escribir(s, "HTTP/1.1 " + std::to_string(r.estado) + " X\r\nContent-Length: " +
                                    std::to_string(r.cuerpo.size()) + "\r\nConnection: close\r\n" + r.cabeceras +
                                    "\r\n" + r.cuerpo);
    }

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::map<std::pair<std::string, std::string>, Respuesta> rutas_;
    std::vector<Peticion> peticiones_;
    prueba_tls::ServidorTls servidor_;
};

}  // namespace apoyo
