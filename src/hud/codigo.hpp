#pragma once
// Share codes of HUD layouts: "VRNQ-HUD-" and the layout's compact JSON in URL-safe Base64
// without padding, one line a user can paste. Plain transport: no checksum, version or key.
#include <cstddef>
#include <string>
#include <string_view>

#include "hud/ajustes.hpp"
#include "nucleo/resultado.hpp"

namespace hud {

inline constexpr std::string_view kPrefijoCodigo = "VRNQ-HUD-";
// A code is pasted text of any length: past this it is refused before anything is decoded. The
// default layout's code has 1611 characters; this leaves room for forty times as much.
inline constexpr std::size_t kMaxCodigo = 64 * 1024;

// The layout exactly as given, not completed nor limited.
std::string exportar_codigo(const Hud& h);

// The layout of a code, white space around it allowed, limited as an import is (at most 20
// batteries with names of 16 characters, 12 sections with labels of 8, `tam` in 8..48,
// `intervalo_ms` in 250..5000) and completed. Refused with "No es un código de HUD de Vornelle
// (empieza por VRNQ-HUD-)" or "El código está incompleto o mal copiado".
nucleo::Resultado<Hud> importar_codigo(std::string_view codigo);

}  // namespace hud
