#pragma once
// The HUD page's commands: the settings record (`hud_estado`), the layout in use and when it
// shows, the temperature warning, the preview, the frame rate a page measures itself, the lists
// of layouts saved by name and replaced, and share codes. None touches the overlay: they write
// hud.json and the HUD state, which the overlay reads at its next pass.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hud/estado.hpp"

namespace configuracion {
struct Estado;
}
namespace puente {
class Despachador;
}

namespace hud {

// The temperature warning as given (absent keys at their defaults), thresholds kept in 50..110;
// raises `aviso_cambiado` on success.
nucleo::Resultado<Ajustes> guardar_aviso(Estado& e, AvisoTemp aviso);
// The preview slot: a layout, or none to end the preview; raises `cambiado`.
void probar(Estado& e, std::optional<Hud> h);
// A page's own frame rate, kept only when both values lie in (0, 10000).
void fps_propios(Estado& e, double fps, double ms);
// A layout saved by name at the head of `guardados`, replacing any entry of exactly that name.
nucleo::Resultado<Ajustes> guardar_nombre(std::string_view nombre, const Hud& h);
// `lista` "guardados" names that list, any other text `anteriores`; an index past the end
// changes nothing (the file is written all the same).
nucleo::Resultado<Ajustes> borrar(std::string_view lista, std::uint64_t indice);
nucleo::Resultado<Ajustes> renombrar(std::string_view lista, std::uint64_t indice, std::string_view nombre);
// A name as stored: white space trimmed at both ends, at most 40 characters.
std::string nombre_guardado(std::string_view nombre);

// `ajustes` is woken when the HUD's use may have changed, so the shortcut keeper looks again.
void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e, std::shared_ptr<configuracion::Estado> ajustes);

}  // namespace hud
