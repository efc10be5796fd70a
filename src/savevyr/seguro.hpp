#pragma once
// Folders the save engine must never take as a save folder or a backups root: a drive, the
// user's profile, the Documents folder itself, system and program folders, the folders of
// Windows, PowerShell and this application.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace savevyr::seguro {

// The protected folders of this machine as they stand now (environment, the registry's shell
// folders, the host's system folders). Gathering them asks the registry and the environment, so
// a caller that tests many folders gathers them once and asks this object.
class Protegidas {
public:
    static Protegidas de_esta_maquina();
    // True when the folder is protected or too general: callers refuse it then.
    bool protegida(const std::filesystem::path& ruta) const;

private:
    std::vector<std::string> raices_;      // these and every folder above them
    std::vector<std::string> subarboles_;  // these and every folder below them
};

// The same for one folder, gathering the protected folders afresh.
bool carpeta_protegida(const std::filesystem::path& ruta);

// Registry keys the save engine may read, copy or restore: "HKCU\Software\" and a key below it,
// outside the areas Windows and its components keep there (Microsoft, Classes, Policies,
// WOW6432Node, AppDataLow, Clients, RegisteredApplications). Anything else, an empty step
// included, is refused with a sentence.
nucleo::Resultado<void> comprobar_clave_registro(std::string_view clave);

}  // namespace savevyr::seguro
