#pragma once
// The session watcher's passes, driven by a test: the clock moves and the test waits for the pass
// that follows, instead of a stretch of real time per step whether the pass has come or not.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "apoyo/esperar.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/reloj.hpp"

namespace apoyo {

// Moves the clock by `paso` and waits for the watcher's pass after it (the process list it
// publishes read at the new time). A pass under way when the clock moved may set its next wait
// from the new time: while no pass comes the clock moves on by the watcher's own period, never so
// far that the step between two passes would look like time away (a minute).
inline bool pasada_del_vigilante(nucleo::reloj::Falso& reloj, sesiones::Estado& e,
                                 std::chrono::seconds paso = std::chrono::seconds(10)) {
    using namespace std::chrono_literals;
    reloj.avanzar(paso);
    const auto ahora = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(reloj.ahora().time_since_epoch()).count());
    auto llegada = [&] {
        auto v = *e.procesos_vistos.bloquear();
        return v && v->cuando >= ahora;
    };
    auto empujones = std::max<std::int64_t>(0, (50s - paso) / 5s);
    for (; empujones > 0; --empujones) {
        if (esperar_hasta(llegada, 500ms)) return true;
        reloj.avanzar(5s);
    }
    return esperar_hasta(llegada, 60s);
}

// Passes `paso` apart until `condicion` holds after one, at most `pasadas` of them. What a pass
// sets off on another thread may land after it: a last wait without moving the clock gives it real
// time.
template <class F>
bool pasadas_hasta(nucleo::reloj::Falso& reloj, sesiones::Estado& e, F condicion, int pasadas = 12,
                   std::chrono::seconds paso = std::chrono::seconds(10)) {
    using namespace std::chrono_literals;
    for (int i = 0; i < pasadas; ++i)
        if (pasada_del_vigilante(reloj, e, paso) && esperar_hasta(condicion, 50ms)) return true;
    return esperar_hasta(condicion, 30s);
}

}  // namespace apoyo
