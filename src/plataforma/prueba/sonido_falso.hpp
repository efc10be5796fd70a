/*
 * Keeps one optional mute state and a list of the mute requests, both guarded by m_; opening a
 * microphone or an input fails, while listing the inputs succeeds with an empty list.
 */
#pragma once
// A machine's sound for tests: only the default output's mute; nothing to capture.
#include <mutex>

#include "plataforma/sonido.hpp"

namespace plataforma::prueba {

class SonidoFalso final : public Sonido {
public:
    // Nothing: the machine has no output.
    explicit SonidoFalso(std::optional<bool> silenciada = false) : silenciada_(silenciada) {}

    nucleo::Resultado<std::unique_ptr<CapturaSonido>> abrir_micro() override { return nucleo::fallo("sin sonido"); }
    nucleo::Resultado<std::unique_ptr<CapturaSonido>> abrir_entrada(std::uint32_t) override {
        return nucleo::fallo("sin sonido");
    }
    nucleo::Resultado<std::vector<EntradaSonido>> entradas() override { return std::vector<EntradaSonido>{}; }
    nucleo::Resultado<std::optional<bool>> silenciar_salida(bool silenciar) override {
        std::lock_guard l(m_);
        // Recorded even when there is no output.
        pedidos_.push_back(silenciar);
        // No output is a success holding nothing, not a failure.
        if (!silenciada_) return std::optional<bool>{};
        // Stores the new state and answers the one before: from unmuted, a request for true
        // answers false, and a following request for false answers true.
        return std::optional<bool>(std::exchange(*silenciada_, silenciar));
    }

    std::optional<bool> silenciada() {
        std::lock_guard l(m_);
        return silenciada_;
    }
    std::vector<bool> pedidos() {
        std::lock_guard l(m_);
        return pedidos_;
    }

private:
    std::mutex m_;
    std::optional<bool> silenciada_;
    std::vector<bool> pedidos_;
};

}  // namespace plataforma::prueba
