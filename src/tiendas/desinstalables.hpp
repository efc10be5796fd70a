#pragma once
// The machine's list of installed programs (the "Uninstall" key of the machine hive, both views),
// as plain name/value pairs for the scanners that recognise their launcher in it. One scan asks
// for it several times, so a reading is kept for 8 seconds.
#include <string>
#include <utility>
#include <vector>

namespace tiendas {

struct Estado;

// One subkey: of "DisplayName", "Publisher", "UninstallString" and "InstallLocation", those
// present as text, in that order (possibly none).
using EntradaDesinstalar = std::vector<std::pair<std::string, std::string>>;

// Every subkey of the 64-bit view, then of the 32-bit view, in enumeration order. Read again
// when the last reading is 8 whole seconds old (monotonic clock) or came from another registry.
std::vector<EntradaDesinstalar> leer_desinstalables(Estado& estado);

}  // namespace tiendas
