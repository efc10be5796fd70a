#pragma once
// The one bounded wait of the tests: for a condition that another thread makes true. Fake-clock
// time is advanced by the test itself; this only gives real threads the moment they need.
#include <chrono>
#include <thread>

namespace apoyo {

// True as soon as `condicion()` holds; false once `limite` has passed without it. The default is
// generous: on a loaded machine, with sanitizers, a step can take many seconds, and a wait that
// succeeds returns as soon as it can.
template <class F>
bool esperar_hasta(F&& condicion, std::chrono::milliseconds limite = std::chrono::seconds(120)) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!condicion()) {
        if (std::chrono::steady_clock::now() >= fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace apoyo
