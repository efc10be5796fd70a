#include "plataforma/hilo.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace plataforma::hilo {

int mover_prioridad(int pasos) {
    // The thread's own nice value: a process-wide one would slow the interface's threads too.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int ahora = ::getpriority(PRIO_PROCESS, tid);
    if (ahora == -1 && errno != 0) return errno;
    if (::setpriority(PRIO_PROCESS, tid, std::clamp(ahora + pasos, -20, 19)) != 0) return errno;
    return 0;
}

bool fijar_procesadores(std::span<const std::size_t> procesadores) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    bool alguno = false;
    for (const std::size_t cpu : procesadores) {
        if (cpu >= CPU_SETSIZE) continue;
        CPU_SET(cpu, &cpus);
        alguno = true;
    }
    return alguno && ::pthread_setaffinity_np(::pthread_self(), sizeof cpus, &cpus) == 0;
}

std::size_t procesadores_permitidos() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // The process's own set: the main thread's, whatever set the calling thread was pinned to.
    if (::sched_getaffinity(::getpid(), sizeof cpus, &cpus) != 0) return std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&cpus)));
}

}  // namespace plataforma::hilo
