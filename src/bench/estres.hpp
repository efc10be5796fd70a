#pragma once
// What the stress-test page may offer on this PC: its processor and memory workloads, the
// processor's threads, cores and kinds of core, and the free memory.
#include "nucleo/json.hpp"

namespace puente {
class Despachador;
}

namespace estres {

// {pruebas_cpu, pruebas_ram, instrucciones, hilos, nucleos, hibrido, ram_libre_gb, ventiladores,
// ventiladores_min, espera_desvanecer}, from the platform's processor and memory. Never fails.
Json capacidades();

void registrar_comandos(puente::Despachador& d);

}  // namespace estres
