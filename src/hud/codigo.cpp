/*
 * Turns a layout into a line of text and back. Export just serialises, encodes and prefixes; the
 * checking is all on the import side, where the text passes trimming, size and prefix tests,
 * Base64, JSON and then `limitar`, and the first stage that fails ends the import.
 */
#include "hud/codigo.hpp"

#include <algorithm>

#include "nucleo/base64.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace hud {

namespace {

constexpr const char* kNoEsCodigo = "No es un código de HUD de Vornelle (empieza por VRNQ-HUD-)";
constexpr const char* kMalCopiado = "El código está incompleto o mal copiado";

// A cut never splits a character, and a text within its limit stays as it is.
void cortar(std::string& t, std::size_t caracteres) {
    if (nucleo::utf8::caracteres(t) > caracteres) t = nucleo::utf8::primeros(t, caracteres);
}

Hud limitar(Hud h) {
    // The size test matters: a bare resize would pad a shorter list up to 20 with default entries.
    if (h.baterias.size() > 20) h.baterias.resize(20);
    for (auto& p : h.baterias) cortar(p.nombre, 16);
    if (h.elementos.size() > 12) h.elementos.resize(12);
    for (auto& e : h.elementos) cortar(e.etiqueta, 8);
    h.tam = std::clamp<std::uint32_t>(h.tam, 8, 48);
    h.intervalo_ms = std::clamp<std::uint32_t>(h.intervalo_ms, 250, 5000);
    // After the cut, so a layout of twelve may come back with more.
    return completar_secciones(std::move(h));
}

}  // namespace

std::string exportar_codigo(const Hud& h) {
    return std::string(kPrefijoCodigo) + nucleo::codificar_base64(hud_compacto(h), nucleo::Alfabeto64::url_sin_relleno);
}

nucleo::Resultado<Hud> importar_codigo(std::string_view codigo) {
    const std::string_view t = nucleo::texto::recortar(codigo);
    // Measured after trimming, so white space around the code does not count towards the limit,
    // while the prefix does.
    if (t.size() > kMaxCodigo || !nucleo::texto::empieza_por(t, kPrefijoCodigo))
        return nucleo::fallo_traducible(kNoEsCodigo, {});
    auto bytes = nucleo::decodificar_base64(t.substr(kPrefijoCodigo.size()), nucleo::Alfabeto64::url_sin_relleno);
    // The prefix has matched by now, so a failure here or in the JSON is reported as a damaged
    // code.
    if (!bytes) return nucleo::fallo_traducible(kMalCopiado, {});
    auto h = nucleo::json::registro_de_texto<Hud>(*bytes);
    if (!h) return nucleo::fallo_traducible(kMalCopiado, {});
    return limitar(std::move(*h));
}

}  // namespace hud
