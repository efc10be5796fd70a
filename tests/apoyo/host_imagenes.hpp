#pragma once
// An https image host on localhost for tests, its certificate signed by the test authority
// (prueba_tls::autoridad()): answers by path what the test put there, 404 otherwise, and keeps
// the paths asked for. Programs that use it compile tests/replay_directo/tls_prueba.cpp.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "replay_directo/tls_prueba.hpp"

namespace apoyo {

class HostImagenes {
public:
    struct Respuesta {
        int estado = 200;
        std::string cuerpo;
        std::string cabeceras;  // extra header lines, each ending in "\r\n"
    };

    HostImagenes()
        : servidor_(certificado().first, certificado().second, [this](SSL* s) { atender(s); }) {}

    void poner(const std::string& ruta, Respuesta r) {
        std::lock_guard g(mu_);
        rutas_[ruta] = std::move(r);
    }
    std::string url(const std::string& ruta) const { return "https://localhost:" + std::to_string(servidor_.puerto()) + ruta; }
    std::vector<std::string> pedidas() const {
        std::lock_guard g(mu_);
        return pedidas_;
    }

private:
    static const std::pair<std::string, std::string>& certificado() {
        static const auto c = prueba_tls::autoridad().emitir({"localhost"}, "imagenes");
        return c;
    }
    void atender(SSL* s) {
        const auto peticion = prueba_tls::leer_hasta(s, "\r\n\r\n");
        const auto inicio = peticion.find(' ') + 1;
        const auto ruta = peticion.substr(inicio, peticion.find(' ', inicio) - inicio);
        Respuesta r{404, "no", ""};
        {
            std::lock_guard g(mu_);
            pedidas_.push_back(ruta);
            if (auto it = rutas_.find(ruta); it != rutas_.end()) r = it->second;
        }
        prueba_tls::escribir(s, "HTTP/1.1 " + std::to_string(r.estado) + " X\r\nContent-Length: " +
                                    std::to_string(r.cuerpo.size()) + "\r\nConnection: close\r\n" + r.cabeceras + "\r\n" +
                                    r.cuerpo);
    }

    mutable std::mutex mu_;
    std::map<std::string, Respuesta> rutas_;
    std::vector<std::string> pedidas_;
    prueba_tls::ServidorTls servidor_;
};

}  // namespace apoyo
