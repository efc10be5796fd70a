#pragma once
// Folders the save engine must never take as a save folder or a backups root: a drive, the
// user's profile, the Documents folder itself, system and program folders, the folders of
// Windows, PowerShell and this application.
#include <filesystem>

namespace savevyr::seguro {

// True when the folder is protected or too general: callers refuse it then.
bool carpeta_protegida(const std::filesystem::path& ruta);

}  // namespace savevyr::seguro
