#pragma once
// The real sensor service on a thread of this process, reading a fixture tree and listening on a
// socket of the test's; a test's fixture machine names this process as the service's
// (`gestor().pid = getpid()`), so the client's peer check passes. Stops with the object.
#include <filesystem>
#include <thread>

#include "apoyo/esperar.hpp"
#include "plataforma/servicio_sensores.hpp"

namespace apoyo {

class ServicioSensoresEnHilo {
public:
    ServicioSensoresEnHilo(const std::filesystem::path& socket, const std::filesystem::path& raiz) {
        plataforma::servicio_sensores::Opciones o;
        o.socket = socket;
        o.raiz = raiz;
        hilo_ = std::jthread([o](std::stop_token s) { plataforma::servicio_sensores::servir(o, s); });
        escuchando_ = esperar_hasta([&] { return std::filesystem::exists(socket); });
    }
    bool escuchando() const { return escuchando_; }

private:
    std::jthread hilo_;
    bool escuchando_ = false;
};

}  // namespace apoyo
