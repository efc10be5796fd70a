#pragma once
// Network adapters a test names: the home-network address of a machine without touching the
// host's interfaces.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "plataforma/adaptadores.hpp"

namespace plataforma::prueba {

class AdaptadoresFijos final : public Adaptadores {
public:
    // An adapter that is up, with one address of the given prefix.
    static Adaptador adaptador(std::string nombre, std::uint32_t ip, bool con_puerta, std::uint8_t prefijo = 24) {
        Adaptador a;
        a.nombre = std::move(nombre);
        a.activo = true;
        a.con_puerta = con_puerta;
        a.direcciones.push_back({ip, prefijo});
        return a;
    }
    static constexpr std::uint32_t ipv4(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

    explicit AdaptadoresFijos(std::vector<Adaptador> lista = {}) : lista_(std::move(lista)) {}
    void fijar(std::vector<Adaptador> lista) {
        std::lock_guard g(m_);
        lista_ = std::move(lista);
    }
    int preguntas() const { return preguntas_.load(); }

    std::vector<Adaptador> listar() override {
        ++preguntas_;
        std::lock_guard g(m_);
        return lista_;
    }

private:
    std::mutex m_;
    std::vector<Adaptador> lista_;
    std::atomic<int> preguntas_{0};
};

}  // namespace plataforma::prueba
