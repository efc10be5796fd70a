#pragma once
// Folders and files that data brought from elsewhere (a restore, a settings copy) must never
// point at. Pure path tests plus the environment's known folders; nothing here writes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma::seguro {

namespace fs = std::filesystem;

// True for a protected location: a system folder of this host or of the Windows names it stands
// in for (profile, public, application-data, program-data, program-files roots, the Documents
// root, the Windows folder and what lies inside it, the Microsoft and PowerShell areas), the
// application's own data folder with everything inside it, and every folder that runs code
// (carpeta_que_ejecuta).
bool carpeta_segura(const fs::path& carpeta);

// The host's system folders that a feature guarding the Windows system folders guards too
// (absolute host paths: "/usr", "/etc", ...). The root itself is not listed.
std::vector<std::string> carpetas_del_sistema();

// Folders where a file written runs code at the next log-in, boot or command: the desktop's
// autostart, the user's service units and session environment, the shell's own start-up files
// and the user's program folders. Absolute and lexically normal; the host's system folders are
// not listed here (carpeta_segura already refuses them whole).
std::vector<fs::path> carpetas_que_ejecutan();
// True when the folder is one of those or lies under one.
bool carpeta_que_ejecuta(const fs::path& carpeta);

// Folders every local account may write into (the shared temporary folders and this session's
// temporary folder): another user can plant a file or a link there before we write. Absolute and
// lexically normal.
std::vector<fs::path> carpetas_compartidas();

// Nothing when `ruta` (host or Windows text) is acceptable as a folder that data from elsewhere
// may write into; otherwise the refusal sentence with the path in it. Refused: network, device
// and relative paths, a bare root, "." or ".." steps, a colon inside a name, and every protected
// location.
std::optional<std::string> comprobar_carpeta(std::string_view ruta);

// True for a file that copies, restores and settings imports never write: programs and scripts,
// shell start-up files, store credentials, and anything inside a version-control or key folder.
// Judged by the path's text alone ("/" or "\" separators); names lose the trailing dots and
// spaces Windows ignores.
bool archivo_sensible(std::string_view ruta);
// A program or script type by the text after the final name's last ".".
bool es_ejecutable(std::string_view ruta);

}  // namespace plataforma::seguro
