#pragma once
// The page the phone opens: the template with the texts in the PC's language.
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace movil {

inline constexpr std::size_t kTextosTelefono = 92;
// The page's text keys with their Spanish sentences, in the page's order.
extern const std::array<std::pair<std::string_view, std::string_view>, kTextosTelefono> kTextos;

// The texts object of the page: every sentence translated, then "versionapk" (empty: this build
// serves no app package) and "tienda"; compact JSON with every "<" written as \u003c.
std::string textos_telefono(bool tienda);
std::string pagina_telefono(bool tienda);

inline constexpr std::string_view kPoliticaTelefono =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'";

}  // namespace movil
