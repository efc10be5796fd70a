// The two datagrams of the gamepad channel, read and written byte for byte.
#include <algorithm>
#include <cstring>

#include "movil/mando.hpp"
#include "nucleo/utf8.hpp"

namespace movil::mando {
namespace {

// Takes the first n bytes with the most significant one first: 01 2C gives 1 << 8 | 0x2C = 300.
// The span must hold at least n bytes, and n above 8 would push the leading ones out of the
// result.
std::uint64_t leer_be(std::span<const std::uint8_t> d, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v << 8 | d[i];
    return v;
}

// Fills from the last byte backwards, so 300 in two bytes becomes 01 2C; bits above the n bytes
// are dropped.
void poner_be(std::uint8_t* d, std::uint64_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) d[n - 1 - i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string_view como_texto(std::span<const std::uint8_t> d) {
    return {reinterpret_cast<const char*>(d.data()), d.size()};
}

// Gathers the differences of the whole digest instead of leaving at the first one, so the time
// taken does not tell how many leading bytes matched.
bool misma_firma(const Digesto& a, const Digesto& b) {
    std::uint8_t diferencia = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diferencia |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return diferencia == 0;
}

}  // namespace

std::optional<Paquete> leer_paquete(std::span<const std::uint8_t> d) {
    // The fixed offsets below rely on this exact length; a span is not bounds-checked.
    if (d.size() != kLargoPaquete) return std::nullopt;
    if (como_texto(d.subspan(0, 3)) != "VKM") return std::nullopt;
    Paquete p;
    p.tipo = d[3];
    if (p.tipo != kEstado && p.tipo != kSuelto) return std::nullopt;
    // Keeps all 16 bytes, so an id that was sent shorter comes back with its zero padding.
    p.id = std::string(como_texto(d.subspan(4, kLargoId)));
    if (!nucleo::utf8::es_valido(p.id)) return std::nullopt;
    p.hora = leer_be(d.subspan(20), 8);
    // A word of 0x0801 leaves here as 0x0001. The signature covers the bytes as received, so it
    // must be checked on the datagram, not on a rewritten packet.
    p.informe.botones = static_cast<std::uint16_t>(leer_be(d.subspan(28), 2) & ~kBitLibre);
    p.informe.gatillo_izq = d[30];
    p.informe.gatillo_der = d[31];
    // The sticks travel as two's complement: FF 00 reads as 65280 and becomes -256.
    p.informe.izq_x = static_cast<std::int16_t>(leer_be(d.subspan(32), 2));
    p.informe.izq_y = static_cast<std::int16_t>(leer_be(d.subspan(34), 2));
    p.informe.der_x = static_cast<std::int16_t>(leer_be(d.subspan(36), 2));
    p.informe.der_y = static_cast<std::int16_t>(leer_be(d.subspan(38), 2));
    std::copy_n(d.begin() + kLargoFirmado, p.firma.size(), p.firma.begin());
    return p;
}

std::array<std::uint8_t, kLargoPaquete> escribir_paquete(std::string_view llave, const Paquete& p) {
    std::array<std::uint8_t, kLargoPaquete> d{};
    std::memcpy(d.data(), "VKM", 3);
    d[3] = p.tipo;
    // A longer id is cut at 16 bytes, and a shorter one is followed by the zeros the array started
    // with.
    std::memcpy(d.data() + 4, p.id.data(), std::min(p.id.size(), kLargoId));
    poner_be(d.data() + 20, p.hora, 8);
    poner_be(d.data() + 28, p.informe.botones, 2);
    d[30] = p.informe.gatillo_izq;
    d[31] = p.informe.gatillo_der;
    poner_be(d.data() + 32, static_cast<std::uint16_t>(p.informe.izq_x), 2);
    poner_be(d.data() + 34, static_cast<std::uint16_t>(p.informe.izq_y), 2);
    poner_be(d.data() + 36, static_cast<std::uint16_t>(p.informe.der_x), 2);
    poner_be(d.data() + 38, static_cast<std::uint16_t>(p.informe.der_y), 2);
    // Comes last because it covers the 40 bytes before it; a field written later would make the
    // signature fail.
    auto firma = hmac_sha256(llave, {como_texto(std::span(d).first(kLargoFirmado))});
    std::copy(firma.begin(), firma.end(), d.begin() + kLargoFirmado);
    return d;
}

std::array<std::uint8_t, 12> codificar_informe(const plataforma::InformeMando& r) {
    std::array<std::uint8_t, 12> d{};
    // Low byte first, the reverse of poner_be: 300 at index 4 puts 2C in d[4] and 01 in d[5].
    auto le16 = [&](std::size_t i, std::uint16_t v) {
        d[i] = static_cast<std::uint8_t>(v);
        d[i + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    le16(0, r.botones);
    d[2] = r.gatillo_izq;
    d[3] = r.gatillo_der;
    le16(4, static_cast<std::uint16_t>(r.izq_x));
    le16(6, static_cast<std::uint16_t>(r.izq_y));
    le16(8, static_cast<std::uint16_t>(r.der_x));
    le16(10, static_cast<std::uint16_t>(r.der_y));
    return d;
}

std::array<std::uint8_t, kLargoVibracion> escribir_vibracion(std::string_view llave, std::uint64_t secuencia,
                                                            plataforma::Vibracion v) {
    std::array<std::uint8_t, kLargoVibracion> d{};
    std::memcpy(d.data(), "VKV", 3);
    d[3] = 1;
    poner_be(d.data() + 4, secuencia, 8);
    d[12] = v.grande;
    d[13] = v.pequeno;
    // The signature covers the 14 bytes written so far, sequence and both motors included, and
    // fills the remaining 32 of the 46.
    auto firma = hmac_sha256(llave, {como_texto(std::span(d).first(14))});
    std::copy(firma.begin(), firma.end(), d.begin() + 14);
    return d;
}

std::optional<Respuesta> leer_vibracion(std::string_view llave, std::span<const std::uint8_t> d) {
    // The length is tested first, since taking the first bytes of a shorter span is undefined.
    if (d.size() != kLargoVibracion || como_texto(d.first(3)) != "VKV" || d[3] != 1) return std::nullopt;
    Digesto firma{};
    std::copy_n(d.begin() + 14, firma.size(), firma.begin());
    if (!misma_firma(firma, hmac_sha256(llave, {como_texto(d.first(14))}))) return std::nullopt;
    return Respuesta{leer_be(d.subspan(4), 8), {d[12], d[13]}};
}

bool firma_valida(std::string_view llave, std::span<const std::uint8_t> d) {
    // Looks at length and signature only; the mark, the kind and the id are leer_paquete's to
    // check.
    if (d.size() != kLargoPaquete) return false;
    Digesto firma{};
    std::copy_n(d.begin() + kLargoFirmado, firma.size(), firma.begin());
    return misma_firma(firma, hmac_sha256(llave, {como_texto(d.first(kLargoFirmado))}));
}

}  // namespace movil::mando
