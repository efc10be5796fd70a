#include "plataforma/aviso_sonoro.hpp"

#include <canberra.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plataforma {

namespace {

struct Fin {
    std::mutex m;
    std::condition_variable cv;
    bool hecho = false;
};

void terminado(ca_context*, std::uint32_t, int, void* dato) {
    auto* fin = static_cast<Fin*>(dato);
    std::lock_guard g(fin->m);
    fin->hecho = true;
    fin->cv.notify_all();
}

// The sound theme's "dialog-error" event through libcanberra, which finds the desktop's sound
// server the way every desktop program does.
class Canberra : public AvisoSonoro {
public:
    void sonar_error() override {
        ca_context* c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS) return;
        auto fin = std::make_unique<Fin>();
        ca_proplist* p = nullptr;
        if (ca_proplist_create(&p) == CA_SUCCESS) {
            ca_proplist_sets(p, CA_PROP_EVENT_ID, "dialog-error");
            int r = ca_context_play_full(c, 1, p, terminado, fin.get());
            ca_proplist_destroy(p);
            if (r == CA_SUCCESS) {
                std::unique_lock g(fin->m);
                fin->cv.wait_for(g, std::chrono::seconds(5), [&] { return fin->hecho; });
            }
        }
        // Cancels a sound still playing and runs its callback before returning, so `fin` is
        // no longer referenced afterwards.
        ca_context_destroy(c);
    }
};

std::mutex m_aviso;
std::shared_ptr<AvisoSonoro> aviso_instalado;

}  // namespace

std::shared_ptr<AvisoSonoro> aviso_sonoro() {
    std::lock_guard g(m_aviso);
    if (!aviso_instalado) aviso_instalado = std::make_shared<Canberra>();
    return aviso_instalado;
}

void fijar_aviso_sonoro(std::shared_ptr<AvisoSonoro> a) {
    std::lock_guard g(m_aviso);
    aviso_instalado = std::move(a);
}

}  // namespace plataforma
