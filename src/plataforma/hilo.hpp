#pragma once
// What a worker thread may ask of the system about itself: how much it yields to the rest of the
// machine, and which processors it runs on. The stress workers use it to stay out of the way of
// the interface, and the per-core tests to pin each worker to its core.
#include <cstddef>
#include <span>

namespace plataforma::hilo {

// Moves the calling thread's priority by `pasos` (positive: it yields more), within the system's
// range. 0, or the system's reason it refused.
int mover_prioridad(int pasos);

// Runs the calling thread only on these processors (numbered from 0 across the machine). False
// when none of them exists or the system refuses.
bool fijar_procesadores(std::span<const std::size_t> procesadores);

// How many processors the process may run on: its processor set, which a container or the user
// (taskset) may have narrowed, not the machine's count. At least 1.
std::size_t procesadores_permitidos();

}  // namespace plataforma::hilo
