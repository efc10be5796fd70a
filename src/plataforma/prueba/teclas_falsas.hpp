#pragma once
// A global-shortcut double: shortcuts "other programs" hold, a display that may be missing, the
// shortcuts held by identifier, and presses the test injects.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "plataforma/teclas_globales.hpp"

namespace plataforma::prueba {

class TeclasFalsas final : public TeclasGlobales {
public:
    bool sin_pantalla = false;
    std::set<std::pair<std::uint32_t, std::uint32_t>> ocupados;  // (mods, tecla) another program holds

    RespuestaToma registrar(int id, std::uint32_t mods, std::uint32_t tecla) override {
        std::lock_guard g(m_);
        ++intentos_;
        if (sin_pantalla) return {Toma::sin_pantalla, "sin pantalla"};
        tomados_.erase(id);
        if (ocupados.count({mods, tecla})) return {Toma::rechazado, "ocupado"};
        tomados_[id] = {mods, tecla};
        return {Toma::aceptado, {}};
    }
    void soltar(int id) override {
        std::lock_guard g(m_);
        tomados_.erase(id);
    }
    nucleo::Resultado<void> escuchar(std::stop_token parada, const std::function<void(int)>& pulsado) override {
        if (sin_pantalla) return nucleo::fallo("sin pantalla");
        std::unique_lock g(m_);
        while (!parada.stop_requested()) {
            cv_.wait(g, parada, [&] { return !pulsaciones_.empty(); });
            while (!pulsaciones_.empty()) {
                int id = pulsaciones_.front();
                pulsaciones_.pop_front();
                g.unlock();
                pulsado(id);
                g.lock();
                ++entregadas_;
                cv_.notify_all();
            }
        }
        return nucleo::hecho();
    }

    // A press of whatever shortcut the identifier holds; nothing when it holds none.
    void pulsar(int id) {
        std::lock_guard g(m_);
        if (!tomados_.count(id)) return;
        pulsaciones_.push_back(id);
        ++enviadas_;
        cv_.notify_all();
    }
    // Waits (bounded) until every press so far went through the listener; false on time-out.
    bool esperar_entregadas() {
        std::unique_lock g(m_);
        return cv_.wait_for(g, std::chrono::seconds(10), [&] { return entregadas_ == enviadas_; });
    }
    std::map<int, std::pair<std::uint32_t, std::uint32_t>> tomados() {
        std::lock_guard g(m_);
        return tomados_;
    }
    int intentos() {
        std::lock_guard g(m_);
        return intentos_;
    }

private:
    std::mutex m_;
    std::condition_variable_any cv_;
    std::map<int, std::pair<std::uint32_t, std::uint32_t>> tomados_;
    std::deque<int> pulsaciones_;
    int intentos_ = 0;
    std::size_t enviadas_ = 0;
    std::size_t entregadas_ = 0;
};

}  // namespace plataforma::prueba
