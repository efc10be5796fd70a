#pragma once
// The cloud area's flags and queues: one per application object, which owns it and hands it to
// the area's commands and to the save engine's cloud side. Two applications in one process never
// share any of it.
#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "nucleo/cerrojo.hpp"

namespace nube {

struct Estado {
    // Raised by nube_cancelar_conectar: the sign-in waiting now gives up; the next one clears it.
    std::atomic<bool> cancelar_conexion{false};
    // Brings of slots run one at a time: two of them (a restore's and the save page's) would
    // write the same "Hueco n.zip.bajando" and could install a slot from a file the other was
    // still writing. `huecos_en_espera` holds the games whose background bring is queued or
    // running, so a page asking again and again starts no pile of threads.
    std::mutex traer_huecos;
    nucleo::Cerrojo<std::set<std::string>> huecos_en_espera;
    // The account's PC limit is told once per run.
    std::atomic<bool> limite_avisado{false};
};

}  // namespace nube
