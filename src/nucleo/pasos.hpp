#pragma once
// The ring of the application's last 20 steps, printed in fault reports.
#include <string>

namespace nucleo {

// `texto` must be a constant that outlives the process (a literal): it is kept by reference.
// Never waits: the step is dropped when the ring is busy or poisoned.
void anotar_paso(const char* texto);

// One line per step, oldest first, "hace {segundos} s: {texto}"; "(ocupado)" when the ring is busy.
std::string pasos_recientes();

// Tests only: hold the ring's lock from the calling thread (to show contention), and poison it.
void pasos_bloquear_para_prueba();
void pasos_soltar_para_prueba();
void pasos_vaciar_para_prueba();

}  // namespace nucleo
