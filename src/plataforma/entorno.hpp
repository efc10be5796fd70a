#pragma once
// Environment variables and known folders under their Windows names. On this host each name is
// answered with the host's equivalent, and a real variable of the same name always wins.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

namespace fs = std::filesystem;

enum class Carpeta {
    perfil,            // USERPROFILE: the home folder
    appdata,           // APPDATA: XDG config folder
    localappdata,      // LOCALAPPDATA: XDG data folder
    temporal,          // TEMP
    publico,           // PUBLIC
    programdata,       // ProgramData
    programfiles,      // ProgramFiles
    programfiles_x86,  // ProgramFiles(x86)
    programw6432,      // ProgramW6432
    systemroot,        // SystemRoot
    allusersprofile,   // ALLUSERSPROFILE
    documentos,        // known folder Documents
    juegos_guardados,  // known folder Saved Games
    videos,
    imagenes,
    musica,
    descargas,
    escritorio,
};

class Entorno {
public:
    virtual ~Entorno() = default;
    virtual std::optional<std::string> variable(std::string_view nombre) const = 0;
    virtual std::optional<fs::path> carpeta(Carpeta c) const = 0;
    virtual std::string usuario() const = 0;  // the account's name
    virtual std::string equipo() const = 0;   // the machine's name
    // Drive letter (upper case) to the folder that stands for it here; empty by default.
    virtual std::map<char, fs::path> unidades() const = 0;
    // The operating system the program runs on, as the front end names it ("windows", "linux",
    // "macos"). Every stand-in answers its host's; a test may answer another.
    virtual std::string sistema() const;
    // This computer's own identifier, stable across restarts (the host's machine-id); nothing
    // when it has none.
    virtual std::optional<std::string> id_maquina() const;
};

// The process-wide environment; tests replace it with a fixture machine's.
std::shared_ptr<Entorno> entorno();
void fijar_entorno(std::shared_ptr<Entorno> e);  // nullptr: back to the host's

// The host's own answers, built from a map of variables (the process's own by default).
std::shared_ptr<Entorno> entorno_del_sistema();

// What a Windows program run inside a Wine prefix (a compatibility tool's "pfx" folder) sees:
// its profile, application data, documents and system folders are the prefix's, drive C: is the
// prefix's "drive_c". Names the prefix does not answer (the program's own settings, the machine's
// name) come from `anfitrion`.
std::shared_ptr<Entorno> entorno_de_prefijo(const fs::path& prefijo, std::shared_ptr<const Entorno> anfitrion);

}  // namespace plataforma
