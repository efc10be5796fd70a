#pragma once
// WebSocket client frames and the opening handshake over one TLS connection.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/directo/conexion.hpp"

namespace replay::chat {

// A frame's payload beyond this counts as a cut connection: a server cannot make the reader wait
// for (and buffer) an unbounded amount.
inline constexpr std::uint64_t tope_trama = 16u << 20;

struct Trama {
    std::vector<std::uint8_t> datos;  // unmasked
    std::uint8_t opcode = 0;
    std::size_t total = 0;            // bytes the frame takes at the front of the buffer
};

// One client frame (FIN, masked with a fresh key), written at once.
std::vector<std::uint8_t> trama_cliente(std::uint8_t opcode, std::span<const std::uint8_t> datos);
std::optional<std::string> escribir_trama(Conexion& c, std::uint8_t opcode, std::span<const std::uint8_t> datos);

// The frame at the front of `buffer`, or nothing while it is incomplete; it consumes nothing.
// A declared length over tope_trama fails with "Se ha cortado".
nucleo::Resultado<std::optional<Trama>> leer_trama(std::span<const std::uint8_t> buffer);

// The opening answer's head past this is refused: a server's is a few hundred bytes.
inline constexpr std::size_t tope_cabecera_apertura = 16 * 1024;

// The value a server answers in Sec-WebSocket-Accept for the request's key.
std::string clave_aceptada(std::string_view clave);
// Whether a path may go into the opening request line: "/" and visible ASCII after it.
bool ruta_valida(std::string_view ruta);
// Where the first frame starts once the opening answer's head (read so far in `recibido`) is
// whole; nothing while it is not. The end is looked for from `desde` on. Refused: a head past
// tope_cabecera_apertura ("Se ha cortado"), a status other than 101 (its first line, without
// control characters and at most 200 characters, is the error), an accept key other than the one
// `clave` asks for.
nucleo::Resultado<std::optional<std::size_t>> leer_apertura(std::string_view recibido, std::size_t desde,
                                                            std::string_view clave);

struct ConexionWebSocket {
    std::vector<std::uint8_t> pendiente;
    std::chrono::steady_clock::time_point actividad;
    std::uint32_t espera = 30;  // seconds of silence tolerated
    std::uint64_t contador = 0;
    std::unique_ptr<Conexion> conexion;
};

// Opens "wss://host/path" on port 443 when the host ends with "." + `dominio` and the path is
// valid. `sigue`: whether
// the caller still wants the connection while the answer is awaited. `cabeceras`: extra header
// lines, each with its own line end.
nucleo::Resultado<ConexionWebSocket> abrir_websocket(const std::string& url, const std::string& dominio,
                                                     const std::function<bool()>& sigue,
                                                     const std::string& cabeceras = {});
// As above on an already parsed host and path, any port (the host rule is the caller's).
nucleo::Resultado<ConexionWebSocket> abrir_websocket_en(const std::string& host, std::uint16_t puerto,
                                                        const std::string& ruta, const std::function<bool()>& sigue,
                                                        const std::string& cabeceras = {});

}  // namespace replay::chat
