#pragma once
// The HUD's lines drawn into one picture with per-pixel transparency, ready for an overlay
// window: a rounded box in the layout's background colour, the labels in their own colours, the
// values in the layout's, an optional dark outline around the letters and an overall letter
// opacity. The letters give a coverage mask; colour, outline, box and opacity are composed here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hud {

// What the drawing reads of a HUD layout, with the default layout's values.
struct Hud {
    bool horizontal = false;  // every line on one row
    std::uint32_t tam = 16;   // letter size in pixels, drawn within 8..48
    std::string fuente = "Segoe UI";
    bool negrita = true;
    std::string color_valor = "#ffffff";
    std::string color_fondo = "#07080f";
    std::uint8_t fondo = 55;  // the box's opacity in percent; 0: no box
    bool sombra = true;       // a dark outline around the letters
    std::int32_t radio = -1;  // the box's corner radius; negative: from the letter size
    std::uint8_t opacidad_texto = 100;  // percent, drawn within 10..100
};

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
