#pragma once
// Showing the rendered image in the window, on a thread of its own: the window's surface, the
// display's refresh and resizing never slow or change the measured frames.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace bench_gpu {

// The window's inner size in physical pixels as the event handler last saw it; `cambiado` until
// the presentation thread has looked.
struct TamanoVentana {
    bool cambiado = false;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
};

// A channel of progress values with room for one: the sender never waits, a value that finds the
// slot taken is dropped.
class CanalAvance {
public:
    // False when the value was dropped (the slot taken, or the channel closed).
    bool ofrecer(float avance);
    // The next value; nothing once the channel is closed.
    std::optional<float> recibir();
    void cerrar();

private:
    std::mutex cerrojo_;
    std::condition_variable hay_;
    std::optional<float> valor_;
    bool cerrado_ = false;
};

namespace escena {
struct EscenaGpu;
}

// The thread body: one presented image per progress value, until the channel closes.
void presentar(escena::EscenaGpu& escena);

}  // namespace bench_gpu
