#pragma once
// Paths that arrive as Windows text (a launcher file, a registry value, a settings copy made on
// Windows) turned into this host's paths, and back for display. Pure text: nothing here touches
// the disk.
//
// A drive letter goes through the drive table (plataforma::entorno()->unidades(), empty by
// default, so "C:\\x" has no host path until a drive is given); "\\\\server\\share" and device
// paths have none; "%VARIABLE%" is expanded through the environment first; backslashes and
// slashes both separate; "." and ".." are resolved without climbing above the drive's folder.
// Text that is already a host path ("/home/x") stays one.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace plataforma {

namespace fs = std::filesystem;

using BuscarVariable = std::function<std::optional<std::string>(std::string_view nombre)>;

// "%NAME%" replaced by the variable's value; an unknown name or a lone "%" stays as written,
// as Windows leaves it.
std::string expandir_variables(std::string_view texto, const BuscarVariable& buscar);
std::string expandir_variables(std::string_view texto);  // through plataforma::entorno()

// The host path for a path text; the failure says why there is none.
nucleo::Resultado<fs::path> ruta_local(std::string_view texto, const std::map<char, fs::path>& unidades,
                                       const BuscarVariable& buscar);
nucleo::Resultado<fs::path> ruta_local(std::string_view texto);  // through plataforma::entorno()

// A host path written the Windows way when it lies in a drive's folder ("C:\\Juegos\\x");
// otherwise the host path as it is.
std::string ruta_windows(const fs::path& ruta, const std::map<char, fs::path>& unidades);
std::string ruta_windows(const fs::path& ruta);  // through plataforma::entorno()

}  // namespace plataforma
