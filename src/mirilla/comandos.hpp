#pragma once
// The crosshair's commands: its settings, the preview, the crosshairs saved by name and replaced,
// share codes and Counter-Strike 2's own crosshair.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirilla/estado.hpp"
#include "mirilla/mirilla.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
}

namespace mirilla {

// A name as saved: trimmed, at most 40 characters.
std::string nombre_guardado(std::string_view nombre);

// The save of `mirilla_guardar`: the replaced crosshair goes to the head of `anteriores` (no
// repeats, at most 20; not when unchanged or the default), the rest as given; raises `cambiada`
// on success.
nucleo::Resultado<Ajustes> guardar_cambios(Estado& e, const Mirilla& m, bool activa,
                                           std::optional<std::vector<std::string>> juegos);
nucleo::Resultado<Ajustes> guardar_nombre(std::string_view nombre, const Mirilla& m);
// `lista` "guardadas" is the saved list, anything else the replaced one; an index past the end
// changes nothing, and the settings are written either way.
nucleo::Resultado<Ajustes> borrar(std::string_view lista, std::uint64_t indice);
nucleo::Resultado<Ajustes> renombrar(std::string_view lista, std::uint64_t indice, std::string_view nombre);
void probar(Estado& e, std::optional<Mirilla> m);

// `uso_cambiado` wakes the shortcut's keeper when a preview or the settings change whether the
// crosshair's shortcut is wanted.
void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e, std::function<void()> uso_cambiado);

}  // namespace mirilla
