#pragma once
// The decisions every engine reader shares: off words, upscaler kinds and modes, frame
// generation, quality labels and levels, and how numbers are read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/texto.hpp"

namespace graficos {

struct AjustesGraficos;
using Pares = std::vector<std::pair<std::string, std::string>>;

// Trimmed as nucleo::texto::recortar trims, which is called only when an end is not a printable
// ASCII character: asked of every key and value of files of hundreds, which nearly all have such
// ends already.
inline std::string_view recortado(std::string_view s) {
    if (!s.empty()) {
        const auto a = static_cast<unsigned char>(s.front()), b = static_cast<unsigned char>(s.back());
        if (a > 0x20 && a < 0x80 && b > 0x20 && b < 0x80) return s;
    }
    return nucleo::texto::recortar(s);
}

// Surrounding white space, then every leading and trailing double quote, removed.
std::string valor_limpio(std::string_view v);
// "0", "off", "none", "false", "disabled" (the whole lowered value).
bool es_apagado(std::string_view valor_minusculas);

// The whole trimmed text as a 32-bit decimal float: "60", "60.0", "-1", "1e2"; not "60fps".
std::optional<float> leer_numero(std::string_view texto);
// Halves away from zero, clamped to 0..4294967295.
std::uint32_t redondeado(float v);
std::uint32_t truncado(float v);

// The shortest decimal that reads back as the same 32-bit number, never with an exponent: 2.0 is
// "2", 0.50 is "0.5".
std::string decimal_corto(float v);

std::optional<float> nivel_de_palabra(std::string_view palabra);
std::optional<float> nivel_de_preset(std::string_view palabra);

// calidad and calidad_media from an average level.
std::pair<std::string, float> etiqueta_de_calidad(float nivel);
// The label of one level taken as it is (calidad_media unrounded).
std::string etiqueta_de_nivel(float nivel);

enum class Escalado { nada, candidato, completo };
struct EtiquetaEscalado {
    Escalado tipo = Escalado::nada;
    std::string texto;
};
EtiquetaEscalado etiqueta_de_escalado(std::string_view clave, std::string_view valor);
// The first full text, else the last candidate.
std::optional<std::string> escalado_de_pares(const Pares& pares);

void deteccion_de_generacion(AjustesGraficos& a, const Pares& pares);

// The same two over pairs that are views into a file's text, for readers that copy nothing.
using ParesVista = std::vector<std::pair<std::string_view, std::string_view>>;
std::optional<std::string> escalado_de_vistas(const ParesVista& pares);
void generacion_de_vistas(AjustesGraficos& a, const ParesVista& pares);

}  // namespace graficos
