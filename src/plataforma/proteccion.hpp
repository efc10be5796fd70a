#pragma once
// Data protection of the user's secrets: bytes sealed with a key that only the current user
// account can use, so a stored token cannot be read back from another account or machine.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace plataforma {

class Proteccion {
public:
    virtual ~Proteccion() = default;
    // The sealed blob of `datos` under the current user's key, or the system's error text.
    virtual nucleo::Resultado<std::string> proteger(std::string_view datos) = 0;
    // The bytes that were sealed, or nothing when the blob is not one of this user's.
    virtual std::optional<std::string> desproteger(std::string_view blob) = 0;
    // Nothing when the user's key can be used right now; otherwise why not (a key file that is
    // missing, unreadable or not private). A blob that does not open while the key is unusable
    // may still be the user's: it is kept for a later run, never dropped.
    virtual nucleo::Resultado<void> comprobar_clave() { return nucleo::hecho(); }
};

// The process-wide instance; tests replace it with a double.
std::shared_ptr<Proteccion> proteccion();
void fijar_proteccion(std::shared_ptr<Proteccion> p);  // nullptr: back to the host's

// The host's protection: a per-user key in the user's local application folder.
std::shared_ptr<Proteccion> proteccion_del_sistema();
// The same under an explicit key file (another "user" in tests).
std::shared_ptr<Proteccion> proteccion_con_clave(std::filesystem::path archivo_clave);

}  // namespace plataforma
