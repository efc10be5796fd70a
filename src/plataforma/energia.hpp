#pragma once
// The machine's power capabilities and the power actions the application may ask for.
#include <filesystem>
#include <memory>
#include <string>

#include "nucleo/resultado.hpp"

namespace plataforma {

namespace fs = std::filesystem;

struct CapacidadesEnergia {
    bool suspender = false;             // sleep to RAM (S3)
    bool hibernar = false;              // hibernation (S4)
    bool archivo_hibernacion = false;   // somewhere to write the hibernation image
};

class Energia {
public:
    virtual ~Energia() = default;
    virtual nucleo::Resultado<CapacidadesEnergia> capacidades() = 0;
    // Sleep and hibernation answer once the system has accepted or refused them.
    virtual nucleo::Resultado<void> suspender() = 0;
    virtual nucleo::Resultado<void> hibernar() = 0;
    // Shutting down and restarting are started and not waited for; the failure is only "cannot start".
    virtual nucleo::Resultado<void> apagar() = 0;
    virtual nucleo::Resultado<void> reiniciar() = 0;
};

std::shared_ptr<Energia> energia();
void fijar_energia(std::shared_ptr<Energia> e);  // nullptr: back to the host's

// The host's: logind's Manager on the system bus (CanSuspend, Suspend, PowerOff, ...), so no
// program is looked up and started. `bus`: another bus address (tests); empty: the system bus.
// When logind cannot be reached the capabilities come from `raiz`/sys/power.
std::shared_ptr<Energia> energia_linux(fs::path raiz = "/", std::string bus = {});

}  // namespace plataforma
