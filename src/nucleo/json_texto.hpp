#pragma once
// For writers of large lists that write their records' text straight, without building a value
// first: the same compact layout as json::escribir, appended to `out`.
#include <cstddef>
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"

namespace nucleo::json {

void anadir_texto(std::string& out, std::string_view texto);
// The same text written at `p`, which must have room for cota_texto(texto.size()) bytes (every
// byte escaped as \u00XX at worst); gives the end of what was written. For writers that make
// room for a whole record at once instead of growing the text a piece at a time.
char* anadir_texto(char* p, std::string_view texto);
constexpr std::size_t cota_texto(std::size_t n) { return 6 * n + 2; }
// A double as json::escribir writes one ("null" when not finite), in at most kCotaFlotante bytes.
inline constexpr std::size_t kCotaFlotante = 32;
char* anadir_flotante(char* p, double v);
void anadir(std::string& out, const Json& valor);

}  // namespace nucleo::json
