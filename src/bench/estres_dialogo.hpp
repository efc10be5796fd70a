#pragma once
// What the stress results' export needs of the shell: its save dialog.
#include <optional>
#include <string>

#include "nucleo/resultado.hpp"

namespace bench::estres {

class DialogoGuardar {
public:
    virtual ~DialogoGuardar() = default;
    // The chosen path; nothing when the dialog was closed; an error when the choice is no path.
    virtual nucleo::Resultado<std::optional<std::string>> guardar_como(const std::string& titulo,
                                                                       const std::string& nombre,
                                                                       const std::string& filtro,
                                                                       const std::string& extension) = 0;
};

}  // namespace bench::estres
