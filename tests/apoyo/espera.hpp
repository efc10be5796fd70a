#pragma once
// A bounded wait on a condition another thread makes true: polls with short sleeps and gives up at
// the limit, so a fault shows as a failed assertion rather than a hung test.
#include <chrono>
#include <thread>

namespace apoyo {

template <class F>
bool hasta_que(F f, std::chrono::milliseconds limite = std::chrono::seconds(3)) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    for (;;) {
        if (f()) return true;
        if (std::chrono::steady_clock::now() >= fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace apoyo
