#pragma once
// Folders the save engine must never take as a save folder or a backups root: a drive, the
// user's profile, the Documents folder itself, system and program folders, the folders of
// Windows, PowerShell and this application.
#include <filesystem>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace savevyr::seguro {

// True when the folder is protected or too general: callers refuse it then.
bool carpeta_protegida(const std::filesystem::path& ruta);

// Registry keys the save engine may read, copy or restore: "HKCU\Software\" and a key below it,
// outside the areas Windows and its components keep there (Microsoft, Classes, Policies,
// WOW6432Node, AppDataLow, Clients, RegisteredApplications). Anything else, an empty step
// included, is refused with a sentence.
nucleo::Resultado<void> comprobar_clave_registro(std::string_view clave);

}  // namespace savevyr::seguro
