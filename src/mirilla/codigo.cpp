/*
 * Turns a crosshair into a share code and back. Export encodes the compact JSON as it stands;
 * import goes from the cheap checks to the costly ones, length and prefix, then Base64, then JSON,
 * and caps the numbers last.
 */
#include "mirilla/codigo.hpp"

#include <algorithm>
#include <cmath>

#include "nucleo/base64.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace mirilla {

namespace {

constexpr const char* kNoEsCodigo = "No es un código de mirilla de Vornelle (empieza por VRNQ-MIRA-)";
constexpr const char* kMalCopiado = "El código está incompleto o mal copiado";

// NaN is tested first because std::clamp would hand it back: both of its comparisons are false for
// NaN.
float acotar_desplazamiento(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -100.0f, 100.0f); }

}  // namespace

std::string exportar_codigo(const Mirilla& m) {
    return std::string(kPrefijoCodigo) + nucleo::codificar_base64(mirilla_compacta(m), nucleo::Alfabeto64::url_sin_relleno);
}

nucleo::Resultado<Mirilla> importar_codigo(std::string_view codigo) {
    const std::string_view t = nucleo::texto::recortar(codigo);
    if (t.size() > kMaxCodigo || !nucleo::texto::empieza_por(t, kPrefijoCodigo))
        return nucleo::fallo_traducible(kNoEsCodigo, {});
    auto bytes = nucleo::decodificar_base64(t.substr(kPrefijoCodigo.size()), nucleo::Alfabeto64::url_sin_relleno);
    if (!bytes) return nucleo::fallo_traducible(kMalCopiado, {});
    auto m = nucleo::json::registro_de_texto<Mirilla>(*bytes);
    if (!m) return nucleo::fallo_traducible(kMalCopiado, {});
    // Only upper limits are needed here: the sizes are unsigned, so a 0 passes as it is and 500
    // for `largo` becomes 100.
    m->grosor = std::min(m->grosor, 20u);
    m->largo = std::min(m->largo, 100u);
    m->separacion = std::min(m->separacion, 100u);
    m->radio = std::min(m->radio, 100u);
    m->punto_tam = std::min(m->punto_tam, 20u);
    m->contorno = std::min(m->contorno, 5u);
    m->dx = acotar_desplazamiento(m->dx);
    m->dy = acotar_desplazamiento(m->dy);
    return std::move(*m);
}

}  // namespace mirilla
