#pragma once
// The real sensor service's loop on a thread of the test, on a fixture tree, listening on the
// test's socket; ready (its socket made) when the constructor returns, stopped on destruction.
#include <chrono>
#include <filesystem>
#include <thread>

#include "plataforma/servicio_sensores.hpp"

namespace apoyo {

class ServicioEnHilo {
public:
    ServicioEnHilo(const std::filesystem::path& socket, const std::filesystem::path& raiz) {
        plataforma::servicio_sensores::Opciones o;
        o.socket = socket;
        o.raiz = raiz;
        hilo_ = std::jthread([o](std::stop_token s) { plataforma::servicio_sensores::servir(o, s); });
        for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    std::jthread hilo_;
};

}  // namespace apoyo
