#pragma once
// The Cast V2 message record on the wire: a 4-byte big-endian length, then the record in
// protocol-buffers form, its payload a JSON text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json.hpp"

namespace tvvyr::cast {

inline constexpr const char* kEspacioConexion = "urn:x-cast:com.google.cast.tp.connection";
inline constexpr const char* kEspacioLatido = "urn:x-cast:com.google.cast.tp.heartbeat";
inline constexpr const char* kEspacioReceptor = "urn:x-cast:com.google.cast.receiver";
inline constexpr const char* kEspacioMedios = "urn:x-cast:com.google.cast.media";
inline constexpr const char* kEmisor = "sender-0";
inline constexpr const char* kReceptor = "receiver-0";

// No receiver sends a message this large; a length past it means the stream is not Cast V2.
inline constexpr std::size_t kMaxTrama = 1'048'576;

struct Mensaje {
    std::string origen;   // source_id
    std::string destino;  // destination_id
    std::string espacio;  // namespace
    Json carga;           // null when absent or not JSON
};

void escribir_varint(std::uint64_t valor, std::vector<std::uint8_t>& salida);
// A length-delimited field: key (numero × 8 + 2), varint length, bytes.
void escribir_campo(std::uint32_t numero, std::string_view bytes, std::vector<std::uint8_t>& salida);

// The record from "sender-0", without the length prefix.
std::vector<std::uint8_t> codificar(std::string_view destino, std::string_view espacio, const Json& carga);
// The same with its 4-byte length in front: one frame, ready to write.
std::vector<std::uint8_t> trama(std::string_view destino, std::string_view espacio, const Json& carga);

// Nothing for a malformed record (wire types 3, 4, 6, 7; a varint past 10 bytes; a field past
// the end).
std::optional<Mensaje> decodificar(std::span<const std::uint8_t> bytes);

// The bytes read so far, cut into frames as they complete.
class Tramas {
public:
    void agregar(std::span<const std::uint8_t> bytes);
    // Every complete frame's message in order (malformed ones consumed and dropped). False once a
    // frame says it is longer than kMaxTrama: the stream can never find its next frame again.
    bool extraer(std::vector<Mensaje>& salida);
    std::size_t pendientes() const { return buffer_.size(); }

private:
    std::vector<std::uint8_t> buffer_;
};

}  // namespace tvvyr::cast
