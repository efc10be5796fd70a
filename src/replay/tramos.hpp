#pragma once
// A timeline of a capture's samples that knows about pauses: video waits for a key frame after a
// pause, and everything after it is shifted back by the time the pause took, so the stream that
// comes out has no hole in its times.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "replay/almacen.hpp"

namespace replay {

struct VentanaTramo {
    std::int64_t inicio = 0;
    std::int64_t fin = std::numeric_limits<std::int64_t>::max();  // the open window's end
    std::int64_t desfase = 0;                                      // subtracted from its samples' times
};

struct Tramos {
    std::vector<VentanaTramo> ventanas;
    std::vector<almacen::Muestra> muestras;            // appended, times shifted; the owner takes them
    std::vector<std::optional<std::int64_t>> ultimos;  // per audio track: its latest shifted time
    std::int64_t fin_max = 0;                          // the largest video time + duration
    bool pausado = false;                              // video is dropped
    bool esperar_clave = true;                         // video is dropped up to a key frame
};

// A timeline with no window yet, waiting for its first key frame.
Tramos crear_tramos(std::size_t pistas_audio);

}  // namespace replay

namespace replay::tramos {

// Appends the batch in order; what falls outside every window, or before the key frame a window
// waits for, is dropped (its bytes released at once).
void anadir(Tramos& t, std::vector<almacen::Muestra> lote);

}  // namespace replay::tramos
