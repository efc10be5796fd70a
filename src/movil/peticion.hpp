#pragma once
// The two readers of what a phone sends before anything is trusted: one request out of the bytes
// of a connection, and the parts of the credential header.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace movil {

inline constexpr std::size_t kMaximoCabeza = 8192;
inline constexpr std::size_t kMaximoCuerpo = 24576;

struct Peticion {
    std::string cabeza;  // the request line and headers, up to the first CR LF of the blank line
    std::string cuerpo;
};
enum class Corte { falta, cabeza_larga, cuerpo_largo, troceado };
// One complete request at the start of `datos`, or why there is none yet (falta) or never will be.
std::variant<Peticion, Corte> leer_peticion(std::string_view datos);

// "id.ts.nonce.mark": exactly four parts, ts an unsigned decimal with an optional "+" and no
// leading zero.
struct Credencial {
    std::string_view id;
    std::string_view ts_texto;  // as sent: the mark covers it so
    std::uint64_t ts = 0;
    std::string_view nonce;
    std::string_view marca;
};
std::optional<Credencial> leer_credencial(std::string_view valor);

}  // namespace movil
