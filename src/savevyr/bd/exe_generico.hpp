#pragma once
// Executable names that never tell which game is running (generic launchers, crash handlers,
// installers, runtimes).
#include <string_view>

namespace savevyr::bd {

// `texto` is a file name or a whole path, in any case.
bool es_exe_generico(std::string_view texto);

}  // namespace savevyr::bd
