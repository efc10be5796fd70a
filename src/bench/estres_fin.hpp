#pragma once
// What follows a long stress test while the user may be away: a desktop notice saying how it
// went, and, when asked, suspending or powering off the PC after a one-minute countdown the page
// can cancel.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/estres_resultado.hpp"

namespace puente {
class Despachador;
}

namespace bench::estres {

inline constexpr int kCuentaAtrasSegundos = 60;

// The notice's body for the result, in Spanish (the translation key).
const char* cuerpo_final(const Estres& r);

// Shows the desktop notice in the current language; a notice that cannot be shown is ignored.
void texto_final(const Estres& r);

// The power action the settings' "sistema_energia" runs ("suspender", "apagar"); its outcome is
// the caller's to drop.
class AccionEnergia {
public:
    virtual ~AccionEnergia() = default;
    virtual void ejecutar(std::string_view accion) = 0;
};

// The pending power actions: the cancel flag and their countdown threads. A new countdown clears
// the flag, so a cancel sent before it has no effect on it; one cancel stops every countdown that
// is waiting. Destroying it (the application closing) ends the countdowns without acting.
class Apagado {
public:
    explicit Apagado(std::shared_ptr<AccionEnergia> accion) : accion_(std::move(accion)) {}
    Apagado(const Apagado&) = delete;
    Apagado& operator=(const Apagado&) = delete;

    // Announces `estres_apagar` [accion, 60] and starts the countdown; returns at once.
    void apagar_al_acabar(const std::string& accion);
    // estres_no_apagar.
    void no_apagar() { no_apagar_.store(true); }
    // Whether a countdown is still running (one answered "don't power off" ends at its next check).
    bool en_cuenta();

private:
    // Checks the flag every 250 ms on nucleo::reloj until 60 s have passed, then acts.
    void cuenta_atras_apagado(std::stop_token parada, std::string accion);

    std::shared_ptr<AccionEnergia> accion_;
    std::atomic<bool> no_apagar_{false};
    std::mutex m_;
    struct Hilo {
        std::shared_ptr<std::atomic<bool>> acabado;
        std::jthread hilo;
    };
    std::vector<Hilo> hilos_;  // last: joined before the rest goes
};

void registrar_comandos_apagado(puente::Despachador& d, std::shared_ptr<Apagado> apagado);

}  // namespace bench::estres
