#pragma once
// A layout and one snapshot of live values turned into the HUD's lines, in the user's words: the
// warnings first, then each switched-on section with the values it was asked for, every number
// in its fixed form, and the recorder's own line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fps/bateria.hpp"
#include "hud/ajustes.hpp"
#include "hud/capacidades.hpp"
#include "hud/dibujo.hpp"
#include "hud/lectura.hpp"

namespace hud {

// The lines of a layout over a snapshot, possibly none. `grabador` tells the recorder's line.
std::vector<Linea> lineas(const Hud& h, const Datos& d, Grabador& grabador);

// The recorder's line for the data keys of its section, or nothing when it has nothing to say.
std::optional<std::string> textos_replay(const std::vector<std::string>& datos, Grabador& grabador);

// The name shown for a device: the user's own for it, else its kind's, else its own cut to 12
// characters.
std::string nombre_periferico(const std::vector<Pila>& pilas, const bateria::Bateria& b);

// Number forms: rounded to a whole number (halves away from zero, saturated, not a number is 0),
// or with `decimales` decimals rounded the same way.
std::int64_t redondear(double v);
std::string con_decimales(double v, int decimales);
// m:ss below an hour, h:mm:ss from it.
std::string duracion(std::uint64_t segundos);

}  // namespace hud
