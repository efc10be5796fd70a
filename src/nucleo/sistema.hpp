#pragma once
// What the core needs to hear from the machine it runs on. The core sits below the platform
// layer and calls none of it: the platform answers these questions once it is connected
// (plataforma::conectar_nucleo, at the start of every program). Until then the stand-in answers
// that nothing is known: no data folder, no place for a fault.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace nucleo {

// Where an exception was thrown, in the platform's stack forms.
struct LugarLanzamiento {
    std::string donde;  // the innermost frames: "f < g < h"
    std::string traza;  // the whole stack
};

class Sistema {
public:
    virtual ~Sistema() = default;
    // The folder the application's data folder lives in (APPDATA); nothing when none is named.
    virtual std::optional<std::filesystem::path> carpeta_appdata() const = 0;
    // Where the exception being handled on the calling thread was thrown.
    virtual std::optional<LugarLanzamiento> lanzamiento_actual() const = 0;
    // Renames a data file, replacing one at `a` (the writer's last step and its set-asides).
    virtual std::error_code renombrar(const std::filesystem::path& de, const std::filesystem::path& a) const = 0;
};

// The connected machine, or the stand-in.
std::shared_ptr<const Sistema> sistema();
// nullptr: back to the stand-in.
void fijar_sistema(std::shared_ptr<const Sistema> s);

}  // namespace nucleo
