/*
 * Setting the fans stamps a heartbeat and starts a thread that renews the hold for as long as
 * others keep stamping it. Giving them back ends that thread first. The heartbeat is held by
 * reference, so it must outlive the handle's thread.
 */
#include "bench/estres_ventiladores.hpp"

#include <algorithm>

#include "hw/sensores.hpp"
#include "nucleo/reloj.hpp"

namespace bench::estres {

namespace {

constexpr auto kSueno = std::chrono::milliseconds(250);
constexpr int kDespertaresPorAviso = 12;  // every 3 s
constexpr std::uint64_t kLatidoVivoMs = 59'999;
constexpr int kIntentosVolver = 3;
constexpr auto kPausaVolver = std::chrono::milliseconds(300);

}  // namespace

std::uint64_t ahora_ms() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch());
    // A clock set before 1970 gives 0 here; a plain cast would turn the negative count into a huge
    // number.
    return ms.count() > 0 ? static_cast<std::uint64_t>(ms.count()) : 0;
}

nucleo::Fallo frase_ventiladores(const std::optional<std::string>& error) {
    const std::string e = error.value_or("");
    if (e == "sin chip" || e == "no compatible")
        return nucleo::fallo_traducible("Tu placa no deja mover sus ventiladores desde Kestrun", {});
    if (e == "antitrampas") return nucleo::fallo_traducible("Cierra el juego antes de pasar la prueba", {});
    if (e == "sin ventiladores") return nucleo::fallo_traducible("No se ve ningún ventilador conectado a la placa", {});
    return nucleo::fallo_traducible("No se han podido poner los ventiladores: prueba otra vez o pásala en automático", {});
}

nucleo::Resultado<std::unique_ptr<ManejoVentiladores>> poner_ventiladores(std::uint8_t porcentaje,
                                                                          std::atomic<std::uint64_t>& latido) {
    const auto pedido = std::clamp<std::uint8_t>(porcentaje, 50, 100);
    auto r = sensores::ventiladores(true, pedido);
    if (!r)
        return nucleo::fallo_traducible("No se han podido poner los ventiladores: activa o actualiza los sensores avanzados", {});
    if (!r->ok) return frase_ventiladores(r->error);
    // Stamped before the thread starts, so its first check can't meet a heartbeat left from an
    // earlier run.
    latido.store(ahora_ms());
    auto m = std::make_unique<ManejoVentiladores>();
    m->porcentaje = r->porcentaje.value_or(pedido);
    m->hilo_seguir = std::jthread([&latido](std::stop_token parar) { seguir_ventiladores(parar, latido); });
    return m;
}

void parar_hilo(std::unique_ptr<ManejoVentiladores>& manejo) {
    if (!manejo) return;
    manejo->hilo_seguir.request_stop();
    // Joined before the release, or a last renewal could arrive after it.
    if (manejo->hilo_seguir.joinable()) manejo->hilo_seguir.join();
    for (int i = 0; i < kIntentosVolver; ++i) {
        auto r = sensores::ventiladores(false, 0);
        if (r && r->ok) break;
        nucleo::reloj::dormir(kPausaVolver);
    }
    manejo.reset();
}

void seguir_ventiladores(std::stop_token parar, const std::atomic<std::uint64_t>& latido) {
    int despertares = 0;
    while (!parar.stop_requested()) {
        if (!nucleo::reloj::esperar(parar, kSueno)) return;
        if (++despertares % kDespertaresPorAviso != 0) continue;
        const std::uint64_t ahora = ahora_ms(), ultimo = latido.load();
        // The heartbeat may be stamped just after `ahora` was read, or the clock set back; the age
        // is then 0 instead of wrapping.
        const std::uint64_t edad = ahora > ultimo ? ahora - ultimo : 0;
        // An age of 59,999 ms still renews, 60,000 does not. The thread stays alive, so renewals
        // resume if the heartbeat does.
        if (edad > kLatidoVivoMs) continue;
        if (auto texto = sensores::pedir("ventiladores seguir")) (void)sensores::leer_ventiladores(*texto);
    }
}

}  // namespace bench::estres
