#pragma once
// A bounded wait for something another thread does for real (a file written, a task posted to the
// event loop, a request answered). Time that the fake clock drives is never waited for here: the
// test advances it. Only the bound is real time, and it is wide, so a loaded machine does not turn
// a slow pass into a failure; a condition that holds returns at once.
#include <chrono>
#include <thread>

namespace apoyo {

inline constexpr std::chrono::seconds kLimiteEspera{60};

template <class F>
bool hasta_que(F condicion, std::chrono::milliseconds limite = kLimiteEspera) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!condicion()) {
        if (std::chrono::steady_clock::now() >= fin) return condicion();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace apoyo
