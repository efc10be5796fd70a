#pragma once
// What the stress results' export needs of the shell: its save dialog.
#include <optional>
#include <string>
#include <string_view>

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

// Writes `contenido` where the user chooses (creating or replacing the file): the path, or nothing
// when the dialog was closed; the file system's error text when the write fails.
nucleo::Resultado<std::optional<std::string>> guardar_donde_elija(DialogoGuardar& dialogo, const std::string& titulo,
                                                                  const std::string& nombre, const std::string& filtro,
                                                                  const std::string& extension,
                                                                  std::string_view contenido);

}  // namespace bench::estres
