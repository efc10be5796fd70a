#pragma once
// A keyboard double: records every event in order, and can stand for a host without a display.
#include <mutex>
#include <vector>

#include "plataforma/teclado.hpp"

namespace plataforma::prueba {

class TecladoFalso final : public Teclado {
public:
    bool sin_pantalla = false;

    nucleo::Resultado<void> enviar(const std::vector<Pulsacion>& pulsaciones) override {
        std::lock_guard g(m_);
        if (sin_pantalla) return nucleo::fallo("sin pantalla");
        enviadas_.insert(enviadas_.end(), pulsaciones.begin(), pulsaciones.end());
        return nucleo::hecho();
    }
    std::vector<Pulsacion> enviadas() const {
        std::lock_guard g(m_);
        return enviadas_;
    }

private:
    mutable std::mutex m_;
    std::vector<Pulsacion> enviadas_;
};

}  // namespace plataforma::prueba
