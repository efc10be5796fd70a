#pragma once
// Share codes of crosshairs: "VRNQ-MIRA-" and the crosshair's compact JSON in URL-safe Base64
// without padding, as the HUD's codes are made. Plain transport: no checksum, version or key.
#include <cstddef>
#include <string>
#include <string_view>

#include "mirilla/mirilla.hpp"
#include "nucleo/resultado.hpp"

namespace mirilla {

inline constexpr std::string_view kPrefijoCodigo = "VRNQ-MIRA-";
// Pasted text of any length is refused past this before anything is decoded; the default
// crosshair's code has under 300 characters.
inline constexpr std::size_t kMaxCodigo = 16 * 1024;

// The crosshair exactly as given, not limited.
std::string exportar_codigo(const Mirilla& m);

// The crosshair of a code, white space around it allowed, its sizes limited as an import is
// (`grosor` and `punto_tam` to 20, `largo`, `separacion` and `radio` to 100, `contorno` to 5, the
// offsets to ±100). Refused with "No es un código de mirilla de Vornelle (empieza por
// VRNQ-MIRA-)" or "El código está incompleto o mal copiado".
nucleo::Resultado<Mirilla> importar_codigo(std::string_view codigo);

}  // namespace mirilla
