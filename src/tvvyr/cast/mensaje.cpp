/*
 * Encodes and decodes Cast V2 messages, with the few protocol-buffers rules they need written by
 * hand. Going out, `trama` puts a length before the record that `codificar` builds from
 * `escribir_campo` and `escribir_varint`. Coming in, `Tramas` gathers bytes with `agregar`, and
 * `extraer` cuts off the complete frames and passes them to `decodificar`. Only the buffer in
 * `Tramas` lasts between calls.
 */
#include "tvvyr/cast/mensaje.hpp"

#include "nucleo/utf8.hpp"

namespace tvvyr::cast {

namespace {

constexpr int kMaxVarint = 10;

// Seven bits per byte, lowest group first, with the top bit set while more follow: AC 02 gives 44
// + (2 << 7) = 300. `i` ends just past the last byte read, never beyond `b.size()`.
std::optional<std::uint64_t> leer_varint(std::span<const std::uint8_t> b, std::size_t& i) {
    std::uint64_t v = 0;
    for (int n = 0; n < kMaxVarint; ++n) {
        if (i >= b.size()) return std::nullopt;
        const std::uint8_t c = b[i++];
        v |= std::uint64_t{static_cast<std::uint8_t>(c & 0x7F)} << (7 * n);
        if ((c & 0x80) == 0) return v;
    }
    return std::nullopt;
}

std::string texto(std::span<const std::uint8_t> b) {
    return nucleo::utf8::con_sustitucion(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace

// The inverse of `leer_varint`: 300 is written as AC 02, and 0 still takes one byte.
void escribir_varint(std::uint64_t v, std::vector<std::uint8_t>& salida) {
    while (v >= 0x80) {
        salida.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    salida.push_back(static_cast<std::uint8_t>(v));
}

void escribir_campo(std::uint32_t numero, std::string_view bytes, std::vector<std::uint8_t>& salida) {
    escribir_varint(std::uint64_t{numero} * 8 + 2, salida);
    escribir_varint(bytes.size(), salida);
    salida.insert(salida.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> codificar(std::string_view destino, std::string_view espacio, const Json& carga) {
    // Each key is the field number × 8 plus the wire type, so 0x08 is field 1 as a varint and 0x28
    // below is field 5.
    std::vector<std::uint8_t> m{0x08, 0x00};  // protocol version 0
    escribir_campo(2, kEmisor, m);
    escribir_campo(3, destino, m);
    escribir_campo(4, espacio, m);
    m.push_back(0x28);  // payload type: text
    m.push_back(0x00);
    escribir_campo(6, nucleo::json::escribir(carga), m);
    return m;
}

std::vector<std::uint8_t> trama(std::string_view destino, std::string_view espacio, const Json& carga) {
    auto m = codificar(destino, espacio, carga);
    // Counts the record only, not these four bytes: a 300-byte record starts with 00 00 01 2C.
    const auto n = static_cast<std::uint32_t>(m.size());
    std::vector<std::uint8_t> t{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    t.insert(t.end(), m.begin(), m.end());
    return t;
}

// Fields may come in any order; unknown ones are skipped by wire type, and a repeated one keeps
// its last value. Empty input gives an empty message, not a failure.
std::optional<Mensaje> decodificar(std::span<const std::uint8_t> b) {
    Mensaje m;
    std::size_t i = 0;
    while (i < b.size()) {
        auto clave = leer_varint(b, i);
        if (!clave) return std::nullopt;
        const std::uint64_t numero = *clave >> 3;
        switch (*clave & 7) {
        case 0:
            if (!leer_varint(b, i)) return std::nullopt;
            break;
        case 1:
            if (b.size() - i < 8) return std::nullopt;
            i += 8;
            break;
        case 5:
            if (b.size() - i < 4) return std::nullopt;
            i += 4;
            break;
        case 2: {
            auto largo = leer_varint(b, i);
            // Compared with what is left, not added to `i`, so a huge 64-bit length can't wrap
            // around and pass.
            if (!largo || *largo > b.size() - i) return std::nullopt;
            auto campo = b.subspan(i, static_cast<std::size_t>(*largo));
            i += campo.size();
            if (numero == 2) m.origen = texto(campo);
            else if (numero == 3) m.destino = texto(campo);
            else if (numero == 4) m.espacio = texto(campo);
            else if (numero == 6) {
                auto j = nucleo::json::analizar(std::string_view(reinterpret_cast<const char*>(campo.data()), campo.size()));
                // Text that isn't JSON loses only the payload; the message is still delivered.
                m.carga = j ? std::move(*j) : Json(nullptr);
            }
            break;
        }
        default:
            return std::nullopt;  // groups and unknown wire types
        }
    }
    return m;
}

void Tramas::agregar(std::span<const std::uint8_t> bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }

bool Tramas::extraer(std::vector<Mensaje>& salida) {
    std::size_t i = 0;
    bool sano = true;
    while (buffer_.size() - i >= 4) {
        const std::size_t n = (std::size_t{buffer_[i]} << 24) | (std::size_t{buffer_[i + 1]} << 16) |
                              (std::size_t{buffer_[i + 2]} << 8) | buffer_[i + 3];
        if (n > kMaxTrama) {
            // Messages already moved to `salida` stay there. `i` returns to 0 so that the `erase`
            // below is valid on the emptied buffer.
            buffer_.clear();
            i = 0;
            sano = false;
            break;
        }
        // The frame is incomplete: its bytes, length included, wait for the next `agregar`.
        if (buffer_.size() - i - 4 < n) break;
        if (auto m = decodificar(std::span(buffer_).subspan(i + 4, n))) salida.push_back(std::move(*m));
        i += 4 + n;
    }
    // Removes all consumed frames in one go, leaving any partial frame at the front.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(i));
    return sano;
}

}  // namespace tvvyr::cast
