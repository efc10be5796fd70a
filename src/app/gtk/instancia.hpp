#pragma once
// One running instance per data folder: a later start tells the first one and ends.
#include <functional>

namespace app {

// True when this process is the instance; false when another one runs (it has been told).
// `al_repetir` runs on the main loop of the first instance at every later start.
bool reclamar_instancia_gtk(std::function<void()> al_repetir);

}  // namespace app
