#pragma once
// Text for a painter that draws glyphs one after another, left to right, without shaping: Arabic
// and Hebrew are put in display order, Arabic letters in their joined forms (the presentation
// forms the faces carry), brackets mirrored.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pintar_cpu {

// Whether the text holds right-to-left letters (Hebrew, Arabic and their presentation forms).
bool de_derecha_a_izquierda(std::string_view texto);

// The text in display order; one without right-to-left letters comes back unchanged.
std::string orden_visual(std::string_view logico);

// The text cut at spaces into lines no wider than `ancho`, as `medir` measures a line in display
// order; each line in display order. A word wider than `ancho` has a line of its own.
std::vector<std::string> lineas_visuales(std::string_view logico, float ancho, const std::function<float(std::string_view)>& medir);

}  // namespace pintar_cpu
