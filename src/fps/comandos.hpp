#pragma once
// The front end's frame-rate commands: the feature's state, its switch, the permission and the
// sessions of one game.
#include <memory>
#include <optional>
#include <string>

#include "fps/ajustes.hpp"
#include "fps/capacidades.hpp"
#include "fps/medicion.hpp"
#include "fps/permiso.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
}

namespace fps {

inline constexpr const char* kVersionHerramienta = "2.6.0";

struct Estado {
    bool activado = false;
    bool descargado = false;
    bool permiso = false;
    bool falta_reiniciar_sesion = false;  // asked for, not in force yet
    bool midiendo = false;
    std::string version = kVersionHerramienta;
    bool permiso_caducado = false;  // the grant names a library of another place: ask again
    bool operator==(const Estado&) const = default;
};
void to_json(Json& j, const Estado& e);

// What the commands work with, handed over by conectar.
struct Funciones {
    OrigenHerramienta origen;
    Capa capa;
    std::shared_ptr<Capturas> capturas;
    std::shared_ptr<JuegosAbiertos> juegos;
};

Estado estado(const Funciones& f);
// Switching on fetches the tool first (its failure changes nothing) and measures the games running
// now; switching off stops a running capture and drops what it counted: no session is made.
nucleo::Resultado<Estado> activar(const Funciones& f, bool activado);

// Whether the measured games of the last 30 days recorded hardware errors; none when no such
// session carries a count.
std::optional<bool> whea_reciente();

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Funciones> f);

}  // namespace fps
