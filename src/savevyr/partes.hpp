#pragma once
// A copy's parts written back in place (a restore, a slot change), the registry tool steps they
// need, and what a copy holds, read for the restore's bookkeeping.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/seguro.hpp"

namespace savevyr {

// Every part's place passes the location rule and, unless this machine signed the copy, lies
// inside the permitted folders. Nothing is written.
Resultado<void> comprobar_origen_copia(const Indice& indice, const seguro::Raices& raices);
// The copy's parts after that check (opens the archive and reads its index).
Resultado<std::vector<Parte>> partes_de_copia(Estado& e, const fs::path& copia, const seguro::Raices& raices);

// What the copy says it unpacks to, against the room left on each disk it writes to and, for a
// copy this PC did not sign, against a ratio no save game reaches (the setting
// `proporcion_maxima`). Reads only the archive's directory; nothing is written.
Resultado<void> comprobar_tamanos_copia(Estado& e, const fs::path& copia);

// The whole copy asked before anything is written: its places, its sizes, every entry's name,
// no link stored as an entry and no link standing below a part's place. Nothing is written.
Resultado<void> comprobar_copia_entera(Estado& e, const fs::path& copia, const seguro::Raices& raices);

// Writes every part of the copy back. Files go through "<name>.vornelle-parcial" and are renamed
// into place together once every one is written and flushed (a failure before that leaves all of
// them as they were);
// programs, scripts, sensitive files and backup files are skipped; a registry key is replaced
// from a saved export that goes back in when the import fails. Nothing is ever written through
// a link that already stands below a part's place. The sizes are checked first
// (comprobar_tamanos_copia), and an entry that unpacks past its stated size stops the write.
Resultado<void> escribir_partes(Estado& e, const fs::path& copia, const seguro::Raices& raices);

// "HKCU\..." keys only, and only those the key rule allows.
Resultado<void> borrar_clave_registro(std::string_view clave);
Resultado<void> importar_registro(const fs::path& archivo);

// A ".zip" or "huecos.json" strictly inside the backups folder recorded in the registry.
bool es_archivo_de_copias(std::string_view ruta);

// Target paths of every file of a copy (lower case, "\" separators, as copias::Conservar keys
// them). `completa` is false when the copy may have left files out (its index does not say that
// none was omitted): the set then tells nothing about what is missing.
struct ArchivosCopia {
    Indice indice;
    std::set<std::string> archivos;
    bool completa = false;
};
Resultado<ArchivosCopia> archivos_de_copia(Estado& e, const fs::path& copia);
// The key a file's target path has in those sets.
std::string clave_archivo(const fs::path& ruta);

// Lower-case pieces of a path text, without empty pieces, "." pieces or a drive.
std::vector<std::string> componentes_ruta(std::string_view ruta);

}  // namespace savevyr
