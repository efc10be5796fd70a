/*
 * Gathers what is sent down a live channel so that a test can inspect it afterwards. The function
 * salida_a builds an output around the channel a Recogida holds, and the Recogida moves waiting
 * messages from there into its own list whenever it is asked. The typed getters filter a copy of
 * that list, so asking for one kind loses none of the others.
 */
#pragma once
// A live output whose channel the test drains: everything the encoders handed it, in order.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "replay/directo_registro.hpp"

namespace prueba_replay {

class Recogida {
public:
    explicit Recogida(std::size_t capacidad = 4096) : canal(std::make_shared<replay::directo::CanalDirecto>(capacidad)) {}
    // Everything received so far.
    std::vector<replay::directo::MensajeDirecto> copia() {
        // The lock covers both the drain and the copy, so two callers cannot interleave their
        // messages in visto_. The zero wait takes only what is already queued.
        std::lock_guard l(m_);
        while (auto x = canal->recibir(std::chrono::milliseconds(0))) visto_.push_back(std::move(*x));
        return visto_;
    }
    // Only the video frames.
    std::vector<replay::directo::Video> videos() {
        std::vector<replay::directo::Video> r;
        for (auto& x : copia())
            if (auto* v = std::get_if<replay::directo::Video>(&x)) r.push_back(*v);
        return r;
    }
    std::vector<replay::directo::Cabecera> cabeceras() {
        std::vector<replay::directo::Cabecera> r;
        for (auto& x : copia())
            if (auto* c = std::get_if<replay::directo::Cabecera>(&x)) r.push_back(*c);
        return r;
    }
    std::shared_ptr<replay::directo::CanalDirecto> canal;

private:
    std::mutex m_;
    std::vector<replay::directo::MensajeDirecto> visto_;
};

inline std::shared_ptr<replay::directo::SalidaDirecto> salida_a(std::string plataforma, std::uint64_t id,
                                                               replay::directo::CalidadPedida c,
                                                               const std::shared_ptr<Recogida>& r) {
    auto s = std::make_shared<replay::directo::SalidaDirecto>();
    s->plataforma = std::move(plataforma);
    s->id = id;
    s->calidad = std::move(c);
    // Shared, not copied: what is sent through this output is what r reads back.
    s->canal = r->canal;
    return s;
}

}  // namespace prueba_replay
