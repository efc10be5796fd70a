#pragma once
// Monitors and pointer fixed by the test.
#include <mutex>

#include "plataforma/monitores.hpp"

namespace plataforma::prueba {

class MonitoresFalsos final : public Monitores {
public:
    void fijar(std::vector<Monitor> lista) {
        std::lock_guard g(m_);
        lista_ = std::move(lista);
    }
    void fijar_puntero(std::optional<Punto> p) {
        std::lock_guard g(m_);
        puntero_ = p;
    }
    std::vector<Monitor> lista() override {
        std::lock_guard g(m_);
        return lista_;
    }
    std::optional<Punto> puntero() override {
        std::lock_guard g(m_);
        return puntero_;
    }

    // A monitor of the given size at (x, y) whose work area leaves `barra` pixels at the bottom.
    static Monitor monitor(std::int32_t x, std::int32_t y, std::int32_t ancho, std::int32_t alto, double escala = 1.0,
                           std::int32_t barra = 0, bool primario = false) {
        Monitor m;
        m.nombre = "prueba";
        m.area = {x, y, ancho, alto};
        m.zona_util = {x, y, ancho, alto - barra};
        m.escala = escala;
        m.primario = primario;
        return m;
    }

private:
    std::mutex m_;
    std::vector<Monitor> lista_;
    std::optional<Punto> puntero_;
};

}  // namespace plataforma::prueba
