#include "bench/gpu/vigia.hpp"

#include <algorithm>
#include <thread>

namespace bench_gpu {

Vigia::Vigia(std::shared_ptr<DispositivoVigilado> dispositivo, nucleo::reloj::Mono::time_point inicio,
             bool registros)
    : dispositivo_(std::move(dispositivo)), inicio_(inicio), registros_(registros) {
    hilo_ = std::thread([this] { vigilar(); });
}

Vigia::~Vigia() { terminar(); }

bool Vigia::enviar(const EnvioFotograma& envio) {
    {
        std::lock_guard l(cerrojo_);
        if (cerrado_) return false;
        cola_.push_back(envio);
    }
    hay_.notify_one();
    ++enviados_;
    return true;
}

std::vector<RegistroFotograma> Vigia::terminar() {
    {
        std::lock_guard l(cerrojo_);
        cerrado_ = true;
    }
    hay_.notify_one();
    if (hilo_.joinable()) hilo_.join();
    return std::move(guardados_);
}

std::chrono::nanoseconds limite_de_espera(std::uint64_t completados, std::chrono::nanoseconds mas_lento) {
    if (completados == 0) return kLimitePrimerFotograma;
    return std::max<std::chrono::nanoseconds>(kLimiteFotograma, mas_lento * kVecesMasLento);
}

void Vigia::vigilar() {
    // When the last frame completed, and the longest gap between two completions: a frame's own
    // time on a card that keeps at most a few in flight.
    auto ultimo = inicio_;
    std::chrono::nanoseconds mas_lento{0};
    for (;;) {
        EnvioFotograma f;
        {
            std::unique_lock l(cerrojo_);
            hay_.wait(l, [&] { return cerrado_ || !cola_.empty(); });
            // Frames queued before the close are still waited for and recorded.
            if (cola_.empty()) return;
            f = cola_.front();
            cola_.pop_front();
        }
        if (!dispositivo_->esperar(f.envio, limite_de_espera(completados(), mas_lento))) {
            colgada_.store(true, std::memory_order_release);
            return;
        }
        const auto ahora = nucleo::reloj::monotono();
        // The first frame's time counts from the run's start, which includes no idle wait.
        mas_lento = std::max<std::chrono::nanoseconds>(mas_lento, ahora - ultimo);
        ultimo = ahora;
        const auto transcurrido = ahora - inicio_;
        RegistroFotograma r;
        r.t = std::chrono::duration<double>(transcurrido).count();
        if (f.con_marcas) {
            if (const auto m = dispositivo_->leer_marcas(f.hueco)) {
                r.con_gpu = true;
                r.inicio_gpu = (*m)[0];
                r.fin_gpu = (*m)[1];
            }
        }
        if (registros_) guardados_.push_back(r);
        // Counted only once its slot has been read: the main thread may then reuse it.
        completados_.fetch_add(1, std::memory_order_acq_rel);
    }
}

bool limitar_en_vuelo(const Vigia& vigia, const std::function<void()>& latido) {
    auto siguiente = nucleo::reloj::monotono() + std::chrono::seconds(1);
    while (vigia.enviados() - vigia.completados() > kEnVuelo) {
        if (vigia.colgada()) return false;
        if (latido && nucleo::reloj::monotono() >= siguiente) {
            latido();
            siguiente = nucleo::reloj::monotono() + std::chrono::seconds(1);
        }
        std::this_thread::yield();
    }
    return true;
}

}  // namespace bench_gpu
