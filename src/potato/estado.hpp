#pragma once
// Potato mode's state in the main process, one object per application: which mode is on, the
// interface process and the writing end of its input, the benchmark progress it was last sent,
// the POTATO MODE+ extras and a newer version to tell it about. The flags are atomics; each slot
// has its own lock, taken in one order: the process, the new version, the input, the progress.
//
// What the game-session watcher keeps of potato mode stays in its own state: the mode to come
// back to after a POTATO MODE+ game (its `modo_de_vuelta`) and whether the application goes back
// to the normal window after the current game (its `volver_a_normal`).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/descriptor.hpp"
#include "plataforma/hijos.hpp"

namespace potato {

using std::chrono::milliseconds;

// The last benchmark progress sent to the interface: the percent is even, 0 to 100; -1 before any.
struct Avance {
    std::string fase;
    std::int32_t porcentaje = -1;
};

// How long each wait of potato mode lasts; tests shorten them.
struct Tiempos {
    milliseconds sondeo{100};          // between looks at an interface whose output ended
    milliseconds saliendo{250};        // the first look also waits this long for its end
    int sondeos = 50;                  // looks before it is left recorded
    milliseconds gracia{2000};         // between asking the interface to leave and killing it
    milliseconds fin_temporal{2000};   // after the last game, before a temporary session ends
    milliseconds vuelta_plus{2000};    // after the POTATO MODE+ game, before the way back
    milliseconds espera_copias{600'000};  // the save copies that follow that game, at most
    milliseconds paso_copias{500};
    milliseconds revisar{15'000};      // after a restart that resumed a session
};

// The writing end of the interface's input, and whether its first messages have gone: until they
// have, every other message is dropped (the first ones are made from the state at that moment, so
// nothing before them is lost, and nothing reaches it twice).
struct Entrada {
    nucleo::Descriptor fd{-1};
    bool abierta = false;
    void cerrar() {
        fd.cerrar();
        abierta = false;
    }
};

struct Estado {
    std::atomic<bool> activo{false};         // the interface is the potato process, not window "main"
    std::atomic<bool> plus{false};           // POTATO MODE+ (only a restart leaves it)
    std::atomic<bool> en_bench{false};       // the interface shows a lab run
    std::atomic<bool> temporal{false};       // the session ends with the game
    std::atomic<bool> sesion_restaurada{false};
    std::atomic<bool> cerrada_por_principal{false};  // this process ended the interface itself
    std::atomic<bool> reiniciando{false};
    // Background work holds back: set when the process starts in potato mode and for the length
    // of a lab run's handover.
    std::atomic<bool> quieto{false};
    bool quieto_antes_de_bench = false;      // written and read by the lab run's task only
    std::atomic<std::uint32_t> generacion{0};  // interface processes started

    // Shared, so a wait for its end can run outside the lock.
    nucleo::Cerrojo<std::shared_ptr<plataforma::Hijo>> proceso;
    nucleo::Cerrojo<Entrada> entrada;
    nucleo::Cerrojo<Avance> avance;
    nucleo::Cerrojo<std::vector<std::string>> extras_elegidos;
    nucleo::Cerrojo<std::optional<std::string>> version_nueva;

    Tiempos tiempos;
};

}  // namespace potato
