#pragma once
// A keyboard double: records every event in order, can stand for a host without a display, and
// can act as the program in front would once a batch arrives (an emulator writing its state file
// when the save key comes up).
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "plataforma/teclado.hpp"

namespace plataforma::prueba {

class TecladoFalso final : public Teclado {
public:
    bool sin_pantalla = false;
    // Run after each batch is recorded, with that batch; set before the first press.
    std::function<void(const std::vector<Pulsacion>&)> al_recibir;

    nucleo::Resultado<void> enviar(const std::vector<Pulsacion>& pulsaciones) override {
        {
            std::lock_guard g(m_);
            if (sin_pantalla) return nucleo::fallo("sin pantalla");
            enviadas_.insert(enviadas_.end(), pulsaciones.begin(), pulsaciones.end());
        }
        if (al_recibir) al_recibir(pulsaciones);
        return nucleo::hecho();
    }
    nucleo::Resultado<void> escribir(std::u32string_view texto) override {
        std::lock_guard g(m_);
        if (sin_pantalla) return nucleo::fallo("sin pantalla");
        escritos_.emplace_back(texto);
        return nucleo::hecho();
    }
    std::vector<std::u32string> escritos() const {
        std::lock_guard g(m_);
        return escritos_;
    }
    std::vector<Pulsacion> enviadas() const {
        std::lock_guard g(m_);
        return enviadas_;
    }

private:
    mutable std::mutex m_;
    std::vector<Pulsacion> enviadas_;
    std::vector<std::u32string> escritos_;
};

}  // namespace plataforma::prueba
