#pragma once
// What the crosshair's overlay needs of other areas; the application object hands it over.
#include <optional>
#include <string>
#include <vector>

namespace mirilla {

class Entorno {
public:
    virtual ~Entorno() = default;
    // The ids of the library games running now (empty when the list cannot be read).
    virtual std::vector<std::string> juegos_abiertos() = 0;
    // The saved crosshair the running game's profile names ("": none in this game); nothing: no
    // choice.
    virtual std::optional<std::string> mirilla_del_perfil() = 0;
    // Whether an executable belongs to one of the games `ids`; nothing when it cannot be told.
    virtual std::optional<bool> de_juego(const std::vector<std::string>& ids, const std::string& ejecutable) = 0;
    // The lightest potato mode is on, and whether it lets the crosshair run.
    virtual bool plus() = 0;
    virtual bool extra_mirilla() = 0;
    // The application has its main window and it is not visible.
    virtual bool principal_oculta() = 0;
    // The user wants the overlays out of recordings.
    virtual bool fuera_de_captura() = 0;
};

}  // namespace mirilla
