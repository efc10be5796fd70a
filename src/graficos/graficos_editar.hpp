#pragma once
// The current graphics settings of a library game, and the strict whole-file read that the
// editing side shares.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graficos/catalogo.hpp"
#include "graficos/graficos.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
class Biblioteca;
struct Juego;
}
namespace puente {
class Conexiones;
class Despachador;
}

namespace graficos {
class EnEjecucion;
class Equipo;
class LugaresJuego;
struct Estado;
}

namespace graficos_editar {

// The learned files and registry keys of the game first, then the search by engine. Blocking.
std::optional<graficos::AjustesGraficos> ajustes_actuales(graficos::LugaresJuego& lugares, const biblioteca::Juego& juego,
                                                          graficos::Lecturas* lecturas = nullptr);

struct AjustesDelJuego {
    graficos::AjustesGraficos ajustes;
    std::vector<AjusteEditable> opciones;
};
// The settings and their editable entries, from one read of the settings file; fails with the
// translated sentence when the game's settings are not found. Blocking.
nucleo::Resultado<AjustesDelJuego> ajustes_graficos_del_juego(graficos::LugaresJuego& lugares, graficos::Equipo& equipo,
                                                              const biblioteca::Juego& juego);

// The editable entries for their keys and values alone (names, groups and choices may be empty), with
// nothing read that only the record shows (an Unreal game's Engine.ini): what a caller after the
// values needs. Nothing when the game's settings are not found. Blocking.
std::optional<std::vector<AjusteEditable>> opciones_del_juego(graficos::LugaresJuego& lugares, graficos::Equipo& equipo,
                                                              const biblioteca::Juego& juego);

// The whole file, which must be valid UTF-8 (no mark removed); read and decoding failures are errors.
nucleo::Resultado<std::string> bytes_a_texto(std::filesystem::path ruta);

// What the graphics page shows, as a value: the settings, the editable entries, whether a copy of
// the untouched settings exists and when it was taken, and the change keys that were not settings
// (left out when none). Null when the game's settings are not found.
nucleo::Resultado<Json> vista_ajustes_graficos(graficos::LugaresJuego& lugares, graficos::Equipo& equipo,
                                              const biblioteca::Juego& juego, const std::vector<std::string>& no_cambiados);
// The same answer as its compact JSON text ("null" when not found), written straight: what the
// commands send, since a settings file of a few hundred entries would otherwise cost an
// allocation per value.
nucleo::Resultado<std::string> texto_ajustes_graficos(graficos::LugaresJuego& lugares, graficos::Equipo& equipo,
                                                      const biblioteca::Juego& juego,
                                                      const std::vector<std::string>& no_cambiados);

struct Vecinos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<graficos::LugaresJuego> lugares;
    std::shared_ptr<graficos::Equipo> equipo;
    std::shared_ptr<graficos::EnEjecucion> en_ejecucion;
    // The application's graphics locks.
    std::shared_ptr<graficos::Estado> estado;
};
// Registers the area's commands with what it was lent; every neighbour is required.
void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace graficos_editar
