#pragma once
// What the save engine may touch. Folders it must never take as a save folder or a backups root
// (a drive, the user's profile, the Documents folder itself, system and program folders, the
// folders of Windows, PowerShell and this application); the registry keys, files and folders a
// copy, a restore or a slot change may write; and the checks on what a copy carries inside it.
// Pure rules: they keep no state and write nothing.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"
#include "plataforma/seguro.hpp"

namespace savevyr {
class Estado;
}

namespace savevyr::seguro {

// The protected folders of this machine as they stand now (environment, the registry's shell
// folders, the host's system folders). Gathering them asks the registry and the environment, so
// a caller that tests many folders gathers them once and asks this object.
class Protegidas {
public:
    static Protegidas de_esta_maquina();
    // True when the folder is protected or too general: callers refuse it then.
    bool protegida(const std::filesystem::path& ruta) const;
    // Protects these folders too, and every folder above them: the profile folders a game sees
    // when they are not this machine's own (a Wine prefix's).
    void proteger_tambien(const std::vector<std::string>& raices);

private:
    std::vector<std::string> raices_;      // these and every folder above them
    std::vector<std::string> subarboles_;  // these and every folder below them
};

// The same for one folder, gathering the protected folders afresh.
bool carpeta_protegida(const std::filesystem::path& ruta);

// Registry keys the save engine may read, copy or restore: "HKCU\Software\" and a key below it,
// outside the areas Windows and its components keep there (Microsoft, Classes, Policies,
// WOW6432Node, AppDataLow, Clients, RegisteredApplications) and outside the Steam client's own
// key. Anything else, an empty or blank step included, is refused with a sentence.
nucleo::Resultado<void> comprobar_clave_registro(std::string_view clave);
// An absolute path of plain names (no "..", no ":" inside a name, no network or device path, not
// a bare root) that is not a protected folder.
nucleo::Resultado<void> comprobar_ruta_archivo(std::string_view ruta);
// The key rule for "HKCU\" paths, the folder rule for anything else.
nucleo::Resultado<void> comprobar_ruta(std::string_view ruta);

// Normalised folders a game may write into (see rutas::normalizar_ruta); empties dropped.
using Raices = std::vector<std::string>;
void anadir_raiz(Raices& raices, std::string_view ruta);
// No "." or ".." piece, and inside (or equal to) one of the folders.
bool dentro_de_raices(const Raices& raices, std::string_view ruta);
bool ruta_tocable(std::string_view ruta, const Raices& raices);
// The list extended with the places named in the game's own slot copies ("Hueco N.zip") whose
// signature this machine made.
Raices raices_de_huecos(Estado& e, const std::filesystem::path& carpeta_huecos, Raices raices);

// Programs, scripts and the files and folders that hold a user's configuration or credentials:
// the one rule every area applies.
using plataforma::seguro::archivo_sensible;
using plataforma::seguro::es_ejecutable;

// An inner path of a copy's folder part: empty, or "/"-separated plain pieces without "\", ":"
// or NUL.
bool ruta_interna_limpia(std::string_view interna);

// Every key header of a ".reg" text (UTF-16LE with its mark, or UTF-8) lies under `esperada`
// ("HKEY_CURRENT_USER\Software\X"), deletion headers included. Lines end at "\r", "\n" or
// "\r\n", so no header can hide inside a line another reader would split.
bool cabeceras_reg_dentro(std::string_view bytes, std::string_view esperada);

}  // namespace savevyr::seguro
