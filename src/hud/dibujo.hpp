#pragma once
// The HUD's lines drawn into one picture with per-pixel transparency, ready for an overlay
// window: a rounded box in the layout's background colour, the labels in their own colours, the
// values in the layout's, an optional dark outline around the letters and an overall letter
// opacity. The letters give a coverage mask; colour, outline, box and opacity are composed here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hud/ajustes.hpp"

namespace hud {

// One line: the label in its colour ("#rrggbb"), then the value; an empty label shows the value alone.
struct Linea {
    std::string etiqueta;
    std::string color;
    std::string valor;
};

// Rows from the top, `ancho` values each, 0xAARRGGBB with the colour multiplied by alpha.
struct Imagen {
    std::int32_t ancho = 0;
    std::int32_t alto = 0;
    std::vector<std::uint32_t> pixeles;
};

// Nothing without lines or when the picture cannot be made.
std::optional<Imagen> dibujar(const Hud& h, const std::vector<Linea>& lineas);

}  // namespace hud
