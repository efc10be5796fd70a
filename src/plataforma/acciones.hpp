#pragma once
// Shell actions: open an address or a file with the user's default program, show a file in the
// file manager, send a file or folder to the recycle bin. On this host: xdg-open, the
// freedesktop FileManager1 interface (through gdbus) and the freedesktop trash.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace plataforma {

namespace fs = std::filesystem;

class Acciones {
public:
    virtual ~Acciones() = default;
    // An address with its scheme ("https://...", "steam://rungameid/10") or a file or folder path.
    // Returns once the opener has taken it; fails when it cannot be handed over.
    virtual nucleo::Resultado<void> abrir(std::string_view direccion) = 0;
    // Opens the containing folder with the item selected, or just the folder where the file
    // manager cannot select.
    virtual nucleo::Resultado<void> mostrar_en_carpeta(const fs::path& ruta) = 0;
    // Moves the file or folder to the recycle bin; nothing is removed when that fails.
    virtual nucleo::Resultado<void> a_la_papelera(const fs::path& ruta) = 0;
};

// The process-wide instance; tests install a recording double.
std::shared_ptr<Acciones> acciones();
void fijar_acciones(std::shared_ptr<Acciones> a);  // nullptr: back to the host's

struct ProgramasAcciones {
    fs::path abrir = "xdg-open";
    fs::path dbus = "gdbus";
};

// The host's actions. The trash is the home trash of the XDG data folder (XDG_DATA_HOME, or
// ~/.local/share), resolved at each call.
std::shared_ptr<Acciones> acciones_del_sistema(ProgramasAcciones programas = {});

// The freedesktop trash step by step, for the stand-in and its tests: moves `ruta` into the
// trash folder `papelera` ("files" and "info" inside it) and answers the name it got there.
nucleo::Resultado<std::string> mover_a_papelera(const fs::path& ruta, const fs::path& papelera);

// A file URI for an absolute path, every byte outside the unreserved set and "/" escaped.
std::string uri_de_archivo(const fs::path& ruta);

}  // namespace plataforma
