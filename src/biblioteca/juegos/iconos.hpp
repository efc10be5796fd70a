#pragma once
// Game icons for the front end: the icon of each game's executable at 128 × 128, kept once as a
// PNG in the data folder's "iconos", handed over as PNG data addresses. Executables without a
// usable icon get a mark with their time and size, so they are not tried again until they change.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/resultado.hpp"

namespace biblioteca {
class Biblioteca;
}
namespace puente {
class Despachador;
}

namespace iconos {

namespace fs = std::filesystem;

inline constexpr const char* kCarpeta = "iconos";

// The 16 hex digits naming an executable's files: SHA-256 of its lower-cased path text.
std::string clave_icono(const fs::path& ejecutable);
// "<seconds since 1970>-<bytes>", or "0-0" when the file cannot be asked.
std::string sello(const fs::path& ejecutable);
// "data:image/png;base64,…"
std::string direccion_datos(std::string_view png);

// Game id → data address; games without an icon are left out; a repeated id keeps the last.
// On Linux a desktop entry that starts the program (or opens the Steam game) gives its icon
// first; that one is read anew each time, not kept.
// Blocking: file work and extraction.
std::map<std::string, std::string> iconos_de(const std::vector<std::pair<std::string, fs::path>>& pares);

// The (id, executable) pairs of the requested games, in the order asked: the executable the
// library recorded, except for stores whose recorded program is their launcher, where the main
// executable of the install folder is searched. A Steam game whose folder holds no Windows
// program gives its folder (its icon comes from Steam's desktop entry). Unknown ids and other
// games without an executable are left out. Fails only on a poisoned library lock.
nucleo::Resultado<std::vector<std::pair<std::string, fs::path>>> ejecutables_de(biblioteca::Biblioteca& biblioteca,
                                                                                 const std::vector<std::string>& ids);

void registrar_comandos(puente::Despachador& d, std::shared_ptr<biblioteca::Biblioteca> biblioteca);

}  // namespace iconos
