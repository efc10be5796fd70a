#pragma once
// Folders the save engine must never take as a save folder or a backups root: a drive, the
// user's profile, the Documents folder itself, system and program folders, the folders of
// Windows, PowerShell and this application.
#include <filesystem>
#include <string_view>

namespace savevyr::seguro {

// True when the folder is protected or too general: callers refuse it then.
bool carpeta_protegida(const std::filesystem::path& ruta);

// True for a registry key a game's saves may live in: "HKCU\Software\" and a key below it,
// outside the system vendors' areas (Microsoft, Classes, Policies, WOW6432Node, AppDataLow,
// Clients, RegisteredApplications). Anything else, empty steps included, is refused.
bool comprobar_clave_registro(std::string_view clave);

}  // namespace savevyr::seguro
