#pragma once
// What the recorder needs of other areas. The application object hands each one over in
// replay::conectar.
#include <optional>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"

namespace hud {
struct Seccion;
}

namespace replay {

// The hardware profile: the processor model names the software encoder on the page.
class Procesador {
public:
    virtual ~Procesador() = default;
    // Nothing when the profile cannot be read.
    virtual std::optional<std::string> cpu_modelo() = 0;
};

// The HUD's layout: its sections, for the recorder's own line.
class SeccionesHud {
public:
    virtual ~SeccionesHud() = default;
    virtual std::vector<hud::Seccion> secciones_hud() = 0;
};

// The shell's folder picker; nothing when the user cancels.
class DialogoCarpeta {
public:
    virtual ~DialogoCarpeta() = default;
    virtual nucleo::Resultado<std::optional<std::string>> elegir_carpeta(const std::string& titulo,
                                                                        const std::string& inicio) = 0;
};

}  // namespace replay
