#pragma once
// Monitors and pointer fixed by the test, and how often the list was asked, by the asking thread.
#include <map>
#include <mutex>
#include <string>

#include "nucleo/tareas.hpp"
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
        ++listas_[nucleo::nombre_hilo_actual()];
        return lista_;
    }
    int listas() {
        std::lock_guard g(m_);
        int n = 0;
        for (const auto& [_, k] : listas_) n += k;
        return n;
    }
    std::map<std::string, int> listas_por_hilo() {
        std::lock_guard g(m_);
        return listas_;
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
    std::map<std::string, int> listas_;
};

}  // namespace plataforma::prueba
