#pragma once
// What the HUD needs of other areas. The application object hands each one over.
#include <string>
#include <vector>

namespace gpu_extra {
struct LecturaHud;
}

namespace hud {

// The ids of the library games running now.
class JuegosAbiertos {
public:
    virtual ~JuegosAbiertos() = default;
    virtual std::vector<std::string> juegos_abiertos() = 0;
};

// The live sensor snapshot, taken on the calling thread.
class Instantanea {
public:
    virtual ~Instantanea() = default;
    virtual gpu_extra::LecturaHud instantanea() = 0;
};

}  // namespace hud
