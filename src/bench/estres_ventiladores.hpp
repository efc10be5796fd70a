#pragma once
// Holding the board fans at a fixed duty during a test, through the sensor service: set once,
// kept alive every 3 s while the test reports activity, given back at the end. A hung test stops
// the keep-alive, and the service gives the fans back by itself.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "nucleo/resultado.hpp"

namespace bench::estres {

// The fans held by a test; `porcentaje` is the duty the service reports (or the one asked for).
struct ManejoVentiladores {
    std::jthread hilo_seguir;  // its stop token is the keep-alive's stop flag
    std::uint8_t porcentaje = 0;
};

// The sentence for the service's refusal code, kept with its template: a run that ends on it
// keeps it for the window that comes back, which says it in the language of that moment.
nucleo::Fallo frase_ventiladores(const std::optional<std::string>& error);

// Asks the service to hold the fans at `porcentaje` (brought within 50..100), stamps the
// heartbeat and starts the keep-alive; the sentence of the refusal otherwise.
nucleo::Resultado<std::unique_ptr<ManejoVentiladores>> poner_ventiladores(std::uint8_t porcentaje,
                                                                          std::atomic<std::uint64_t>& latido);

// Stops the keep-alive and gives the fans back: up to three attempts 300 ms apart, then they are
// left to the service's own expiry. Nothing to do without a handle.
void parar_hilo(std::unique_ptr<ManejoVentiladores>& manejo);

// The keep-alive's body: every 12th 250 ms wake, "ventiladores seguir" while the heartbeat is
// under a minute old; replies and failures are ignored.
void seguir_ventiladores(std::stop_token parar, const std::atomic<std::uint64_t>& latido);

// Now in Unix milliseconds on nucleo::reloj, as the heartbeat holds it.
std::uint64_t ahora_ms();

}  // namespace bench::estres
