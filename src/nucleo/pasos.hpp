#pragma once
// The ring of the application's last 20 steps, printed in fault reports.
#include <deque>
#include <string>

#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"

namespace nucleo {

struct Pasos {
    struct Paso {
        reloj::Mono::time_point momento;
        const char* texto;
    };
    // `texto` must be a constant that outlives the process (a literal): it is kept by reference.
    // Never waits: the step is dropped when the ring is busy or poisoned.
    void anotar(const char* texto);
    // One line per step, oldest first, "hace {segundos} s: {texto}"; "(ocupado)" when the ring is busy.
    std::string recientes();

    Cerrojo<std::deque<Paso>> anillo;
};

// The same on the ring of the running application (nucleo::contexto()): a fault report shows the
// steps of the application whose thread failed.
void anotar_paso(const char* texto);
std::string pasos_recientes();

}  // namespace nucleo
