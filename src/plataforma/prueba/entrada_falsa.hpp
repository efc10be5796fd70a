/*
 * Events pass from enviar through a queue to the thread blocked in escuchar, which hands them to
 * the callback in order. One condition variable serves the listener and both waiting helpers, so
 * state changes they depend on notify all waiters.
 */
#pragma once
// A raw-input double: the modifiers held now, and key and button events the test injects.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "plataforma/entrada_global.hpp"

namespace plataforma::prueba {

class EntradaFalsa final : public EntradaGlobal {
public:
    bool sin_pantalla = false;

    nucleo::Resultado<void> escuchar(std::stop_token parada,
                                     const std::function<void(const EventoEntrada&)>& recibido) override {
        if (sin_pantalla) return nucleo::fallo("sin pantalla");
        std::unique_lock g(m_);
        escuchando_ = true;
        cv_.notify_all();
        while (!parada.stop_requested()) {
            // Wakes for an event or for a stop request. Events already queued when the stop
            // arrives are still delivered by the inner loop before the outer one ends.
            cv_.wait(g, parada, [&] { return !eventos_.empty(); });
            while (!eventos_.empty()) {
                auto e = eventos_.front();
                eventos_.pop_front();
                // The callback runs unlocked, so it can call modificadores() or enviar() without
                // deadlocking on m_.
                g.unlock();
                recibido(e);
                g.lock();
                // Counted after the callback returns, so esperar_entregados() succeeds only once
                // its effects are complete.
                ++entregados_;
                cv_.notify_all();
            }
        }
        escuchando_ = false;
        return nucleo::hecho();
    }
    std::uint32_t modificadores() override {
        std::lock_guard g(m_);
        return mods_;
    }

    void poner_modificadores(std::uint32_t m) {
        std::lock_guard g(m_);
        mods_ = m;
    }
    void enviar(EventoEntrada e) {
        std::lock_guard g(m_);
        eventos_.push_back(e);
        ++enviados_;
        cv_.notify_all();
    }
    // Waits until every event sent so far was handed over (bounded); false on time-out.
    bool esperar_entregados() {
        std::unique_lock g(m_);
        // With nothing sent, both counters are 0 and this returns true at once.
        return cv_.wait_for(g, std::chrono::seconds(10), [&] { return entregados_ == enviados_; });
    }
    bool esperar_escucha() {
        std::unique_lock g(m_);
        return cv_.wait_for(g, std::chrono::seconds(10), [&] { return escuchando_; });
    }

private:
    std::mutex m_;
    std::condition_variable_any cv_;
    std::deque<EventoEntrada> eventos_;
    std::uint32_t mods_ = 0;
    std::size_t enviados_ = 0;
    std::size_t entregados_ = 0;
    bool escuchando_ = false;
};

}  // namespace plataforma::prueba
