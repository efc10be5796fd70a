#pragma once
// The system's side of an application update: which package of a release fits this machine, and
// handing a verified package over. Only packages whose signature already verified reach here.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"

namespace plataforma {

namespace fs = std::filesystem;

class Instalador {
public:
    virtual ~Instalador() = default;
    // The key of this machine's package among a release's platforms ("linux-x86_64").
    virtual std::string clave_paquete() const = 0;
    // True when a package is installed in place and the program then starts again; false when the
    // package is left for the user to install by hand.
    virtual bool en_sitio() const = 0;
    // In place: runs the installer with the running program's arguments and answers nothing once
    // it has taken over. By hand: answers where the package was left.
    virtual nucleo::Resultado<std::optional<fs::path>> instalar(const fs::path& paquete,
                                                                const std::vector<std::string>& argumentos) = 0;
};

std::shared_ptr<Instalador> instalador();
void fijar_instalador(std::shared_ptr<Instalador> i);  // nullptr: back to the host's

}  // namespace plataforma
